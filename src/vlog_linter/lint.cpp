#include "vlog_linter/lint.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

#include "vlog_linter/waiver.h"

namespace vlog_linter {

namespace {

using violation::Violation;

constexpr std::string_view kUnusedWaiver = "unused-waiver";

struct RuleIds {
  std::vector<std::string_view> enabled;  // ids of the rules of the run
  std::vector<std::string_view> known;    // ids of every registered rule

  static bool has(const std::vector<std::string_view>& ids, std::string_view id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  }
};

std::size_t count_used(const waiver::Waivers& waivers) {
  return static_cast<std::size_t>(
      std::count_if(waivers.entries.begin(), waivers.entries.end(), [](const auto& e) { return e.used; }));
}

// The finding an entry deserves, if any.
std::optional<Violation> report(const waiver::Entry& entry, const RuleIds& ids) {
  const violation::TextRange range = entry.range;
  if (entry.error) return Violation{*entry.error, std::nullopt, kUnusedWaiver, range};
  if (RuleIds::has(ids.known, entry.rule)) {
    if (entry.used || !RuleIds::has(ids.enabled, entry.rule)) return std::nullopt;
    return Violation{fmt::format("unused waiver for `{}`", entry.rule), std::nullopt, kUnusedWaiver, range};
  }
  // Waivers written for the other prefix may name that tool's own rules.
  if (!entry.native_prefix) return std::nullopt;
  return Violation{fmt::format("waiver names unknown rule `{}`", entry.rule), std::nullopt, kUnusedWaiver,
                   range};
}

// Reports of unused waivers, repeated until no report suppression makes
// another waiver used, so a waiver used only by hiding such a report counts.
std::vector<Violation> unused_waivers(waiver::Waivers& waivers, const RuleIds& ids,
                                      const context::LintContext& ctx) {
  for (;;) {
    const std::size_t before = count_used(waivers);
    std::vector<Violation> reports;
    for (const auto& entry : waivers.entries) {
      if (auto v = report(entry, ids)) reports.push_back(std::move(*v));
    }
    reports = waivers.filter(std::move(reports), ctx);
    if (count_used(waivers) == before) return reports;
  }
}

std::vector<std::string_view> registered_ids() {
  std::vector<std::string_view> ids;
  for (const auto& rule : registry::all_rules()) ids.push_back(rule->name());
  return ids;
}

void sort_findings(std::vector<Violation>& findings) {
  std::stable_sort(findings.begin(), findings.end(), [](const Violation& a, const Violation& b) {
    if (a.range.start != b.range.start) return a.range.start < b.range.start;
    if (a.range.end != b.range.end) return a.range.end < b.range.end;
    return a.rule < b.rule;  // byte-wise; a prefix sorts first
  });
}

// Every rule's findings, joined in rule order. On a pool each rule fills its
// own slot; the waivers are read beside them, as one more task.
std::vector<Violation> run_rules(context::LintContext& ctx, const registry::RuleList& rules,
                                 waiver::Waivers& waivers, support::WorkerPool* pool) {
  std::vector<std::vector<Violation>> found(rules.size());
  const auto task = [&](std::size_t i) {
    if (i < rules.size()) {
      found[i] = rules[i]->check(ctx);
    } else {
      waivers = waiver::Waivers::parse(ctx.comments(), ctx);
    }
  };
  if (pool != nullptr) {
    pool->for_each(rules.size() + 1, task);
  } else {
    task(rules.size());
    for (std::size_t i = 0; i < rules.size(); ++i) task(i);
  }
  std::size_t total = 0;
  for (const auto& list : found) total += list.size();
  std::vector<Violation> findings;
  findings.reserve(total);
  for (auto& list : found) {
    findings.insert(findings.end(), std::make_move_iterator(list.begin()),
                    std::make_move_iterator(list.end()));
  }
  return findings;
}

}  // namespace

// On the pool: BM_PublishAfterChange1MB (bench_diagnostics).
std::vector<Violation> lint(context::LintContext& ctx, const registry::RuleList& rules,
                            support::WorkerPool* pool) {
  RuleIds ids;
  for (const auto& rule : rules) ids.enabled.push_back(rule->name());
  waiver::Waivers waivers;
  std::vector<Violation> findings = run_rules(ctx, rules, waivers, pool);
  findings = waivers.filter(std::move(findings), ctx);

  if (RuleIds::has(ids.enabled, kUnusedWaiver) && !waivers.entries.empty()) {
    ids.known = registered_ids();
    auto reports = unused_waivers(waivers, ids, ctx);
    findings.insert(findings.end(), std::make_move_iterator(reports.begin()),
                    std::make_move_iterator(reports.end()));
  }
  sort_findings(findings);
  return findings;
}

}  // namespace vlog_linter

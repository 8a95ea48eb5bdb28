/*
 * Reports variables that have more than one driver, working from the signal table that the context
 * supplies rather than from the syntax tree. For each declaration, check() first drops what cannot
 * be judged, then gathers the distinct processes that drive it, and finally discards cases that a
 * conditional-compilation directive may split. The filters lean towards silence: a doubtful driver
 * removes the whole variable from consideration.
 */
#include "vlog_linter/rules/multiply_driven.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "vlog_linter/signals.h"

namespace vlog_linter::rules::multiply_driven {

std::string_view MultiplyDriven::doc() const {
  return "A variable may have only one driver (IEEE 1800, section 6.5): either continuous assignments or "
         "procedural code, and then a single assignment item or a single block. Two always blocks writing "
         "the same variable, two continuous assignments, or one of each are reported.\n\n"
         "To stay free of false alarms the rule does not count nets, writes of only part of a variable, "
         "drivers inside generate constructs, drivers separated by conditional-compilation branches, "
         "initial values, initial blocks, or the bodies of functions and tasks.";
}

namespace {

using signals::DriverKind;

// Drivers that never make a second driver worth reporting: partial writes,
// writes in generate constructs, and the kinds that run once or on demand.
bool disqualifies(const signals::Driver& d) {
  if (!d.whole || d.in_generate) return true;
  return d.kind != DriverKind::Continuous && d.kind != DriverKind::Always &&
         d.kind != DriverKind::Initializer;
}

// Counting distinct processes matters because one always block may assign a variable many times
// and is still a single driver.
void add_unique(std::vector<std::uint32_t>& set, std::uint32_t process) {
  if (std::find(set.begin(), set.end(), process) == set.end()) set.push_back(process);
}

// True when a conditional-compilation directive stands strictly between the
// first and the last process.
bool separated(const std::vector<std::uint32_t>& conditionals, std::uint32_t lo, std::uint32_t hi) {
  // upper_bound needs `conditionals` sorted in ascending order. With processes 12 and 40,
  // directives at {5, 30} give 30, which is below 40, so they are separated; directives at {12,
  // 40} give 40, which is not, so they are not.
  const auto it = std::upper_bound(conditionals.begin(), conditionals.end(), lo);
  return it != conditionals.end() && *it < hi;
}

std::string reason(std::size_t always, std::size_t continuous) {
  if (continuous == 0)
    return fmt::format("is driven from {} always blocks; a variable may have one driver", always);
  if (always == 0)
    return fmt::format("is driven by {} continuous assignments; a variable may have one driver", continuous);
  // Reached when both counts are above zero, so the counts are left out of this wording.
  return "is driven both by a continuous assignment and by a procedural block";
}

}  // namespace

std::vector<violation::Violation> MultiplyDriven::check(context::LintContext& ctx) const {
  const signals::Signals& table = ctx.signals();
  std::vector<violation::Violation> out;
  std::vector<std::uint32_t> always;
  std::vector<std::uint32_t> continuous;
  for (const signals::Decl& decl : table.decls) {
    if (decl.is_net || decl.has_initializer || !table.judgeable(decl)) continue;
    const signals::Usage& usage = table.usage(*decl.symbol);
    // One disqualifying driver drops the variable altogether, even when two plain always blocks
    // also write it.
    if (std::any_of(usage.drivers.begin(), usage.drivers.end(), disqualifies)) continue;
    // The two vectors live outside the loop to reuse their storage, so they must be emptied for
    // each declaration or processes would leak from one variable to the next.
    always.clear();
    continuous.clear();
    for (const signals::Driver& d : usage.drivers) {
      if (d.kind == DriverKind::Always) add_unique(always, d.process);
      if (d.kind == DriverKind::Continuous) add_unique(continuous, d.process);
    }
    if (always.size() + continuous.size() < 2) continue;
    // The seeds are the extremes of the type, so the first process replaces both. At least two
    // processes remain here, so the seeds never reach separated().
    std::uint32_t lo = UINT32_MAX;
    std::uint32_t hi = 0;
    for (const auto* set : {&always, &continuous}) {
      for (const std::uint32_t p : *set) {
        lo = std::min(lo, p);
        hi = std::max(hi, p);
      }
    }
    if (separated(table.conditionals, lo, hi)) continue;
    out.push_back({fmt::format("`{}` {}", decl.name, reason(always.size(), continuous.size())), std::nullopt,
                   name(), decl.range});
  }
  return out;
}

}  // namespace vlog_linter::rules::multiply_driven

#include "vlog_refactor/check/compile_order.h"

#include "vlog_refactor/scope/include_directive.h"

namespace vlog_refactor::check {

namespace {

// Headers pasted into headers, this deep at most; deeper, a place counts as
// of no known order.
constexpr int kIncludeDepth = 16;

}  // namespace

CompileOrder::CompileOrder(scope::Scope& scope) : scope_(scope) {
  const auto order = scope.compile_order();
  for (std::uint32_t k = 0; k < order.size(); ++k) {
    if (const std::optional<std::uint32_t> s = scope.index_of(order[k])) unit_.try_emplace(*s, k);
  }
}

const std::vector<CompileOrder::Top>& CompileOrder::tops(std::uint32_t file, int depth) {
  if (const auto known = tops_.find(file); known != tops_.end()) return known->second;
  // Empty while being read, so that a cycle of includes reads as no known
  // place.
  tops_.emplace(file, std::vector<Top>{});
  std::vector<Top> out;
  const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pasting = includers(file);
  if (unit_.contains(file) || pasting.empty()) out.push_back({{file, 0}, true});
  for (const auto& [includer, at] : pasting) {
    if (depth >= kIncludeDepth) return tops_[file];
    for (const Top& t : tops(includer, depth + 1)) out.push_back(t.own ? Top{{includer, at}, false} : t);
  }
  std::vector<Top>& kept = tops_[file];
  kept = std::move(out);
  return kept;
}

const std::vector<std::pair<std::uint32_t, std::uint32_t>>& CompileOrder::includers(std::uint32_t file) {
  if (!includers_) {
    includers_.emplace();
    std::vector<std::uint32_t> including = scope_.holding("`include");
    const auto outside = scope_.outside();
    for (std::size_t k = 0; k < outside.size(); ++k) {
      if (outside[k].text.find("`include") != std::string_view::npos)
        including.push_back(static_cast<std::uint32_t>(scope_.sources().size() + k));
    }
    for (const std::uint32_t f : including) {
      const vlog_parser::lexer::TokenList* tokens = scope_.file_tokens(f);
      if (tokens == nullptr) continue;
      for (const vlog_parser::token::Token& t : *tokens) {
        if (!scope::is_include(t)) continue;
        for (const std::uint32_t h : scope_.every_included(f, t.text))
          (*includers_)[h].emplace_back(f, t.start);
      }
    }
  }
  static const std::vector<std::pair<std::uint32_t, std::uint32_t>> none;
  const auto found = includers_->find(file);
  return found == includers_->end() ? none : found->second;
}

std::vector<CompileOrder::Place> CompileOrder::places(std::uint32_t file, std::uint32_t offset) {
  std::vector<Place> out;
  for (const Top& t : tops(file)) out.push_back(t.own ? Place{file, offset} : t.place);
  return out;
}

bool CompileOrder::precedes(Place a, Place b) const {
  if (a.file == b.file) return a.offset < b.offset;
  const auto ka = unit_.find(a.file);
  const auto kb = unit_.find(b.file);
  return ka == unit_.end() || kb == unit_.end() || ka->second < kb->second;
}

bool CompileOrder::may_precede(std::uint32_t file, std::uint32_t offset, std::uint32_t later,
                               std::uint32_t later_offset) {
  const std::vector<Place> first = places(file, offset);
  const std::vector<Place> second = places(later, later_offset);
  if (first.empty() || second.empty()) return true;
  for (const Place& a : first) {
    for (const Place& b : second) {
      if (precedes(a, b)) return true;
    }
  }
  return false;
}

}  // namespace vlog_refactor::check

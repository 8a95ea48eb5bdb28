/*
 * Reports case statements and generate `case` constructs that have no default branch. check()
 * makes two passes over the same tree, one over statements and one over items, and both use
 * has_default() to decide and head_range() to place the finding. The range covers the head of the
 * case, not its whole body, which keeps the report short for long cases.
 */
#include "vlog_linter/rules/case_missing_default.h"

#include <fmt/format.h>

#include <algorithm>

#include "vlog_linter/visit.h"

namespace vlog_linter::rules::case_missing_default {

namespace ast = vlog_parser::ast;

std::string_view CaseMissingDefault::doc() const {
  return "A case statement without a `default` branch leaves every pattern it does not list unspecified. "
         "In combinational logic the assigned variables then keep their old value for those patterns, which "
         "infers a latch; in simulation an unexpected value silently does nothing. A `default` branch, even "
         "an empty one, writes the intent down.\n\n"
         "Cases qualified with `unique` or `priority` are reported too: the qualifier states an assumption "
         "but does not cover the missing patterns. Generate `case` constructs are judged the same way. No "
         "fix is offered: what the default branch should do is a design decision.";
}

namespace {

// A default branch is recognised by its empty label list. A case with no entries at all therefore
// has no default and is reported. The template lets one test serve both the statement and the
// generate entry types.
template <typename CaseItem>
bool has_default(ast::List<CaseItem> items) {
  return std::any_of(items.begin(), items.end(), [](const CaseItem& entry) { return entry.labels.empty(); });
}

// From `start` through the first ")" at or after the end of the case
// expression: normally the keyword through its parenthesised expression.
violation::TextRange head_range(std::string_view text, std::uint32_t start, const ast::Expr* subject) {
  // Without a subject there is nothing to search from, so the finding shrinks to an empty range at
  // the start.
  if (subject == nullptr) return {start, start};
  const std::uint32_t expr_end = subject->range.end;
  const std::size_t paren = expr_end <= text.size() ? text.find(')', expr_end) : std::string_view::npos;
  // With `case (sel)` at offset 0, `sel` spans 6 to 9, the search from 9 finds the parenthesis at
  // 9, and the range is 0 to 10. If none is found, the range stops at the end of the expression.
  const std::uint32_t end =
      paren == std::string_view::npos ? expr_end : static_cast<std::uint32_t>(paren + 1);
  return {start, std::max(start, end)};
}

}  // namespace

std::vector<violation::Violation> CaseMissingDefault::check(context::LintContext& ctx) const {
  std::vector<violation::Violation> out;
  visit::walk_all_stmts(ctx.parse->items, [&](const ast::Stmt& stmt) {
    const auto* c = ast::get_if<ast::stmt::Case>(stmt.kind);
    if (c == nullptr || has_default(c->items)) return;
    out.push_back({fmt::format("`{}` statement has no `default` branch", c->keyword), std::nullopt, name(),
                   head_range(ctx.text, stmt.range.start, c->subject)});
  });
  // Generate cases are items, not statements, so they need this second pass; their findings follow
  // all the statement findings whatever their place in the text.
  visit::items(ctx.parse->items, [&](const ast::Item& item) {
    const auto* c = std::get_if<ast::item::GenCase>(&item.kind);
    if (c == nullptr || has_default(c->items)) return;
    out.push_back({"generate `case` has no `default` branch", std::nullopt, name(),
                   head_range(ctx.text, item.range.start, c->selector)});
  });
  return out;
}

}  // namespace vlog_linter::rules::case_missing_default

/*
 * Reports each `<=` assignment found in an `always_comb` block. check() visits the parsed items,
 * keeps the always constructs with that keyword, and walks the statements of their bodies. A
 * finding covers the whole assignment statement and carries no fix; name() supplies its rule id.
 */
#include "vlog_linter/rules/always_comb_blocking.h"

#include "vlog_linter/visit.h"

namespace vlog_linter::rules::always_comb_blocking {

namespace ast = vlog_parser::ast;

std::string_view AlwaysCombBlocking::doc() const {
  return "A combinational block describes logic whose outputs follow its inputs at once. A non-blocking "
         "assignment (`<=`) in `always_comb` postpones the update to the end of the time step, so a later "
         "read of the same variable in the block still sees the stale value, and the simulator may have to "
         "run the block a second time before it settles. Use blocking assignments (`=`) there.\n\n"
         "This is the mirror image of `always-ff-non-blocking`. No fix is offered: changing the operator "
         "changes what later statements of the block compute.";
}

std::vector<violation::Violation> AlwaysCombBlocking::check(context::LintContext& ctx) const {
  std::vector<violation::Violation> out;
  visit::items(ctx.parse->items, [&](const ast::Item& item) {
    const auto* block = std::get_if<ast::item::Always>(&item.kind);
    // The null test on the statement guards the `*block->stmt` dereference below. Blocks with
    // another keyword, such as `always_ff`, are passed over here, so `<=` in them is not touched
    // by this rule.
    if (block == nullptr || block->keyword != "always_comb" || block->stmt == nullptr) return;
    visit::walk_stmts(*block->stmt, [&](const ast::Stmt& stmt) {
      const auto* assign = std::get_if<ast::stmt::Assign>(&stmt.kind);
      if (assign == nullptr || assign->op != "<=") return;
      out.push_back(
          {"non-blocking assignment `<=` in `always_comb`; use `=`", std::nullopt, name(), stmt.range});
    });
  });
  return out;
}

}  // namespace vlog_linter::rules::always_comb_blocking

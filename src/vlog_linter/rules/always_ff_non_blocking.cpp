/*
 * Reports assignments in `always_ff` blocks whose operator is anything but `<=`. check() visits
 * the parsed items, selects the blocks by keyword, and walks the statements of each body. Each
 * finding covers one assignment statement and has no fix, so a block with several such assignments
 * gives several findings.
 */
#include "vlog_linter/rules/always_ff_non_blocking.h"

#include <fmt/format.h>

#include "vlog_linter/visit.h"

namespace vlog_linter::rules::always_ff_non_blocking {

namespace ast = vlog_parser::ast;

std::string_view AlwaysFfNonBlocking::doc() const {
  return "In a clocked block every flip-flop should sample the values its inputs had before the clock "
         "edge. A blocking assignment (`=`, or a compound operator such as `+=`) updates the variable at "
         "once, so a flop assigned later in the same time step sees the new value in simulation while the "
         "synthesised netlist samples the old one: simulation and hardware disagree. Write every "
         "assignment in `always_ff` with `<=`, as hardware style guides commonly require.\n\n"
         "No fix is offered: swapping the operator changes the circuit the code describes.";
}

std::vector<violation::Violation> AlwaysFfNonBlocking::check(context::LintContext& ctx) const {
  std::vector<violation::Violation> out;
  visit::items(ctx.parse->items, [&](const ast::Item& item) {
    const auto* block = std::get_if<ast::item::Always>(&item.kind);
    if (block == nullptr || block->keyword != "always_ff" || block->stmt == nullptr) return;
    visit::walk_stmts(*block->stmt, [&](const ast::Stmt& stmt) {
      const auto* assign = std::get_if<ast::stmt::Assign>(&stmt.kind);
      // The test is for "not `<=`" rather than for `=`, so compound operators are caught: `q <= d`
      // passes, while `n = 1` and `n += 1` are both reported, each message quoting the operator it
      // found.
      if (assign == nullptr || assign->op == "<=") return;
      out.push_back({fmt::format("blocking assignment `{}` in `always_ff`; use `<=`", assign->op),
                     std::nullopt, name(), stmt.range});
    });
  });
  return out;
}

}  // namespace vlog_linter::rules::always_ff_non_blocking

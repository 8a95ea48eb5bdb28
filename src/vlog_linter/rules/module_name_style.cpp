/*
 * Reports modules whose names are not lower_snake_case. check() uses the item visitor and not just
 * the file's top-level list, which is how nested modules are reached. Each finding sits on the
 * module's name and has no fix.
 */
#include "vlog_linter/rules/module_name_style.h"

#include <fmt/format.h>

#include "vlog_linter/naming.h"
#include "vlog_linter/visit.h"

namespace vlog_linter::rules::module_name_style {

namespace ast = vlog_parser::ast;

std::string_view ModuleNameStyle::doc() const {
  return "Module names end up in file names, directory paths, netlists and searches; one convention, "
         "lower_snake_case, keeps them predictable across a project. Modules, macromodules and interfaces "
         "are judged, nested ones included.\n\n"
         "The rule is off by default because many projects already follow a convention of their own. "
         "Escaped identifiers are exempt. No fix is offered: a module's name is used by every instance of "
         "it.";
}

std::vector<violation::Violation> ModuleNameStyle::check(context::LintContext& ctx) const {
  std::vector<violation::Violation> out;
  visit::items(ctx.parse->items, [&](const ast::Item& item) {
    const auto* m = ast::get_if<ast::item::Module>(item.kind);
    // Escaped names leave before the style test, so they are exempt even when they contain
    // characters that lower_snake_case would not allow.
    if (m == nullptr || naming::is_escaped(m->name) || naming::is_lower_snake_case(m->name)) return;
    out.push_back(
        {fmt::format("module `{}` is not lower_snake_case", m->name), std::nullopt, name(), m->name_range});
  });
  return out;
}

}  // namespace vlog_linter::rules::module_name_style

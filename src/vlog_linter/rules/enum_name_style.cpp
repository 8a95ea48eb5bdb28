/*
 * Checks the names of `typedef enum` declarations against lower_snake_case with an `_e` or `_t`
 * ending. check() visits the parsed items, drops typedefs of other kinds and escaped names, and
 * hands the rest to passes(). Findings point at the type's name rather than the whole declaration.
 */
#include "vlog_linter/rules/enum_name_style.h"

#include <fmt/format.h>

#include "vlog_linter/naming.h"
#include "vlog_linter/visit.h"

namespace vlog_linter::rules::enum_name_style {

namespace ast = vlog_parser::ast;

std::string_view EnumNameStyle::doc() const {
  return "An enumeration type should say at its every use that it is a type. This rule asks that the name "
         "of each `typedef enum` be lower_snake_case ending in `_e` or `_t`, that is, match the pattern "
         "`[a-z_0-9]+(_t|_e)`.\n\n"
         "Only typedef names are judged; anonymous enumerations and the member names are not. Escaped "
         "identifiers are exempt, since their spelling usually comes from elsewhere. No fix is offered: "
         "renaming a type touches every use of it.";
}

namespace {

// Both the case style and the suffix must hold: `state_e` and `bus_t` pass, while `state` is snake
// case but lacks the suffix and fails.
bool passes(std::string_view name) {
  return naming::is_lower_snake_case(name) && name.size() >= 2 &&
         (name.ends_with("_e") || name.ends_with("_t"));
}

}  // namespace

std::vector<violation::Violation> EnumNameStyle::check(context::LintContext& ctx) const {
  std::vector<violation::Violation> out;
  visit::items(ctx.parse->items, [&](const ast::Item& item) {
    const auto* def = ast::get_if<ast::item::Typedef>(item.kind);
    if (def == nullptr || !std::holds_alternative<ast::typedef_kind::Enum>(def->decl.kind)) return;
    const std::string_view type_name = def->decl.name;
    // The escape test stands first because an escaped identifier is exempt whatever its spelling,
    // including one that passes() would reject.
    if (naming::is_escaped(type_name) || passes(type_name)) return;
    out.push_back({fmt::format("enum `{}` is not lower_snake_case ending in `_e` or `_t`", type_name),
                   std::nullopt, name(), def->decl.name_range});
  });
  return out;
}

}  // namespace vlog_linter::rules::enum_name_style

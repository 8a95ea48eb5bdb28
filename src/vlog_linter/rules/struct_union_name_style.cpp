/*
 * Reports struct and union typedefs whose name is not lower_snake_case ending in `_t`. `check`
 * visits the parsed items, narrows each one to a typedef and then to the struct kind, and adds one
 * violation for each name that breaks the rule. Nothing is kept between calls.
 */
#include "vlog_linter/rules/struct_union_name_style.h"

#include <fmt/format.h>

#include "vlog_linter/naming.h"
#include "vlog_linter/visit.h"

namespace vlog_linter::rules::struct_union_name_style {

namespace ast = vlog_parser::ast;

std::string_view StructUnionNameStyle::doc() const {
  return "The `_t` suffix marks a name as a type, which keeps type names apart from signals, instances and "
         "members wherever they are used. This rule asks that the name of each `typedef struct` and "
         "`typedef union` be lower_snake_case ending in `_t`.\n\n"
         "Only typedef names are judged; escaped identifiers are exempt. No fix is offered: renaming a type "
         "touches every use of it.";
}

std::vector<violation::Violation> StructUnionNameStyle::check(context::LintContext& ctx) const {
  std::vector<violation::Violation> out;
  visit::items(ctx.parse->items, [&](const ast::Item& item) {
    const auto* def = ast::get_if<ast::item::Typedef>(item.kind);
    if (def == nullptr) return;
    const auto* s = std::get_if<ast::typedef_kind::Struct>(&def->decl.kind);
    // One branch serves structs and unions alike; the message takes the word that was written from
    // `type.keyword`.
    if (s == nullptr) return;
    const std::string_view type_name = def->decl.name;
    if (naming::is_escaped(type_name)) return;
    // Both conditions must hold, so a snake case name such as `bus` is still reported for its
    // missing suffix.
    if (naming::is_lower_snake_case(type_name) && type_name.size() >= 2 && type_name.ends_with("_t")) return;
    out.push_back({fmt::format("{} `{}` is not lower_snake_case ending in `_t`", s->type.keyword, type_name),
                   std::nullopt, name(), def->decl.name_range});
  });
  return out;
}

}  // namespace vlog_linter::rules::struct_union_name_style

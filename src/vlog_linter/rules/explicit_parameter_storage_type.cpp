/*
 * Reports value parameters declared without a storage type. check() covers three places in turn:
 * declarations among the items, parameter ports in headers, and declarations among statements. All
 * three rest on untyped(), and all report through `emit`, so the wording is the same everywhere.
 * Findings come out grouped by pass, not in text order.
 */
#include "vlog_linter/rules/explicit_parameter_storage_type.h"

#include <fmt/format.h>

#include "vlog_linter/visit.h"

namespace vlog_linter::rules::explicit_parameter_storage_type {

namespace ast = vlog_parser::ast;

std::string_view ExplicitParameterStorageType::doc() const {
  return "A parameter declared without a type, such as `parameter W = 8`, takes its type from its value, "
         "and an override at an instantiation can silently change that type to a wider vector, a real or a "
         "string. Writing the storage type (`parameter int W = 8`) pins it down in one place.\n\n"
         "Every name of an untyped declaration is reported; the further names of a typed declaration "
         "(`parameter int A = 1, B = 2`) inherit its type and pass. Type parameters, and header parameter "
         "ports written without the `parameter` or `localparam` keyword, are not judged. No fix is offered: "
         "the right type depends on what the parameter is for.";
}

// Signing and packed dimensions are not consulted, so `parameter [3:0] W = 8` still counts as
// untyped; a type name, an `extra` part or a virtual interface each makes the type explicit.
bool untyped(const ast::DataType& type) {
  return type.name.empty() && type.extra == nullptr && !type.virtual_interface;
}

bool untyped_decl(const ast::ParamDecl& decl) { return !decl.type_param && untyped(decl.data_type); }

std::vector<violation::Violation> ExplicitParameterStorageType::check(context::LintContext& ctx) const {
  std::vector<violation::Violation> out;
  auto emit = [&](std::string_view keyword, std::string_view param, violation::TextRange range) {
    out.push_back(
        {fmt::format("`{}` has no storage type: `{}`", keyword, param), std::nullopt, name(), range});
  };
  auto judge = [&](const ast::ParamDecl& decl) {
    if (!untyped_decl(decl)) return;
    // One finding per name: `parameter A = 1, B = 2` gives two, each placed on its own name.
    for (const auto& d : decl.declarators) emit(decl.keyword, d.name, d.name_range);
  };
  visit::items(ctx.parse->items, [&](const ast::Item& item) {
    if (const auto* p = std::get_if<ast::item::ParamDecl>(&item.kind)) judge(p->decl);
  });
  visit::walk_param_ports(ctx.parse->items, [&](const ast::ParamPort& port) {
    // Testing `port.keyword` first keeps the dereference below valid; a header port such as `#(W =
    // 8)`, with no keyword of its own, is skipped.
    if (port.keyword && !port.type_param && untyped(port.data_type))
      emit(*port.keyword, port.name, port.name_range);
  });
  visit::walk_all_stmts(ctx.parse->items, [&](const ast::Stmt& stmt) {
    if (const auto* p = ast::get_if<ast::stmt::ParamDecl>(stmt.kind)) judge(p->decl);
  });
  return out;
}

}  // namespace vlog_linter::rules::explicit_parameter_storage_type

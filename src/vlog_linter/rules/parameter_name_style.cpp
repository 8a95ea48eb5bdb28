/*
 * Checks that parameter names start with an upper-case letter and are either CamelCase or
 * ALL_CAPS. report() judges one name and returns a finding or none, and check() feeds it from
 * three passes: item declarations, declarations among statements, and header ports. Findings are
 * therefore grouped by pass, not sorted by position.
 */
#include "vlog_linter/rules/parameter_name_style.h"

#include <fmt/format.h>

#include "vlog_linter/naming.h"
#include "vlog_linter/visit.h"

namespace vlog_linter::rules::parameter_name_style {

namespace ast = vlog_parser::ast;

std::string_view ParameterNameStyle::doc() const {
  return "A parameter is a constant, and its uses should show that at a glance. Two shapes are accepted, "
         "both starting with an upper-case letter: CamelCase (`DataWidth`) and ALL_CAPS (`DATA_WIDTH`).\n\n"
         "The rule covers `parameter` and `localparam` declarations in design bodies and in procedural "
         "code, and the parameter ports of module, interface and class headers; type parameters in "
         "headers are not judged, nor are macro uses standing as parameter ports. Escaped identifiers are "
         "exempt. No fix is offered: renaming a parameter touches every use and every override of it.";
}

namespace {

// These tests accept ASCII only and do not depend on the locale, so a byte of a multi-byte
// character fails all of them.
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return is_upper(c) || (c >= 'a' && c <= 'z'); }

// An empty name passes, since no character fails; report() rules that case out itself.
bool all_of(std::string_view name, bool (*allowed)(char)) {
  for (const char c : name) {
    if (!allowed(c)) return false;
  }
  return true;
}

// The first letter's case is not tested here but in report(), so `dataWidth` passes this test and
// is still reported.
bool camel_case(std::string_view name) {
  return all_of(name, [](char c) { return is_letter(c) || is_digit(c); });
}

bool all_caps(std::string_view name) {
  return all_of(name, [](char c) { return is_upper(c) || is_digit(c) || c == '_'; });
}

}  // namespace

std::optional<violation::Violation> report(std::string_view param, violation::TextRange range,
                                           std::string_view keyword) {
  if (naming::is_escaped(param)) return std::nullopt;
  // The empty test must precede front(). `DataWidth` passes as CamelCase and `DATA_WIDTH` as
  // ALL_CAPS, but `Data_Width` fails both: the underscore breaks the first shape and the
  // lower-case letters the second.
  if (!param.empty() && is_upper(param.front()) && (camel_case(param) || all_caps(param)))
    return std::nullopt;
  return violation::Violation{fmt::format("`{}` `{}` is neither CamelCase nor ALL_CAPS", keyword, param),
                              std::nullopt, kId, range};
}

std::vector<violation::Violation> ParameterNameStyle::check(context::LintContext& ctx) const {
  std::vector<violation::Violation> out;
  // `type_param` is not consulted here, unlike in the port pass, so type parameters declared in
  // bodies are judged by name as well.
  auto judge = [&](const ast::ParamDecl& decl) {
    for (const auto& d : decl.declarators) {
      if (auto v = report(d.name, d.name_range, decl.keyword)) out.push_back(std::move(*v));
    }
  };
  visit::items(ctx.parse->items, [&](const ast::Item& item) {
    if (const auto* p = std::get_if<ast::item::ParamDecl>(&item.kind)) judge(p->decl);
  });
  visit::walk_all_stmts(ctx.parse->items, [&](const ast::Stmt& stmt) {
    if (const auto* p = ast::get_if<ast::stmt::ParamDecl>(stmt.kind)) judge(p->decl);
  });
  visit::walk_param_ports(ctx.parse->items, [&](const ast::ParamPort& port) {
    // A macro use in place of a port has no parameter name of its own to judge.
    if (port.type_param || naming::is_macro_use(port.name)) return;
    // A port written without a keyword is called `parameter` in the message.
    if (auto v = report(port.name, port.name_range, port.keyword.value_or("parameter"))) {
      out.push_back(std::move(*v));
    }
  });
  return out;
}

}  // namespace vlog_linter::rules::parameter_name_style

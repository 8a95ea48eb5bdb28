#pragma once

// Readers of the SystemVerilog items: packages and exports with the DPI
// linkage, functions and tasks with their arguments, DPI imports, classes,
// clocking blocks, let declarations, and the constraints and covergroups kept
// as written. Internal to the library, like parser.h: each reader starts at
// the parser's cursor with the item's comments and attributes already taken,
// returns its node and reports a syntax error by throwing `Parser::Failure`.
// Nodes live in the parser's arena.

#include <optional>
#include <string_view>

#include "vlog_parser/parser/internal/parser_readers.h"

namespace vlog_parser::parser {

// ---- Packages, exports and the DPI linkage -----------------------------------------------

// At `package`; through `endpackage` and its label.
ast::item::Package parse_package(Parser& p);
// At `export`; a DPI export or a package export through its ";".
ast::Export parse_export(Parser& p);
// The linkage string token's text as written; fails with "expected a DPI
// linkage spec string" at any other token.
std::string_view expect_dpi_linkage(Parser& p);
// `name =` before the subroutine keyword: the name; nothing consumed otherwise.
std::optional<ast::Name> parse_dpi_c_identifier(Parser& p);

// ---- Functions, tasks and DPI imports ----------------------------------------------------------

// One of the eleven member qualifier keywords (var, pure, rand, ...).
bool is_member_qualifier(const token::Token& t);
struct MemberPrefix {
  List<std::string_view> words;
  List<ast::ListDirective> directives;  // between the words and after them
};
// The run of member qualifier keywords at the cursor, in written order, with
// the directives written among and after them (a directive before the first
// is an item of its own).
MemberPrefix take_member_prefix(Parser& p);
// At the qualifiers or `function`; `dpi` (optional) makes it an imported
// prototype. A prototype ends after its header's ";"; a definition after its
// end keyword, label and optional ";".
ast::item::Function parse_function_decl(Parser& p, const ast::DpiImport* dpi);
ast::item::Task parse_task_decl(Parser& p, const ast::DpiImport* dpi);

struct MethodName {
  std::optional<std::string_view> scope;  // "A::B" of `A::B::m`
  ast::Name name;
};
// A name, possibly qualified by class scopes.
MethodName parse_method_name(Parser& p);
// `( arguments )` when the cursor is at "("; an empty list otherwise.
List<ast::TfArg> parse_tf_ports(Parser& p);

struct TfBody {
  List<ast::Stmt> stmts;
  List<Comment> end_comments;
  std::optional<ast::Name> end_label;
};
// Statements up to `closer`, the closer and its label.
TfBody parse_tf_body(Parser& p, std::string_view closer);
// At `import` followed by a linkage string: a `Function` or `Task` prototype.
ast::ItemKind parse_dpi_import(Parser& p);

// ---- Classes ----------------------------------------------------------------------------------------

// At the qualifiers or `class`; through `endclass` and its label.
ast::item::Class parse_class(Parser& p);
// `a::b::c` joined with "::", ranging from the first name to the last.
ast::Name parse_scoped_name(Parser& p);

// ---- Clocking blocks -----------------------------------------------------------------------------------

// At `clocking` (after `default`, already taken, when `is_default`).
ast::item::Clocking parse_clocking(Parser& p, bool is_default);
// An edge keyword, or "#" and one identifier or number, as text.
std::string_view parse_clocking_skew(Parser& p);

// ---- Let declarations and constructs kept as written ----------------------------------------------------

// At `let`; through the ";".
ast::item::LetDecl parse_let(Parser& p);
// At the qualifiers or `constraint`; the block or prototype as written.
ast::RawText parse_constraint(Parser& p);
// At the qualifiers or `covergroup`; as written through `endgroup`, its label
// and an optional ";".
ast::RawText parse_covergroup(Parser& p);

}  // namespace vlog_parser::parser

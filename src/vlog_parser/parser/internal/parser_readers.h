#pragma once

// Readers for statements, declarations, parameters and the small item-level
// constructs that statements share with design items. Internal to the
// library, like parser.h: each reader starts at the parser's cursor, returns
// its node and reports a syntax error by throwing `Parser::Failure` (leaving
// its tokens consumed and nothing partial). Nodes live in the parser's arena.

#include <optional>
#include <string_view>

#include "vlog_parser/parser/internal/parser.h"

namespace vlog_parser::parser {

// ---- Statements -------------------------------------------------------------------

// One statement under the shared nesting guard.
ast::Stmt parse_stmt(Parser& p);
// One statement without a guard of its own (the caller guards).
ast::Stmt parse_stmt_inner(Parser& p);
// One statement; in tolerant mode a failed one becomes an `Unparsed`
// statement holding the skipped text, with a diagnostic recorded.
ast::Stmt stmt_or_recover(Parser& p);
// The statement led by the keyword at the cursor.
ast::StmtKind parse_keyword_stmt(Parser& p);
// At `begin`: a sequential block through `end` and its label.
ast::StmtKind parse_block(Parser& p);
// At `fork`: a parallel block through its join keyword and label.
ast::StmtKind parse_fork(Parser& p);
// A declaration with a named type, an assignment or an expression statement,
// through its ";".
ast::StmtKind parse_assign_or_expr_stmt(Parser& p);
// ": name" after a closing keyword; nullopt (nothing consumed) without ":".
std::optional<ast::Name> parse_label(Parser& p);
// The cursor is at `join`, `join_any` or `join_none`.
bool at_join_kw(const Parser& p);
// Consumes exactly one action statement without building anything.
void skip_action_stmt(Parser& p);
// One of the fourteen assignment operators.
bool is_assign_op(const token::Token& t);

// ---- Conditionals and case statements --------------------------------------------------

// At `if`; `qualifier` is the unique/unique0/priority word already consumed.
ast::stmt::If parse_if_stmt(Parser& p, std::optional<std::string_view> qualifier);
// At the case keyword (whatever token stands there is taken as it).
ast::stmt::Case parse_case_stmt(Parser& p, std::optional<std::string_view> qualifier);
struct CaseBody {
  List<ast::CaseItem> items;
  List<Comment> end_comments;
};
// Items up to and including `endcase` (a missing one is recorded in tolerant mode).
CaseBody parse_case_body(Parser& p);

// ---- Loops ----------------------------------------------------------------------------------

// At `for`, `while`, `do`, `repeat`, `forever` or `foreach`.
ast::StmtKind parse_loop_stmt(Parser& p);
// One step of a for or generate-for loop; stops before "," or ")".
ast::ForStep parse_for_step(Parser& p);
struct ForeachTarget {
  const Expr* array;
  List<ast::Name> vars;
};
// The head of a foreach after its "("; stops on the ")".
ForeachTarget parse_foreach_target(Parser& p);

// ---- Declarations ------------------------------------------------------------------------------

// Declared names with dimensions and initialisers; initialisers are types
// when `type_values` is set (parameter type lists).
List<ast::Declarator> parse_declarator_list(Parser& p, bool type_values);
// One of the ten net keywords (a keyword token).
bool is_net_keyword(const token::Token& t);
// A net or variable declaration through its ";".
ast::DataDecl parse_data_decl(Parser& p);
// At `typedef`; through the ";".
ast::Typedef parse_typedef(Parser& p);

// ---- Parameters ------------------------------------------------------------------------------------

// A header's `#( ... )`; `params` is absent (nothing consumed) without "#".
struct ParamPortList {
  std::optional<List<ast::ParamPort>> params;
  List<ast::ListDirective> directives;
  List<Comment> comments;  // collected before the closing ")"
};
ParamPortList parse_param_port_list(Parser& p);
// At `parameter` or `localparam`; stops before the ";".
ast::ParamDecl parse_param_decl(Parser& p);

// ---- Attributes, ports, imports, macro uses, concurrent assertions --------------------------------------

// Attributes at the cursor into `meta`, with the comments between and after them.
void read_attributes(Parser& p, ast::Meta& meta);

// At `input`, `output` or `inout`; through the ";".
ast::PortDecl parse_port_decl(Parser& p);
// At `import`; the package paths through the ";".
List<ast::ImportPath> parse_import_list(Parser& p);
// Comma-separated `pkg::item` pairs; "*" as package only when allowed.
List<ast::ImportPath> parse_package_paths(Parser& p, bool allow_wildcard_package);

struct MacroCallText {
  ast::RawText text;
  bool semicolon = false;
};
// A macro use standing as an item or statement, with its argument list and
// an optional ";".
MacroCallText parse_macro_call(Parser& p);
// Whether a statement that starts here is a macro use standing alone.
bool at_macro_stmt(const Parser& p);

// An optional `label :`, then assert/assume/cover/restrict, then `property`.
bool at_concurrent_assertion(const Parser& p);
// The whole assertion as written, through its action statements.
ast::RawText parse_concurrent_assertion(Parser& p);

}  // namespace vlog_parser::parser

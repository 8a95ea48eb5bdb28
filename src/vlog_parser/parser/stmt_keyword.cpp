// Statements led by a keyword: the dispatch on the keyword's text and the
// small statements read here (waits, disables, jumps, immediate assertions,
// procedural continuous assignments, declarations among statements).

#include <fmt/format.h>

#include <string>

#include "vlog_parser/lexer/keyword_set.h"
#include "vlog_parser/parser/internal/parser_readers.h"

namespace vlog_parser::parser {

namespace {

// Keywords that begin a declaration among statements.
constexpr token::KeywordSet kDeclKeywords = {
    "wire",   "tri",      "tri0",  "tri1",      "wand",   "wor",       "trireg", "supply0", "supply1",
    "uwire",  "reg",      "logic", "bit",       "byte",   "shortint",  "int",    "longint", "integer",
    "time",   "realtime", "real",  "shortreal", "string", "chandle",   "event",  "void",    "enum",
    "struct", "union",    "var",   "const",     "static", "automatic", "virtual"};

bool is_decl_keyword(std::string_view word) { return kDeclKeywords.contains(word); }

// Three forms: `wait fork;`, `wait (c);` with a null body, and `wait (c)` followed by a statement.
ast::StmtKind parse_wait(Parser& p) {
  p.bump();
  if (p.eat_kw("fork")) {
    p.expect_sym(";");
    return ast::stmt::WaitFork{};
  }
  p.expect_sym("(");
  const Expr* cond = p.parse_implication();
  p.expect_sym(")");
  if (p.eat_sym(";")) return ast::stmt::Wait{cond, nullptr};
  return ast::stmt::Wait{cond, p.make<ast::Stmt>(parse_stmt(p))};
}

ast::StmtKind parse_disable(Parser& p) {
  p.bump();
  if (p.eat_kw("fork")) {
    p.expect_sym(";");
    // A string literal lives as long as the program, so this text needs no copy in the arena.
    return ast::stmt::Disable{"fork"};
  }
  ast::Name first = p.expect_name();
  std::string_view target = first.text;
  // A single name is used as it stands. A path such as a.b.c is assembled in a local string,
  // without any blanks around the dots, and must be copied to the arena to outlive this function.
  if (p.at_sym(".")) {
    std::string path(first.text);
    while (p.eat_sym(".")) {
      path += '.';
      path += p.expect_name().text;
    }
    target = p.arena().copy(std::string_view(path));
  }
  p.expect_sym(";");
  return ast::stmt::Disable{target};
}

ast::StmtKind parse_return(Parser& p) {
  p.bump();
  // A bare `return;` is recorded with a null value.
  const Expr* value = p.at_sym(";") ? nullptr : p.parse_implication();
  p.expect_sym(";");
  return ast::stmt::Return{value};
}

ast::StmtKind parse_jump(Parser& p) {
  // Read before the bump, which moves the cursor off the keyword.
  bool is_break = p.at_kw("break");
  p.bump();
  p.expect_sym(";");
  if (is_break) return ast::stmt::Break{};
  return ast::stmt::Continue{};
}

// `assert (c);` leaves both actions null, and `assert (c) else s;` sets only `fail`. When a pass
// statement is present it is read first, so an `else` belonging to an `if` inside it is consumed
// there.
ast::StmtKind parse_immediate_assertion(Parser& p) {
  ast::stmt::ImmediateAssertion a{p.keep(p.bump().text), nullptr, nullptr, nullptr};
  p.expect_sym("(");
  a.cond = p.parse_implication();
  p.expect_sym(")");
  if (p.eat_sym(";")) return a;
  if (!p.eat_kw("else")) {
    a.pass = p.make<ast::Stmt>(parse_stmt(p));
    if (!p.eat_kw("else")) return a;
  }
  a.fail = p.make<ast::Stmt>(parse_stmt(p));
  return a;
}

ast::StmtKind parse_proc_cont_assign(Parser& p) {
  bool force = p.at_kw("force");
  // The text has to be picked up before the bump below. `release` and `deassign` take just a
  // target, so their right side stays null.
  std::string_view keyword = force ? std::string_view("force") : p.keep(p.cur().text);
  p.bump();
  const Expr* lhs = p.parse_unary();
  const Expr* rhs = nullptr;
  if (force) {
    p.expect_sym("=");
    rhs = p.parse_implication();
  }
  p.expect_sym(";");
  return ast::stmt::ProcContAssign{keyword, lhs, rhs};
}

ast::StmtKind parse_qualified(Parser& p) {
  std::string_view qualifier = p.keep(p.bump().text);
  if (p.at_kw("if")) return parse_if_stmt(p, qualifier);
  // Whatever follows the qualifier, if not `if`, goes to the case reader, which consumes its first
  // token as the case keyword without checking it.
  return p.box(parse_case_stmt(p, qualifier));
}

ast::StmtKind parse_declaration_stmt(Parser& p) {
  // A quote after the keyword means a cast, so `void'(f());` is read as an expression statement
  // and not as a declaration.
  if (Parser::is_sym(p.nth(1), "'")) return parse_assign_or_expr_stmt(p);
  return p.box(ast::stmt::DataDecl{parse_data_decl(p)});
}

}  // namespace

// Chooses a reader by the keyword's text while the cursor still stands on that keyword, so each
// reader consumes it itself. A new reader must do the same, or it would see the keyword as the
// start of its contents.
ast::StmtKind parse_keyword_stmt(Parser& p) {
  std::string_view w = p.cur().text;
  if (w == "begin") return parse_block(p);
  if (w == "fork") return parse_fork(p);
  if (w == "if") return parse_if_stmt(p, std::nullopt);
  if (w == "unique" || w == "unique0" || w == "priority") return parse_qualified(p);
  if (w == "case" || w == "casex" || w == "casez") return p.box(parse_case_stmt(p, std::nullopt));
  // `randcase` has no subject in parentheses, so after the keyword its items are read directly by
  // the body reader shared with `case`, which also consumes `endcase`.
  if (w == "randcase") {
    p.bump();
    CaseBody body = parse_case_body(p);
    return ast::stmt::RandCase{body.items, body.end_comments};
  }
  if (w == "for" || w == "while" || w == "do" || w == "repeat" || w == "forever" || w == "foreach")
    return parse_loop_stmt(p);
  if (w == "wait") return parse_wait(p);
  if (w == "disable") return parse_disable(p);
  if (w == "return") return parse_return(p);
  if (w == "break" || w == "continue") return parse_jump(p);
  // parse_stmt_kind tests for concurrent assertions before it comes here, so these words are left
  // to the immediate form.
  if (w == "assert" || w == "assume" || w == "cover") return parse_immediate_assertion(p);
  if (w == "force" || w == "release" || w == "deassign") return parse_proc_cont_assign(p);
  if (w == "import") return ast::stmt::Import{parse_import_list(p)};
  if (w == "input" || w == "output" || w == "inout") return p.box(ast::stmt::PortDecl{parse_port_decl(p)});
  if (w == "parameter" || w == "localparam") {
    ast::ParamDecl decl = parse_param_decl(p);
    // The ";" is consumed here because parse_param_decl stops in front of it.
    p.expect_sym(";");
    return p.box(ast::stmt::ParamDecl{decl});
  }
  if (is_decl_keyword(w)) return parse_declaration_stmt(p);
  // When the statement was read through stmt_or_recover, tolerant mode turns this failure into an
  // Unparsed statement. Strict mode passes it on.
  p.fail(fmt::format("unsupported statement starting with keyword `{}`", w));
}

}  // namespace vlog_parser::parser

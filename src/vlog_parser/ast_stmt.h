#pragma once

// Procedural statements: thirty-three kinds in their declared order, with
// the parts of conditionals, case statements and loops. Child statements are
// non-null arena pointers unless marked optional (then nullptr when absent).

#include <optional>
#include <string_view>
#include <variant>

#include "vlog_parser/ast_decl.h"
#include "vlog_parser/ast_timing.h"

namespace vlog_parser::ast {

struct Stmt;
struct CaseItem;

// An assignment without timing or comments: for-loop initialisers and steps.
struct SimpleAssign {
  const Expr* lhs;
  std::string_view op;  // "=" in initialisers; any assignment operator in steps
  const Expr* rhs;
};

// One initialiser of a `for` loop.
struct ForInit {
  std::optional<DataType> data_type;  // present when it declares the loop variable
  SimpleAssign assign;                // always with op "="
};

namespace for_step {
struct Assign {
  SimpleAssign assign;  // i = i + 1, i += 2
};
struct Expr {
  const ast::Expr* expr;  // i++, f(i)
};
}  // namespace for_step

// One step of a `for` loop or of a generate-for loop.
using ForStep = std::variant<for_step::Assign, for_step::Expr>;

namespace stmt {

struct Block {
  std::optional<std::string_view> label;
  std::optional<TextRange> label_range;
  List<Stmt> stmts;
  List<Comment> end_comments;
  std::optional<std::string_view> end_label;
  std::optional<TextRange> end_label_range;
};
struct Fork {
  std::optional<std::string_view> label;
  std::optional<TextRange> label_range;
  List<Stmt> stmts;
  List<Comment> end_comments;
  std::string_view join;
  std::optional<std::string_view> end_label;
  std::optional<TextRange> end_label_range;
};
struct If {
  std::optional<std::string_view> qualifier;  // unique, unique0 or priority
  const Expr* cond;
  const Stmt* then_stmt;
  List<Comment> else_comments;  // unclaimed comments before `else`
  const Stmt* else_stmt;        // optional
};
struct Case {
  std::optional<std::string_view> qualifier;
  std::string_view keyword;  // case, casex or casez as written
  const Expr* subject;
  bool inside;
  List<CaseItem> items;
  List<Comment> end_comments;
};
struct For {
  List<ForInit> init;
  const Expr* cond;  // optional
  List<ForStep> step;
  const Stmt* body;
};
struct While {
  const Expr* cond;
  const Stmt* body;
};
struct DoWhile {
  const Stmt* body;
  const Expr* cond;
};
struct Repeat {
  const Expr* count;
  const Stmt* body;
};
struct Forever {
  const Stmt* body;
};
struct Foreach {
  const Expr* array;
  List<Name> vars;
  const Stmt* body;
};
struct RandCase {
  List<CaseItem> items;
  List<Comment> end_comments;
};
struct WaitFork {};
struct Import {
  List<ImportPath> paths;
};
struct Labeled {
  Name label;
  const Stmt* stmt;
};
struct Assign {
  const Expr* lhs;
  List<Comment> before_op;
  std::string_view op;
  List<Comment> after_op;
  std::optional<TimingControl> timing;
  const Expr* rhs;
};
struct ProcContAssign {
  std::string_view keyword;
  const Expr* lhs;
  const Expr* rhs; /* optional */
};
struct Timed {
  TimingControl control;
  const Stmt* stmt; /* optional */
};
struct Wait {
  const Expr* cond;
  const Stmt* stmt; /* optional */
};
struct ExprStmt {
  const Expr* expr;
};
struct Trigger {
  const Expr* expr;
};
struct DataDecl {
  ast::DataDecl decl;
};
struct ParamDecl {
  ast::ParamDecl decl;
};
struct PortDecl {
  ast::PortDecl decl;
};
struct Return {
  const Expr* value; /* optional */
};
struct Break {};
struct Continue {};
struct Disable {
  std::string_view target;
};
struct Directive {
  RawText text;
};
struct MacroCall {
  RawText text;
  bool semicolon;
};
struct ConcurrentAssertion {
  RawText text;
};
struct ImmediateAssertion {
  std::string_view keyword;
  const Expr* cond;
  const Stmt* pass;  // optional
  const Stmt* fail;  // optional
};
struct Null {};
struct Unparsed {
  RawText text;
};

}  // namespace stmt

using StmtKind =
    std::variant<stmt::Block, stmt::Fork, stmt::If, stmt::Case, stmt::For, stmt::While, stmt::DoWhile,
                 stmt::Repeat, stmt::Forever, stmt::Foreach, stmt::RandCase, stmt::WaitFork, stmt::Import,
                 stmt::Labeled, stmt::Assign, stmt::ProcContAssign, stmt::Timed, stmt::Wait, stmt::ExprStmt,
                 stmt::Trigger, stmt::DataDecl, stmt::ParamDecl, stmt::PortDecl, stmt::Return, stmt::Break,
                 stmt::Continue, stmt::Disable, stmt::Directive, stmt::MacroCall, stmt::ConcurrentAssertion,
                 stmt::ImmediateAssertion, stmt::Null, stmt::Unparsed>;

struct Stmt {
  StmtKind kind;
  Meta meta;
  TextRange range;
};

// One item of a case or randcase statement; `default` has no labels.
struct CaseItem {
  Meta meta;
  List<ExprItem> labels;
  const Stmt* body;
  TextRange range;  // first label or `default` through the statement
};

static_assert(std::variant_size_v<StmtKind> == 33);
static_assert(std::is_trivially_destructible_v<CaseItem>);
static_assert(std::is_trivially_destructible_v<ForStep>);
static_assert(std::is_trivially_destructible_v<Stmt>);

}  // namespace vlog_parser::ast

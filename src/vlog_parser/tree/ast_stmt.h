#pragma once

// Procedural statements: thirty-three kinds in their declared order, with
// the parts of conditionals, case statements and loops. Child statements are
// non-null arena pointers unless marked optional (then nullptr when absent).

#include <optional>
#include <string_view>
#include <variant>

#include "vlog_parser/tree/ast_decl.h"
#include "vlog_parser/tree/ast_timing.h"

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
  OptionalText label;
  std::optional<TextRange> label_range;
  List<Stmt> stmts;
  List<Comment> end_comments;
  OptionalText end_label;
  std::optional<TextRange> end_label_range;
};
struct Fork {
  OptionalText label;
  std::optional<TextRange> label_range;
  List<Stmt> stmts;
  List<Comment> end_comments;
  std::string_view join;
  OptionalText end_label;
  std::optional<TextRange> end_label_range;
};
struct If {
  OptionalText qualifier;  // unique, unique0 or priority
  const Expr* cond;
  const Stmt* then_stmt;
  List<Comment> else_comments;  // unclaimed comments before `else`
  const Stmt* else_stmt;        // optional
};
struct Case {
  OptionalText qualifier;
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
// The commonest statement, kept small: its timing is rare and held by
// pointer, and so are the comments around its operator, read through
// `before_op` and `after_op`.
class Assign {
 public:
  Assign(const Expr* lhs, std::string_view op, const Expr* rhs) : lhs(lhs), op(op), rhs(rhs) {}

  const Expr* lhs;
  std::string_view op;
  const TimingControl* timing = nullptr;  // optional: the delay or event control after the operator
  const Expr* rhs;

  List<Comment> before_op() const { return comments_ ? comments_->before : List<Comment>{}; }
  List<Comment> after_op() const { return comments_ ? comments_->after : List<Comment>{}; }
  void set_op_comments(Arena& arena, List<Comment> before, List<Comment> after) {
    if (!before.empty() || !after.empty()) comments_ = arena.make<CallComments>(before, after);
  }

 private:
  const CallComments* comments_ = nullptr;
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

// Kinds larger than an if statement are boxed: every statement was 216
// bytes, sized by the rare ones.
using StmtKind =
    std::variant<Box<stmt::Block>, Box<stmt::Fork>, stmt::If, Box<stmt::Case>, stmt::For, stmt::While,
                 stmt::DoWhile, stmt::Repeat, stmt::Forever, stmt::Foreach, stmt::RandCase, stmt::WaitFork,
                 stmt::Import, stmt::Labeled, stmt::Assign, stmt::ProcContAssign, stmt::Timed, stmt::Wait,
                 stmt::ExprStmt, stmt::Trigger, Box<stmt::DataDecl>, Box<stmt::ParamDecl>,
                 Box<stmt::PortDecl>, stmt::Return, stmt::Break, stmt::Continue, stmt::Disable,
                 stmt::Directive, stmt::MacroCall, stmt::ConcurrentAssertion, stmt::ImmediateAssertion,
                 stmt::Null, stmt::Unparsed>;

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
  TextRange range;    // first label or `default` through the statement
  bool colon = true;  // false for a `default` written without its ":"
};

static_assert(std::variant_size_v<StmtKind> == 33);
static_assert(std::is_trivially_destructible_v<CaseItem>);
static_assert(std::is_trivially_destructible_v<ForStep>);
static_assert(std::is_trivially_destructible_v<Stmt>);
static_assert(sizeof(StmtKind) <= sizeof(stmt::If) + 8, "an unboxed kind outgrew the common ones");

}  // namespace vlog_parser::ast

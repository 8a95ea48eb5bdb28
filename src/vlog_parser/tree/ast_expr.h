#pragma once

// Expressions: thirty kinds in their declared order. Children are non-null
// arena pointers unless marked optional (then nullptr when absent).

#include <string_view>
#include <variant>

#include "vlog_parser/tree/ast_common.h"

namespace vlog_parser::ast {

struct Expr;
struct DataType;

// Comments around one place of a node: an operator (Binary), the "(" of a call
// (Call: `before` between callee and "(", `after` inside an empty "()"), or
// "with" (WithExpr, WithBlock).
struct CallComments {
  List<Comment> before;
  List<Comment> after;
};

struct TernaryComments {
  List<Comment> before_question;
  List<Comment> after_question;
  List<Comment> before_colon;
  List<Comment> after_colon;
};

// One entry of a comma-separated expression list, with its own comments.
struct ExprItem {
  Meta meta;
  const Expr* expr = nullptr;  // Empty, NamedArg, ValueRange or any expression
  TextRange range;
};

// One entry of an assignment pattern.
struct PatternItem {
  Meta meta;
  const Expr* key = nullptr;  // optional: absent for a positional entry
  const Expr* value = nullptr;
  TextRange range;
};

namespace expr {

struct Ident {
  std::string_view text;
};
struct Number {
  std::string_view text;
};
struct StringLit {
  std::string_view text;
};
struct Empty {
  List<Comment> comments;
};
struct Unary {
  std::string_view op;
  const Expr* operand;
};
struct Binary {
  std::string_view op;
  const Expr* lhs;
  const Expr* rhs;
  const CallComments* comments;
};
struct Ternary {
  const Expr* cond;
  const Expr* then_expr;
  const Expr* else_expr;
  const TernaryComments* comments;
};
struct Call {
  const Expr* callee;
  List<ExprItem> args;
  const CallComments* comments;
};
struct New {
  const Expr* source;
};
struct Index {
  const Expr* base;
  const Expr* index;
};
struct PartSelect {
  const Expr* base;
  std::string_view op;
  const Expr* left;
  const Expr* right;
};
struct Member {
  const Expr* base;
  std::string_view name;
};
struct Scoped {
  const Expr* base;
  std::string_view name;
};
struct Parameterized {
  const Expr* base;
  RawText params;
};
struct Concat {
  List<ExprItem> items;
};
struct Replication {
  const Expr* count;
  List<ExprItem> items;
};
struct StreamConcat {
  std::string_view op;
  const Expr* slice; /* optional */
  List<ExprItem> items;
};
struct Paren {
  const Expr* inner;
  List<Comment> open_comments;
  List<Comment> end_comments;
};
struct Cast {
  const Expr* target;
  const Expr* operand;
};
struct AssignPattern {
  List<PatternItem> items;
};
struct AssignPatternRepl {
  const Expr* count;
  List<ExprItem> items;
};
struct PostIncDec {
  const Expr* operand;
  std::string_view op;
};
struct Inside {
  const Expr* expr;
  List<ExprItem> set;
};
struct InsideMacro {
  const Expr* expr;
  std::string_view macro;
};
struct WithExpr {
  const Expr* base;
  const Expr* arg;
  const CallComments* comments;
};
struct WithBlock {
  const Expr* base;
  RawText block;
  const CallComments* comments;
};
struct NamedArg {
  std::string_view name;
  TextRange name_range;
  const Expr* value;
  List<Comment> end_comments;
};
struct ValueRange {
  const Expr* lo;
  const Expr* hi;
};
struct Type {
  const DataType* type;
};
struct MinTypMax {
  const Expr* min;
  const Expr* typ;
  const Expr* max;
};

}  // namespace expr

// Names and numbers are three expressions in four: every kind larger than
// them is boxed, so that an expression is 40 bytes instead of 64.
using ExprKind =
    std::variant<expr::Ident, expr::Number, expr::StringLit, expr::Empty, Box<expr::Unary>, Box<expr::Binary>,
                 Box<expr::Ternary>, Box<expr::Call>, expr::New, expr::Index, Box<expr::PartSelect>,
                 Box<expr::Member>, Box<expr::Scoped>, Box<expr::Parameterized>, expr::Concat,
                 Box<expr::Replication>, Box<expr::StreamConcat>, Box<expr::Paren>, expr::Cast,
                 expr::AssignPattern, Box<expr::AssignPatternRepl>, Box<expr::PostIncDec>, Box<expr::Inside>,
                 Box<expr::InsideMacro>, Box<expr::WithExpr>, Box<expr::WithBlock>, Box<expr::NamedArg>,
                 expr::ValueRange, expr::Type, Box<expr::MinTypMax>>;

struct Expr {
  ExprKind kind;
  TextRange range;  // first token's start to the last consumed token's end
};

static_assert(std::variant_size_v<ExprKind> == 30);
static_assert(std::is_trivially_destructible_v<Expr>);
static_assert(sizeof(ExprKind) <= 24, "an unboxed kind outgrew the common ones");
static_assert(std::is_trivially_destructible_v<ExprItem>);
static_assert(std::is_trivially_destructible_v<PatternItem>);

}  // namespace vlog_parser::ast

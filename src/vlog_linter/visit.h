#pragma once

// Walkers over the syntax tree shared by the rules. Each calls its visitor
// on every node it reaches, a node before anything inside it, in source order.

#include <type_traits>
#include <utility>

#include "vlog_parser/tree/ast.h"

namespace vlog_linter::visit {

namespace ast = vlog_parser::ast;

// A non-owning reference to a callable; the callable must outlive the call
// it is passed to. Keeps the walkers free of allocations.
template <typename Signature>
class FunctionRef;

template <typename R, typename... Args>
class FunctionRef<R(Args...)> {
 public:
  template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FunctionRef>>>
  FunctionRef(F&& f)  // NOLINT: implicit on purpose, like a function pointer
      : object_(const_cast<void*>(static_cast<const void*>(&f))), call_([](void* o, Args... args) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(o))(std::forward<Args>(args)...);
        }) {}

  R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

 private:
  void* object_;
  R (*call_)(void*, Args...);
};

using ItemVisitor = FunctionRef<void(const ast::Item&)>;
using StmtVisitor = FunctionRef<void(const ast::Stmt&)>;
using ParamPortVisitor = FunctionRef<void(const ast::ParamPort&)>;

// Every item of `items` and of the item lists it holds: module, macromodule
// and interface bodies, packages, generate regions, generate if branches (then,
// each else-if, final else), generate-for bodies, generate case bodies and
// classes. Function and task bodies are statements and are not entered.
void items(ast::List<ast::Item> items, ItemVisitor visitor);

// `stmt` and every statement nested in it: block and fork bodies, if
// branches, case and randcase item bodies, loop bodies, labelled statements,
// the statements of timing controls and waits, assertion pass and fail
// statements.
void walk_stmts(const ast::Stmt& stmt, StmtVisitor visitor);

// Every procedural statement of the file: the statements of always, initial
// and final items and of function and task bodies anywhere `items` reaches.
void walk_all_stmts(ast::List<ast::Item> items, StmtVisitor visitor);

// Every parameter port of every module, macromodule, interface and class
// header that has a parameter port list.
void walk_param_ports(ast::List<ast::Item> items, ParamPortVisitor visitor);

}  // namespace vlog_linter::visit

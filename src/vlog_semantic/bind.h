#pragma once

// The walk over one syntax tree that builds the scope tree and the symbol
// list, and records every use of a name for later resolution. Internal to the
// library: `analyze` creates, runs and consumes a Binder.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "support/worker_pool.h"
#include "vlog_parser/tree/ast.h"
#include "vlog_semantic/model.h"

namespace vlog_semantic::bind {

namespace ast = vlog_parser::ast;
using model::ScopeId;
using model::SymbolId;
using model::SymbolKind;
using model::TextRange;

// The form in which a name was written; decides how it is resolved.
namespace target {
struct Plain {};        // an identifier, a disable target, a repeated declaration
struct TypeName {};     // a data type's name without "::"
struct PackageName {};  // the package of an import
struct ModuleName {};   // an instantiated module, a bind target
struct PathHead {};     // the first name of `a::b`, a class base, a method's class
struct Scoped {         // the name after `prefix::`
  std::string_view prefix;
};
struct Port {  // a named connection or parameter of an instance of `module`
  std::string_view module;
};
struct ThisMember {};
struct SuperMember {};
struct EndLabel {  // an end label naming the owner of its block
  SymbolId symbol;
};
}  // namespace target

using Target =
    std::variant<target::Plain, target::TypeName, target::PackageName, target::ModuleName, target::PathHead,
                 target::Scoped, target::Port, target::ThisMember, target::SuperMember, target::EndLabel>;

// One recorded use. Names view into the syntax tree or the text, which
// outlive the binder.
struct Pending {
  std::string_view name;
  Target target;
  TextRange range;
  ScopeId scope;
};

// A method written outside its class (`function void C::m`), bound once every
// class of the file is known.
struct Deferred {
  bool task = false;
  ScopeId scope;  // where the definition is written
  TextRange range;
  const ast::item::Subroutine* decl;  // in the syntax tree, which outlives the binder
};

class Binder {
 public:
  // `scopes` starts with the root scope; `text` is the parsed text.
  Binder(std::vector<model::Scope> scopes, std::string_view text);

  std::vector<model::Scope> scopes;
  std::vector<model::Symbol> symbols;
  std::vector<Pending> pending;
  std::vector<Deferred> deferred;

  // Declarations and scopes.
  std::optional<SymbolId> declare(ScopeId scope, std::string_view name, SymbolKind kind, TextRange name_range,
                                  TextRange range);
  ScopeId new_scope(model::ScopeKind kind, ScopeId parent, TextRange range);
  void link(std::optional<SymbolId> symbol, ScopeId body);

  void bind_items(ast::List<ast::Item> items, ScopeId scope);
  void bind_param_ports(const std::optional<ast::List<ast::ParamPort>>& ports, ScopeId scope);
  void bind_declarators(ast::List<ast::Declarator> declarators, SymbolKind kind, const ast::DataType& type,
                        TextRange range, ScopeId scope);
  void bind_data_type(const ast::DataType& type, std::uint32_t window_start, std::uint32_t window_end,
                      ScopeId scope);
  void bind_tf_args(ast::List<ast::TfArg> args, ScopeId scope);
  void bind_gen_block(const ast::GenBlock& block, ScopeId scope);
  void bind_timing(const ast::TimingControl& control, ScopeId scope);
  void bind_dims(ast::List<ast::Dim> dims, ScopeId scope);
  void bind_deferred();

  // Recording of uses.
  void use_member(ScopeId scope, std::string_view name, TextRange range, Target target);
  void use_name(ScopeId scope, std::string_view name, TextRange range, Target target);
  void use_scoped_unit(ScopeId scope, std::string_view name, TextRange range);
  void use_end_label(ScopeId outer, ScopeId inner, std::optional<std::string_view> label,
                     std::optional<TextRange> label_range);
  void bind_import_path(const ast::ImportPath& path, ScopeId scope);
  void bind_expr(const ast::Expr* expr, ScopeId scope);
  void bind_stmt(const ast::Stmt* stmt, ScopeId scope);

  // True when `range` lies inside the text and holds exactly `name`.
  bool text_is(TextRange range, std::string_view name) const;
  std::string_view text() const { return text_; }

 private:
  void bind_item(const ast::Item& item, ScopeId scope);
  void bind_typedef(const ast::Typedef& t, TextRange range, ScopeId scope);
  void bind_module(const ast::item::Module& m, TextRange range, ScopeId scope);
  void bind_ports(const ast::PortList& ports, ScopeId body);
  void bind_instantiation(const ast::Instantiation& inst, ScopeId scope);
  void bind_connection(const ast::Connection& c, std::string_view module, ScopeId scope);
  void bind_gates(const ast::item::GateInstantiation& gates, ScopeId scope);
  void bind_package(const ast::item::Package& p, TextRange range, ScopeId scope);
  void bind_subroutine(const ast::item::Subroutine& d, bool task, TextRange range, ScopeId scope);
  void bind_out_of_body(const Deferred& entry);
  ScopeId method_target(std::string_view path, ScopeId written) const;
  void bind_let(const ast::item::LetDecl& l, TextRange range, ScopeId scope);
  void bind_class(const ast::item::Class& c, TextRange range, ScopeId scope);
  void bind_gen_if(const ast::GenIf& first, ScopeId scope);
  void bind_gen_for(const ast::item::GenFor& loop, TextRange range, ScopeId scope);
  void bind_gen_case(const ast::item::GenCase& gen_case, ScopeId scope);
  // R when the text there is exactly `name`, else the empty range at its start.
  TextRange checked_range(TextRange r, std::string_view name) const;
  void bind_for(const ast::stmt::For& loop, TextRange range, ScopeId scope);
  void bind_disable(std::string_view target, TextRange range, ScopeId scope);
  void bind_expr_items(ast::List<ast::ExprItem> items, ScopeId scope);
  void bind_for_step(const ast::ForStep& step, ScopeId scope);
  void bind_member_use(const ast::Expr* base, std::string_view name, TextRange range, ScopeId scope,
                       bool scoped);

  std::string_view text_;
};

// Binds the top-level `items` of a file in parts, side by side on `pool`, a
// binder of its own for each part, and joins the parts into one binder: the
// scopes, symbols, uses and deferred methods one binder makes of every item
// in order, with the same ids. `root` is the file's root scope, which every
// part starts from. None when a text this small is not worth the parts, or
// when two parts declare one name at the top level: which declaration keeps
// the name depends on the order, so the caller binds on one thread.
std::optional<Binder> bind_in_parts(const model::Scope& root, ast::List<ast::Item> items,
                                    std::string_view text, support::WorkerPool& pool);

}  // namespace vlog_semantic::bind

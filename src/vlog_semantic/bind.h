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
// The name after `prefix.` (`u_a.data`, `s.lo`, `g[3].t`), or with
// `argument` the name of a named argument of a call of `prefix`: a member of
// what the prefix names, the instance's module, the variable's or port's
// type, the generate block, the subroutine.
struct Member {
  std::uint32_t prefix;  // the prefix's use, an index into the binder's `pending`
  bool argument = false;
};
}  // namespace target

using Target = std::variant<target::Plain, target::TypeName, target::PackageName, target::ModuleName,
                            target::PathHead, target::Scoped, target::Port, target::ThisMember,
                            target::SuperMember, target::EndLabel, target::Member>;

// One recorded use. Names view into the syntax tree or the text, which
// outlive the binder.
struct Pending {
  std::string_view name;
  Target target;
  TextRange range;
  ScopeId scope;
  // Kept as a reference only when it resolves to a symbol of the file or to
  // paths the index may know: a name read where the syntax is not modelled
  // (raw text, members), which must not be reported as a stray name.
  bool attributed_only = false;
};

// A symbol declared with a type or module name: `use` is the index in the
// binder's `pending` of the use that names it (the last name of `p::t`).
struct Typed {
  SymbolId symbol;
  std::uint32_t use;
};

// The key of an array's dimension. For an array declared with an index type
// (`int a[item]`), `use` names that type, `position` being the dimension's
// place among the unpacked ones; for a `foreach` loop variable (`loop`),
// `use` names the array it walks and `position` is the variable's place
// among the loop's, which is the dimension it walks.
struct Keyed {
  SymbolId symbol;
  std::uint32_t use;
  std::uint32_t position;
  bool loop = false;
};

// A bind directive, bound once every module of the file is known: its
// connections name ports of the bound unit and signals of its target.
struct DeferredBind {
  ScopeId scope;                // where the directive is written
  const ast::item::Bind* decl;  // in the syntax tree, which outlives the binder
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

  // When set, large bodies (the file's, a module's, an interface's or a
  // package's items) are bound in parts side by side on it, with the records
  // binding them in order makes.
  support::WorkerPool* pool = nullptr;

  std::vector<model::Scope> scopes;
  std::vector<model::Symbol> symbols;
  std::vector<Pending> pending;
  std::vector<Deferred> deferred;
  std::vector<DeferredBind> binds;
  std::vector<Typed> typed;  // in declaration order
  std::vector<Keyed> keyed;  // in declaration order

  // Declarations and scopes.
  std::optional<SymbolId> declare(ScopeId scope, std::string_view name, SymbolKind kind, TextRange name_range,
                                  TextRange range);
  ScopeId new_scope(model::ScopeKind kind, ScopeId parent, TextRange range);
  void link(std::optional<SymbolId> symbol, ScopeId body);

  void bind_items(ast::List<ast::Item> items, ScopeId scope);
  // bind_items for the items of a design unit or of the file, in parts on
  // `pool` when they are large enough.
  void bind_body(ast::List<ast::Item> items, ScopeId scope);
  void bind_param_ports(const std::optional<ast::List<ast::ParamPort>>& ports, ScopeId scope);
  void bind_declarators(ast::List<ast::Declarator> declarators, SymbolKind kind, const ast::DataType& type,
                        TextRange range, ScopeId scope);
  // Records the type's names and bounds; the index in `pending` of the use
  // that names the type, when one was recorded.
  std::optional<std::uint32_t> bind_data_type(const ast::DataType& type, std::uint32_t window_start,
                                              std::uint32_t window_end, ScopeId scope);
  // The members of the struct or union written out as `type` (`struct packed
  // { ... } s;`), declared in a body of their own spanning `range` under
  // `parent`, their types' names and bounds used in `scope`; none when `type`
  // writes out none. What the type declares takes it as its body.
  std::optional<ScopeId> bind_struct_body(const ast::DataType& type, TextRange range, ScopeId parent,
                                          ScopeId scope);
  void bind_tf_args(ast::List<ast::TfArg> args, ScopeId scope);
  // The block in a new scope inside `scope`; its label declared in
  // `label_scope`, by default `scope` itself.
  void bind_gen_block(const ast::GenBlock& block, ScopeId scope, ScopeId label_scope);
  void bind_gen_block(const ast::GenBlock& block, ScopeId scope) { bind_gen_block(block, scope, scope); }
  void bind_timing(const ast::TimingControl& control, ScopeId scope);
  void bind_dims(ast::List<ast::Dim> dims, ScopeId scope);
  // bind_dims for the unpacked dimensions of `symbol`, noting those whose
  // index is a type's name.
  void bind_unpacked_dims(std::optional<SymbolId> symbol, ast::List<ast::Dim> dims, ScopeId scope);
  void bind_deferred();

  // Recording of uses.
  void use_member(ScopeId scope, std::string_view name, TextRange range, Target target);
  void use_name(ScopeId scope, std::string_view name, TextRange range, Target target);
  // use_name of a use kept only when attributed; its index in `pending` when recorded.
  std::optional<std::uint32_t> use_if_attributed(ScopeId scope, std::string_view name, TextRange range,
                                                 Target target);
  // Records that `symbol` (when declared) has the type named by the use `type_use`.
  void note_type(std::optional<SymbolId> symbol, std::optional<std::uint32_t> type_use);
  // The identifiers of source text the parser keeps unmodelled, as uses in
  // `scope` kept only when attributed.
  void bind_raw_text(const ast::RawText& raw, ScopeId scope);
  void use_scoped_unit(ScopeId scope, std::string_view name, TextRange range);
  void use_end_label(ScopeId outer, ScopeId inner, std::optional<std::string_view> label,
                     std::optional<TextRange> label_range);
  void bind_import_path(const ast::ImportPath& path, ScopeId scope);
  void bind_export(const ast::Export& decl, ScopeId scope);
  void bind_expr(const ast::Expr* expr, ScopeId scope);
  void bind_stmt(const ast::Stmt* stmt, ScopeId scope);

  // True when `range` lies inside the text and holds exactly `name`.
  bool text_is(TextRange range, std::string_view name) const;
  std::string_view text() const { return text_; }

 private:
  void bind_item(const ast::Item& item, ScopeId scope);
  void bind_typedef(const ast::Typedef& t, TextRange range, ScopeId scope);
  // Declares `members` in the struct body `body`; their types' names and
  // bounds are uses in `scope`, where the struct is written.
  void bind_struct_members(ast::List<ast::StructMember> members, ScopeId body, ScopeId scope);
  // Links `body` (a struct's, from bind_struct_body) to `symbol` declared with it.
  void open_members(std::optional<SymbolId> symbol, std::optional<ScopeId> body);
  void bind_module(const ast::item::Module& m, TextRange range, ScopeId scope);
  void bind_ports(const ast::PortList& ports, ScopeId body);
  void bind_instantiation(const ast::Instantiation& inst, ScopeId scope);
  void bind_connection(const ast::Connection& c, std::string_view module, ScopeId scope);
  void bind_gates(const ast::item::GateInstantiation& gates, ScopeId scope);
  void bind_package(const ast::item::Package& p, TextRange range, ScopeId scope);
  void bind_subroutine(const ast::item::Subroutine& d, bool task, TextRange range, ScopeId scope);
  void bind_out_of_body(const Deferred& entry);
  // Enters in `body` (an out-of-class definition's) the arguments of the
  // prototype `prototype` that `ports` restate, so that they name them.
  void restate_arguments(SymbolId prototype, ast::List<ast::TfArg> ports, ScopeId body);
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
  void bind_chain(const ast::Expr& top, ScopeId scope);
  void bind_for_step(const ast::ForStep& step, ScopeId scope);
  void bind_member_use(const ast::Expr* base, std::string_view name, TextRange range, ScopeId scope,
                       bool scoped);
  // Binds `e`; the index in `pending` of the use naming what `e` denotes when
  // `e` is a name, a member chain or a select of one.
  std::optional<std::uint32_t> bind_prefix(const ast::Expr* e, ScopeId scope);
  void bind_call(const ast::expr::Call& call, ScopeId scope);
  void bind_modport(const ast::item::Modport& m, ScopeId scope);
  void bind_clocking(const ast::item::Clocking& c, ScopeId scope);
  void bind_bind(const DeferredBind& entry);
  // The index of the last recorded use when the list grew past `before`.
  std::optional<std::uint32_t> recorded_since(std::size_t before) const;
  model::Symbol& symbol_at(SymbolId id) { return symbols[model::index(id) - symbol_base_]; }
  // Binds `items` into `scope` in parts on `pool` and appends the parts'
  // records; false, changing nothing, when the items are too small for
  // parts or two parts declare one name in `scope` (which declaration keeps
  // the name depends on the order).
  bool bind_in_parts(ast::List<ast::Item> items, ScopeId scope);

  std::string_view text_;
  // The id of symbols[0]. A part bound apart numbers its own symbols from
  // the count of symbols declared before it, so that the ids it finds in
  // the names of the scope it starts from stay apart from its own.
  std::uint32_t symbol_base_ = 0;
  std::vector<const ast::Expr*> chain_stack_;  // operator chains being bound, see tree/chain.h
};

}  // namespace vlog_semantic::bind

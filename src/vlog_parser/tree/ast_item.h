#pragma once

// Design items: thirty-three kinds in their declared order, with the parts
// of modules, instantiations, continuous assignments, generate constructs,
// gates, modports and bind directives, packages, exports, functions, tasks,
// lets, classes and clocking blocks.

#include <optional>
#include <string_view>
#include <variant>

#include "vlog_parser/tree/ast_stmt.h"
#include "vlog_parser/tree/ast_sv_item.h"

namespace vlog_parser::ast {

struct Item;

// ---- Modules and port lists -------------------------------------------------------

// One `import ... ;` written in a module header.
struct HeaderImport {
  Meta meta;
  List<ImportPath> paths;
};

// One port declared in an ANSI header; only what is written is recorded.
struct AnsiPort {
  Meta meta;
  OptionalText direction;  // input, output, inout or ref
  OptionalText net_type;   // a net keyword or `var`
  DataType data_type;      // empty when none is written; "bus.mp" for interface ports
  std::string_view name;
  TextRange name_range;
  List<Dim> dims;                       // unpacked dimensions after the name
  const Expr* default_value = nullptr;  // optional: the value after "="
  TextRange range;                      // first token through last, comma and comments excluded
  bool comma = false;
};

// One bare port name of a non-ANSI header.
struct NonAnsiPort {
  Meta meta;
  std::string_view name;
  TextRange range;
  bool comma = false;
};

namespace port_list {
struct Absent {};  // `module m;`
struct Empty {};   // `()` holding at most comments and list directives
struct Ansi {
  List<AnsiPort> ports;
};
struct NonAnsi {
  List<NonAnsiPort> ports;
};
}  // namespace port_list

using PortList = std::variant<port_list::Absent, port_list::Empty, port_list::Ansi, port_list::NonAnsi>;

// ---- Instantiations -----------------------------------------------------------------

// One named connection or parameter value; positional when `name` is empty.
struct Connection {
  Meta meta;                    // attributes before the entry in `meta.attributes`
  std::string_view name;        // "*" for `.*`; empty for a positional entry
  TextRange name_range;         // empty at the entry's start when positional
  const Expr* value = nullptr;  // optional: absent for `.name` and `.*`; Empty for `.name()`
  List<Comment> end_comments;   // after the value, before the ")" of `.name( ... )`
  TextRange range;
  bool comma = false;
};

// One positional port connection.
struct OrderedConn {
  Meta meta;
  const Expr* expr = nullptr;  // absent for an empty slot
  TextRange range;             // empty at the following "," or ")" for an empty slot
  bool comma = false;
};

namespace connections {
struct Ordered {
  List<OrderedConn> entries;  // empty for `()`
};
struct Named {
  List<Connection> entries;
};
}  // namespace connections

using Connections = std::variant<connections::Ordered, connections::Named>;

// One instance of an instantiation; the comma after it is consumed with it.
struct Instance {
  Meta meta;
  std::string_view name;
  TextRange name_range;
  List<Dim> dims;  // instance array dimensions
  List<Comment> before_connections;
  Connections connections;
  List<ListDirective> connection_directives;
  TextRange range;  // name through the closing ")"
};

// `name #( parameter values ) instance ( connections ), ... ;`
struct Instantiation {
  std::string_view module;  // "pkg::name" joined without blanks
  TextRange module_range;
  List<Comment> before_params;
  std::optional<List<Connection>> params;  // absent without "#"
  List<ListDirective> param_directives;
  List<Instance> instances;  // at least one
};

// ---- Continuous assignments ------------------------------------------------------------

// The strength pair of a continuous assignment, in written order.
struct DriveStrength {
  std::string_view strength0;
  std::string_view strength1;
};

// One `lhs = rhs` of a continuous assignment.
struct AssignPair {
  Meta meta;
  const Expr* lhs;
  List<Comment> around_eq;  // after "=", before the right-hand side
  const Expr* rhs;
  TextRange range;  // left-hand side through right-hand side
};

// ---- Generate constructs ------------------------------------------------------------------

// The body of a generate branch, loop or case item: `begin ... end` or one item.
struct GenBlock {
  OptionalText label;
  std::optional<TextRange> label_range;
  List<Item> items;
  List<Comment> end_comments;  // before `end`; empty for a single item
  OptionalText end_label;
  std::optional<TextRange> end_label_range;
  TextRange range;
  bool has_begin = false;
};

struct GenIf;

namespace gen_else {
struct If {
  const GenIf* gen_if;
  Meta meta;  // comments before `else`
};
struct Block {
  GenBlock block;
  Meta meta;  // comments before `else`
};
}  // namespace gen_else

using GenElse = std::variant<gen_else::If, gen_else::Block>;

// A generate if with its else chain.
struct GenIf {
  const Expr* cond;
  GenBlock then_block;
  const GenElse* else_part = nullptr;  // optional
  TextRange range;                     // `if` through the whole else chain
};

// One item of a generate case; `default` has no labels.
struct GenCaseItem {
  Meta meta;
  List<ExprItem> labels;
  GenBlock body;
  TextRange range;
  bool colon = true;  // false for a `default` written without its ":"
};

// ---- Gates and modports -------------------------------------------------------------------

// One instance of a primitive gate.
struct GateInstance {
  Meta meta;
  OptionalText name;
  std::optional<TextRange> name_range;
  List<Dim> dims;            // instance array dimensions after the name
  List<ExprItem> terminals;  // empty for `()`
  TextRange range;           // first token through ")"
  bool comma = false;
};

// One direction of a modport with its names.
struct ModportPort {
  Meta meta;
  std::string_view direction;  // input, output, inout, ref, import, export or clocking
  List<Name> names;            // at least one
  TextRange range;             // direction through the last name
  bool comma = false;          // a "," began the next direction group
};

// One `name ( ports )` group of a modport item.
struct ModportDecl {
  Meta meta;
  std::string_view name;
  TextRange name_range;
  List<ModportPort> ports;
  List<Comment> end_comments;  // before the closing ")"
  TextRange range;             // name through ")"
  bool comma = false;
};

// ---- Classes ------------------------------------------------------------------------------

// `extends base #( parameter values )` of a class header.
struct ClassExtends {
  std::string_view base;  // "p::B" joined without blanks
  TextRange base_range;
  List<Comment> before_params;
  List<ListDirective> param_directives;
  std::optional<List<Connection>> params;  // absent without "#"
  TextRange range;                         // `extends` through the last token of the clause
};

namespace item {

struct Module {
  std::string_view keyword;  // module, macromodule or interface
  std::string_view name;
  TextRange name_range;
  List<HeaderImport> imports;
  List<Comment> before_params;
  std::optional<List<ParamPort>> params;  // absent without "#"
  List<ListDirective> param_directives;
  List<Comment> param_comments;  // before the ")" of the parameter list
  List<Comment> before_ports;
  PortList ports;
  List<ListDirective> port_directives;
  List<Comment> port_comments;  // before the ")" of the port list
  List<Item> items;
  List<Comment> end_comments;  // before the closing keyword
  OptionalText end_label;
  std::optional<TextRange> end_label_range;
};
struct Package {
  std::string_view keyword;
  std::string_view name;
  TextRange name_range;
  List<Item> items;
  List<Comment> end_comments;  // before `endpackage`
  OptionalText end_label;
  std::optional<TextRange> end_label_range;
};
struct Directive {
  RawText text;
};
struct MacroCall {
  RawText text;
  bool semicolon;
};
struct ElabTask {
  const Expr* call;
};
struct Import {
  List<ImportPath> paths;
};
struct Export {
  ast::Export decl;
};
struct TimeUnit {
  std::string_view text;
};
struct Typedef {
  ast::Typedef decl;
};
struct ParamDecl {
  ast::ParamDecl decl;
};
struct DataDecl {
  ast::DataDecl decl;
};
struct PortDecl {
  ast::PortDecl decl;
};
struct ContAssign {
  std::optional<DriveStrength> strength;
  const Expr* delay = nullptr;  // optional: the value after "#"
  List<AssignPair> assigns;     // at least one
};
struct Always {
  std::string_view keyword;
  const Stmt* stmt;
};
struct Initial {
  const Stmt* stmt;
};
struct Final {
  const Stmt* stmt;
};
struct Instantiation {
  ast::Instantiation inst;
};
struct GateInstantiation {
  std::string_view gate;
  const Expr* delay = nullptr;  // optional
  List<GateInstance> instances;
};
struct Bind {
  std::string_view target;  // the dotted path joined by "."
  TextRange target_range;
  List<Comment> comments;  // after `bind`, before the target
  List<Name> instances;    // after ":"
  List<Comment> before_instantiation;
  ast::Instantiation instantiation;
};
struct Genvar {
  List<Name> names;
};
struct Generate {
  List<Item> items;
  List<Comment> end_comments;  // before `endgenerate`
};
struct GenIf {
  ast::GenIf gen_if;
};
struct GenFor {
  bool genvar;        // `genvar` written in the initialisation
  SimpleAssign init;  // op is always "="
  const Expr* cond;
  ForStep step;
  GenBlock body;
};
struct GenCase {
  const Expr* selector;
  List<GenCaseItem> items;
  List<Comment> end_comments;  // before `endcase`
};
// A function or task: a definition with its body, or a prototype (`extern`,
// `pure` or a DPI import) that ends after its header.
struct Subroutine {
  List<std::string_view> qualifiers;         // member qualifiers before the keyword
  List<ListDirective> qualifier_directives;  // among and after them; index: qualifiers before
  List<std::string_view> lifetime;           // each `automatic` or `static` after it
  const DataType* return_type = nullptr;     // optional; always absent for tasks
  OptionalText scope;                        // "A::B" of `A::B::m`
  std::string_view name;
  TextRange name_range;
  bool port_parens = false;  // "(" followed the name
  List<TfArg> ports;
  List<Stmt> body;
  List<Comment> end_comments;  // before the end keyword
  OptionalText end_label;
  std::optional<TextRange> end_label_range;
  bool semicolon = false;          // a ";" after the end keyword and label
  const DpiImport* dpi = nullptr;  // optional: present for a DPI import
  bool prototype = false;
};
struct Function {
  Subroutine sub;
};
struct Task {
  Subroutine sub;
};
struct LetDecl {
  std::string_view name;
  TextRange name_range;
  bool port_parens = false;
  List<TfArg> ports;
  const Expr* expr;
};
struct Class {
  List<std::string_view> qualifiers;
  List<ListDirective> qualifier_directives;  // among and after them; index: qualifiers before
  OptionalText lifetime;                     // `static` or `automatic` after `class`
  std::string_view name;
  TextRange name_range;
  List<Comment> before_params;
  std::optional<List<ParamPort>> params;  // absent without "#"
  List<ListDirective> param_directives;
  List<Comment> param_comments;           // before the ")" of the parameter list
  const ClassExtends* extends = nullptr;  // optional
  List<Name> implements;                  // scoped names joined with "::"
  List<Item> items;
  List<Comment> end_comments;  // before `endclass`
  std::optional<Name> end_label;
};
struct Modport {
  List<ModportDecl> decls;  // at least one
};
struct Clocking {
  bool is_default = false;
  OptionalText name;
  std::optional<TextRange> name_range;
  const SensList* event = nullptr;  // optional: the event control after "@"
  List<ClockingItem> items;
  List<Comment> end_comments;  // before `endclocking`
  OptionalText end_label;
  std::optional<TextRange> end_label_range;
  bool has_body = false;  // an event control was written and a body read
};
struct Verbatim {
  RawText text;
};
struct DefparamPair {
  const Expr* target;
  const Expr* value;
};
struct Defparam {
  List<DefparamPair> pairs;
};
struct Unparsed {
  RawText text;
};

}  // namespace item

// The kinds larger than a body port or parameter declaration, which are most
// items of real code, are boxed: every item was 352 bytes, sized by Module.
using ItemKind =
    std::variant<Box<item::Module>, Box<item::Package>, item::Directive, item::MacroCall, item::ElabTask,
                 item::Import, item::Export, item::TimeUnit, Box<item::Typedef>, item::ParamDecl,
                 Box<item::DataDecl>, item::PortDecl, item::ContAssign, item::Always, item::Initial,
                 item::Final, item::Instantiation, item::GateInstantiation, Box<item::Bind>, item::Genvar,
                 item::Generate, Box<item::GenIf>, Box<item::GenFor>, item::GenCase, Box<item::Function>,
                 Box<item::Task>, item::LetDecl, Box<item::Class>, item::Modport, Box<item::Clocking>,
                 item::Verbatim, item::Defparam, item::Unparsed>;

struct Item {
  Meta meta;
  ItemKind kind;
  TextRange range;
};

static_assert(std::variant_size_v<ItemKind> == 33);
static_assert(std::is_trivially_destructible_v<GenIf>);
static_assert(std::is_trivially_destructible_v<Instantiation>);
static_assert(std::is_trivially_destructible_v<Item>);
static_assert(sizeof(ItemKind) <= sizeof(item::PortDecl) + 8, "an unboxed kind outgrew the common ones");

}  // namespace vlog_parser::ast

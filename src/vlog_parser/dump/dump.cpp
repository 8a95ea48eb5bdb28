/*
 * Turns a syntax tree into indented text by recursion. The functions at the end each start an
 * empty string and a Dumper at depth 0; Dumper then appends lines to that shared string while Nest
 * objects hold the current depth for as long as they live. Item kinds not handled here go to the
 * payload functions, which build their own Writer on the same string and depth. Those call back
 * through the Writer members defined below, which create a new Dumper at the current depth, so the
 * recursion passes freely between the design item, declaration and expression code.
 */
#include "vlog_parser/dump/dump.h"

#include <fmt/format.h>

#include <array>
#include <vector>

#include "support/overloaded.h"
#include "vlog_parser/dump/internal/dump_item.h"
#include "vlog_parser/dump/internal/dump_stmt.h"
#include "vlog_parser/dump/internal/dump_sv_item.h"
#include "vlog_parser/dump/internal/dump_writer.h"
#include "vlog_parser/parser/internal/parser.h"
#include "vlog_parser/tree/chain.h"

namespace vlog_parser::dump {

namespace {

using parser::quote;

// Indexed by the position of the alternative in the expression variant, so index 5 prints
// "Binary". The order must match the variant exactly: a misplaced name still compiles and only
// shows up as a wrong label, and operator[] makes no bounds check.
constexpr std::array<std::string_view, 30> kExprNames = {"Ident",       "Number",        "StringLit",
                                                         "Empty",       "Unary",         "Binary",
                                                         "Ternary",     "Call",          "New",
                                                         "Index",       "PartSelect",    "Member",
                                                         "Scoped",      "Parameterized", "Concat",
                                                         "Replication", "StreamConcat",  "Paren",
                                                         "Cast",        "AssignPattern", "AssignPatternRepl",
                                                         "PostIncDec",  "Inside",        "InsideMacro",
                                                         "WithExpr",    "WithBlock",     "NamedArg",
                                                         "ValueRange",  "Type",          "MinTypMax"};

// Same rule as kExprNames, here for the item variant: index 2 prints "Directive". A new item kind
// needs its name at the matching position, and the array size has to grow with it.
constexpr std::array<std::string_view, 33> kItemNames = {
    "Module",   "Package",  "Directive",     "MacroCall",         "ElabTask", "Import",     "Export",
    "TimeUnit", "Typedef",  "ParamDecl",     "DataDecl",          "PortDecl", "ContAssign", "Always",
    "Initial",  "Final",    "Instantiation", "GateInstantiation", "Bind",     "Genvar",     "Generate",
    "GenIf",    "GenFor",   "GenCase",       "Function",          "Task",     "LetDecl",    "Class",
    "Modport",  "Clocking", "Verbatim",      "Defparam",          "Unparsed"};

using detail::r;

// The tree dump: a writer that also writes expressions, data types,
// timing controls and items itself.
class Dumper : public detail::Writer {
 public:
  using Writer::Writer;

  void expr(std::string_view role, const ast::Expr* e) {
    // A null expression writes no line at all. Callers therefore pass optional children such as an
    // initializer or a default value without checking them first, and a missing child shows as a
    // missing role.
    if (e == nullptr) return;
    // Overload resolution on the alternative's type picks the matching expr_kind, so a kind
    // without an overload does not compile. The whole expression goes along because the range and
    // the kind index live there, not in the alternative.
    ast::visit([&](const auto& k) { expr_kind(role, *e, k); }, e->kind);
  }

  void expr_items(std::string_view role, ast::List<ast::ExprItem> items) {
    for (const ast::ExprItem& item : items) expr_item(role, item);
  }
  // Reads through the pointer without a check, so a node passed here must carry its comments
  // object even when both of its lists are empty.
  void call_comments(const ast::CallComments* c) {
    comments("before", c->before);
    comments("after", c->after);
  }

  void data_type(std::string_view role, const ast::DataType& t) {
    std::string head = "DataType";
    // Three states: unset prints nothing, true prints " virtual interface" and false prints "
    // virtual". The outer test asks whether a value is there, the inner one reads it.
    if (t.virtual_interface) head += *t.virtual_interface ? " virtual interface" : " virtual";
    if (!t.name.empty()) head += " name=" + quote(t.name);
    if (t.signing) head += " signing=" + quote(*t.signing);
    line(role, head);
    Nest n(*this);
    for (const ast::Dim& d : t.dims) dim(d);
    // Written while the Nest above is alive, so the "extra" lines become children of the DataType
    // line, after its dimensions.
    if (t.extra != nullptr) type_extra(*t.extra);
  }

  // Parameters are dumped as raw text, while enum and struct types get a head line and then a body
  // from the shared body functions.
  void type_extra(const ast::TypeExtra& extra) {
    std::visit(support::overloaded{
                   [&](const ast::TypeParams& p) { raw("params", p.params); },
                   [&](const ast::EnumType& e) {
                     line("extra", "Enum");
                     Nest n(*this);
                     if (e.base != nullptr) data_type("base", *e.base);
                     // The body function gets the depth as a number, so it has to be read after
                     // the Nest has been opened; passing it earlier would put the members level
                     // with the "Enum" line.
                     enum_body(out_, e, depth_);
                   },
                   [&](const ast::StructType& s) {
                     std::string head = "Struct " + quote(s.keyword);
                     if (s.packed) head += " packed";
                     if (s.signing) head += " signing=" + quote(*s.signing);
                     line("extra", head);
                     Nest n(*this);
                     struct_body(out_, s, depth_);
                   },
               },
               extra);
  }

  // The head line names which of the three forms the list has, so a single expression and a list
  // with one entry give different dumps.
  void sens(std::string_view role, const ast::SensList& list) {
    std::visit(support::overloaded{
                   [&](const ast::sens::Single& s) {
                     line(role, "Single");
                     Nest n(*this);
                     expr("expr", s.expr);
                   },
                   [&](const ast::sens::Star& s) {
                     line(role, "Star");
                     Nest n(*this);
                     comments("open", s.open_comments);
                     comments("end", s.end_comments);
                   },
                   [&](const ast::sens::List& l) {
                     line(role, "List");
                     Nest n(*this);
                     for (const ast::SensItem& item : l.items) sens_item(item);
                   },
               },
               list);
  }

  void sens_item(const ast::SensItem& item) {
    std::string head = "entry";
    // An entry without a separator prints no "sep" at all. When there is one, anything other than
    // Or is printed as a comma, so a further separator value would need its own case here.
    if (item.separator) head += *item.separator == ast::SensSep::Or ? " sep=or" : " sep=comma";
    if (item.edge) head += " edge=" + quote(*item.edge);
    line("entry", head);
    Nest n(*this);
    meta(item.meta);
    expr("expr", item.expr);
  }

  // An event adds its own line above the sensitivity list, which then appears one level deeper
  // under the role "list".
  void timing(std::string_view role, const ast::TimingControl& t) {
    std::visit(support::overloaded{
                   [&](const ast::timing::Delay& d) {
                     line(role, "Delay");
                     Nest n(*this);
                     expr("value", d.value);
                   },
                   [&](const ast::timing::Event& e) {
                     line(role, "Event");
                     Nest n(*this);
                     sens("list", e.list);
                   },
               },
               t);
  }

  // Writes the head line and the metadata for every kind, then the payload one level in. The plain
  // lambdas win over the generic one because overload resolution prefers a non-template on an
  // equal match, so a Directive, for instance, never reaches the payload functions.
  void item(const ast::Item& it) {
    line("item", fmt::format("{} {}", kItemNames[it.kind.index()], r(it.range)));
    Nest n(*this);
    meta(it.meta);
    // Kinds without a reader yet print their name only.
    ast::visit(support::overloaded{
                   [&](const ast::item::Directive& d) { raw("text", d.text); },
                   [&](const ast::item::MacroCall& m) {
                     raw("text", m.text);
                     // Only the presence of the semicolon leaves a line; without one the dump says
                     // nothing.
                     if (m.semicolon) line("", "semicolon");
                   },
                   [&](const ast::item::ElabTask& t) { expr("call", t.call); },
                   [&](const ast::item::Verbatim& v) { raw("text", v.text); },
                   [&](const ast::item::Unparsed& u) { raw("text", u.text); },
                   [&](const auto&) {
                     // The whole variant is offered to each function in turn. design_item_payload
                     // ignores kinds it does not know, so the order of these calls decides the
                     // order of the output only for a kind that more than one of them writes.
                     item_payload(out_, it.kind, depth_);
                     design_item_payload(out_, it.kind, depth_);
                     sv_item_payload(out_, it.kind, depth_);
                   },
               },
               it.kind);
  }

  // File comments follow the items at the same depth as the items, one level under the SourceFile
  // line.
  void file(const ast::SourceFile& f) {
    line("", "SourceFile " + r(f.range));
    Nest n(*this);
    for (const ast::Item& it : f.items) item(it);
    comments("comment", f.comments);
  }

 private:
  // Builds the first line of an expression: kind name, optional extra text, range. An Ident with
  // text clk at 3..6 gives Ident "clk" 3..6, while an empty extra adds no second blank, as in
  // Paren 0..5.
  void head(std::string_view role, const ast::Expr& e, std::string_view extra = {}) {
    std::string text(kExprNames[e.kind.index()]);
    if (!extra.empty()) {
      text += ' ';
      text += extra;
    }
    text += ' ';
    text += r(e.range);
    line(role, text);
  }

  void expr_kind(std::string_view role, const ast::Expr& e, const ast::expr::Ident& k) {
    head(role, e, quote(k.text));
  }
  void expr_kind(std::string_view role, const ast::Expr& e, const ast::expr::Number& k) {
    head(role, e, quote(k.text));
  }
  void expr_kind(std::string_view role, const ast::Expr& e, const ast::expr::StringLit& k) {
    head(role, e, quote(k.text));
  }
  void expr_kind(std::string_view role, const ast::Expr& e, const ast::expr::Empty& k) {
    head(role, e);
    Nest n(*this);
    comments("comment", k.comments);
  }
  void expr_kind(std::string_view role, const ast::Expr& e, const ast::expr::Unary& k) {
    head(role, e, quote(k.op));
    Nest n(*this);
    expr("operand", k.operand);
  }
  // For a + b - c + d the outer node is the last "+". The dump shows lhs a, link "+" with rhs b,
  // link "-" with rhs c, then rhs d. The left edge is walked in a loop, so a long chain does not
  // deepen the recursion; right operands still recurse through expr.
  void expr_kind(std::string_view role, const ast::Expr& e, const ast::expr::Binary& k) {
    head(role, e, quote(k.op));
    Nest n(*this);
    std::vector<const ast::Expr*> links;
    // The left operand is dereferenced before expr could test it, so a Binary must have one. The
    // call returns the leftmost operand and fills links on the way down, outermost first, which is
    // why the loop runs backwards.
    expr("lhs", &ast::push_left_edge(*k.lhs, links));
    for (auto link = links.rbegin(); link != links.rend(); ++link) {
      const ast::expr::Binary& inner = ast::link_of(*link);
      // Uses the link's own expression, so the line carries that link's operator and range and not
      // those of the outer node.
      head("link", **link, quote(inner.op));
      Nest m(*this);
      call_comments(inner.comments);
      expr("rhs", inner.rhs);
    }
    // Has to come after the loop: the links make up the left side, and these comments belong to
    // the outer operator that stands between that side and rhs.
    call_comments(k.comments);
    expr("rhs", k.rhs);
  }
  // Children and comments follow source order, so each comment list appears on the side of "?" or
  // ":" where it was placed. The comments object must not be null.
  void expr_kind(std::string_view role, const ast::Expr& e, const ast::expr::Ternary& k) {
    head(role, e);
    Nest n(*this);
    expr("cond", k.cond);
    comments("before_question", k.comments->before_question);
    comments("after_question", k.comments->after_question);
    expr("then", k.then_expr);
    comments("before_colon", k.comments->before_colon);
    comments("after_colon", k.comments->after_colon);
    expr("else", k.else_expr);
  }
  void expr_kind(std::string_view role, const ast::Expr& e, const ast::expr::Call& k) {
    head(role, e);
    Nest n(*this);
    expr("callee", k.callee);
    call_comments(k.comments);
    expr_items("arg", k.args);
  }
  // With a null source the dump is the head line alone.
  void expr_kind(std::string_view role, const ast::Expr& e, const ast::expr::New& k) {
    head(role, e);
    Nest n(*this);
    expr("source", k.source);
  }
  void expr_kind(std::string_view role, const ast::Expr& e, const ast::expr::Index& k) {
    head(role, e);
    Nest n(*this);
    expr("base", k.base);
    expr("index", k.index);
  }
  void expr_kind(std::string_view role, const ast::Expr& e, const ast::expr::PartSelect& k) {
    head(role, e, quote(k.op));
    Nest n(*this);
    expr("base", k.base);
    expr("left", k.left);
    expr("right", k.right);
  }
  void expr_kind(std::string_view role, const ast::Expr& e, const ast::expr::Member& k) {
    head(role, e, quote(k.name));
    Nest n(*this);
    expr("base", k.base);
  }
  void expr_kind(std::string_view role, const ast::Expr& e, const ast::expr::Scoped& k) {
    head(role, e, quote(k.name));
    Nest n(*this);
    expr("base", k.base);
  }
  // The parameters are kept as text in the tree, so they are written raw and have no child
  // expressions or ranges of their own.
  void expr_kind(std::string_view role, const ast::Expr& e, const ast::expr::Parameterized& k) {
    head(role, e);
    Nest n(*this);
    expr("base", k.base);
    raw("params", k.params);
  }
  void expr_kind(std::string_view role, const ast::Expr& e, const ast::expr::Concat& k) {
    head(role, e);
    Nest n(*this);
    expr_items("item", k.items);
  }
  void expr_kind(std::string_view role, const ast::Expr& e, const ast::expr::Replication& k) {
    head(role, e);
    Nest n(*this);
    expr("count", k.count);
    expr_items("item", k.items);
  }
  void expr_kind(std::string_view role, const ast::Expr& e, const ast::expr::StreamConcat& k) {
    head(role, e, quote(k.op));
    Nest n(*this);
    expr("slice", k.slice);
    expr_items("item", k.items);
  }
  void expr_kind(std::string_view role, const ast::Expr& e, const ast::expr::Paren& k) {
    head(role, e);
    Nest n(*this);
    comments("open", k.open_comments);
    expr("inner", k.inner);
    comments("end", k.end_comments);
  }
  void expr_kind(std::string_view role, const ast::Expr& e, const ast::expr::Cast& k) {
    head(role, e);
    Nest n(*this);
    expr("target", k.target);
    expr("operand", k.operand);
  }
  // Entries are pairs, so expr_items does not fit and each gets its own line with range and
  // metadata. A null key is skipped by expr, which leaves an entry with only a "value".
  void expr_kind(std::string_view role, const ast::Expr& e, const ast::expr::AssignPattern& k) {
    head(role, e);
    Nest n(*this);
    for (const ast::PatternItem& item : k.items) {
      line("entry", "entry " + r(item.range));
      Nest m(*this);
      meta(item.meta);
      expr("key", item.key);
      expr("value", item.value);
    }
  }
  void expr_kind(std::string_view role, const ast::Expr& e, const ast::expr::AssignPatternRepl& k) {
    head(role, e);
    Nest n(*this);
    expr("count", k.count);
    expr_items("item", k.items);
  }
  // Writes the same lines as Unary; only the kind name in the head tells i++ from ++i.
  void expr_kind(std::string_view role, const ast::Expr& e, const ast::expr::PostIncDec& k) {
    head(role, e, quote(k.op));
    Nest n(*this);
    expr("operand", k.operand);
  }
  void expr_kind(std::string_view role, const ast::Expr& e, const ast::expr::Inside& k) {
    head(role, e);
    Nest n(*this);
    expr("expr", k.expr);
    expr_items("set", k.set);
  }
  void expr_kind(std::string_view role, const ast::Expr& e, const ast::expr::InsideMacro& k) {
    head(role, e, quote(k.macro));
    Nest n(*this);
    expr("expr", k.expr);
  }
  void expr_kind(std::string_view role, const ast::Expr& e, const ast::expr::WithExpr& k) {
    head(role, e);
    Nest n(*this);
    expr("base", k.base);
    call_comments(k.comments);
    expr("arg", k.arg);
  }
  void expr_kind(std::string_view role, const ast::Expr& e, const ast::expr::WithBlock& k) {
    head(role, e);
    Nest n(*this);
    expr("base", k.base);
    call_comments(k.comments);
    raw("block", k.block);
  }
  // The head holds two ranges: first that of the name, after the word "name", then that of the
  // whole argument. A null value leaves out the "value" line.
  void expr_kind(std::string_view role, const ast::Expr& e, const ast::expr::NamedArg& k) {
    head(role, e, quote(k.name) + " name " + r(k.name_range));
    Nest n(*this);
    expr("value", k.value);
    comments("end", k.end_comments);
  }
  void expr_kind(std::string_view role, const ast::Expr& e, const ast::expr::ValueRange& k) {
    head(role, e);
    Nest n(*this);
    expr("lo", k.lo);
    expr("hi", k.hi);
  }
  // Wraps a data type used where an expression is expected. The type pointer is dereferenced
  // unchecked and must be set.
  void expr_kind(std::string_view role, const ast::Expr& e, const ast::expr::Type& k) {
    head(role, e);
    Nest n(*this);
    data_type("type", *k.type);
  }
  void expr_kind(std::string_view role, const ast::Expr& e, const ast::expr::MinTypMax& k) {
    head(role, e);
    Nest n(*this);
    expr("min", k.min);
    expr("typ", k.typ);
    expr("max", k.max);
  }
};

}  // namespace

namespace detail {

// Lets code that holds only a Writer dump an expression. The temporary Dumper appends to the same
// string and starts at the current depth, so its lines land where the caller's next line would.
void Writer::expr(std::string_view role, const ast::Expr* e) { Dumper(out_, depth_).expr(role, e); }
void Writer::data_type(std::string_view role, const ast::DataType& t) {
  Dumper(out_, depth_).data_type(role, t);
}
void Writer::timing(std::string_view role, const ast::TimingControl& t) {
  Dumper(out_, depth_).timing(role, t);
}
// One Dumper serves the whole list, since each item closes its own Nest and leaves the depth as it
// found it.
void Writer::items(ast::List<ast::Item> list) {
  Dumper d(out_, depth_);
  for (const ast::Item& it : list) d.item(it);
}

}  // namespace detail

// Starts at depth 0 but keeps the "item" role on its first line, because Dumper::item writes that
// role itself.
std::string item(const ast::Item& it) {
  std::string out;
  Dumper(out, 0).item(it);
  return out;
}

std::string tree(const ast::SourceFile& file) {
  std::string out;
  Dumper(out, 0).file(file);
  return out;
}

// An empty role leaves the first line without a label. Taking a reference means the null case in
// Dumper::expr cannot arise for the top node.
std::string expr(const ast::Expr& e) {
  std::string out;
  Dumper(out, 0).expr("", &e);
  return out;
}

std::string data_type(const ast::DataType& type) {
  std::string out;
  Dumper(out, 0).data_type("", type);
  return out;
}

std::string timing(const ast::TimingControl& control) {
  std::string out;
  Dumper(out, 0).timing("", control);
  return out;
}

// Goes straight to sens, so the result starts with the form of the list and lacks the "Event" line
// that timing would put above it.
std::string sens_list(const ast::SensList& list) {
  std::string out;
  Dumper(out, 0).sens("", list);
  return out;
}

}  // namespace vlog_parser::dump

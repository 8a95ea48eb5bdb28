// Dumps of statements, and the payloads of the items that hold them.

#include "vlog_parser/dump/internal/dump_stmt.h"

#include <array>

#include "support/overloaded.h"
#include "vlog_parser/dump/internal/dump_writer.h"
#include "vlog_parser/tree/chain.h"

namespace vlog_parser::dump {

namespace detail {
// These write through a Writer the caller already has, so their lines land at its current depth;
// the functions of the same names in dump_stmt.h return a string instead. The declarations are
// repeated here by hand, so a changed parameter list in a definition shows up only at link time.
void data_decl(Writer& w, const ast::DataDecl& decl);
void typedef_decl(Writer& w, const ast::Typedef& def);
void param_decl(Writer& w, const ast::ParamDecl& decl);
void port_decl(Writer& w, const ast::PortDecl& decl);
void import_paths(Writer& w, ast::List<ast::ImportPath> paths);
}  // namespace detail

namespace {

using detail::r;
using detail::Writer;

// Indexed by the variant index of a statement's kind, so the order must match the order of the
// alternatives in ast::Stmt: index 2 prints "If". An alternative inserted in the middle would
// shift the names after it with no compile error, and one added at the end needs a new entry and a
// larger array size.
constexpr std::array<std::string_view, 33> kStmtNames = {"Block",
                                                         "Fork",
                                                         "If",
                                                         "Case",
                                                         "For",
                                                         "While",
                                                         "DoWhile",
                                                         "Repeat",
                                                         "Forever",
                                                         "Foreach",
                                                         "RandCase",
                                                         "WaitFork",
                                                         "Import",
                                                         "Labeled",
                                                         "Assign",
                                                         "ProcContAssign",
                                                         "Timed",
                                                         "Wait",
                                                         "ExprStmt",
                                                         "Trigger",
                                                         "DataDecl",
                                                         "ParamDecl",
                                                         "PortDecl",
                                                         "Return",
                                                         "Break",
                                                         "Continue",
                                                         "Disable",
                                                         "Directive",
                                                         "MacroCall",
                                                         "ConcurrentAssertion",
                                                         "ImmediateAssertion",
                                                         "Null",
                                                         "Unparsed"};

// Writes a statement tree by mutual recursion: stmt() writes the header line and dispatches on the
// kind to a payload() overload, which calls stmt() again for child statements. There is no
// catch-all overload, so a new statement kind needs its own payload() before this compiles.
class StmtWriter {
 public:
  explicit StmtWriter(Writer& w) : w_(w) {}

  // A null statement writes nothing, so payloads pass optional children without checking them. A
  // While under the role "body" covering 10..40 gives `body: While 10..40`, with its meta and
  // payload one level deeper.
  void stmt(std::string_view role, const ast::Stmt* s) {
    if (s == nullptr) return;
    w_.line(role, fmt::format("{} {}", kStmtNames[s->kind.index()], r(s->range)));
    Writer::Nest n(w_);
    w_.meta(s->meta);
    ast::visit([&](const auto& k) { payload(k); }, s->kind);
  }

 private:
  // The text alone decides whether a line appears. A label that has text but no range is still
  // written, with a default-constructed range.
  void label(std::string_view role, std::optional<std::string_view> text,
             std::optional<ast::TextRange> range) {
    if (text) w_.line(role, parser::quote(*text) + " " + r(range.value_or(ast::TextRange{})));
  }
  void stmts(ast::List<ast::Stmt> list) {
    for (const ast::Stmt& s : list) stmt("stmt", &s);
  }
  // Shared by Case and RandCase. An item with no labels is written as the default arm.
  void case_items(ast::List<ast::CaseItem> items) {
    for (const ast::CaseItem& item : items) {
      w_.line("item", (item.labels.empty() ? "CaseItem default " : "CaseItem ") + r(item.range));
      Writer::Nest n(w_);
      w_.meta(item.meta);
      for (const ast::ExprItem& l : item.labels) w_.expr_item("label", l);
      stmt("body", item.body);
    }
  }
  void simple_assign(std::string_view role, const ast::SimpleAssign& a) {
    w_.line(role, "SimpleAssign " + parser::quote(a.op));
    Writer::Nest n(w_);
    w_.expr("lhs", a.lhs);
    w_.expr("rhs", a.rhs);
  }

  // Parts are written in source order, so comments standing before the closing keyword come after
  // the last statement and before the end label.
  void payload(const ast::stmt::Block& b) {
    label("label", b.label, b.label_range);
    stmts(b.stmts);
    w_.comments("end", b.end_comments);
    label("end_label", b.end_label, b.end_label_range);
  }
  void payload(const ast::stmt::Fork& f) {
    label("label", f.label, f.label_range);
    stmts(f.stmts);
    w_.comments("end", f.end_comments);
    w_.text("join", f.join);
    label("end_label", f.end_label, f.end_label_range);
  }
  // The links of an else-if ladder follow each other at one depth.
  void payload(const ast::stmt::If& first) {
    // Only the first link's qualifier is written here, because stmt() has already written that
    // link's header and meta and has opened its nesting level.
    if (first.qualifier) w_.text("qualifier", *first.qualifier);
    // The walk passes a null link for the If that started the ladder and the statement itself for
    // later ones. For `if (a) x; else if (b) y; else z;` the lines are cond, then, `else: If`,
    // cond, then, else, all at one depth.
    ast::for_each_if_link(
        first,
        [&](const ast::Stmt* link, const ast::stmt::If& s) {
          if (link != nullptr) {
            w_.line("else", "If " + r(link->range));
            // This nesting ends with the enclosing block, so only the link's meta and qualifier
            // are indented below its `else: If` line. The cond and then lines that follow return
            // to the depth of the ladder.
            Writer::Nest n(w_);
            w_.meta(link->meta);
            if (s.qualifier) w_.text("qualifier", *s.qualifier);
          }
          w_.expr("cond", s.cond);
          stmt("then", s.then_stmt);
          w_.comments("before_else", s.else_comments);
        },
        [&](const ast::Stmt& last) { stmt("else", &last); });
  }
  void payload(const ast::stmt::Case& s) {
    if (s.qualifier) w_.text("qualifier", *s.qualifier);
    w_.text("keyword", s.keyword);
    w_.expr("subject", s.subject);
    if (s.inside) w_.line("", "inside");
    case_items(s.items);
    w_.comments("end", s.end_comments);
  }
  void payload(const ast::stmt::For& s) {
    for (const ast::ForInit& init : s.init) {
      w_.line("init", "ForInit");
      Writer::Nest n(w_);
      // The type line appears only for an initializer that carries a data type; the assignment is
      // written either way.
      if (init.data_type) w_.data_type("type", *init.data_type);
      simple_assign("assign", init.assign);
    }
    w_.expr("cond", s.cond);
    for (const ast::ForStep& step : s.step) {
      // Both forms use the role "step". An assignment is told apart by its SimpleAssign header,
      // while other steps are written as plain expressions.
      std::visit(support::overloaded{
                     [&](const ast::for_step::Assign& a) { simple_assign("step", a.assign); },
                     [&](const ast::for_step::Expr& e) { w_.expr("step", e.expr); },
                 },
                 step);
    }
    stmt("body", s.body);
  }
  void payload(const ast::stmt::While& s) {
    w_.expr("cond", s.cond);
    stmt("body", s.body);
  }
  // The body comes before the condition, following the source order of do-while; While writes them
  // the other way round.
  void payload(const ast::stmt::DoWhile& s) {
    stmt("body", s.body);
    w_.expr("cond", s.cond);
  }
  void payload(const ast::stmt::Repeat& s) {
    w_.expr("count", s.count);
    stmt("body", s.body);
  }
  void payload(const ast::stmt::Forever& s) { stmt("body", s.body); }
  void payload(const ast::stmt::Foreach& s) {
    w_.expr("array", s.array);
    for (const ast::Name& v : s.vars) w_.name("var", v);
    stmt("body", s.body);
  }
  void payload(const ast::stmt::RandCase& s) {
    case_items(s.items);
    w_.comments("end", s.end_comments);
  }
  void payload(const ast::stmt::WaitFork&) {}
  void payload(const ast::stmt::Import& s) { detail::import_paths(w_, s.paths); }
  void payload(const ast::stmt::Labeled& s) {
    w_.name("label", s.label);
    stmt("stmt", s.stmt);
  }
  // Follows the source from left to right, with comments kept on their own side of the operator.
  // For `q <= #1 d` the order is lhs, op, timing, rhs, and the timing line is left out when the
  // assignment has none.
  void payload(const ast::stmt::Assign& s) {
    w_.expr("lhs", s.lhs);
    w_.comments("before_op", s.before_op());
    w_.text("op", s.op);
    w_.comments("after_op", s.after_op());
    if (s.timing) w_.timing("timing", *s.timing);
    w_.expr("rhs", s.rhs);
  }
  void payload(const ast::stmt::ProcContAssign& s) {
    w_.text("keyword", s.keyword);
    w_.expr("lhs", s.lhs);
    w_.expr("rhs", s.rhs);
  }
  void payload(const ast::stmt::Timed& s) {
    w_.timing("control", s.control);
    stmt("stmt", s.stmt);
  }
  void payload(const ast::stmt::Wait& s) {
    w_.expr("cond", s.cond);
    stmt("stmt", s.stmt);
  }
  void payload(const ast::stmt::ExprStmt& s) { w_.expr("expr", s.expr); }
  void payload(const ast::stmt::Trigger& s) { w_.expr("event", s.expr); }
  void payload(const ast::stmt::DataDecl& s) { detail::data_decl(w_, s.decl); }
  void payload(const ast::stmt::ParamDecl& s) { detail::param_decl(w_, s.decl); }
  void payload(const ast::stmt::PortDecl& s) { detail::port_decl(w_, s.decl); }
  void payload(const ast::stmt::Return& s) { w_.expr("value", s.value); }
  void payload(const ast::stmt::Break&) {}
  void payload(const ast::stmt::Continue&) {}
  void payload(const ast::stmt::Disable& s) { w_.text("target", s.target); }
  // The statement is kept as raw text, so it is dumped as one quoted line with its range and
  // column rather than as a tree.
  void payload(const ast::stmt::Directive& s) { w_.raw("text", s.text); }
  void payload(const ast::stmt::MacroCall& s) {
    w_.raw("text", s.text);
    if (s.semicolon) w_.line("", "semicolon");
  }
  void payload(const ast::stmt::ConcurrentAssertion& s) { w_.raw("text", s.text); }
  // The pass and fail branches are told apart by role alone. A null branch leaves no line, so a
  // lone "fail" means that no pass statement is stored.
  void payload(const ast::stmt::ImmediateAssertion& s) {
    w_.text("keyword", s.keyword);
    w_.expr("cond", s.cond);
    stmt("pass", s.pass);
    stmt("fail", s.fail);
  }
  // The header line already says everything about this kind. The empty overload must stay, since
  // the dispatch in stmt() needs a match for each alternative.
  void payload(const ast::stmt::Null&) {}
  void payload(const ast::stmt::Unparsed& s) { w_.raw("text", s.text); }

  // Borrowed, and shared with the detail functions that payloads call, so both sides see the same
  // depth. It must outlive this object.
  Writer& w_;
};

}  // namespace

// The empty role leaves the first line without a prefix, and depth 0 lets a caller shift the whole
// text with Writer::embed and add a role of its own.
std::string stmt(const ast::Stmt& s) {
  std::string out;
  Writer w(out, 0);
  StmtWriter(w).stmt("", &s);
  return out;
}

// Appends to `out` without clearing it and writes no header for the item itself. `w` and `sw`
// share one depth, so keyword lines and statement headers line up.
void item_payload(std::string& out, const ast::ItemKind& kind, int depth) {
  Writer w(out, depth);
  StmtWriter sw(w);
  ast::visit(support::overloaded{
                 [&](const ast::item::Always& a) {
                   w.text("keyword", a.keyword);
                   sw.stmt("stmt", a.stmt);
                 },
                 [&](const ast::item::Initial& i) { sw.stmt("stmt", i.stmt); },
                 [&](const ast::item::Final& f) { sw.stmt("stmt", f.stmt); },
                 [&](const ast::item::Import& i) { detail::import_paths(w, i.paths); },
                 [&](const ast::item::Typedef& t) { detail::typedef_decl(w, t.decl); },
                 [&](const ast::item::ParamDecl& d) { detail::param_decl(w, d.decl); },
                 [&](const ast::item::DataDecl& d) { detail::data_decl(w, d.decl); },
                 [&](const ast::item::PortDecl& d) { detail::port_decl(w, d.decl); },
                 [&](const auto&) {},
             },
             kind);
}

}  // namespace vlog_parser::dump

// Dumps of design items: modules, instantiations, assignments, generate
// constructs and the simple items.

#include "vlog_parser/dump/internal/dump_item.h"

#include "support/overloaded.h"
#include "vlog_parser/dump/internal/dump_stmt.h"
#include "vlog_parser/dump/internal/dump_writer.h"
#include "vlog_parser/tree/chain.h"

namespace vlog_parser::dump {

namespace {

using detail::opt;
using detail::r;
using detail::Writer;
using parser::quote;

// The blank is part of the result, so calls can be chained onto a head without separators: a true
// flag gives " comma", a false one an empty string.
std::string flag(bool on, std::string_view text) { return on ? fmt::format(" {}", text) : std::string(); }

// Writes what belongs under an item's head line; Dumper::item has already printed that line and
// the metadata. It borrows the Writer, which must outlive it.
class ItemWriter {
 public:
  explicit ItemWriter(Writer& w) : w_(w) {}

  // Leads back to Dumper::item through Writer::items, so modules and generate blocks can nest to
  // any depth.
  void items(ast::List<ast::Item> list) { w_.items(list); }

  // Parts come out in the order of a module header: keyword, name, imports, parameters, ports,
  // then the body and the end label.
  void module(const ast::item::Module& m) {
    w_.text("keyword", m.keyword);
    w_.line("name", quote(m.name) + " " + r(m.name_range));
    for (const ast::HeaderImport& imp : m.imports) {
      w_.line("import", "HeaderImport");
      Writer::Nest n(w_);
      w_.meta(imp.meta);
      // import_paths returns finished text that starts at depth 0, so it is embedded under the
      // "import" line and not written line by line.
      w_.embed("", import_paths(imp.paths));
    }
    w_.comments("before_params", m.before_params);
    // Any one of the three is enough to open the block. A module without a parameter list but with
    // a comment there prints "absent" and then the comment; with none of them set, no "params"
    // block appears.
    if (m.params || !m.param_directives.empty() || !m.param_comments.empty()) {
      w_.embed("params", param_port_list({m.params, m.param_directives, m.param_comments}));
    }
    w_.comments("before_ports", m.before_ports);
    ports(m);
    items(m.items);
    w_.comments("end", m.end_comments);
    // The range is read on the strength of the label alone, so whoever fills the tree must set
    // both together.
    if (m.end_label) w_.line("end_label", quote(*m.end_label) + " " + r(*m.end_label_range));
  }

  void instantiation(const ast::Instantiation& inst) {
    w_.line("module", quote(inst.module) + " " + r(inst.module_range));
    w_.comments("before_params", inst.before_params);
    // An empty parameter list still prints its count, 0, and so differs from a missing one, which
    // prints nothing.
    if (inst.params) {
      w_.line("params", fmt::format("{}", inst.params->size()));
      Writer::Nest n(w_);
      for (const ast::Connection& c : *inst.params) connection(c);
      w_.directives(inst.param_directives);
    }
    for (const ast::Instance& i : inst.instances) instance(i);
  }

  // One assign statement can hold several assignments, so strength and delay are written once and
  // each assignment becomes a "pair" with its own range.
  void cont_assign(const ast::item::ContAssign& a) {
    if (a.strength) w_.line("strength", quote(a.strength->strength0) + " " + quote(a.strength->strength1));
    w_.expr("delay", a.delay);
    for (const ast::AssignPair& pair : a.assigns) {
      w_.line("pair", r(pair.range));
      Writer::Nest n(w_);
      w_.meta(pair.meta);
      w_.expr("lhs", pair.lhs);
      w_.comments("around_eq", pair.around_eq);
      w_.expr("rhs", pair.rhs);
    }
  }

  // Used for every generate body, with or without begin; only the "begin" flag tells them apart.
  // Each label needs its range set as well, since the range is read without a test of its own.
  void gen_block(std::string_view role, const ast::GenBlock& b) {
    std::string head = "GenBlock " + r(b.range) + flag(b.has_begin, "begin");
    if (b.label) head += fmt::format(" label={} {}", quote(*b.label), r(*b.label_range));
    if (b.end_label) head += fmt::format(" end_label={} {}", quote(*b.end_label), r(*b.end_label_range));
    w_.line(role, head);
    Writer::Nest n(w_);
    items(b.items);
    w_.comments("end", b.end_comments);
  }

  // The links of an else-if ladder follow each other at one depth.
  void gen_if(const ast::GenIf& first) {
    // For if A, else if B, else C the children are cond A, then, "else: If", cond B, then, "else:
    // Block". The ladder is walked link by link and not by recursion, so its length does not add
    // depth.
    w_.line("gen_if", r(first.range));
    Writer::Nest n(w_);
    ast::for_each_gen_if_link(
        first,
        [&](const ast::gen_else::If* via, const ast::GenIf& g) {
          // via is the else branch that led to this link, and is null for the first if, which
          // needs no "else" line.
          if (via != nullptr) {
            w_.line("else", "If " + r(g.range));
            // This Nest covers the metadata only and ends with the if block. If it lived longer,
            // the link's cond and then would slide one level deeper than those of the first if.
            Writer::Nest m(w_);
            w_.meta(via->meta);
          }
          w_.expr("cond", g.cond);
          gen_block("then", g.then_block);
        },
        [&](const ast::gen_else::Block& last) {
          w_.line("else", "Block");
          Writer::Nest m(w_);
          w_.meta(last.meta);
          gen_block("block", last.block);
        });
  }

  // A step that is an assignment shows its operator on the head and both sides below; any other
  // step, such as i++, is dumped as a single expression.
  void gen_for(const ast::item::GenFor& f) {
    if (f.genvar) w_.line("", "genvar");
    w_.expr("init_lhs", f.init.lhs);
    w_.expr("init_rhs", f.init.rhs);
    w_.expr("cond", f.cond);
    std::visit(support::overloaded{
                   [&](const ast::for_step::Assign& s) {
                     w_.line("step", "Assign " + quote(s.assign.op));
                     Writer::Nest n(w_);
                     w_.expr("lhs", s.assign.lhs);
                     w_.expr("rhs", s.assign.rhs);
                   },
                   [&](const ast::for_step::Expr& s) { w_.expr("step", s.expr); },
               },
               f.step);
    gen_block("body", f.body);
  }

  void gen_case(const ast::item::GenCase& c) {
    w_.expr("selector", c.selector);
    for (const ast::GenCaseItem& item : c.items) {
      // An item without labels is the default branch, so an empty label list is what prints
      // "default".
      w_.line("case_item", r(item.range) + flag(item.labels.empty(), "default"));
      Writer::Nest n(w_);
      w_.meta(item.meta);
      for (const ast::ExprItem& label : item.labels) w_.expr_item("label", label);
      gen_block("body", item.body);
    }
    w_.comments("end", c.end_comments);
  }

  void gate(const ast::item::GateInstantiation& g) {
    w_.text("gate", g.gate);
    w_.expr("delay", g.delay);
    for (const ast::GateInstance& i : g.instances) {
      std::string head = r(i.range) + flag(i.comma, "comma");
      // The name goes in front of the text built so far: with the range 5..12 and a comma, head
      // becomes the quoted name, "name", its range, then 5..12 comma. Unnamed gates start with the
      // range.
      if (i.name) head = quote(*i.name) + " name " + r(*i.name_range) + " " + head;
      w_.line("instance", head);
      Writer::Nest n(w_);
      w_.meta(i.meta);
      w_.dims(i.dims);
      for (const ast::ExprItem& t : i.terminals) w_.expr_item("terminal", t);
    }
  }

  // The bound instantiation gets a head line of its own and is then written by the same method as
  // an ordinary one, one level deeper.
  void bind(const ast::item::Bind& b) {
    w_.line("target", quote(b.target) + " " + r(b.target_range));
    w_.comments("comments", b.comments);
    for (const ast::Name& n : b.instances) w_.name("instance", n);
    w_.comments("before_instantiation", b.before_instantiation);
    w_.line("instantiation", "Instantiation");
    Writer::Nest n(w_);
    instantiation(b.instantiation);
  }

  // Three levels: the declaration, its port groups with their direction, and the names in each
  // group. End comments belong to the declaration, so they follow after the last group has closed.
  void modport(const ast::item::Modport& m) {
    for (const ast::ModportDecl& d : m.decls) {
      w_.line("modport",
              quote(d.name) + " name " + r(d.name_range) + " " + r(d.range) + flag(d.comma, "comma"));
      Writer::Nest n(w_);
      w_.meta(d.meta);
      for (const ast::ModportPort& port : d.ports) {
        w_.line("port", quote(port.direction) + " " + r(port.range) + flag(port.comma, "comma"));
        Writer::Nest m2(w_);
        w_.meta(port.meta);
        for (const ast::Name& name : port.names) w_.name("name", name);
      }
      w_.comments("end", d.end_comments);
    }
  }

 private:
  // Separates a module with no port list from one with empty parentheses, "Absent" against
  // "Empty", and the two styles of declaring ports.
  void ports(const ast::item::Module& m) {
    std::visit(support::overloaded{
                   [&](const ast::port_list::Absent&) { w_.line("ports", "Absent"); },
                   [&](const ast::port_list::Empty&) { w_.line("ports", "Empty"); },
                   [&](const ast::port_list::Ansi& a) {
                     w_.line("ports", "Ansi");
                     Writer::Nest n(w_);
                     for (const ast::AnsiPort& port : a.ports) ansi_port(port);
                   },
                   [&](const ast::port_list::NonAnsi& a) {
                     w_.line("ports", "NonAnsi");
                     Writer::Nest n(w_);
                     for (const ast::NonAnsiPort& port : a.ports) {
                       w_.line("port", quote(port.name) + " " + r(port.range) + flag(port.comma, "comma"));
                       Writer::Nest m2(w_);
                       w_.meta(port.meta);
                     }
                   },
               },
               m.ports);
    // Opened after the visit, so directives and comments hang under the "ports" line for all four
    // forms, including Absent and Empty, at the same depth as the ports themselves.
    Writer::Nest n(w_);
    w_.directives(m.port_directives);
    w_.comments("end", m.port_comments);
  }

  void ansi_port(const ast::AnsiPort& port) {
    w_.line("port", quote(port.name) + " name " + r(port.name_range) + " " + r(port.range) +
                        opt("direction", port.direction) + opt("net_type", port.net_type) +
                        flag(port.comma, "comma"));
    Writer::Nest n(w_);
    w_.meta(port.meta);
    // data_type writes a "DataType" line even when nothing is set, so a port without a type is
    // filtered out here.
    if (!port.data_type.empty()) w_.data_type("type", port.data_type);
    w_.dims(port.dims);
    w_.expr("default", port.default_value);
  }

  // A connection with nothing between its parentheses has a null value and shows no "value" line;
  // the name on the head still records it.
  void connection(const ast::Connection& c) {
    w_.line("conn", quote(c.name) + " name " + r(c.name_range) + " " + r(c.range) + flag(c.comma, "comma"));
    Writer::Nest n(w_);
    w_.meta(c.meta);
    w_.expr("value", c.value);
    w_.comments("end", c.end_comments);
  }

  void instance(const ast::Instance& i) {
    w_.line("instance", quote(i.name) + " name " + r(i.name_range) + " " + r(i.range));
    Writer::Nest n(w_);
    w_.meta(i.meta);
    w_.dims(i.dims);
    w_.comments("before_connections", i.before_connections);
    std::visit(support::overloaded{
                   [&](const ast::connections::Named& named) {
                     w_.line("connections", "Named");
                     Writer::Nest m(w_);
                     for (const ast::Connection& c : named.entries) connection(c);
                   },
                   [&](const ast::connections::Ordered& ordered) {
                     w_.line("connections", "Ordered");
                     Writer::Nest m(w_);
                     for (const ast::OrderedConn& c : ordered.entries) {
                       // Position carries the meaning in an ordered list, so a skipped slot must
                       // stay visible. In (a, , b) the second entry has a null expression, which
                       // expr passes over, and "empty" on this line is the mark that remains.
                       w_.line("ordered",
                               r(c.range) + flag(c.expr == nullptr, "empty") + flag(c.comma, "comma"));
                       Writer::Nest k(w_);
                       w_.meta(c.meta);
                       w_.expr("expr", c.expr);
                     }
                   },
               },
               i.connections);
    // Written at the level of the "connections" line, after its entries have closed, and for both
    // forms.
    w_.directives(i.connection_directives);
  }

  // A reference, so all methods share one depth: a Nest opened in one method also indents what the
  // methods it calls write.
  Writer& w_;
};

}  // namespace

// The depth passed in is that of the payload lines, already one below the item's head. Kinds not
// listed fall to the generic lambda and write nothing, which lets Dumper::item call this for kinds
// that belong elsewhere.
void design_item_payload(std::string& out, const ast::ItemKind& kind, int depth) {
  Writer w(out, depth);
  ItemWriter iw(w);
  ast::visit(support::overloaded{
                 [&](const ast::item::Module& m) { iw.module(m); },
                 [&](const ast::item::Instantiation& i) { iw.instantiation(i.inst); },
                 [&](const ast::item::ContAssign& a) { iw.cont_assign(a); },
                 [&](const ast::item::Generate& g) {
                   // The helper and the direct calls use the same Writer, so the end comments line
                   // up with the items before them.
                   iw.items(g.items);
                   w.comments("end", g.end_comments);
                 },
                 [&](const ast::item::GenIf& g) { iw.gen_if(g.gen_if); },
                 [&](const ast::item::GenFor& f) { iw.gen_for(f); },
                 [&](const ast::item::GenCase& c) { iw.gen_case(c); },
                 [&](const ast::item::GateInstantiation& g) { iw.gate(g); },
                 [&](const ast::item::Bind& b) { iw.bind(b); },
                 [&](const ast::item::Modport& m) { iw.modport(m); },
                 [&](const ast::item::Genvar& g) {
                   // Each name is a line of its own with no line above to group them, as the item
                   // head already says Genvar.
                   for (const ast::Name& n : g.names) w.name("name", n);
                 },
                 [&](const ast::item::Defparam& d) {
                   for (const ast::item::DefparamPair& pair : d.pairs) {
                     // The pair has no range on its line; position shows only through the target
                     // and value expressions below it.
                     w.line("pair", "Defparam");
                     Writer::Nest n(w);
                     w.expr("target", pair.target);
                     w.expr("value", pair.value);
                   }
                 },
                 [&](const ast::item::TimeUnit& t) { w.text("text", t.text); },
                 [&](const auto&) {},
             },
             kind);
}

}  // namespace vlog_parser::dump

// Module, interface and program instantiations, primitive gates and bind
// directives. Named connections keep the "(" column the input lined up.

#include <memory>
#include <string>

#include "support/overloaded.h"
#include "vlog_formatter/internal/fmt.h"

namespace vlog_formatter::format {

namespace {

// Connections: ".clk(clk)" unaligned, at least one space before "(" aligned.
constexpr align::Gap kConnectionGaps[] = {{0, 1}};

}  // namespace

// Builds the document from left to right: module name, parameter list, then one or several
// instances and the ";". The flag "at" carries the result of bracket_comments forward: when it is
// true, the next token gets no space of its own, so "#" is pushed instead of " #".
const Doc* Fmt::instantiation(const ast::Instantiation& inst, std::uint32_t depth) const {
  Docs docs{text_doc(inst.module)};
  bool at = bracket_comments(inst.before_params.span(), docs, false);
  if (inst.params) {
    std::vector<ListItem> entries;
    for (const ast::Connection& c : *inst.params) {
      // The null plan means parameter assignments get the unaligned gap of 0, as in ".W(8)",
      // whatever columns the input had. Columns are kept for port connections alone, through
      // named_entries.
      ListItem e = ListItem::from_meta(c.meta, connection_aligned(c, nullptr));
      e.comma = c.comma;
      entries.push_back(std::move(e));
    }
    entries = list_entries(std::move(entries), inst.param_directives.span());
    docs.push_back(text_doc(at ? "#" : " #"));
    docs.push_back(delimited_dangling("(", entries, {}, ')', !inst.param_directives.empty()));
    at = false;
  }
  // A single instance stays on the module's line at the same depth. An empty list or several
  // instances go through the indented group below, where instances are built at depth + 1.
  if (inst.instances.size() == 1) {
    const ast::Instance& one = inst.instances[0];
    at = bracket_comments(one.meta.leading().span(), docs, at);
    if (!at) docs.push_back(text_doc(" "));
    docs.push_back(instance(one, depth));
    // The instance's own comma-side comments stand before the ";".
    if (inline_comments(one.meta.before_sep().span(), docs)) docs.push_back(doc::hard_line());
    docs.push_back(text_doc(";"));
    if (one.meta.trailing != nullptr) {
      docs.push_back(text_doc(" "));
      docs.push_back(comment_doc(*one.meta.trailing));
    }
    return concat(docs);
  }
  if (!at) docs.push_back(text_doc(" "));
  Docs body;
  const std::size_t n = inst.instances.size();
  for (std::size_t i = 0; i < n; ++i) {
    const ast::Instance& one = inst.instances[i];
    Docs lead = leading(one.meta);
    body.insert(body.end(), lead.begin(), lead.end());
    body.push_back(instance(one, depth + 1));
    if (inline_comments(one.meta.before_sep().span(), body)) body.push_back(doc::hard_line());
    const bool last = i + 1 == n;
    if (!last) body.push_back(text_doc(","));
    // A trailing comment goes after the comma, and the hard line keeps the next instance out of
    // it. The last instance is left out here, since its comment has to follow the ";" pushed after
    // the group.
    if (one.meta.trailing != nullptr && !last) {
      body.push_back(text_doc(" "));
      body.push_back(comment_doc(*one.meta.trailing));
      body.push_back(doc::hard_line());
    } else if (!last) {
      body.push_back(doc::line());
    }
  }
  const Doc* in[] = {indent(body)};
  docs.push_back(doc::group(arena_, in));
  docs.push_back(text_doc(";"));
  // The n > 0 test must come first: with an empty list, n - 1 would wrap around and index out of
  // range.
  if (n > 0 && inst.instances[n - 1].meta.trailing != nullptr) {
    docs.push_back(text_doc(" "));
    docs.push_back(comment_doc(*inst.instances[n - 1].meta.trailing));
  }
  return concat(docs);
}

const Doc* Fmt::instance(const ast::Instance& one, std::uint32_t depth) const {
  Docs docs{word(one.name)};
  if (!one.dims.empty()) {
    docs.push_back(text_doc(" "));
    for (const ast::Dim& d : one.dims) docs.push_back(dim(d));
  }
  if (!bracket_comments(one.before_connections.span(), docs, false)) docs.push_back(text_doc(" "));
  std::vector<ListItem> entries;
  // Directives force the list from the start. named_entries takes this flag by reference and may
  // set it too, so it has to run before delimited_dangling reads it.
  bool force = !one.connection_directives.empty();
  if (const auto* ordered = std::get_if<ast::connections::Ordered>(&one.connections)) {
    for (const ast::OrderedConn& c : ordered->entries) {
      // An empty positional slot becomes empty text rather than being dropped, so "(a, , b)" keeps
      // three entries and b stays the third port.
      ListItem e = ListItem::from_meta(
          c.meta, with_attributes(c.meta, c.expr != nullptr ? expr(*c.expr) : text_doc("")));
      e.comma = c.comma;
      entries.push_back(std::move(e));
    }
  } else {
    const auto& named = std::get<ast::connections::Named>(one.connections);
    entries = named_entries(named.entries.span(), one.connection_directives.span(), depth, force);
  }
  // Directives are merged in after the entries are built, because named_entries compares their
  // indexes with positions in the plain connection list.
  entries = list_entries(std::move(entries), one.connection_directives.span());
  docs.push_back(delimited_dangling("(", entries, {}, ')', force));
  return concat(docs);
}

// Works in two passes. The first splits each connection into cells and notes the source column of
// its "("; the second renders the cells with the plan that align_groups chose for that row. A
// connection without a recorded row still yields an entry.
std::vector<ListItem> Fmt::named_entries(std::span<const ast::Connection> conns,
                                         std::span<const ast::ListDirective> directives, std::uint32_t depth,
                                         bool& force) const {
  const std::size_t n = conns.size();
  std::vector<std::vector<const Doc*>> cells(n);
  std::vector<std::optional<align::Row>> rows(n);
  // A plain bool array is used because std::vector<bool> packs its bits and cannot be viewed as a
  // std::span<const bool>. make_unique sets all elements to false.
  auto breaks = std::make_unique<bool[]>(n);
  for (std::size_t i = 0; i < n; ++i) {
    const ast::Connection& c = conns[i];
    cells[i] = connection_cells(c);
    // Looks for the "(" in the source text, skipping blanks and line ends. For ".clk  (c)" at
    // offset 0 with the name ending at 4, the scan passes 4 and 5 and stops at 6. A comment before
    // the "(" stops it early, and the row stays empty.
    std::uint32_t at = c.name_range.end;
    while (at < text_.size() &&
           (text_[at] == ' ' || text_[at] == '\t' || text_[at] == '\n' || text_[at] == '\r')) {
      ++at;
    }
    // Two cells mean a name and a parenthesised value. One-cell forms such as ".*" or ".q()" have
    // no second column to align.
    if (at < text_.size() && text_[at] == '(' && cells[i].size() == 2) {
      const std::uint32_t starts[] = {at};
      rows[i] = row_of(cells[i], starts, c.comma ? 1 : 0);
    }
    breaks[i] = !c.meta.leading().empty() || !c.meta.attributes().empty();
  }
  for (const ast::ListDirective& d : directives) {
    // A directive's index can lie past the last connection, so it is checked before it is used to
    // write into the array.
    if (d.index < n) breaks[d.index] = true;
  }
  std::vector<std::optional<align::Align>> plans =
      align_groups(rows, std::span<const bool>(breaks.get(), n), kConnectionGaps, depth + 1);
  std::vector<ListItem> entries;
  entries.reserve(n);
  for (std::size_t i = 0; i < n && i < plans.size(); ++i) {
    const align::Align* plan = plans[i] ? &*plans[i] : nullptr;
    // One aligned connection is enough to force the whole list, and the flag is never cleared
    // again. Padding before "(" lines up only when connections stand on separate lines.
    force = force || plan != nullptr;
    ListItem e = ListItem::from_meta(conns[i].meta, align::render(arena_, cells[i], kConnectionGaps, plan));
    e.comma = conns[i].comma;
    entries.push_back(std::move(e));
  }
  return entries;
}

// Requires a non-null value; both callers check this first. The soft lines let the group print as
// "(value)" or put the value on an indented line of its own.
const Doc* Fmt::connection_value(const ast::Connection& c) const {
  Docs in{doc::soft_line(), expr(*c.value)};
  const bool lc = inline_comments(c.end_comments.span(), in);
  const Doc* parts[] = {text_doc("("), indent(in), lc ? doc::hard_line() : doc::soft_line(), text_doc(")")};
  return doc::group(arena_, parts);
}

// Returns two cells, ".name" and "(value)", for a plain named connection, and otherwise one cell
// holding the whole text. named_entries relies on that count, so a new form that should align must
// return exactly two.
std::vector<const Doc*> Fmt::connection_cells(const ast::Connection& c) const {
  const bool empty_value = c.value != nullptr && ast::get_if<ast::expr::Empty>(c.value->kind) != nullptr;
  if (!c.name.empty() && c.name != "*" && c.meta.attributes().empty() && c.value != nullptr && !empty_value) {
    return {text_doc("." + spaced_name(c.name)), connection_value(c)};
  }
  Docs docs;
  for (const ast::RawText& a : c.meta.attributes()) {
    docs.push_back(doc::multi_line_text(arena_, a.text));
    docs.push_back(text_doc(" "));
  }
  docs.push_back(connection_bare(c));
  return {concat(docs)};
}

const Doc* Fmt::connection_aligned(const ast::Connection& c, const align::Align* plan) const {
  std::vector<const Doc*> cells = connection_cells(c);
  return align::render(arena_, cells, kConnectionGaps, plan);
}

// Tells apart forms that look alike: a null value gives ".clk", while an Empty expression gives
// ".clk()" with any comments kept inside the parentheses. An entry with no name is just its
// expression, or empty text.
const Doc* Fmt::connection_bare(const ast::Connection& c) const {
  if (c.name == "*") return text_doc(".*");
  if (c.name.empty()) return c.value != nullptr ? expr(*c.value) : text_doc("");
  const std::string dotted = "." + spaced_name(c.name);
  if (c.value == nullptr) return text_doc(dotted);
  if (const auto* empty = ast::get_if<ast::expr::Empty>(c.value->kind)) {
    Docs docs{text_doc(dotted + "(")};
    // Remembers across both loops whether the last comment printed was a line comment. If so, the
    // next comment or the ")" must start on a new line, or it would be swallowed.
    bool after_line = false;
    for (const ast::Comment& comment : empty->comments) {
      if (after_line) docs.push_back(doc::hard_line());
      docs.push_back(comment_doc(comment));
      after_line = is_line_comment(comment);
    }
    for (const ast::Comment& comment : c.end_comments) {
      docs.push_back(after_line ? doc::hard_line() : text_doc(" "));
      docs.push_back(comment_doc(comment));
      after_line = is_line_comment(comment);
    }
    if (after_line) docs.push_back(doc::hard_line());
    docs.push_back(text_doc(")"));
    return concat(docs);
  }
  // Ordinary named values arrive here when attributes kept them out of the two-cell form. They are
  // joined with no gap, so they never align.
  const Doc* parts[] = {text_doc(dotted), connection_value(c)};
  return doc::concat(arena_, parts);
}

// Gate instances are joined by ", " with no group or soft break between them, so here line breaks
// between instances come from comments.
const Doc* Fmt::gate_instantiation(const ast::item::GateInstantiation& gate) const {
  Docs docs{text_doc(gate.gate)};
  if (gate.delay != nullptr) {
    docs.push_back(text_doc(" #"));
    docs.push_back(expr(*gate.delay));
  }
  const std::size_t n = gate.instances.size();
  if (n > 0) docs.push_back(text_doc(" "));
  for (std::size_t i = 0; i < n; ++i) {
    const ast::GateInstance& g = gate.instances[i];
    // Comments of one gate instance stand where they stood: before it, before its comma, after it.
    for (const ast::Comment& c : g.meta.leading()) {
      docs.push_back(comment_doc(c));
      docs.push_back(is_line_comment(c) ? doc::hard_line() : text_doc(" "));
    }
    // Gate instances may be unnamed, as in "and (y, a, b);". Dimensions are printed only along
    // with a name.
    if (g.name) {
      docs.push_back(word(*g.name));
      for (const ast::Dim& d : g.dims) docs.push_back(dim(d));
      docs.push_back(text_doc(" "));
    }
    docs.push_back(expr_list(g.terminals.span()));
    if (inline_comments(g.meta.before_sep().span(), docs)) docs.push_back(doc::hard_line());
    if (i + 1 < n) docs.push_back(text_doc(","));
    if (g.meta.trailing != nullptr && i + 1 < n) {
      docs.push_back(text_doc(" "));
      docs.push_back(comment_doc(*g.meta.trailing));
      docs.push_back(doc::hard_line());
    } else if (i + 1 < n) {
      docs.push_back(text_doc(" "));
    }
  }
  docs.push_back(text_doc(";"));
  // As in instantiation, the last trailing comment waits until the ";" is out, so that a line
  // comment cannot hide it.
  if (n > 0 && gate.instances[n - 1].meta.trailing != nullptr) {
    docs.push_back(text_doc(" "));
    docs.push_back(comment_doc(*gate.instances[n - 1].meta.trailing));
  }
  return concat(docs);
}

// Adds no ";" itself, because instantiation already ends with one. An instance list follows the
// target after " : ", as in "bind top : u1, u2".
const Doc* Fmt::bind(const ast::item::Bind& b, std::uint32_t depth) const {
  Docs docs{text_doc("bind")};
  inline_comments_spaced(b.comments.span(), docs);
  std::string target(b.target);
  if (!b.instances.empty()) target += " : " + join_names(b.instances.span());
  docs.push_back(text_doc(target));
  inline_comments_spaced(b.before_instantiation.span(), docs);
  docs.push_back(instantiation(b.instantiation, depth));
  return concat(docs);
}

}  // namespace vlog_formatter::format

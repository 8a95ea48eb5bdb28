// Module and interface declarations: the header with its imports,
// parameter ports and port list, the body one level deeper, and the closing
// keyword. ANSI ports keep the name column the input lined up.

#include <memory>
#include <string>

#include "support/overloaded.h"
#include "vlog_formatter/internal/fmt.h"

namespace vlog_formatter::format {

namespace {

// Ports: one space between prefix and name, at least one when aligned.
constexpr align::Gap kPortGaps[] = {{1, 1}};

}  // namespace

// Every keyword other than "interface" closes with "endmodule". The body gets the module's own
// depth, not depth + 1.
const Doc* Fmt::module(const ast::item::Module& m, std::uint32_t depth) const {
  const bool interface = m.keyword == "interface";
  const Doc* parts[] = {module_head(m, depth), scope_body(m.items.span(), m.end_comments.span(), depth),
                        doc::hard_line(), closing(interface ? "endinterface" : "endmodule", m.end_label)};
  return doc::concat(arena_, parts);
}

// Appends "#" and the list to `docs` and also returns the list by itself, which module_head
// ignores. `at_line_start` drops the blank before "#" when the output already stands at the start
// of a line. Any directive forces one entry per line.
const Doc* Fmt::param_port_list(const ast::List<ast::ParamPort>& params,
                                std::span<const ast::ListDirective> directives,
                                std::span<const ast::Comment> closing_comments, bool at_line_start,
                                Docs& docs) const {
  std::vector<ListItem> entries;
  entries.reserve(params.size());
  for (const ast::ParamPort& p : params) {
    ListItem e = ListItem::from_meta(p.meta, with_attributes(p.meta, param_port(p)));
    e.comma = p.comma;
    entries.push_back(std::move(e));
  }
  entries = list_entries(std::move(entries), directives);
  docs.push_back(text_doc(at_line_start ? "#" : " #"));
  const Doc* list = delimited_dangling("(", entries, closing_comments, ')', !directives.empty());
  docs.push_back(list);
  return list;
}

// Emits the header in source order: keyword, name, imports, parameters, ports. `at` records
// whether the output stands at the start of a line after each part, so that the next part knows
// whether to put a space before itself.
const Doc* Fmt::module_head(const ast::item::Module& m, std::uint32_t depth) const {
  // Comments between the keyword and the name reach the tree with the first
  // comments after the name; they are printed where they were written.
  std::span<const ast::Comment> first_after = m.before_ports.span();
  // The comments after the name hang on whichever part comes first: imports, else parameters, else
  // ports.
  if (!m.imports.empty()) {
    first_after = m.imports[0].meta.leading().span();
  } else if (m.params) {
    first_after = m.before_params.span();
  }
  std::size_t split = 0;
  while (split < first_after.size() && first_after[split].start < m.name_range.start) ++split;
  Docs docs{text_doc(std::string(m.keyword))};
  if (!bracket_comments(first_after.first(split), docs, false)) docs.push_back(text_doc(" "));
  docs.push_back(word(m.name));
  // Drops the comments already printed before the name, but only from the list they came from,
  // which is recognised by its data pointer. Other lists pass through whole. If first_after is
  // empty, split is 0 and a match cuts nothing.
  auto rest = [&](std::span<const ast::Comment> comments) {
    return comments.data() == first_after.data() ? comments.subspan(split) : comments;
  };
  bool at = false;
  if (!m.imports.empty()) {
    Docs inner;
    for (const ast::HeaderImport& i : m.imports) {
      inner.push_back(doc::hard_line());
      Docs lead =
          i.meta.attributes().empty() ? leading_comments(rest(i.meta.leading().span())) : leading(i.meta);
      inner.insert(inner.end(), lead.begin(), lead.end());
      inner.push_back(text_doc("import " + join_paths(i.paths.span()) + ";"));
      Docs after = trailing(i.meta);
      inner.insert(inner.end(), after.begin(), after.end());
    }
    docs.push_back(indent(inner));
    // Placed after the indent, so the rest of the header continues at the module's own level and
    // not at that of the imports.
    docs.push_back(doc::hard_line());
    at = true;
  }
  at = bracket_comments(rest(m.before_params.span()), docs, at);
  if (m.params) {
    param_port_list(*m.params, m.param_directives.span(), m.param_comments.span(), at, docs);
    at = false;
  }
  at = bracket_comments(rest(m.before_ports.span()), docs, at);
  // A header without a port list ends here; an empty list "()" takes the path below.
  if (std::holds_alternative<ast::port_list::Absent>(m.ports)) {
    docs.push_back(text_doc(";"));
    return concat(docs);
  }
  std::vector<ListItem> entries;
  // ansi_entries may still turn this on, so it has to run before the list is built.
  bool force = !m.port_directives.empty();
  if (const auto* ansi = std::get_if<ast::port_list::Ansi>(&m.ports)) {
    entries = ansi_entries(ansi->ports.span(), m.port_directives.span(), depth, force);
  } else if (const auto* plain = std::get_if<ast::port_list::NonAnsi>(&m.ports)) {
    for (const ast::NonAnsiPort& p : plain->ports) {
      ListItem e = ListItem::from_meta(p.meta, with_attributes(p.meta, word(p.name)));
      e.comma = p.comma;
      entries.push_back(std::move(e));
    }
  }
  // Directives are merged only now because their indices count ports, and ansi_entries needs the
  // ports alone to line them up.
  entries = list_entries(std::move(entries), m.port_directives.span());
  if (!at) docs.push_back(text_doc(" "));
  docs.push_back(delimited_dangling("(", entries, m.port_comments.span(), ')', force));
  docs.push_back(text_doc(";"));
  return concat(docs);
}

// Works in two passes: the first splits all ports into cells and measures them, the second renders
// them. The alignment of a port depends on its neighbours, so no port can be rendered before
// align_groups has seen every row.
std::vector<ListItem> Fmt::ansi_entries(std::span<const ast::AnsiPort> ports,
                                        std::span<const ast::ListDirective> directives, std::uint32_t depth,
                                        bool& force) const {
  const std::size_t n = ports.size();
  std::vector<std::vector<const Doc*>> cells(n);
  std::vector<std::optional<align::Row>> rows(n);
  auto breaks = std::make_unique<bool[]>(n);
  for (std::size_t i = 0; i < n; ++i) {
    const ast::AnsiPort& p = ports[i];
    cells[i] = ansi_port_cells(p);
    // A port with only a name has no prefix to line up against, so it gets no row.
    if (cells[i].size() == 2) {
      const std::uint32_t starts[] = {p.name_range.start};
      // The last argument is 1 when a comma is to follow the port, else 0.
      rows[i] = row_of(cells[i], starts, p.comma ? 1 : 0);
    }
    // Comments or attributes above a port interrupt the run of lines, so columns are not carried
    // across them.
    breaks[i] = !p.meta.leading().empty() || !p.meta.attributes().empty();
  }
  for (const ast::ListDirective& d : directives) {
    // A directive after the last port has no port behind it to mark, and its index would run past
    // the array.
    if (d.index < n) breaks[d.index] = true;
  }
  // Ports print one level deeper than the module, hence depth + 1.
  std::vector<std::optional<align::Align>> plans =
      align_groups(rows, std::span<const bool>(breaks.get(), n), kPortGaps, depth + 1);
  std::vector<ListItem> entries;
  entries.reserve(n);
  for (std::size_t i = 0; i < n && i < plans.size(); ++i) {
    const align::Align* plan = plans[i] ? &*plans[i] : nullptr;
    // Aligned columns only make sense with one port per line, so a single plan breaks the whole
    // list. The flag is never cleared here.
    force = force || plan != nullptr;
    // Attributes are not added here, unlike for the other lists, because ansi_port_cells has
    // already put them into the first cell.
    ListItem e = ListItem::from_meta(ports[i].meta, align::render(arena_, cells[i], kPortGaps, plan));
    e.comma = ports[i].comma;
    entries.push_back(std::move(e));
  }
  return entries;
}

// Returns two cells, prefix and name, or just one when there is no prefix: "input logic [7:0] d =
// 0" gives "input logic [7:0]" and "d = 0", while a bare "d" gives "d". Dimensions and default
// stay with the name, so only the gap before the name is aligned.
std::vector<const Doc*> Fmt::ansi_port_cells(const ast::AnsiPort& p) const {
  Docs prefix;
  if (p.direction) prefix.push_back(text_doc(std::string(*p.direction)));
  if (p.net_type) prefix.push_back(text_doc(std::string(*p.net_type)));
  if (const Doc* t = data_type(p.data_type)) prefix.push_back(t);
  Docs name{word(p.name)};
  unpacked_dims(p.dims.span(), name);
  if (p.default_value != nullptr) {
    name.push_back(text_doc(" = "));
    name.push_back(expr(*p.default_value));
  }
  if (prefix.empty()) return {with_attributes(p.meta, concat(name))};
  return {with_attributes(p.meta, concat(doc::join(prefix, text_doc(" ")))), concat(name)};
}

const Doc* Fmt::param_port(const ast::ParamPort& p) const {
  Docs docs;
  std::string words;
  if (p.keyword) words = std::string(*p.keyword);
  // Gives "parameter type" with a keyword and plain "type" without one.
  if (p.type_param) words += words.empty() ? "type" : " type";
  if (!words.empty()) docs.push_back(text_doc(words + " "));
  if (const Doc* t = data_type(p.data_type)) {
    docs.push_back(t);
    docs.push_back(text_doc(" "));
  }
  docs.push_back(word(p.name));
  unpacked_dims(p.dims.span(), docs);
  if (p.default_value != nullptr) {
    docs.push_back(text_doc(" = "));
    const Doc* value[] = {expr(*p.default_value)};
    // The value forms its own group, so it can stay on one line even when the surrounding list is
    // broken.
    docs.push_back(doc::group(arena_, value));
  }
  return concat(docs);
}

}  // namespace vlog_formatter::format

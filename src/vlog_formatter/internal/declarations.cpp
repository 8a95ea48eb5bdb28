// Parameter, net and variable, and body port declarations, and the
// alignment cells of a parameter declaration.

#include <string>

#include "vlog_formatter/internal/fmt.h"

namespace vlog_formatter::format {

// Splits one parameter into three cells for `param_decl` to align: keyword and type, name with its
// unpacked dimensions, then "=" with the value. For `parameter int W = 8` they are `parameter
// int`, `W` and `= 8`.
std::vector<const Doc*> Fmt::param_decl_cells(const ast::ParamDecl& decl, const ast::Declarator& one,
                                              const ast::Expr& init) const {
  std::string head(decl.keyword);
  if (decl.type_param) head += " type";
  Docs first{doc::text(arena_, head)};
  // `data_type` may return null; the first cell is then the keyword alone, with no blank left at
  // its end.
  if (const Doc* t = data_type(decl.data_type)) {
    first.push_back(doc::text(arena_, " "));
    first.push_back(t);
  }
  Docs name{word(one.name)};
  unpacked_dims(one.dims.span(), name);
  // `assign_rhs` brings its own blank or line, so the "=" has none. The group lets the value break
  // without breaking the other cells.
  const Doc* rhs[] = {assign_rhs(expr(init))};
  const Doc* value[] = {doc::text(arena_, "="), doc::group(arena_, rhs)};
  return {concat(first), concat(name), doc::concat(arena_, value)};
}

const Doc* Fmt::param_decl(const ast::ParamDecl& decl, const align::Align* plan) const {
  // Cells need exactly one declarator with an initial value, which is dereferenced here.
  // `parameter A = 1, B = 2` and a parameter without a value take the plain form below even when a
  // plan is given.
  if (plan != nullptr && decl.declarators.size() == 1 && decl.declarators[0].init != nullptr) {
    std::vector<const Doc*> cells = param_decl_cells(decl, decl.declarators[0], *decl.declarators[0].init);
    return align::render(arena_, cells, align::kParamGaps, plan);
  }
  std::string head(decl.keyword);
  head += decl.type_param ? " type " : " ";
  Docs docs{doc::text(arena_, head)};
  if (const Doc* t = data_type(decl.data_type)) {
    docs.push_back(t);
    docs.push_back(doc::text(arena_, " "));
  }
  docs.push_back(declarators(decl.declarators.span()));
  return concat(docs);
}

const Doc* Fmt::data_decl(const ast::DataDecl& decl) const {
  Docs docs;
  if (decl.net_type) docs.push_back(doc::text(arena_, std::string(*decl.net_type) + " "));
  if (decl.delay != nullptr) {
    docs.push_back(doc::text(arena_, "#"));
    docs.push_back(expr(*decl.delay));
    docs.push_back(doc::text(arena_, " "));
  }
  // `docs` goes in with the net type and delay already pushed, because `qualifiers` tells from its
  // being empty whether a directive already stands at a line start.
  qualifiers(docs, decl.qualifiers, decl.qualifier_directives.span());
  if (const Doc* t = data_type(decl.data_type)) {
    docs.push_back(t);
    docs.push_back(doc::text(arena_, " "));
  }
  docs.push_back(declarators(decl.declarators.span()));
  return concat(docs);
}

// Merges two lists: a directive with index n prints before word n. With two words and a directive
// at index 1, the order is first word, hard line, directive, hard line, second word. `di` only
// moves forward, so the directives must come in ascending index.
void Fmt::qualifiers(Docs& docs, ast::List<std::string_view> words,
                     std::span<const ast::ListDirective> directives) const {
  std::size_t di = 0;
  bool line_start = docs.empty();
  for (std::uint32_t i = 0; i <= words.size(); ++i) {
    // A directive ends its line, and the tools that read it want it to start one.
    for (; di < directives.size() && directives[di].index <= i; ++di) {
      const ast::ListDirective& d = directives[di];
      // After another directive the line is already fresh; a second hard line here would leave an
      // empty one between them.
      if (!line_start) docs.push_back(doc::hard_line());
      Docs lead = leading(d.meta);
      docs.insert(docs.end(), lead.begin(), lead.end());
      docs.push_back(raw_text(ast::RawText{d.text, d.range, d.column}));
      Docs after = trailing(d.meta);
      docs.insert(docs.end(), after.begin(), after.end());
      docs.push_back(doc::hard_line());
      line_start = true;
    }
    // The extra pass with `i` equal to the size prints directives behind the last word; there is
    // no word to read then.
    if (i == words.size()) break;
    docs.push_back(doc::text(arena_, std::string(words[i]) + " "));
    line_start = false;
  }
}

const Doc* Fmt::port_decl(const ast::PortDecl& decl) const {
  Docs docs{doc::text(arena_, std::string(decl.direction) + " ")};
  if (decl.net_type) docs.push_back(doc::text(arena_, std::string(*decl.net_type) + " "));
  if (const Doc* t = data_type(decl.data_type)) {
    docs.push_back(t);
    docs.push_back(doc::text(arena_, " "));
  }
  docs.push_back(declarators(decl.declarators.span()));
  return concat(docs);
}

// Gives no row when the cells are not one more than the starts (three cells need two starts), or
// when one cell has no flat width.
std::optional<align::Row> Fmt::row_of(std::span<const Doc* const> cells,
                                      std::span<const std::uint32_t> starts, std::uint32_t tail) const {
  if (cells.size() != starts.size() + 1) return std::nullopt;
  align::Row row;
  row.widths.reserve(cells.size());
  for (const Doc* c : cells) {
    std::optional<std::uint32_t> w = align::flat_width(*c);
    if (!w) return std::nullopt;
    row.widths.push_back(*w);
  }
  row.starts.assign(starts.begin(), starts.end());
  row.tail = tail;
  return row;
}

}  // namespace vlog_formatter::format

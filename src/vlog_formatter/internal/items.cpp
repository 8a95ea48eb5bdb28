// Sequences of design items and the choice of each item kind's layout.

#include <algorithm>
#include <cassert>
#include <limits>
#include <memory>
#include <utility>

#include "support/overloaded.h"
#include "vlog_formatter/internal/fmt.h"
#include "vlog_formatter/internal/printer.h"
#include "vlog_formatter/internal/verify.h"

namespace vlog_formatter::format {

namespace {

// The trailing comment of the last statement or item nested at the end of
// an item, which the parser hangs inside the item though it lies after the
// item's range: "always @(c) begin ... end // note".
const ast::Comment* nested_trailing(const ast::Item& item) {
  const ast::Stmt* s = nullptr;
  if (const auto* a = ast::get_if<ast::item::Always>(item.kind)) s = a->stmt;
  if (const auto* i = ast::get_if<ast::item::Initial>(item.kind)) s = i->stmt;
  if (const auto* f = ast::get_if<ast::item::Final>(item.kind)) s = f->stmt;
  while (s != nullptr) {
    if (s->meta.trailing != nullptr && s->meta.trailing->start >= item.range.end) return s->meta.trailing;
    const ast::Stmt* next = nullptr;
    ast::visit(
        support::overloaded{
            [&](const ast::stmt::Timed& t) { next = t.stmt; },
            [&](const ast::stmt::Wait& w) { next = w.stmt; },
            [&](const ast::stmt::If& i) { next = i.else_stmt != nullptr ? i.else_stmt : i.then_stmt; },
            [&](const ast::stmt::For& f) { next = f.body; },
            [&](const ast::stmt::While& w) { next = w.body; },
            [&](const ast::stmt::Repeat& r) { next = r.body; },
            [&](const ast::stmt::Forever& f) { next = f.body; },
            [&](const ast::stmt::Foreach& f) { next = f.body; },
            [&](const ast::stmt::Labeled& l) { next = l.stmt; },
            [&](const ast::stmt::ImmediateAssertion& a) { next = a.fail != nullptr ? a.fail : a.pass; },
            [](const auto&) {},
        },
        s->kind);
    s = next;
  }
  return nullptr;
}

// A copy of `item` without the leading comments that lie inside the item
// before it (ending at `earlier_end`), whose copy prints them; nullopt when
// it has none.
std::optional<ast::Item> without_earlier_comments(const ast::Item& item, std::uint32_t earlier_end) {
  const ast::List<ast::Comment> leading = item.meta.leading();
  if (leading.empty() || leading[0].start >= earlier_end) return std::nullopt;
  ast::Item copy = item;
  std::span<const ast::Comment> rest = comments_from(leading.span(), earlier_end);
  copy.meta.set_leading(ast::List<ast::Comment>(rest.data(), static_cast<std::uint32_t>(rest.size())));
  copy.meta.blank_before = rest.empty() ? item.meta.blank_after_comments : rest.front().blank_before;
  return copy;
}

}  // namespace

Docs Fmt::item_seq(std::span<const ast::Item> items, std::uint32_t depth) const {
  Docs docs;
  for (ItemUnit& unit : item_units(items, depth, false)) {
    if (unit.separator != nullptr) docs.push_back(unit.separator);
    docs.insert(docs.end(), unit.docs.begin(), unit.docs.end());
  }
  return docs;
}

std::vector<ItemUnit> Fmt::item_units(std::span<const ast::Item> items, std::uint32_t depth,
                                      bool defer_checks) const {
  // Parameter declarations keep the alignment the input showed where it still fits.
  std::vector<std::optional<align::Row>> rows;
  std::vector<std::optional<align::Align>> plans;
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::optional<align::Row> row = param_row(items[i]);
    if (!row) continue;
    if (rows.empty()) rows.resize(items.size());
    rows[i] = std::move(row);
  }
  if (!rows.empty()) {
    auto starts = std::make_unique<bool[]>(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      const ast::Meta& m = items[i].meta;
      starts[i] = m.blank_before || !m.leading().empty() || !m.attributes().empty();
    }
    plans = align_groups(rows, std::span<const bool>(starts.get(), items.size()), align::kParamGaps, depth);
  }
  std::vector<ItemUnit> units;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const align::Align* plan = !plans.empty() && plans[i] ? &*plans[i] : nullptr;
    std::optional<ast::Item> trimmed;
    if (i > 0) trimmed = without_earlier_comments(items[i], items[i - 1].range.end);
    const ast::Item& item = trimmed ? *trimmed : items[i];
    ItemUnit unit;
    unit.docs = item_docs(item, plan, depth, defer_checks ? &unit.unchecked : nullptr);
    if (unit.docs.empty()) continue;
    if (!units.empty()) {
      unit.separator = item.meta.blank_before ? doc::blank_line() : doc::hard_line();
      if (selected_) {
        unit.separator =
            break_between(emitted_end(items[i - 1]), range::item_start(item), depth, unit.separator);
      }
    }
    units.push_back(std::move(unit));
  }
  return units;
}

std::optional<align::Row> Fmt::param_row(const ast::Item& item) const {
  const auto* p = ast::get_if<ast::item::ParamDecl>(item.kind);
  if (p == nullptr || !item.meta.attributes().empty()) return std::nullopt;
  if (fence::region_at(regions_, item.range.start) != nullptr) return std::nullopt;
  if (p->decl.declarators.size() != 1) return std::nullopt;
  const ast::Declarator& d = p->decl.declarators[0];
  if (d.init == nullptr || !d.meta.leading().empty() || !d.meta.before_sep().empty() ||
      d.meta.trailing != nullptr) {
    return std::nullopt;
  }
  // The "=" the input wrote before the initialiser; its spacing is measured.
  std::uint32_t at = d.init->range.start;
  if (at == 0 || at > text_.size()) return std::nullopt;
  --at;
  while (at > 0 && (text_[at] == ' ' || text_[at] == '\t' || text_[at] == '\n' || text_[at] == '\r')) --at;
  if (text_[at] != '=' || at < d.name_range.end) return std::nullopt;
  std::vector<const Doc*> cells = param_decl_cells(p->decl, d, *d.init);
  const std::uint32_t starts[] = {d.name_range.start, at};
  return row_of(cells, starts, 1);
}

Docs Fmt::item_docs(const ast::Item& item, const align::Align* plan, std::uint32_t depth) const {
  return item_docs(item, plan, depth, nullptr);
}

Docs Fmt::item_docs(const ast::Item& item, const align::Align* plan, std::uint32_t depth,
                    std::optional<Stretch>* unchecked) const {
  if (!splits_.empty()) {
    if (std::optional<Docs> split = split_scope(item, depth)) return std::move(*split);
  }
  if (const fence::Region* r = fence::region_at(regions_, item.range.start)) {
    if (r->anchor == item.range.start) return {doc::raw_view(arena_, slice(r->start, r->end))};
    // Inside a region that began earlier: only an anchoring leading comment emits anything.
    Docs docs = leading_comments(item.meta.leading().span());
    if (!docs.empty()) docs.pop_back();
    return docs;
  }
  const Doc* laid_out = holds_disputed_use(item) ? nullptr : item_kind(item, plan, depth);
  if (laid_out == nullptr) return verbatim(item.meta, item.range, nested_trailing(item));
  Docs docs = leading(item.meta);
  docs.push_back(laid_out);
  Docs after = trailing(item.meta);
  docs.insert(docs.end(), after.begin(), after.end());
  const std::optional<Stretch> stretch = comment_stretch(item);
  if (stretch && unchecked != nullptr) {
    *unchecked = stretch;
  } else if (stretch && !keeps_comment_order(*stretch, docs)) {
    return verbatim(item.meta, item.range, nested_trailing(item));
  }
  return docs;
}

namespace {

// The source stretch of an item with the comments and attributes it prints
// (a comment inside a region that began earlier prints nothing).
std::pair<std::uint32_t, std::uint32_t> extent(const ast::Item& item,
                                               std::span<const fence::Region> regions) {
  std::uint32_t start = item.range.start;
  std::uint32_t end = item.range.end;
  for (const ast::Comment& c : item.meta.leading()) {
    const fence::Region* r = fence::region_at(regions, c.start);
    if (r == nullptr || r->anchor == c.start) start = std::min(start, c.start);
  }
  for (const ast::RawText& a : item.meta.attributes()) start = std::min(start, a.range.start);
  for (const ast::Comment& c : item.meta.before_sep()) end = std::max(end, c.end);
  if (const ast::Comment* nested = nested_trailing(item)) end = std::max(end, nested->end);
  if (item.meta.trailing != nullptr) end = std::max(end, item.meta.trailing->end);
  return {start, end};
}

bool holds_comment(std::string_view text) {
  for (std::size_t at = text.find('/'); at != std::string_view::npos; at = text.find('/', at + 1)) {
    if (at + 1 < text.size() && (text[at + 1] == '/' || text[at + 1] == '*')) return true;
  }
  return false;
}

}  // namespace

std::optional<Stretch> Fmt::comment_stretch(const ast::Item& item) const {
  auto [start, end] = extent(item, regions_);
  end = std::min<std::uint32_t>(end, static_cast<std::uint32_t>(text_.size()));
  if (!holds_comment(slice(start, end))) return std::nullopt;
  return Stretch{start, end};
}

bool Fmt::keeps_comment_order(Stretch stretch, const Docs& docs) const {
  const std::string printed = printer::print(*concat(docs), options_.width, options_.indent);
  if (tokens_ != nullptr) {
    // The source's items as its own lexing gave them, where they are the slice's.
    auto lexed = vlog_parser::lexer::tokenize(printed);
    if (lexed.ok()) {
      const std::optional<bool> same =
          verify::same_within({tokens_, stretch.first, stretch.second}, {&lexed.value()});
      if (same) return *same;
    }
  }
  return verify::verify_equivalence(slice(stretch.first, stretch.second), printed).ok();
}

// The one place where an item kind chooses its layout. Directives,
// verbatim constructs and unparsed text are copied as written by design.
const Doc* Fmt::item_kind(const ast::Item& item, const align::Align* plan, std::uint32_t depth) const {
  auto ended = [&](const Doc* d) {
    const Doc* parts[] = {d, doc::text(arena_, ";")};
    return doc::concat(arena_, parts);
  };
  return ast::visit(
      support::overloaded{
          [&](const ast::item::Package& p) { return package(p, depth); },
          [&](const ast::item::Directive& d) { return copied_text(d.text); },
          [&](const ast::item::MacroCall& m) { return macro_call(m.text, m.semicolon); },
          [&](const ast::item::ElabTask& t) { return ended(expr(*t.call)); },
          [&](const ast::item::Import& i) {
            return doc::text(arena_, "import " + join_paths(i.paths.span()) + ";");
          },
          [&](const ast::item::Export& e) { return export_item(e.decl); },
          [&](const ast::item::TimeUnit& t) { return doc::text(arena_, std::string(t.text) + ";"); },
          [&](const ast::item::Typedef& t) { return typedef_decl(t.decl); },
          [&](const ast::item::ParamDecl& p) { return ended(param_decl(p.decl, plan)); },
          [&](const ast::item::DataDecl& d) { return ended(data_decl(d.decl)); },
          [&](const ast::item::PortDecl& p) { return ended(port_decl(p.decl)); },
          [&](const ast::item::ContAssign& a) { return cont_assign(a); },
          [&](const ast::item::Genvar& g) {
            return doc::text(arena_, "genvar " + join_names(g.names.span()) + ";");
          },
          [&](const ast::item::Generate& g) { return generate(g, depth); },
          [&](const ast::item::LetDecl& l) { return let_decl(l); },
          [&](const ast::item::Verbatim& v) { return copied_text(v.text); },
          [&](const ast::item::Defparam& d) { return defparam(d); },
          [&](const ast::item::Unparsed& u) { return copied_text(u.text); },
          [&](const ast::item::Module& m) { return module(m, depth); },
          [&](const ast::item::Always& a) { return stmt_as_body(doc::text(arena_, a.keyword), *a.stmt); },
          [&](const ast::item::Initial& i) { return stmt_as_body(doc::text(arena_, "initial"), *i.stmt); },
          [&](const ast::item::Final& f) { return stmt_as_body(doc::text(arena_, "final"), *f.stmt); },
          [&](const ast::item::Instantiation& i) { return instantiation(i.inst, depth); },
          [&](const ast::item::GateInstantiation& g) { return gate_instantiation(g); },
          [&](const ast::item::Bind& b) { return bind(b, depth); },
          [&](const ast::item::GenIf& g) { return gen_if(g.gen_if, depth); },
          [&](const ast::item::GenFor& g) { return gen_for(g, depth); },
          [&](const ast::item::GenCase& g) { return gen_case(g, depth); },
          [&](const ast::item::Function& f) { return subroutine(f.sub, true); },
          [&](const ast::item::Task& t) { return subroutine(t.sub, false); },
          [&](const ast::item::Class& c) { return class_decl(c, depth); },
          [&](const ast::item::Modport& m) { return modport(m.decls.span()); },
          [&](const ast::item::Clocking& c) { return clocking(c); },
      },
      item.kind);
}

namespace {

bool is_space_or_tab(char c) { return c == ' ' || c == '\t'; }

// The fewest blanks that start a later line of `text` holding more than blanks.
std::uint32_t least_later_indent(std::string_view text) {
  std::uint32_t least = std::numeric_limits<std::uint32_t>::max();
  for (std::size_t nl = text.find('\n'); nl != std::string_view::npos; nl = text.find('\n', nl + 1)) {
    std::size_t at = nl + 1;
    while (at < text.size() && is_space_or_tab(text[at])) ++at;
    if (at < text.size() && text[at] != '\n' && text[at] != '\r') {
      least = std::min(least, static_cast<std::uint32_t>(at - nl - 1));
    }
  }
  return least;
}

}  // namespace

const Doc* Fmt::copied_text(const ast::RawText& raw) const {
  // Later lines keep their blanks past the column the text starts at. Text
  // that started after other code on its line may have later lines indented
  // less than that; it then keeps them relative to its line's indentation,
  // as if it had started that line.
  const std::uint32_t start = raw.range.start;
  if (start > text_.size() || raw.text.find('\n') == std::string_view::npos) return raw_text(raw);
  if (least_later_indent(raw.text) + 1 >= printed_column(start, raw.column)) return raw_text(raw);
  std::uint32_t line_start = start;
  while (line_start > 0 && text_[line_start - 1] != '\n') --line_start;
  std::uint32_t indented = line_start;
  while (indented < start && is_space_or_tab(text_[indented])) ++indented;
  return raw_text(ast::RawText{raw.text, {indented, raw.range.end}, column_of(indented)});
}

Docs Fmt::verbatim(const ast::Meta& meta, ast::TextRange range, const ast::Comment* nested) const {
  Docs docs;
  // Comments inside the range (after attributes, before a separator) are part of the slice.
  for (const ast::Comment& c : meta.leading()) {
    if (c.start < range.start) push_comment(docs, c);
  }
  if (!docs.empty()) docs.push_back(doc::hard_line());
  // The parser joins the comments after an item's last token into one
  // trailing comment; where some stand inside the range (before an end
  // label: "endmodule /* a */ : m // t"), the copy runs through the last.
  if (meta.trailing != nullptr && meta.trailing->start < range.end && meta.trailing->end > range.end) {
    range.end = meta.trailing->end;
  }
  std::string_view source = slice(range.start, range.end);
  docs.push_back(copied_text(ast::RawText{source, range, column_of(range.start)}));
  bool after_line = false;
  for (const ast::Comment& c : meta.before_sep()) {
    if (c.start < range.end) continue;
    docs.push_back(after_line ? doc::hard_line() : doc::text(arena_, " "));
    docs.push_back(comment_doc(c));
    after_line = c.text.starts_with("//");
  }
  if (meta.trailing != nullptr && meta.trailing->start >= range.end) {
    docs.push_back(after_line ? doc::hard_line() : doc::text(arena_, " "));
    docs.push_back(comment_doc(*meta.trailing));
    after_line = meta.trailing->text.starts_with("//");
  }
  if (nested != nullptr && nested->start >= range.end) {
    docs.push_back(after_line ? doc::hard_line() : doc::text(arena_, " "));
    docs.push_back(comment_doc(*nested));
  }
  return docs;
}

}  // namespace vlog_formatter::format

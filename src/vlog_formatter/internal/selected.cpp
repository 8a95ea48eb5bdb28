// Range formatting: the picks of a planner replayed on a fresh parse, and
// the layout of the scopes they split.

#include <algorithm>
#include <memory>

#include "vlog_formatter/internal/fmt.h"
#include "vlog_parser/parser/parse.h"

namespace vlog_formatter::format {

namespace {

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// What a split scope lays out between its head and its end.
struct ScopeParts {
  std::string_view end_keyword;
  std::span<const ast::Item> items;
  std::span<const ast::Comment> end_comments;
  std::optional<std::string_view> end_label;
};

std::optional<ScopeParts> scope_parts(const ast::Item& item) {
  if (const auto* m = ast::get_if<ast::item::Module>(item.kind)) {
    return ScopeParts{m->keyword == "interface" ? "endinterface" : "endmodule", m->items.span(),
                      m->end_comments.span(), m->end_label};
  }
  if (const auto* p = ast::get_if<ast::item::Package>(item.kind)) {
    return ScopeParts{"endpackage", p->items.span(), p->end_comments.span(), p->end_label};
  }
  if (const auto* c = ast::get_if<ast::item::Class>(item.kind)) {
    std::optional<std::string_view> label;
    if (c->end_label) label = c->end_label->text;
    return ScopeParts{"endclass", c->items.span(), c->end_comments.span(), label};
  }
  return std::nullopt;
}

// The header of a split scope laid out through its ";", or null when it has no layout.
const Doc* head_doc(const Fmt& fmt, const ast::Item& item, std::uint32_t depth) {
  if (const auto* m = ast::get_if<ast::item::Module>(item.kind)) return fmt.module_head(*m, depth);
  if (const auto* c = ast::get_if<ast::item::Class>(item.kind)) return fmt.class_head(*c);
  const auto* p = ast::get_if<ast::item::Package>(item.kind);
  if (p == nullptr) return nullptr;
  return fmt.concat({fmt.text_doc(std::string(p->keyword) + " "), fmt.word(p->name), fmt.text_doc(";")});
}

// The end keyword laid out: its label and the item's comments after it.
void push_end(const Fmt& fmt, Docs& docs, const ast::Item& item, const ScopeParts& parts) {
  docs.push_back(fmt.closing(parts.end_keyword, parts.end_label));
  Docs after = fmt.trailing(item.meta);
  docs.insert(docs.end(), after.begin(), after.end());
}

// The first character at or after `offset` that is neither blank nor a line end.
std::uint32_t skip_blanks(std::string_view text, std::uint32_t offset) {
  while (offset < text.size() && is_white(text[offset])) ++offset;
  return offset;
}

// The body of a split scope one level deeper: its items, then the comments
// before its end, each after the break from the text before it. `prev` is
// where that text ends, and moves on to the end of what the body emits.
const Doc* split_body(const Fmt& fmt, const ScopeParts& parts, std::uint32_t depth, std::uint32_t& prev) {
  Docs body;
  Docs inner = fmt.item_seq(parts.items, depth + 1);
  if (!inner.empty()) {
    body.push_back(
        fmt.break_between(prev, range::item_start(parts.items.front()), depth + 1, doc::hard_line()));
    body.insert(body.end(), inner.begin(), inner.end());
  }
  std::span<const ast::Comment> end_comments = parts.end_comments;
  if (!parts.items.empty()) {
    prev = fmt.emitted_end(parts.items.back());
    end_comments = comments_from(end_comments, parts.items.back().range.end);
  }
  fmt.push_end_comments(body, end_comments, depth + 1, prev, true);
  return fmt.indent(body);
}

// The blank lines before the file's first item or comment and after its
// last as written (the printer starts a text with its first document and
// ends it with one line end). Blanks after the last line's text stay only
// where that text is copied.
void keep_margins(const Fmt& fmt, const ast::SourceFile& file, std::string& printed) {
  const std::string_view text = fmt.text();
  auto first = static_cast<std::uint32_t>(text.size());
  std::uint32_t last = 0;
  if (!file.items.empty()) {
    first = range::item_start(file.items[0]);
    last = fmt.emitted_end(file.items.back());
  }
  if (!file.comments.empty()) {
    const ast::Comment& c = file.comments.back();
    const fence::Region* r = fence::region_at(fmt.regions(), c.start);
    first = std::min(first, file.comments[0].start);
    last = std::max({last, c.end, r == nullptr ? 0 : r->end});
  }
  if (first >= last) return;
  std::string_view tail = text.substr(last);
  const bool copied = fmt.copied_at(last - 1);
  if (!copied) tail.remove_prefix(std::min(tail.size(), tail.find('\n')));
  if ((copied || !tail.empty()) && std::all_of(tail.begin(), tail.end(), is_white)) {
    if (printed.ends_with('\n')) printed.pop_back();
    printed += tail;
  }
  const auto after_mark =
      static_cast<std::uint32_t>(text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0);
  const std::size_t line = first == 0 ? std::string_view::npos : text.rfind('\n', first - 1);
  if (line == std::string_view::npos || line < after_mark) return;
  const std::string_view head = text.substr(after_mark, line + 1 - after_mark);
  if (std::all_of(head.begin(), head.end(), is_white)) printed.insert(0, head);
}

}  // namespace

bool Fmt::copied_at(std::uint32_t offset) const {
  if (fence::region_at(regions_, offset) != nullptr) return true;
  return std::any_of(splits_.begin(), splits_.end(), [&](const range::Split& s) {
    return (s.keep_head && s.head_start <= offset && offset < s.head_end) ||
           (s.keep_end && s.end_start <= offset && offset < s.end_end);
  });
}

std::vector<Stretch> Fmt::copied_stretches() const {
  std::vector<Stretch> out;
  out.reserve(regions_.size() + 2 * splits_.size());
  for (const fence::Region& r : regions_) out.emplace_back(r.start, r.end);
  for (const range::Split& s : splits_) {
    if (s.keep_head) out.emplace_back(s.head_start, s.head_end);
    if (s.keep_end) out.emplace_back(s.end_start, s.end_end);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::uint32_t Fmt::emitted_end(const ast::Item& item) const {
  std::uint32_t end = fence::with_trailing_comments(text_, item.range.end);
  if (const fence::Region* r = fence::region_at(regions_, item.range.start)) end = std::max(end, r->end);
  return end;
}

const Doc* Fmt::break_between(std::uint32_t prev, std::uint32_t next, std::uint32_t depth,
                              const Doc* otherwise) const {
  if (!selected_ || prev == 0 || prev > next || next > text_.size()) return otherwise;
  const bool prev_copied = copied_at(prev - 1);
  const bool next_copied = copied_at(next);
  if (!prev_copied && !next_copied) return otherwise;
  const std::string_view between = text_.substr(prev, next - prev);
  const std::size_t first = between.find('\n');
  if (first == std::string_view::npos || !std::all_of(between.begin(), between.end(), is_white)) {
    return otherwise;
  }
  // Blanks after laid-out text go, as the printer drops them at every line end.
  const std::uint32_t from = prev_copied ? prev : prev + static_cast<std::uint32_t>(first);
  const std::uint32_t line = prev + static_cast<std::uint32_t>(between.rfind('\n')) + 1;
  // Copied text that follows begins with its line's indentation; laid-out
  // text gets its level's (a line break would drop the blanks of a blank line).
  const Doc* gap = doc::raw_view(arena_, slice(from, line));
  if (next_copied) return gap;
  const Doc* parts[] = {gap, doc::text(arena_, std::string(std::size_t{depth} * options_.indent, ' '))};
  return doc::concat(arena_, parts);
}

void Fmt::push_end_comments(Docs& docs, std::span<const ast::Comment> comments, std::uint32_t depth,
                            std::uint32_t& prev, bool after_head) const {
  for (const ast::Comment& c : comments) {
    const fence::Region* r = fence::region_at(regions_, c.start);
    // A region's text is emitted at its anchor and holds every comment after it.
    const Doc* d = r == nullptr           ? comment_doc(c)
                   : r->anchor == c.start ? doc::raw_view(arena_, slice(r->start, r->end))
                                          : nullptr;
    if (d != nullptr) {
      if (after_head || !docs.empty()) {
        const Doc* otherwise = c.blank_before ? doc::blank_line() : doc::hard_line();
        docs.push_back(break_between(prev, c.start, depth, otherwise));
      }
      docs.push_back(d);
    }
    prev = std::max({prev, c.end, r == nullptr ? 0 : r->end});
  }
}

std::optional<Docs> Fmt::split_scope(const ast::Item& item, std::uint32_t depth) const {
  auto split = std::find_if(splits_.begin(), splits_.end(),
                            [&](const range::Split& s) { return s.item_start == item.range.start; });
  if (split == splits_.end()) return std::nullopt;
  std::optional<ScopeParts> parts = scope_parts(item);
  if (!parts) return std::nullopt;
  Docs docs;
  if (split->keep_head) {
    docs.push_back(doc::raw_view(arena_, slice(split->head_start, split->head_end)));
  } else {
    const Doc* head = head_doc(*this, item, depth);
    if (head == nullptr) return std::nullopt;  // laid out whole
    docs = leading(item.meta);
    docs.push_back(head);
  }
  std::uint32_t prev = split->head_end;
  docs.push_back(split_body(*this, *parts, depth, prev));
  docs.push_back(break_between(prev, skip_blanks(text_, split->end_start), depth, doc::hard_line()));
  if (split->keep_end) {
    docs.push_back(doc::raw_view(arena_, slice(split->end_start, split->end_end)));
  } else {
    push_end(*this, docs, item, *parts);
  }
  // As for a whole item: comments the layout cannot put back in place leave it laid out whole.
  if (!ast::get_if<ast::item::Package>(item.kind)) {
    const std::optional<Stretch> stretch = comment_stretch(item);
    if (stretch && !keeps_comment_order(*stretch, docs)) return std::nullopt;
  }
  return docs;
}

std::string selected_layout(std::string_view text, const ast::SourceFile& file,
                            std::vector<fence::Region> fences, const range::Planner& planner,
                            const Options& options, std::vector<Stretch>* copied) {
  // Format-off regions inside a construct the picks lay out whole (a
  // generate block, say) are honoured as whole-file formatting honours them.
  std::vector<fence::Region> regions = planner.keep();
  regions.insert(regions.end(), fences.begin(), fences.end());
  doc::Arena arena;
  Fmt fmt(text, range::normalize(std::move(regions)), options, arena, planner.splits(), true);
  std::string printed = render(fmt, file, options.width, options.indent);
  keep_margins(fmt, file, printed);
  if (copied != nullptr) *copied = fmt.copied_stretches();
  if (text.starts_with(kByteOrderMark)) printed.insert(0, kByteOrderMark);
  return printed;
}

support::Result<std::string, vlog_parser::Error> format_selected(std::string_view text,
                                                                 const Options& options,
                                                                 std::span<const range::Pick> picks) {
  auto source = std::make_shared<const std::string>(text);
  auto parsed = vlog_parser::parse_source(source);
  if (!parsed.ok()) return support::fail(std::move(parsed).error());
  const ast::SourceFile& file = parsed.value();
  std::vector<fence::Region> fences = fence::collect(*source, file);
  range::Planner planner(vlog_parser::line_index::LineIndex(*source), fences, *source,
                         range::Replay{std::vector<range::Pick>(picks.begin(), picks.end())});
  (void)planner.scope(file.items.span(), file.comments.span());
  return selected_layout(*source, file, std::move(fences), planner, options);
}

}  // namespace vlog_formatter::format

// Sequences of design items and the choice of each item kind's layout.

#include <cassert>

#include "support/overloaded.h"
#include "vlog_formatter/format.h"

namespace vlog_formatter::format {

Docs Fmt::item_seq(std::span<const ast::Item> items, std::uint32_t depth) const {
  Docs docs;
  for (const ast::Item& item : items) {
    Docs one = item_docs(item, depth);
    if (one.empty()) continue;
    if (!docs.empty()) docs.push_back(item.meta.blank_before ? doc::blank_line() : doc::hard_line());
    docs.insert(docs.end(), one.begin(), one.end());
  }
  return docs;
}

Docs Fmt::item_docs(const ast::Item& item, std::uint32_t depth) const {
  if (const fence::Region* r = fence::region_at(regions_, item.range.start)) {
    if (r->anchor == item.range.start) return {doc::raw_view(arena_, slice(r->start, r->end))};
    // Inside a region that began earlier: only an anchoring leading comment emits anything.
    Docs docs = leading_comments(item.meta.leading().span());
    if (!docs.empty()) docs.pop_back();
    return docs;
  }
  const Doc* laid_out = item_kind(item, depth);
  if (laid_out == nullptr) return verbatim(item.meta, item.range);
  Docs docs = leading(item.meta);
  docs.push_back(laid_out);
  Docs after = trailing(item.meta);
  docs.insert(docs.end(), after.begin(), after.end());
  return docs;
}

// The one place where an item kind chooses its layout. A kind that has no
// layout of its own yet gives nullptr and is copied as written.
const Doc* Fmt::item_kind(const ast::Item& item, std::uint32_t /*depth*/) const {
  return ast::visit(support::overloaded{
                        [&](const ast::item::Directive& d) { return raw_text(d.text); },
                        [&](const ast::item::Verbatim& v) { return raw_text(v.text); },
                        [&](const ast::item::Unparsed& u) { return raw_text(u.text); },
                        [](const auto&) -> const Doc* { return nullptr; },
                    },
                    item.kind);
}

Docs Fmt::verbatim(const ast::Meta& meta, ast::TextRange range) const {
  Docs docs;
  // Comments inside the range (after attributes, before a separator) are part of the slice.
  for (const ast::Comment& c : meta.leading()) {
    if (c.start < range.start) push_comment(docs, c);
  }
  if (!docs.empty()) docs.push_back(doc::hard_line());
  std::string_view source = slice(range.start, range.end);
  docs.push_back(raw_text(ast::RawText{source, range, column_of(range.start)}));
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
  }
  return docs;
}

}  // namespace vlog_formatter::format

// Bracketed, comma-separated lists: all entries on one line when they fit,
// else one entry per line one level deeper; every entry keeps its comments
// and directives between entries stay where they stood.

#include "vlog_formatter/internal/fmt.h"

namespace vlog_formatter::format {

// The comma flag stays unset here, so delimited_dangling decides the comma by position. Callers
// that carry the parsed comma overwrite the flag afterwards.
ListItem ListItem::from_meta(const ast::Meta& meta, const Doc* d) {
  return ListItem{d, meta.leading(), meta.before_sep(), meta.trailing, false, std::nullopt};
}

// Merges directives by index: each goes in front of the entry whose index it carries, and those at
// or past the end follow the last entry. Entries A, B with directives at 1 and 2 give A, d1, B,
// d2. Only the next directive is compared at each step, so they must arrive in ascending index
// order.
std::vector<ListItem> Fmt::list_entries(std::vector<ListItem> entries,
                                        std::span<const ast::ListDirective> directives) const {
  if (directives.empty()) return entries;
  auto directive_entry = [&](const ast::ListDirective& d) {
    ast::List<ast::Comment> before = d.meta.before_sep();
    if (d.meta.trailing != nullptr) {
      std::vector<ast::Comment> all(before.begin(), before.end());
      all.push_back(*d.meta.trailing);
      // The joined list is copied to the arena because `all` dies with this call while the
      // ListItem is still to be laid out. Joining also moves the trailing comment ahead of the
      // directive's own comma.
      before = arena_.copy(std::span<const ast::Comment>(all));
    }
    const Doc* text = raw_text(ast::RawText{d.text, d.range, d.column});
    return ListItem{text, d.meta.leading(), before, nullptr, true, d.comma};
  };
  std::vector<ListItem> out;
  out.reserve(entries.size() + directives.size());
  std::size_t di = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    while (di < directives.size() && directives[di].index <= i)
      out.push_back(directive_entry(directives[di++]));
    out.push_back(entries[i]);
  }
  while (di < directives.size()) out.push_back(directive_entry(directives[di++]));
  return out;
}

// The breaks between plain entries are left open, so the printer picks one line or many for the
// whole group. A hard line anywhere inside rules out the flat form, which is how comments,
// directives and force_break take effect.
const Doc* Fmt::delimited_dangling(std::string_view open, std::span<const ListItem> entries,
                                   std::span<const ast::Comment> closing, char close,
                                   bool force_break) const {
  const char close_text[] = {close, '\0'};
  if (entries.empty() && closing.empty()) {
    std::string both(open);
    both += close;
    return doc::text(arena_, both);
  }
  Docs inner;
  bool hard_close = force_break || !closing.empty();
  if (!entries.empty()) inner.push_back(force_break ? doc::hard_line() : doc::soft_line());
  const std::size_t n = entries.size();
  // Without a flag, an entry gets a comma when a real entry follows it: a
  // directive after the last entry must not draw a comma onto it.
  std::size_t last_entry = n;
  // For A, B and a final directive last_entry becomes 1, so by default A gets a comma and B does
  // not. With directives alone it stays n, and the default is no comma at all.
  for (std::size_t i = n; i > 0; --i) {
    if (!entries[i - 1].directive) {
      last_entry = i - 1;
      break;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    const ListItem& e = entries[i];
    Docs lead = leading_comments(e.leading.span());
    inner.insert(inner.end(), lead.begin(), lead.end());
    inner.push_back(e.doc);
    const bool lc = inline_comments(e.before_sep.span(), inner);
    const bool comma = e.comma.value_or(i < last_entry && last_entry < n);
    if (comma) {
      // A comma on the same line would be swallowed by the line comment or read as part of the
      // directive.
      if (lc || e.directive) inner.push_back(doc::hard_line());
      inner.push_back(doc::text(arena_, ","));
    } else if (!e.before_sep.empty()) {
      // This holds for inner entries as well: one entry with such comments and no comma breaks the
      // whole list.
      hard_close = true;
    }
    if (e.trailing != nullptr) {
      inner.push_back(doc::text(arena_, " "));
      inner.push_back(comment_doc(*e.trailing));
      if (i + 1 < n) {
        inner.push_back(doc::hard_line());
      } else {
        // The last entry has no separator after it, so the break its comment needs must come from
        // the closing bracket.
        hard_close = true;
      }
    } else if (i + 1 < n) {
      // A line comment or a directive ends its line whatever the group decides.
      bool must_end = (!comma && lc) || (e.directive && !comma);
      inner.push_back(must_end ? doc::hard_line() : doc::line());
    } else if ((!comma && lc) || e.directive) {
      hard_close = true;
    }
  }
  for (const ast::Comment& c : closing) {
    inner.push_back(doc::hard_line());
    inner.push_back(comment_doc(c));
  }
  // The closing break stands outside the indent, which brings the bracket back to the level of the
  // opening line.
  const Doc* parts[] = {doc::text(arena_, open), doc::indent(arena_, inner),
                        hard_close ? doc::hard_line() : doc::soft_line(), doc::text(arena_, close_text)};
  return doc::group(arena_, parts);
}

std::vector<ListItem> Fmt::tf_args(std::span<const ast::TfArg> args) const {
  std::vector<ListItem> entries;
  entries.reserve(args.size());
  for (const ast::TfArg& a : args) {
    Docs docs;
    if (a.direction) docs.push_back(doc::text(arena_, std::string(*a.direction) + " "));
    // An argument without a printable type yields null here, and the space goes with it.
    if (const Doc* t = data_type(a.data_type)) {
      docs.push_back(t);
      docs.push_back(doc::text(arena_, " "));
    }
    docs.push_back(word(a.name));
    unpacked_dims(a.dims.span(), docs);
    if (a.default_value != nullptr) {
      docs.push_back(doc::text(arena_, " = "));
      docs.push_back(expr(*a.default_value));
    }
    entries.push_back(ListItem::from_meta(a.meta, with_attributes(a.meta, concat(docs))));
  }
  return entries;
}

}  // namespace vlog_formatter::format

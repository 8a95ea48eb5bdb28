// Comments, attributes and verbatim text as layout documents: no comment is
// lost, a line comment always ends its line, a blank line before a comment
// survives as one, and multi-line text keeps its inner shape wherever the
// surrounding indentation puts it.

#include <fmt/format.h>

#include "vlog_formatter/internal/fmt.h"
#include "vlog_formatter/internal/verify.h"

namespace vlog_formatter::format {

bool is_line_comment(const ast::Comment& c) { return c.text.size() >= 2 && c.text.substr(0, 2) == "//"; }

// Relies on the comments being in source order: the scan stops at the first one that starts at or
// after `end`. The result is a view into the caller's comments.
std::span<const ast::Comment> comments_from(std::span<const ast::Comment> comments, std::uint32_t end) {
  std::size_t k = 0;
  while (k < comments.size() && comments[k].start < end) ++k;
  return comments.subspan(k);
}

const Doc* Fmt::raw_lines(std::string_view text, std::uint32_t column) const {
  if (text.find('\n') == std::string_view::npos) return doc::text(arena_, text);
  // Turns a column counted from 1 into the number of columns before it; 0 stays 0 instead of
  // wrapping.
  return doc::hanging_text(arena_, text, column > 0 ? column - 1 : 0);
}

// Blanks at the start of a line that begins inside a string belong to the string, so such text
// must not be shifted with its surroundings and takes the multi-line form. Other text may hang
// from its printed column.
const Doc* Fmt::raw_text(const ast::RawText& raw) const {
  if (raw.text.find('\n') != std::string_view::npos) {
    std::vector<bool> inside = verify::line_starts_inside_string(raw.text);
    // Entry 0 is the start of the text itself, which moves with the layout, so only later lines
    // count.
    for (std::size_t i = 1; i < inside.size(); ++i) {
      if (inside[i]) return doc::multi_line_text(arena_, raw.text);
    }
  } else if (verify::line_starts_inside_string(raw.text).back()) {
    return doc::multi_line_text(arena_, raw.text);
  }
  return raw_lines(raw.text, printed_column(raw.range.start, raw.column));
}

const Doc* Fmt::comment_doc(const ast::Comment& c) const {
  if (c.text.find('\n') == std::string_view::npos) return doc::text(arena_, c.text);
  return raw_lines(c.text, printed_column(c.start, c.column));
}

// The separator goes before `d` and only between documents, so a blank line before the first one
// is not kept here, and the caller must add the break after the last.
void Fmt::push_leading(Docs& docs, const Doc* d, bool blank) const {
  if (!docs.empty()) docs.push_back(blank ? doc::blank_line() : doc::hard_line());
  docs.push_back(d);
}

// Three answers: nullopt outside any format-off region, the region's whole source text for the
// comment that anchors it, and nullptr for the other comments in it. Those are already part of the
// copied text and would otherwise be printed twice.
std::optional<const Doc*> Fmt::region_comment(const ast::Comment& c) const {
  const fence::Region* r = fence::region_at(regions_, c.start);
  if (r == nullptr) return std::nullopt;
  if (r->anchor == c.start) return doc::raw_view(arena_, slice(r->start, r->end));
  return nullptr;
}

void Fmt::push_comment(Docs& docs, const ast::Comment& c) const {
  std::optional<const Doc*> in_region = region_comment(c);
  const Doc* d = in_region ? *in_region : comment_doc(c);
  // A comment covered by its region adds no separator either, so it leaves no stray empty line.
  if (d != nullptr) push_leading(docs, d, c.blank_before);
}

Docs Fmt::leading_comments(std::span<const ast::Comment> comments) const {
  Docs docs;
  for (const ast::Comment& c : comments) push_comment(docs, c);
  // Nothing is added when no comment printed, so an empty result stays empty.
  if (!docs.empty()) docs.push_back(doc::hard_line());
  return docs;
}

// Merges comments and attributes by source position: comments at 10 and 40 and an attribute at 25
// come out as comment, attribute, comment. Each list must be in source order itself.
Docs Fmt::leading(const ast::Meta& meta) const {
  Docs docs;
  ast::List<ast::Comment> comments = meta.leading();
  ast::List<ast::RawText> attributes = meta.attributes();
  std::uint32_t ci = 0;
  std::uint32_t ai = 0;
  while (ci < comments.size() || ai < attributes.size()) {
    bool attribute_first =
        ai < attributes.size() && (ci == comments.size() || attributes[ai].range.start < comments[ci].start);
    if (attribute_first) {
      if (!docs.empty()) docs.push_back(doc::hard_line());
      docs.push_back(raw_text(attributes[ai++]));
    } else {
      push_comment(docs, comments[ci++]);
    }
  }
  // A blank line kept between a header comment and its item; one written
  // before an attribute is not.
  const bool blank = meta.blank_after_comments && attributes.empty();
  if (!docs.empty()) docs.push_back(blank ? doc::blank_line() : doc::hard_line());
  return docs;
}

bool Fmt::inline_comments(std::span<const ast::Comment> comments, Docs& docs) const {
  bool after_line = false;
  for (const ast::Comment& c : comments) {
    docs.push_back(after_line ? doc::hard_line() : doc::text(arena_, " "));
    docs.push_back(comment_doc(c));
    after_line = is_line_comment(c);
  }
  return after_line;
}

// Without comments this still adds one space, so it can stand for the plain gap between two
// tokens.
void Fmt::inline_comments_spaced(std::span<const ast::Comment> comments, Docs& docs) const {
  bool after_line = inline_comments(comments, docs);
  docs.push_back(after_line ? doc::hard_line() : doc::text(arena_, " "));
}

// Unlike `inline_comments`, this puts the break directly after a line comment. A true result thus
// means the output already stands at a line start and needs no further break; without comments the
// caller's own state comes back.
bool Fmt::bracket_comments(std::span<const ast::Comment> comments, Docs& docs, bool at_line_start) const {
  for (const ast::Comment& c : comments) {
    if (!at_line_start) docs.push_back(doc::text(arena_, " "));
    docs.push_back(comment_doc(c));
    at_line_start = is_line_comment(c);
    if (at_line_start) docs.push_back(doc::hard_line());
  }
  return at_line_start;
}

// No break follows the last comment, so after a line comment whatever is printed next has to start
// with one.
Docs Fmt::trailing(const ast::Meta& meta) const {
  Docs docs;
  bool after_line = inline_comments(meta.before_sep().span(), docs);
  if (meta.trailing != nullptr) {
    docs.push_back(after_line ? doc::hard_line() : doc::text(arena_, " "));
    docs.push_back(comment_doc(*meta.trailing));
  }
  return docs;
}

Docs Fmt::dangling(std::span<const ast::Comment> comments) const {
  Docs docs;
  for (const ast::Comment& c : comments) {
    std::optional<const Doc*> in_region = region_comment(c);
    const Doc* d = in_region ? *in_region : comment_doc(c);
    if (d == nullptr) continue;
    // The break comes before the first comment too, unlike in `push_leading`: the result is meant
    // to follow something already printed, and it ends without a break.
    docs.push_back(c.blank_before ? doc::blank_line() : doc::hard_line());
    docs.push_back(d);
  }
  return docs;
}

const Doc* Fmt::with_meta(const ast::Meta& meta, const Doc* d) const {
  Docs docs = leading(meta);
  docs.push_back(d);
  Docs after = trailing(meta);
  docs.insert(docs.end(), after.begin(), after.end());
  return concat(docs);
}

// Attributes stay on the line of `d`, each followed by a space. The comments in `meta` are not
// printed here, so the caller must place them.
const Doc* Fmt::with_attributes(const ast::Meta& meta, const Doc* d) const {
  ast::List<ast::RawText> attributes = meta.attributes();
  if (attributes.empty()) return d;
  Docs docs;
  for (const ast::RawText& a : attributes) {
    docs.push_back(raw_text(a));
    docs.push_back(doc::text(arena_, " "));
  }
  docs.push_back(d);
  return concat(docs);
}

// Keyword "endmodule" with label "top" gives "endmodule : top".
const Doc* Fmt::closing(std::string_view keyword, std::optional<std::string_view> label) const {
  if (!label) return doc::text(arena_, keyword);
  return doc::text(arena_, fmt::format("{} : {}", keyword, *label));
}

}  // namespace vlog_formatter::format

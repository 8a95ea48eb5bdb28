// Moving comments from the token stream into the tree. Every comment reaches
// exactly one place: each operation removes what it takes from the pending
// lists or from the current token.

#include <fmt/format.h>

#include <algorithm>

#include "vlog_parser/parser/internal/parser.h"

namespace vlog_parser::parser {

namespace {

// Accepts the end of the text and any byte that does not have the form 10xxxxxx, which in UTF-8
// continues a character. For a two-byte character at offset 4, offsets 4 and 6 pass and 5 fails.
// The length test comes first so that text[offset] is never read past the end.
bool on_char_boundary(std::string_view text, std::uint32_t offset) {
  if (offset > text.size()) return false;
  return offset == text.size() || (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

}  // namespace

// Tokens are not changed when their comments are taken; the flag hides them instead, so a second
// reader gets an empty span.
std::span<const Comment> Parser::cur_leading() const {
  if (cur_leading_taken_) return {};
  return cur().leading();
}

// Appends in a fixed order: trailing, pending, then the current token's own. The flag is set after
// the last loop because cur_leading() returns nothing once it is set.
void Parser::collect_into(ast::ListBuilder<Comment>& out) {
  for (const Comment& c : trailing_) out.push_back(keep(c));
  for (const Comment& c : pending_) out.push_back(keep(c));
  for (const Comment& c : cur_leading()) out.push_back(keep(c));
  trailing_.clear();
  pending_.clear();
  cur_leading_taken_ = true;
}

bool Parser::nothing_to_collect() const {
  return trailing_.empty() && pending_.empty() && cur_leading().empty();
}

// Must run while the node's first token is still current, since both the comments and the
// blank-line flag are read from it.
Meta Parser::take_meta() {
  bool blank = cur().blank_before;
  if (nothing_to_collect()) {  // most nodes: no list to build
    cur_leading_taken_ = true;
    Meta meta;
    meta.blank_before = blank;
    return meta;
  }
  ast::ListBuilder<Comment> comments(*arena_);
  collect_into(comments);
  Meta meta;
  meta.set_leading(comments.finish());
  // With comments in front, the node starts at the first of them, so that comment's blank line
  // counts and not the token's.
  meta.blank_before = meta.leading().empty() ? blank : meta.leading().front().blank_before;
  // The white space before the token follows its own last leading comment
  // (which a look-ahead may have moved to the pending ones).
  std::span<const Comment> own = cur().leading();
  // Comments are matched by start offset because the collected ones are copies.
  meta.blank_after_comments =
      blank && !own.empty() && !meta.leading().empty() && meta.leading().back().start == own.back().start;
  return meta;
}

// For comments with no following node to lead, such as those before a closing "}".
List<Comment> Parser::take_dangling() {
  if (nothing_to_collect()) {
    cur_leading_taken_ = true;
    return {};
  }
  ast::ListBuilder<Comment> comments(*arena_);
  collect_into(comments);
  return comments.finish();
}

// A node has room for one trailing comment, so several are joined with spaces: texts "a" and "b"
// become "a b", ranging from the start of the first to the end of the last. Returns null when
// there is none.
const Comment* Parser::take_trailing() {
  if (trailing_.empty()) return nullptr;
  Comment joined = keep(trailing_.front());
  if (trailing_.size() > 1) {
    std::string text(trailing_.front().text);
    for (std::size_t i = 1; i < trailing_.size(); ++i) {
      text += ' ';
      text += trailing_[i].text;
    }
    // The joined text lives in a local string, so it must move to the arena before the view is
    // stored.
    joined.text = arena_->copy(std::string_view(text));
    joined.end = trailing_.back().end;
  }
  trailing_.clear();
  return make<Comment>(joined);
}

// Folds a trailing comment that is already set in between the earlier before_sep comments and the
// newly collected ones. This also frees the trailing slot for a comment after the separator.
void Parser::take_before(Meta& meta) {
  ast::ListBuilder<Comment> out(*arena_);
  out.append(meta.before_sep());
  if (meta.trailing) out.push_back(*meta.trailing);
  meta.trailing = nullptr;
  collect_into(out);
  meta.set_before_sep(*arena_, out.finish());
}

void Parser::take_before_sep(Meta& meta) {
  if (at_sym("}")) take_before(meta);
}

// A directive whose index equals the entry count was read after the last entry, so it takes the
// comments before ")". With two entries, index 2 means the directive is last; index 1 means it
// stood between them and the second entry takes them.
void Parser::take_last_entry_before_close(Meta* last_entry, ast::ListBuilder<ast::ListDirective>& directives,
                                          std::uint32_t entry_count) {
  if (!directives.empty() && directives.back().index == entry_count) {
    if (at_sym(")")) take_before(directives.back().meta);
  } else if (last_entry != nullptr && at_sym(")")) {
    take_before(*last_entry);
  }
}

List<Comment> Parser::take_trailing_here() {
  if (cur_trailing_taken_ || at_eof() || !cur().has_trailing) return {};
  cur_trailing_taken_ = true;
  Comment c = keep(*cur().trailing());
  return arena_->copy(std::span<const Comment>(&c, 1));
}

// Takes only the trailing comments from index mark on, leaving older ones to an outer reader. With
// three held and mark 1, the last two go and one stays. pending_ is not touched.
List<Comment> Parser::take_around(std::size_t mark) {
  ast::ListBuilder<Comment> out(*arena_);
  for (std::size_t i = mark; i < trailing_.size(); ++i) out.push_back(keep(trailing_[i]));
  // The list may have become shorter than mark in the meantime; an unguarded resize would then
  // grow it with blank comments.
  if (mark < trailing_.size()) trailing_.resize(mark);
  for (const Comment& c : cur_leading()) out.push_back(keep(c));
  cur_leading_taken_ = true;
  return out.finish();
}

// index is the number of entries read so far, which fixes where the directives stand in the list.
// The result tells the caller whether any were taken.
bool Parser::take_list_directives(ast::ListBuilder<ast::ListDirective>& list, std::uint32_t index) {
  auto at_directive = [&] { return cur().kind == TokenKind::Directive || at_macro_item(); };
  if (!at_directive()) return false;
  while (at_directive()) {
    ast::ListDirective d = take_directive(index);
    d.comma = eat_sym(",");
    list.push_back(d);
  }
  return true;
}

bool Parser::take_head_directives(ast::ListBuilder<ast::ListDirective>& list, std::uint32_t index) {
  if (!is_head_directive(cur())) return false;
  while (is_head_directive(cur())) {
    // Needs the directive token, so it has to come before take_directive moves past it.
    follow_region(cur());
    list.push_back(take_directive(index));
  }
  return true;
}

// Column and range are read before bump() moves the cursor, the trailing comment after it.
ast::ListDirective Parser::take_directive(std::uint32_t index) {
  ast::ListDirective d;
  d.meta = take_meta();
  d.column = column_of(cur());
  d.range = {cur().start, cur().end};
  d.text = keep(bump().text);
  d.meta.trailing = take_trailing();
  d.index = index;
  return d;
}

ast::RawText Parser::take_raw_text() {
  ast::RawText raw{keep(cur().text), {cur().start, cur().end}, column_of(cur())};
  bump();
  return raw;
}

// Tests for overlap of half-open ranges: for 9 to 20, a comment from 5 to 9 stays and one from 8
// to 12 goes.
void Parser::remove_pending_within(std::uint32_t start, std::uint32_t end) {
  auto inside = [&](const Comment& c) { return c.end > start && c.start < end; };
  std::erase_if(pending_, inside);
  std::erase_if(trailing_, inside);
}

// The copied text already contains the comments inside it, so they are dropped from the lists to
// avoid a second appearance. If either end would split a character, the text stays empty but the
// range is still set.
ast::RawText Parser::verbatim_since(std::uint32_t start, std::uint32_t column) {
  // Keeps end from falling below start, which would wrap the unsigned length.
  std::uint32_t end = std::max(start, last_end(start));
  remove_pending_within(start, end);
  ast::RawText raw;
  if (on_char_boundary(src_, start) && on_char_boundary(src_, end))
    raw.text = src_.substr(start, end - start);
  raw.range = {start, end};
  raw.column = column;
  return raw;
}

// Expects the opening symbol to be consumed already, hence depth 1, and consumes the matching
// closer. For "a ( b ) )" the depth goes 1, 2, 1, 0.
void Parser::skip_balanced(char open, char close) {
  std::uint32_t depth = 1;
  while (true) {
    if (at_eof()) fail(fmt::format("expected `{}`", close));
    const Token& t = cur();
    if (t.kind == TokenKind::Symbol) {
      // "'{" opens a brace like "{" so that a pattern inside does not end the skip.
      bool opens = (t.text.size() == 1 && t.text[0] == open) || (open == '{' && t.text == "'{");
      if (opens) ++depth;
      if (t.text.size() == 1 && t.text[0] == close) --depth;
    }
    bump();
    if (depth == 0) return;
  }
}

}  // namespace vlog_parser::parser

/*
 * Maps byte offsets of the source to slices and columns, and prints a parsed file through the
 * layout operations of `Fmt`. Columns are 1-based: `printed_column` first drops a byte-order mark
 * through `source_column`, then counts characters instead of bytes. `render` builds the item
 * documents, appends the leftover comments and prints the result.
 */
#include "vlog_formatter/internal/fmt.h"

#include <cassert>

#include "vlog_formatter/internal/printer.h"

namespace vlog_formatter::format {

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx; the end of the text is tested first so that no
// byte past it is read.
bool on_boundary(std::string_view text, std::uint32_t offset) {
  return offset == text.size() || (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

}  // namespace

std::string_view Fmt::slice(std::uint32_t start, std::uint32_t end) const {
  // The range tests must come first, since `on_boundary` indexes the text unchecked.
  bool valid = start <= end && end <= text_.size() && on_boundary(text_, start) && on_boundary(text_, end);
  assert(valid && "a slice of the source must lie on its character boundaries");
  if (!valid) return {};
  return text_.substr(start, end - start);
}

std::uint32_t Fmt::source_column(std::uint32_t offset, std::uint32_t column) const {
  // The lexer's columns count bytes from the line start, a byte-order mark
  // included; once re-printed the text on line 1 starts at column 1 again.
  if (!text_.starts_with(kByteOrderMark) || offset < kByteOrderMark.size() ||
      column <= kByteOrderMark.size()) {
    return column;
  }
  if (text_.substr(0, offset).find('\n') != std::string_view::npos) return column;
  // With the mark in bytes 0 to 2, the character at offset 3 has column 4 and becomes column 1.
  return column - static_cast<std::uint32_t>(kByteOrderMark.size());
}

std::uint32_t Fmt::printed_column(std::uint32_t offset, std::uint32_t column) const {
  const std::uint32_t from_line_start = source_column(offset, column);
  // Keeps the unsigned subtractions below from wrapping and `substr` from throwing.
  if (from_line_start == 0 || offset > text_.size() || from_line_start - 1 > offset) return column;
  const std::uint32_t bytes = from_line_start - 1;
  return doc::char_count(text_.substr(offset - bytes, bytes)) + 1;
}

std::uint32_t Fmt::column_of(std::uint32_t offset) const {
  if (offset > text_.size()) offset = static_cast<std::uint32_t>(text_.size());
  // Searching from `offset - 1` counts a newline as part of the line it ends: in "ab\ncd", offset
  // 2 gives column 3 and offset 3 gives column 1.
  std::size_t nl = offset == 0 ? std::string_view::npos : text_.rfind('\n', offset - 1);
  std::size_t start = nl == std::string_view::npos ? 0 : nl + 1;
  return offset - static_cast<std::uint32_t>(start) + 1;
}

std::string render(const Fmt& fmt, const ast::SourceFile& file, std::uint32_t width, std::uint32_t indent) {
  Docs docs = fmt.item_seq(file.items.span(), 0);
  const std::uint32_t end = file.items.empty() ? 0 : file.items.back().range.end;
  // May lie beyond `end`, as trailing comments or a copied region can extend what the last item
  // emits.
  std::uint32_t prev = file.items.empty() ? 0 : fmt.emitted_end(file.items.back());
  fmt.push_end_comments(docs, comments_from(file.comments.span(), end), 0, prev, false);
  return printer::print(*fmt.concat(docs), width, indent);
}

}  // namespace vlog_formatter::format

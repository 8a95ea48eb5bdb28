#pragma once

// The formatter's entry points and the state of one formatting run. A text
// is parsed strictly, its format-off regions collected, and the layout
// document of the whole file built and printed. `format_file` adds the
// checks every result passes before it may replace the user's text.
// Results own their texts; a run keeps no shared state, so any thread may
// format any file.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "support/result.h"
#include "vlog_formatter/doc.h"
#include "vlog_formatter/fence.h"
#include "vlog_formatter/verify.h"
#include "vlog_parser/parser/error.h"
#include "vlog_parser/tree/ast.h"

namespace vlog_formatter::format {

namespace ast = vlog_parser::ast;
using doc::Doc;
using Docs = std::vector<const Doc*>;

struct Options {
  std::uint32_t width = 0;   // the printer's line width, in characters
  std::uint32_t indent = 0;  // spaces per indentation level
};

// Why a text was not formatted: it does not parse strictly, or the result
// failed verification. Its text is that of the error it holds.
struct FormatError {
  std::variant<vlog_parser::Error, verify::VerificationError> kind;
  std::string display() const;
};

// The state of one formatting run, read by every layout operation. Views
// the text and the regions it was made with; documents it builds live in
// `arena` and are valid while that lives.
class Fmt {
 public:
  Fmt(std::string_view text, std::vector<fence::Region> regions, Options options, doc::Arena& arena)
      : text_(text), regions_(std::move(regions)), options_(options), arena_(arena) {}

  std::string_view text() const { return text_; }
  std::span<const fence::Region> regions() const { return regions_; }
  const Options& options() const { return options_; }
  doc::Arena& arena() const { return arena_; }

  // The source text from `start` to `end`; empty when the offsets do not
  // lie on character boundaries of the text in that order.
  std::string_view slice(std::uint32_t start, std::uint32_t end) const;
  // The 1-based byte column of `offset`, counted as the parser counts
  // columns (see `source_column`).
  std::uint32_t column_of(std::uint32_t offset) const;
  // A column the parser gave for `offset`, without a byte-order mark before it.
  std::uint32_t source_column(std::uint32_t offset, std::uint32_t column) const;

  // ---- Items -------------------------------------------------------------------------
  // The documents of a list of items, with a line break between two items
  // (a blank line where one stood before the item). `depth` is the nesting
  // of the scope, 0 for the file.
  Docs item_seq(std::span<const ast::Item> items, std::uint32_t depth) const;
  // The documents of one item (none for an item inside a region that began earlier).
  Docs item_docs(const ast::Item& item, std::uint32_t depth) const;
  // The layout of an item's kind, or nullptr for a kind laid out verbatim.
  const Doc* item_kind(const ast::Item& item, std::uint32_t depth) const;
  // A node copied as written: its comments outside `range` placed as usual,
  // the source slice of `range` (with every comment inside it) as it stands.
  Docs verbatim(const ast::Meta& meta, ast::TextRange range) const;

  // ---- Comments and verbatim text ----------------------------------------------------
  // A comment or verbatim text whose first character stood at `column`:
  // later lines keep their shape relative to the first under re-indentation.
  const Doc* raw_lines(std::string_view text, std::uint32_t column) const;
  // Verbatim text; as written when a string literal continues across a line.
  const Doc* raw_text(const ast::RawText& raw) const;
  // A comment by `raw_lines` (the region rule is the caller's).
  const Doc* comment_doc(const ast::Comment& c) const;
  void push_leading(Docs& docs, const Doc* d, bool blank) const;
  void push_comment(Docs& docs, const ast::Comment& c) const;
  Docs leading_comments(std::span<const ast::Comment> comments) const;
  Docs leading(const ast::Meta& meta) const;
  bool inline_comments(std::span<const ast::Comment> comments, Docs& docs) const;
  void inline_comments_spaced(std::span<const ast::Comment> comments, Docs& docs) const;
  bool bracket_comments(std::span<const ast::Comment> comments, Docs& docs, bool at_line_start) const;
  Docs trailing(const ast::Meta& meta) const;
  Docs dangling(std::span<const ast::Comment> comments) const;
  const Doc* with_meta(const ast::Meta& meta, const Doc* d) const;
  const Doc* closing(std::string_view keyword, std::optional<std::string_view> label) const;

  // ---- Building ----------------------------------------------------------------------
  const Doc* text_doc(std::string_view s) const { return doc::text(arena_, s); }
  const Doc* concat(const Docs& docs) const { return doc::concat(arena_, docs); }

 private:
  // The comment's region text as Raw when it anchors one, nothing when it
  // lies inside one, else nullopt: the comment is laid out as usual.
  std::optional<const Doc*> region_comment(const ast::Comment& c) const;

  std::string_view text_;
  std::vector<fence::Region> regions_;
  Options options_;
  doc::Arena& arena_;
};

// The whole text laid out, or the error of its strict parse.
[[nodiscard]] support::Result<std::string, vlog_parser::Error> format_once(std::string_view text,
                                                                           const Options& options);

// The printed layout of a parsed file under `fmt`.
std::string render(const Fmt& fmt, const ast::SourceFile& file, std::uint32_t width, std::uint32_t indent);

// The whole-file pipeline: `format_once`, `verify_equivalence` of input and
// output, a second `format_once` of the output and `verify_convergence` of
// the two outputs. The first output, or the first failure. 20,000 lines of
// mixed modules take 33 ms in a release build (bench_format).
[[nodiscard]] support::Result<std::string, FormatError> format_file(std::string_view text,
                                                                    const Options& options);

}  // namespace vlog_formatter::format

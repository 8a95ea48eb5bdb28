// A file's layout printed once, with the comment order of its items checked
// on the lexed result instead of on a print and a lex of each item alone.

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vlog_formatter/internal/fmt.h"
#include "vlog_formatter/internal/printer.h"
#include "vlog_formatter/internal/verify.h"

namespace vlog_formatter::format {

namespace {

using vlog_parser::lexer::TokenList;

bool is_break(const Doc* d) { return d->id() == doc::KindId::HardLine || d->id() == doc::KindId::BlankLine; }

// An item laid out unchecked: the stretch of the source it came from, the
// stretch of the output it printed (nullopt when that cannot stand for a
// print of the item alone) and its documents.
struct Unchecked {
  Stretch source;
  std::optional<Stretch> printed;
  const Docs* docs;
};

Rendered plain(const Fmt& fmt, const ast::SourceFile& file) {
  const Options& o = fmt.options();
  return {std::make_shared<const std::string>(render(fmt, file, o.width, o.indent)), std::nullopt, {}};
}

// Where an item's print ends: before the blanks the next line break drops.
// Nullopt when it ends in a line break, after which the print of the item
// alone would differ by more than white space at its end.
std::optional<Stretch> printed_stretch(std::string_view out, std::size_t start) {
  std::size_t end = out.size();
  while (end > start && out[end - 1] == ' ') --end;
  if (end > start && out[end - 1] == '\n') return std::nullopt;
  return Stretch{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end)};
}

// Whether the item keeps its comments' order, as `Fmt::keeps_comment_order`
// finds it; from the two token lists where they can tell.
bool keeps_order(const Fmt& fmt, const Unchecked& item, const TokenList& input, const TokenList& output) {
  if (item.printed) {
    // The same stretch of the same list: a text that came out as it went in.
    if (&input == &output && *item.printed == item.source) return true;
    const std::optional<bool> same =
        verify::same_within({&input, item.source.first, item.source.second},
                            {&output, item.printed->first, item.printed->second});
    if (same) return *same;
  }
  return fmt.keeps_comment_order(item.source, *item.docs);
}

}  // namespace

// Printing each file-level item alone for its check, and lexing both sides
// of it, took a third of formatting a 1.3 MB register top (BM_FormatRegisterTop).
Rendered render_checked(const Fmt& fmt, const ast::SourceFile& file, const TokenList& input) {
  if (fmt.selected() || !fmt.splits().empty() || fmt.text().starts_with(kByteOrderMark))
    return plain(fmt, file);
  const std::vector<ItemUnit> units = fmt.item_units(file.items.span(), 0, true);
  Docs tail;
  const std::uint32_t end = file.items.empty() ? 0 : file.items.back().range.end;
  std::uint32_t prev = file.items.empty() ? 0 : fmt.emitted_end(file.items.back());
  fmt.push_end_comments(tail, comments_from(file.comments.span(), end), 0, prev, !units.empty());

  // Each unit is followed by a line break, so it prints as within the whole.
  const Options& o = fmt.options();
  printer::Printer p(o.width, o.indent);
  p.reserve(fmt.text().size() + fmt.text().size() / 4);
  std::vector<Unchecked> unchecked;
  for (const ItemUnit& unit : units) {
    if (unit.separator != nullptr) {
      if (!is_break(unit.separator)) return plain(fmt, file);
      p.add(*unit.separator);
    }
    const std::size_t start = p.text().size();
    p.add(*fmt.concat(unit.docs));
    if (unit.unchecked) unchecked.push_back({*unit.unchecked, printed_stretch(p.text(), start), &unit.docs});
  }
  if (!tail.empty()) {
    if (!units.empty() && !is_break(tail.front())) return plain(fmt, file);
    p.add(*fmt.concat(tail));
  }
  auto text = std::make_shared<const std::string>(std::move(p).finish());
  // A text that came out as it went in (formatting a formatted file) lexes as its source did.
  std::optional<TokenList> lexed;
  if (*text != fmt.text()) {
    auto output = vlog_parser::lexer::tokenize(*text);
    if (!output.ok()) return plain(fmt, file);
    lexed = std::move(output).value();
  }
  const TokenList& output = lexed ? *lexed : input;
  for (const Unchecked& item : unchecked) {
    if (!keeps_order(fmt, item, input, output)) return plain(fmt, file);
  }
  return {std::move(text), std::move(lexed), {}};
}

}  // namespace vlog_formatter::format

/*
 * Turns a text into a syntax tree in two steps, lexing and then parsing, in a strict and a
 * tolerant form. The strict path hands back the first error; the tolerant one always yields a
 * file, falling back to a single unparsed item when lexing fails or the parse fails as a whole.
 * Both parse through `run`, which gives the finished tree its text and its arena.
 */
#include "vlog_parser/parser/parse.h"

#include <algorithm>

#include "vlog_parser/lexer/line_index.h"
#include "vlog_parser/parser/internal/parser.h"

namespace vlog_parser {

namespace {

// Reads the file; the result keeps the text and the arena its nodes live in.
ast::SourceFile run(parser::Parser& p, std::shared_ptr<const std::string> text,
                    std::unique_ptr<ast::Arena> arena) {
  ast::SourceFile file = p.parse_source_file();
  file.text = std::move(text);
  file.arena = std::move(arena);
  return file;
}

}  // namespace

support::Result<ast::SourceFile, Error> parse_source(std::shared_ptr<const std::string> text) {
  auto tokens = lexer::tokenize(*text);
  if (!tokens.ok()) return support::fail(Error{std::move(tokens).error()});
  return parser::parse_strict(tokens.value(), std::move(text));
}

TolerantParse parse_source_tolerant(std::shared_ptr<const std::string> text) {
  auto tokens = lexer::tokenize(*text);
  if (tokens.ok()) return parser::parse_tolerant(tokens.value(), std::move(text));
  const lexer::LexError& error = tokens.error();
  std::uint32_t offset = parser::lex_error_offset(*text, error.line, error.column);
  TolerantParse out{parser::error_file(std::move(text)), {}};
  out.diagnostics.push_back({error.message, {offset, offset}, error.line, error.column});
  return out;
}

namespace parser {

support::Result<ast::SourceFile, Error> parse_strict(const lexer::TokenList& tokens,
                                                     std::shared_ptr<const std::string> text) {
  auto arena = std::make_unique<ast::Arena>();
  Parser p(tokens, *text, *arena, false);
  try {
    // Moving the pointer leaves the string where it is, so the parser's view stays valid during
    // the run. If the run throws, text and arena are released while unwinding; the handler may
    // therefore use only the error, which owns its message.
    return run(p, std::move(text), std::move(arena));
  } catch (Parser::Failure& failure) {
    return support::fail(Error{std::move(failure.error)});
  }
}

TolerantParse parse_tolerant(const lexer::TokenList& tokens, std::shared_ptr<const std::string> text) {
  auto arena = std::make_unique<ast::Arena>();
  Parser p(tokens, *text, *arena, true);
  try {
    // The text is passed as a copy of the pointer, not moved, because the handler below still
    // needs it for the fallback file.
    ast::SourceFile file = run(p, text, std::move(arena));
    return {std::move(file), std::move(p.diagnostics())};
  } catch (Parser::Failure& failure) {
    std::vector<ParseDiagnostic> diagnostics = std::move(p.diagnostics());
    auto length = static_cast<std::uint32_t>(text->size());
    diagnostics.push_back({failure.error.message, {0, length}, failure.error.line, failure.error.column});
    return {error_file(std::move(text)), std::move(diagnostics)};
  }
}

ast::SourceFile error_file(std::shared_ptr<const std::string> text) {
  ast::SourceFile file;
  file.arena = std::make_unique<ast::Arena>();
  auto length = static_cast<std::uint32_t>(text->size());
  ast::RawText raw{*text, {0, length}, 1};
  ast::Item item{ast::Meta{}, ast::item::Unparsed{raw}, {0, length}};
  file.items = file.arena->copy(std::span<const ast::Item>(&item, 1));
  file.range = {0, length};
  file.text = std::move(text);
  return file;
}

std::uint32_t lex_error_offset(std::string_view text, std::uint32_t line, std::uint32_t column) {
  line_index::LineIndex index(text);
  const auto& starts = index.line_starts();
  if (line == 0 || line > starts.size()) return 0;
  std::uint32_t start = starts[line - 1];
  std::uint32_t last = line < starts.size() ? starts[line] - 1 : static_cast<std::uint32_t>(text.size());
  // Added in 64 bits, so a huge column cannot wrap round before the clamp.
  std::uint64_t offset = column == 0 ? start : std::uint64_t{start} + (column - 1);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(offset, last));
}

}  // namespace parser
}  // namespace vlog_parser

#pragma once

// Entry points of the parser. Nothing here throws; the tree of a result views
// into `text`, which the returned SourceFile keeps alive.
// Parsing keeps no shared state (its scratch lists are per thread), so any
// thread may parse; a SourceFile never changes afterwards and may be read by
// several threads at once.

#include <memory>
#include <string>
#include <vector>

#include "support/result.h"
#include "support/worker_pool.h"
#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/parser/error.h"
#include "vlog_parser/parser/parse_error.h"
#include "vlog_parser/tree/ast.h"

namespace vlog_parser {

// A tolerant parse: always a tree, plus the problems found in recording order.
struct TolerantParse {
  ast::SourceFile file;
  std::vector<parser::ParseDiagnostic> diagnostics;
};

// Strict parsing: the tree, or the first lexical or syntax error.
[[nodiscard]] support::Result<ast::SourceFile, Error> parse_source(std::shared_ptr<const std::string> text);

// Tolerant parsing: failed items become unparsed items with a diagnostic each;
// a lexical error gives the whole text as one unparsed item.
[[nodiscard]] TolerantParse parse_source_tolerant(std::shared_ptr<const std::string> text);

namespace parser {

// Strict parsing of a token list made by `lexer::tokenize` from `*text`, for a
// caller that keeps the tokens for its own use.
// The tree copies what it needs from `tokens`, which may be dropped afterwards.
[[nodiscard]] support::Result<ast::SourceFile, Error> parse_strict(const lexer::TokenList& tokens,
                                                                   std::shared_ptr<const std::string> text);

// Tolerant parsing of a token list made by `lexer::tokenize` from `*text`.
// The tree copies what it needs from `tokens`, which may be dropped afterwards.
[[nodiscard]] TolerantParse parse_tolerant(const lexer::TokenList& tokens,
                                           std::shared_ptr<const std::string> text);

// The same parse, in parts side by side on `pool` (on the calling thread
// alone without one). The token list is cut after the ends of design units
// (and their labels), and each part is parsed from its cut. A
// part is kept only where the parse before it ends exactly at its cut with
// nothing carried over; elsewhere that parse goes on through the part. The
// bodies of large design units are cut too, where their items likely start,
// and read ahead from there; the parse of a body takes such a part only
// where it arrives at its cut with nothing carried over. So the tree and the
// diagnostics are those of parse_tolerant, whatever the number of threads.
[[nodiscard]] TolerantParse parse_tolerant(const lexer::TokenList& tokens,
                                           std::shared_ptr<const std::string> text,
                                           support::WorkerPool* pool);

// The whole text as one unparsed item.
[[nodiscard]] ast::SourceFile error_file(std::shared_ptr<const std::string> text);

// Offset of a lexical error's line and column in `text`, clamped to the line.
std::uint32_t lex_error_offset(std::string_view text, std::uint32_t line, std::uint32_t column);

}  // namespace parser
}  // namespace vlog_parser

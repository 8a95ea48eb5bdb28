#pragma once

// The two-stage lexer: raw tokens over the whole text, then comments attached
// to the tokens they belong to. Directives are one token holding their whole
// logical line; macro uses are one identifier token with their argument list.
// A TokenList owns its tokens, whose texts view into the caller's text (see
// token.h). Tokenizing keeps no shared state: any thread may tokenize.

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/result.h"
#include "support/worker_pool.h"
#include "vlog_parser/lexer/line_index.h"
#include "vlog_parser/lexer/token.h"
#include "vlog_parser/lexer/token_array.h"

namespace vlog_parser::lexer {

// The first lexical error of a text; displayed "{line}:{column}: {message}".
struct LexError {
  std::string message;
  std::uint32_t line = 0;
  std::uint32_t column = 0;

  std::string display() const;
  friend bool operator==(const LexError&, const LexError&) = default;
};

// The tokens of one text, ending with exactly one Eof token. Token and comment
// texts view into the tokenized text (which must outlive this list) or into
// storage owned here. Move-only: moving keeps every view valid.
class TokenList {
 public:
  TokenList() = default;
  TokenList(TokenList&&) noexcept = default;
  TokenList& operator=(TokenList&&) noexcept = default;
  TokenList(const TokenList&) = delete;
  TokenList& operator=(const TokenList&) = delete;

  std::span<const token::Token> tokens() const { return tokens_.span(); }
  std::size_t size() const { return tokens_.size(); }
  const token::Token& operator[](std::size_t i) const { return tokens_[i]; }
  auto begin() const { return tokens_.span().begin(); }
  auto end() const { return tokens_.span().end(); }

  // Line starts of the tokenized text.
  const line_index::LineIndex& line_index() const { return lines_; }
  // 1-based line and byte column of the token's first byte.
  std::pair<std::uint32_t, std::uint32_t> line_column(const token::Token& t) const {
    return lines_.line_col(t.start);
  }

  // Bytes this list holds on the heap (tokens, comments, line starts, owned texts).
  std::size_t memory_bytes() const;

 private:
  friend class TokenListBuilder;
  TokenArray tokens_;
  std::vector<token::Comment> comments_;  // the comments of each token, in token order
  line_index::LineIndex lines_;
  std::deque<std::string> owned_texts_;  // texts that are not source slices
  // Those of the other parts of a text lexed in parts (moving a deque keeps its strings in place).
  std::vector<std::deque<std::string>> part_texts_;
};

// Tokenizes `text`. Texts of 4 GiB or more are refused.
[[nodiscard]] support::Result<TokenList, LexError> tokenize(std::string_view text);

// Whether `word`, the letters after a backtick, names a compiler directive:
// the lexer takes one as a token holding its logical line, or only up to
// where its own syntax ends when code follows on that line (directive_end.h).
bool is_directive_name(std::string_view word);

// The same result, the text lexed in parts side by side on `pool` (on the
// calling thread alone without one, or when the text is small). Each part
// starts at a line start; a part is kept only where the lexing before it
// arrives at its first token, with the same line feeds before it, and
// elsewhere that lexing goes on through the part. So the tokens, comments,
// line starts and the error are those of the whole text's lexing.
[[nodiscard]] support::Result<TokenList, LexError> tokenize(std::string_view text, support::WorkerPool* pool);

}  // namespace vlog_parser::lexer

#pragma once

// The two-stage lexer: raw tokens over the whole text, then comments attached
// to the tokens they belong to. Directives are one token holding their whole
// logical line; macro uses are one identifier token with their argument list.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"
#include "vlog_parser/token.h"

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

  const std::vector<token::Token>& tokens() const { return tokens_; }
  std::size_t size() const { return tokens_.size(); }
  const token::Token& operator[](std::size_t i) const { return tokens_[i]; }
  auto begin() const { return tokens_.begin(); }
  auto end() const { return tokens_.end(); }

  // Bytes this list holds on the heap (tokens, comments, owned texts).
  std::size_t memory_bytes() const;

 private:
  friend class TokenListBuilder;
  std::vector<token::Token> tokens_;
  std::vector<token::Comment> comments_;  // leading comments, referenced by span
  std::deque<std::string> owned_texts_;   // texts that are not source slices
};

// Tokenizes `text`. Texts of 4 GiB or more are refused.
[[nodiscard]] support::Result<TokenList, LexError> tokenize(std::string_view text);

}  // namespace vlog_parser::lexer

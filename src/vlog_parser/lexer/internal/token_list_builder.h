#pragma once

// Internal to the lexer: the second stage, which attaches each raw comment to
// the token it belongs to while the raw tokens stream in, for a whole text or
// for one part of it (lexer_parts.cpp).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_parser/lexer/internal/raw_lexer.h"
#include "vlog_parser/lexer/lexer.h"

namespace vlog_parser::lexer {

// Slashes in `text`: every comment starts with one.
std::size_t count_slashes(std::string_view text);

class TokenListBuilder {
 public:
  // For the bytes [from, to) of `text`, `from` being a line start. The comment
  // pool is reserved up front for as many comments as they have slashes, so
  // that it rarely moves (tokens point into it).
  TokenListBuilder(std::string_view text, std::uint32_t from, std::uint32_t to)
      : text_size_(text.size()), from_(from), line_starts_{from} {
    const std::size_t bytes = to - from;
    // Files of the corpus run at 0.02 to 0.36 tokens a byte (median 0.18, dense
    // SystemVerilog 0.25): room for a third of a token a byte rarely needs to
    // grow, and `finish` gives the rest back in place. Lines run at 0.02 to 0.04 a byte.
    list_.tokens_.set_capacity(bytes / 3 + 16);
    list_.comments_.reserve(count_slashes(text.substr(from, bytes)) / 2 + 1);
    line_starts_.reserve(bytes / 32 + 16);
  }
  explicit TokenListBuilder(std::string_view text)
      : TokenListBuilder(text, 0, static_cast<std::uint32_t>(text.size())) {}

  std::deque<std::string>& owned_texts() { return list_.owned_texts_; }
  std::vector<std::uint32_t>& line_starts() { return line_starts_; }

  void add(const RawTok& raw) {
    if (raw.kind == token::TokenKind::LineComment || raw.kind == token::TokenKind::BlockComment) {
      add_comment(raw);
    } else {
      add_token(raw);
    }
  }

  // The list is trimmed: a document holds its tokens for as long as it is
  // open. (Nothing points into the token array.)
  TokenList finish() && {
    list_.tokens_.set_capacity(list_.tokens_.size());
    if (line_starts_.capacity() - line_starts_.size() > line_starts_.size() / 4) line_starts_.shrink_to_fit();
    const auto len = static_cast<std::uint32_t>(text_size_);
    list_.lines_ = line_index::LineIndex(std::move(line_starts_), len);
    return std::move(list_);
  }

  // One list from the parts of a text lexed in parts, given in text order,
  // each part read from its line start up to the first token of the next: as
  // the whole text's list would be. The constructor sizes the list; then
  // join_part(k) copies part k in, for each k, side by side on any threads.
  class Joined {
   public:
    explicit Joined(std::vector<TokenListBuilder*> parts);
    void join_part(std::size_t k);
    TokenList finish() &&;
    std::size_t parts() const { return parts_.size(); }

   private:
    std::vector<TokenListBuilder*> parts_;
    // Per part: where its tokens, comments and line starts go, how many line
    // starts it gives, and where the comments pending at its first token begin.
    std::vector<std::size_t> token_base_, comment_base_, line_base_, line_count_, carried_;
    TokenList list_;
    std::vector<std::uint32_t> line_starts_;
  };

 private:
  static token::Comment comment_of(const RawTok& raw, bool blank_before) {
    return token::Comment{raw.text, raw.start, raw.end, raw.line, raw.column, blank_before};
  }

  void push_comment(const token::Comment& c) {
    // A part that reads on past its own bytes can outgrow its reservation.
    if (list_.comments_.size() == list_.comments_.capacity()) grow_comments();
    list_.comments_.push_back(c);
  }
  void grow_comments();

  // A comment after a line break, or after another comment, waits for the
  // next token; one on a token's line after it trails that token. The trailing
  // comment goes right after the token's leading comments (no comment can come
  // between: a comment after a token is pending or trailing).
  void add_comment(const RawTok& raw) {
    const bool has_pending = pending_begin_ != list_.comments_.size();
    if (raw.newlines != 0 || list_.tokens_.empty()) {
      push_comment(comment_of(raw, raw.newlines >= 2));
    } else if (has_pending) {
      push_comment(comment_of(raw, false));
    } else if (token::Token& last = list_.tokens_.back(); !last.has_trailing) {
      push_comment(comment_of(raw, false));
      last.has_trailing = true;
      pending_begin_ = list_.comments_.size();
    } else {
      join_trailing(last, raw.text, raw.end);
    }
  }

  // A second comment on the same line after a token joins its trailing one.
  // Out of line, with plain values: the raw token must not need an address.
  [[gnu::noinline]] void join_trailing(const token::Token& last, std::string_view text, std::uint32_t end);

  void add_token(const RawTok& raw) {
    if (list_.tokens_.full()) grow(raw.start);
    ::new (list_.tokens_.push_slot()) token::Token{
        .text = raw.text,
        .comments = list_.comments_.data() + pending_begin_,
        .start = raw.start,
        .end = raw.end,
        .leading_count = static_cast<std::uint32_t>(list_.comments_.size() - pending_begin_),
        .blank_before = raw.newlines >= 2,
        .kind = raw.kind,
    };
    pending_begin_ = list_.comments_.size();
  }

  // A text denser than reserved for: the density so far, over the whole text.
  void grow(std::uint32_t offset);

  TokenList list_;
  std::size_t text_size_;
  std::uint32_t from_;
  std::vector<std::uint32_t> line_starts_;
  std::size_t pending_begin_ = 0;  // first pending comment in the pool
};

}  // namespace vlog_parser::lexer

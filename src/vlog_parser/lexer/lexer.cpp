#include "vlog_parser/lexer/lexer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <new>

#include "support/unicode.h"
#include "vlog_parser/lexer/internal/raw_lexer.h"

namespace vlog_parser::lexer {

using token::Comment;
using token::Token;
using token::TokenKind;

std::size_t count_slashes(std::string_view text) {
  std::size_t n = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const void* slash = std::memchr(p, '/', static_cast<std::size_t>(end - p));
    if (slash == nullptr) break;
    ++n;
    p = static_cast<const char*>(slash) + 1;
  }
  return n;
}

// Second stage: attaches each raw comment to the token it belongs to while the
// raw tokens stream in. The comment pool is reserved up front for as many
// comments as the text has slashes (every comment starts with one), so it never
// moves and tokens can point into it as soon as they are made.
class TokenListBuilder {
 public:
  explicit TokenListBuilder(std::string_view text) : text_size_(text.size()) {
    // Files of the corpus run at 0.02 to 0.36 tokens a byte (median 0.18, dense
    // SystemVerilog 0.25): room for a third of a token a byte rarely needs to
    // grow, and `finish` gives the rest back in place. Lines run at 0.02 to 0.04 a byte.
    list_.tokens_.set_capacity(text.size() / 3 + 16);
    list_.comments_.reserve(count_slashes(text) / 2 + 1);
    line_starts_.reserve(text.size() / 32 + 16);
  }

  std::deque<std::string>& owned_texts() { return list_.owned_texts_; }
  std::vector<std::uint32_t>& line_starts() { return line_starts_; }

  void add(const RawTok& raw) {
    if (raw.kind == TokenKind::LineComment || raw.kind == TokenKind::BlockComment) {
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

 private:
  static Comment comment_of(const RawTok& raw, bool blank_before) {
    return Comment{raw.text, raw.start, raw.end, raw.line, raw.column, blank_before};
  }

  void push_comment(const Comment& c) {
    assert(list_.comments_.size() < list_.comments_.capacity());  // tokens point into the pool
    list_.comments_.push_back(c);
  }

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
    } else if (Token& last = list_.tokens_.back(); !last.has_trailing) {
      push_comment(comment_of(raw, false));
      last.has_trailing = true;
      pending_begin_ = list_.comments_.size();
    } else {
      join_trailing(last, raw.text, raw.end);
    }
  }

  // A second comment on the same line after a token joins its trailing one.
  // Out of line, with plain values: the raw token must not need an address.
  [[gnu::noinline]] void join_trailing(const Token& last, std::string_view text, std::uint32_t end) {
    Comment& joined = list_.comments_[static_cast<std::size_t>(last.trailing() - list_.comments_.data())];
    std::string& both = list_.owned_texts_.emplace_back();
    both.reserve(joined.text.size() + 1 + text.size());
    both.append(joined.text).append(1, ' ').append(text);
    joined.text = both;
    joined.end = end;
  }

  void add_token(const RawTok& raw) {
    if (list_.tokens_.full()) grow(raw.start);
    ::new (list_.tokens_.push_slot()) Token{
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
  void grow(std::uint32_t offset) {
    const std::size_t n = list_.tokens_.size();
    const double density = offset == 0 ? 1.0 : static_cast<double>(n) / offset;
    const auto estimate = static_cast<std::size_t>(density * static_cast<double>(text_size_) * 1.05);
    list_.tokens_.set_capacity(std::max(estimate + 16, n + n / 2 + 16));
  }

  TokenList list_;
  std::vector<std::uint32_t> line_starts_{0};
  std::size_t text_size_;
  std::size_t pending_begin_ = 0;  // first pending comment in the pool
};

std::size_t TokenList::memory_bytes() const {
  std::size_t bytes = tokens_.capacity() * sizeof(Token) + comments_.capacity() * sizeof(Comment) +
                      lines_.line_starts().capacity() * sizeof(std::uint32_t);
  for (const std::string& t : owned_texts_) bytes += sizeof(std::string) + t.capacity();
  return bytes;
}

// Hot path: about 400 MB/s on synthetic RTL and 320 to 390 MB/s on the corpus (bench_tokenize, release
// build).
support::Result<TokenList, LexError> tokenize(std::string_view text) {
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
    return support::fail(LexError{fmt::format("text too large ({} bytes; limit {})", text.size(),
                                              std::numeric_limits<std::uint32_t>::max()),
                                  1, 1});
  }
  TokenListBuilder builder(text);
  RawLexer raw(text, builder.owned_texts(), builder.line_starts());
  for (;;) {
    RawTok next;  // one per token, so that it can live in registers
    if (!raw.next(next)) return support::fail(std::move(raw.error()));
    builder.add(next);
    if (next.kind == TokenKind::Eof) break;
  }
  return std::move(builder).finish();
}

}  // namespace vlog_parser::lexer

#include "vlog_parser/lexer.h"

#include <fmt/format.h>

#include <cassert>
#include <cstring>
#include <limits>

#include "support/unicode.h"
#include "vlog_parser/raw_lexer.h"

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
  explicit TokenListBuilder(std::string_view text) {
    // RTL runs at 0.13 to 0.2 tokens a byte; a larger list grows as usual.
    list_.tokens_.reserve(text.size() / 5 + 16);
    list_.comments_.reserve(count_slashes(text) / 2 + 1);
  }

  std::deque<std::string>& owned_texts() { return list_.owned_texts_; }

  void add(const RawTok& raw) {
    if (raw.kind == TokenKind::LineComment || raw.kind == TokenKind::BlockComment) {
      add_comment(raw);
    } else {
      add_token(raw);
    }
  }

  // A list kept with much unused room is trimmed: a document holds its tokens
  // for as long as it is open. (Nothing points into the token vector.)
  TokenList finish() && {
    if (list_.tokens_.capacity() - list_.tokens_.size() > list_.tokens_.size() / 4)
      list_.tokens_.shrink_to_fit();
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

  void add_comment(const RawTok& raw) {
    const bool has_pending = pending_begin_ != list_.comments_.size();
    if (raw.newlines != 0 || list_.tokens_.empty()) {
      push_comment(comment_of(raw, raw.newlines >= 2));
    } else if (has_pending) {
      push_comment(comment_of(raw, false));
    } else {
      attach_trailing(raw);
    }
  }

  void attach_trailing(const RawTok& raw) {
    Token& last = list_.tokens_.back();
    if (last.trailing == nullptr) {
      push_comment(comment_of(raw, false));
      last.trailing = &list_.comments_.back();
      pending_begin_ = list_.comments_.size();
      return;
    }
    Comment& joined = list_.comments_[static_cast<std::size_t>(last.trailing - list_.comments_.data())];
    std::string& text = list_.owned_texts_.emplace_back();
    text.reserve(joined.text.size() + 1 + raw.text.size());
    text.append(joined.text).append(1, ' ').append(raw.text);
    joined.text = text;
    joined.end = raw.end;
  }

  void add_token(const RawTok& raw) {
    Token& t = list_.tokens_.emplace_back();
    t.text = raw.text;
    t.leading = std::span<const Comment>(list_.comments_.data() + pending_begin_,
                                         list_.comments_.size() - pending_begin_);
    t.start = raw.start;
    t.end = raw.end;
    t.line = raw.line;
    t.column = raw.column;
    t.blank_before = raw.newlines >= 2;
    t.kind = raw.kind;
    pending_begin_ = list_.comments_.size();
  }

  TokenList list_;
  std::size_t pending_begin_ = 0;  // first pending comment in the pool
};

std::size_t TokenList::memory_bytes() const {
  std::size_t bytes = tokens_.capacity() * sizeof(Token) + comments_.capacity() * sizeof(Comment);
  for (const std::string& t : owned_texts_) bytes += sizeof(std::string) + t.capacity();
  return bytes;
}

// Hot path: about 275 MB/s on synthetic RTL and 345 MB/s on the corpus (bench_tokenize, release build).
support::Result<TokenList, LexError> tokenize(std::string_view text) {
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
    return support::fail(LexError{fmt::format("text too large ({} bytes; limit {})", text.size(),
                                              std::numeric_limits<std::uint32_t>::max()),
                                  1, 1});
  }
  TokenListBuilder builder(text);
  RawLexer raw(text, builder.owned_texts());
  RawTok next;
  do {
    if (!raw.next(next)) return support::fail(std::move(raw.error()));
    builder.add(next);
  } while (next.kind != TokenKind::Eof);
  return std::move(builder).finish();
}

}  // namespace vlog_parser::lexer

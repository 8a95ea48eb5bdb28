#include "vlog_parser/lexer.h"

#include <fmt/format.h>

#include <array>
#include <cstring>
#include <limits>

#include "support/unicode.h"
#include "vlog_parser/raw_lexer.h"

namespace vlog_parser::lexer {

using token::Comment;
using token::Token;
using token::TokenKind;

// Second stage: attaches each raw comment to the token it belongs to while the
// raw tokens stream in. Leading comments of one token are contiguous in the
// comment pool, so each token records only where its run starts; spans and
// trailing pointers are fixed once the pools stop growing.
class TokenListBuilder {
 public:
  explicit TokenListBuilder(std::size_t text_size) {
    list_.tokens_.reserve(text_size / 4 + 1);
    links_.reserve(text_size / 4 + 1);
  }

  std::deque<std::string>& owned_texts() { return list_.owned_texts_; }

  void add(const RawTok& raw) {
    if (raw.kind == TokenKind::LineComment || raw.kind == TokenKind::BlockComment) {
      add_comment(raw);
    } else {
      add_token(raw);
    }
  }

  TokenList finish() && {
    const Comment* pool = list_.comments_.data();
    for (std::size_t i = 0; i < list_.tokens_.size(); ++i) {
      const Links& l = links_[i];
      Token& t = list_.tokens_[i];
      t.leading = std::span<const Comment>(pool + l.leading_begin, l.leading_end - l.leading_begin);
      if (l.trailing != kNone) t.trailing = pool + l.trailing;
    }
    return std::move(list_);
  }

 private:
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

  struct Links {
    std::uint32_t leading_begin;
    std::uint32_t leading_end;
    std::uint32_t trailing;
  };

  static Comment comment_of(const RawTok& raw, bool blank_before) {
    return Comment{raw.text, raw.start, raw.end, raw.line, raw.column, blank_before};
  }

  std::uint32_t pool_size() const { return static_cast<std::uint32_t>(list_.comments_.size()); }

  void add_comment(const RawTok& raw) {
    const bool has_pending = pending_begin_ != pool_size();
    if (raw.newlines != 0 || list_.tokens_.empty()) {
      list_.comments_.push_back(comment_of(raw, raw.newlines >= 2));
    } else if (has_pending) {
      list_.comments_.push_back(comment_of(raw, false));
    } else {
      attach_trailing(raw);
    }
  }

  void attach_trailing(const RawTok& raw) {
    Links& last = links_.back();
    if (last.trailing == kNone) {
      last.trailing = pool_size();
      list_.comments_.push_back(comment_of(raw, false));
      pending_begin_ = pool_size();
      return;
    }
    Comment& joined = list_.comments_[last.trailing];
    std::string& text = list_.owned_texts_.emplace_back();
    text.reserve(joined.text.size() + 1 + raw.text.size());
    text.append(joined.text).append(1, ' ').append(raw.text);
    joined.text = text;
    joined.end = raw.end;
  }

  void add_token(const RawTok& raw) {
    Token t;
    t.text = raw.text;
    t.start = raw.start;
    t.end = raw.end;
    t.line = raw.line;
    t.column = raw.column;
    t.blank_before = raw.newlines >= 2;
    t.kind = raw.kind;
    list_.tokens_.push_back(t);
    links_.push_back(Links{pending_begin_, pool_size(), kNone});
    pending_begin_ = pool_size();
  }

  TokenList list_;
  std::vector<Links> links_;
  std::uint32_t pending_begin_ = 0;  // first pending comment in the pool
};

support::Result<TokenList, LexError> tokenize(std::string_view text) {
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
    return support::fail(LexError{fmt::format("text too large ({} bytes; limit {})", text.size(),
                                              std::numeric_limits<std::uint32_t>::max()),
                                  1, 1});
  }
  TokenListBuilder builder(text.size());
  RawLexer raw(text, builder.owned_texts());
  for (;;) {
    auto next = raw.next();
    if (!next.ok()) return support::fail(std::move(next).error());
    builder.add(*next);
    if (next->kind == TokenKind::Eof) break;
  }
  return std::move(builder).finish();
}

}  // namespace vlog_parser::lexer

/*
 * Grows a token list's storage while it is being built, and joins the lists of consecutive parts
 * of one text into a single list. Tokens point straight into the comment pool, so code that moves
 * comments must also rebase those pointers. For a join, the constructor of Joined adds up the
 * sizes and fixes where each part goes, join_part copies one part into its own slots, and finish
 * moves the result out, so each part has to be copied before finish is called.
 */
#include "vlog_parser/lexer/internal/token_list_builder.h"

#include <algorithm>

namespace vlog_parser::lexer {

using token::Comment;
using token::Token;

void TokenListBuilder::grow_comments() {
  std::vector<Comment>& pool = list_.comments_;
  const Comment* const before = pool.data();
  // Adding 16 lets an empty pool grow too: a capacity of 0 asks for 16, then 16 asks for 48.
  pool.reserve(pool.capacity() * 2 + 16);
  // The tokens made so far point into the pool.
  for (std::size_t i = 0; i < list_.tokens_.size(); ++i) {
    Token& t = list_.tokens_.at(i);
    // Keeps the index and changes the base: comments that began at entry 3 of the old pool begin
    // at entry 3 of the new one.
    t.comments = pool.data() + (t.comments - before);
  }
}

void TokenListBuilder::join_trailing(const Token& last, std::string_view text, std::uint32_t end) {
  // The last token must have a trailing comment, as its position in the pool is found without a
  // null check.
  Comment& joined = list_.comments_[static_cast<std::size_t>(last.trailing() - list_.comments_.data())];
  // The joined text is no slice of the source, so the list owns it; adding to the deque leaves
  // earlier strings in place, and views into them stay valid.
  std::string& both = list_.owned_texts_.emplace_back();
  both.reserve(joined.text.size() + 1 + text.size());
  both.append(joined.text).append(1, ' ').append(text);
  joined.text = both;
  joined.end = end;
}

void TokenListBuilder::grow(std::uint32_t offset) {
  const std::size_t n = list_.tokens_.size();
  const std::uint32_t read = offset - from_;
  const double density = read == 0 ? 1.0 : static_cast<double>(n) / read;
  // Projects the tokens per byte so far onto the whole range, plus 5%: 1000 tokens in 5000 bytes
  // of 100000 give about 21000. The other bound, half as many again plus 16, ensures room when the
  // estimate falls short.
  const auto estimate = static_cast<std::size_t>(density * static_cast<double>(text_size_ - from_) * 1.05);
  list_.tokens_.set_capacity(std::max(estimate + 16, n + n / 2 + 16));
}

// The bases of every part in the joined lists. The comments still pending
// at the end of a part lead the first token of the next part that has one.
TokenListBuilder::Joined::Joined(std::vector<TokenListBuilder*> parts) : parts_(std::move(parts)) {
  std::size_t tokens = 0, comments = 0, lines = 0;
  std::size_t pending = 0;  // where the comments pending so far begin
  for (std::size_t k = 0; k < parts_.size(); ++k) {
    TokenListBuilder& part = *parts_[k];
    token_base_.push_back(tokens);
    comment_base_.push_back(comments);
    line_base_.push_back(lines);
    const std::vector<std::uint32_t>& starts = part.line_starts_;
    // Line starts at or past the next part's beginning are left to that part, so none is counted
    // twice.
    const auto end = k + 1 < parts_.size()
                         ? std::lower_bound(starts.begin(), starts.end(), parts_[k + 1]->from_)
                         : starts.end();
    line_count_.push_back(static_cast<std::size_t>(end - starts.begin()));
    carried_.push_back(pending);
    // A part without tokens leaves this unchanged, so pending comments pass through it. With 5
    // comments in part 0, pending from 3, and 2 in a tokenless part 1, part 2 has base 7 and
    // carries from 3: its first token gains 4 leading comments.
    if (!part.list_.tokens_.empty()) pending = comments + part.pending_begin_;
    tokens += part.list_.tokens_.size();
    comments += part.list_.comments_.size();
    lines += line_count_.back();
  }
  // Full size is set before any copying, since join_part stores pointers into the comment pool
  // that a later resize would break.
  list_.tokens_.set_capacity(tokens);
  list_.tokens_.append_slots(tokens);
  list_.comments_.resize(comments);
  line_starts_.resize(lines);
}

void TokenListBuilder::Joined::join_part(std::size_t k) {
  const TokenListBuilder& part = *parts_[k];
  const auto lines = static_cast<std::uint32_t>(line_base_[k]);
  const Comment* const from = part.list_.comments_.data();
  Comment* const to = list_.comments_.data() + comment_base_[k];
  for (std::size_t i = 0; i < part.list_.comments_.size(); ++i) {
    to[i] = from[i];
    to[i].line += lines;
  }
  Token* const tokens = &list_.tokens_.at(token_base_[k]);
  for (std::size_t i = 0; i < part.list_.tokens_.size(); ++i) {
    tokens[i] = part.list_.tokens_[i];
    tokens[i].comments = to + (tokens[i].comments - from);
  }
  if (!part.list_.tokens_.empty() && carried_[k] < comment_base_[k]) {
    // Comments pending at the end of the parts before lead this part's first token.
    tokens[0].comments = list_.comments_.data() + carried_[k];
    // The carried comments lie right before this part's own in the pool, so a larger count also
    // keeps trailing() on the same comment.
    tokens[0].leading_count += static_cast<std::uint32_t>(comment_base_[k] - carried_[k]);
  }
  std::copy_n(part.line_starts_.begin(), line_count_[k], line_starts_.begin() + line_base_[k]);
}

TokenList TokenListBuilder::Joined::finish() && {
  list_.lines_ =
      line_index::LineIndex(std::move(line_starts_), static_cast<std::uint32_t>(parts_[0]->text_size_));
  for (std::size_t k = 0; k < parts_.size(); ++k) {
    std::deque<std::string>& texts = parts_[k]->list_.owned_texts_;
    if (texts.empty()) continue;
    if (k == 0) {
      list_.owned_texts_ = std::move(texts);
    } else {
      // Moving a whole deque keeps its strings where they are; the copied tokens and comments may
      // hold views into them.
      list_.part_texts_.push_back(std::move(texts));
    }
  }
  return std::move(list_);
}

}  // namespace vlog_parser::lexer

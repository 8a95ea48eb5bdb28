// The lexing of a large text in parts on a pool. Raw lexing carries nothing
// from one token to the next but its cursor, so two lexings that reach a
// token start at the same offset go on alike from there. Each part starts at
// a line start and reads up to its first token at or after the next part's
// line start, which it holds back; joining checks that this token is the next
// part's first token, with the same line feeds before it, and where it is not,
// runs the part before on through the next part instead of taking that part.

#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "vlog_parser/lexer/internal/raw_lexer.h"
#include "vlog_parser/lexer/internal/token_list_builder.h"
#include "vlog_parser/lexer/lexer.h"

namespace vlog_parser::lexer {

namespace {

// Fewer bytes than this to a part, and handing parts out costs more than it saves.
constexpr std::size_t kMinPartBytes = 64u << 10;
// Parts per thread, so that one slow part does not hold the rest up.
constexpr std::size_t kLexPartsPerThread = 2;
constexpr std::uint64_t kTextEnd = std::numeric_limits<std::uint64_t>::max();

// The line breaks in the white space before `pos`: those the lexing before a
// token at `pos` counted ("\n" and a lone "\r"; no token ends in either).
std::uint32_t line_feeds_before(std::string_view text, std::uint32_t pos) {
  std::uint32_t n = 0;
  const std::uint32_t after = pos;
  while (pos > 0 && is(static_cast<unsigned char>(text[pos - 1]), kSpace)) {
    const char c = text[--pos];
    if (c == '\n' || (c == '\r' && (pos + 1 == after || text[pos + 1] != '\n'))) ++n;
  }
  return n;
}

// The line starts the parts begin at: 0, then the first line start at or
// after each share of the text.
std::vector<std::uint32_t> part_froms(std::string_view text, std::size_t threads) {
  std::vector<std::uint32_t> froms{0};
  const std::size_t wanted = std::min(threads * kLexPartsPerThread, text.size() / kMinPartBytes);
  if (wanted < 2) return froms;
  const std::size_t share = text.size() / wanted;
  for (std::size_t k = 1; k < wanted; ++k) {
    const std::size_t lf = text.find('\n', std::max<std::size_t>(k * share, froms.back()));
    if (lf == std::string_view::npos || lf + 1 >= text.size()) break;
    froms.push_back(static_cast<std::uint32_t>(lf + 1));
  }
  return froms;
}

// One part's lexing: its lexer stays, so that it can go on past its end.
class LexPart {
 public:
  LexPart(std::string_view text, std::uint32_t from, std::uint32_t to)
      : text_(text),
        from_(from),
        builder_(text, from, to),
        raw_(text, builder_.owned_texts(), builder_.line_starts(), from) {}

  // Reads raw tokens into the list up to the first one at or after `end`,
  // which is held back; or to the end of the text, or to a lexical error.
  void read_to(std::uint64_t end) {
    if (failed_ || done_) return;
    if (held_) {
      if (held_->start >= end) return;
      take(*held_);
      held_.reset();
      if (done_) return;
    }
    for (;;) {
      RawTok next;
      if (!raw_.next(next)) {
        failed_ = true;
        return;
      }
      if (!first_) {
        // The line feeds before the part's first token, which its lexing did not see.
        if (from_ != 0) next.newlines = line_feeds_before(text_, next.start);
        first_ = next;
      }
      if (next.start >= end) {
        held_ = next;
        return;
      }
      take(next);
      if (done_) return;
    }
  }

  bool failed() const { return failed_; }
  LexError& error() { return raw_.error(); }
  TokenListBuilder& builder() { return builder_; }
  // The part's lexing and the lexing before it agree from here on.
  bool continues(const LexPart& before) const {
    return first_ && before.held_ && first_->start == before.held_->start &&
           first_->newlines == before.held_->newlines;
  }

 private:
  void take(const RawTok& raw) {
    builder_.add(raw);
    done_ = raw.kind == token::TokenKind::Eof;
  }

  std::string_view text_;
  std::uint32_t from_;
  TokenListBuilder builder_;
  RawLexer raw_;
  std::optional<RawTok> first_;  // the first raw token read, with the line feeds before it
  std::optional<RawTok> held_;   // read, at or after the end so far, not yet taken
  bool failed_ = false;
  bool done_ = false;
};

}  // namespace

support::Result<TokenList, LexError> tokenize(std::string_view text, support::WorkerPool* pool) {
  if (pool == nullptr || text.size() > std::numeric_limits<std::uint32_t>::max()) return tokenize(text);
  const std::vector<std::uint32_t> froms = part_froms(text, pool->workers() + 1);
  if (froms.size() < 2) return tokenize(text);
  const auto end_of = [&](std::size_t k) {
    return k + 1 < froms.size() ? std::uint64_t{froms[k + 1]} : kTextEnd;
  };

  std::vector<std::unique_ptr<LexPart>> parts(froms.size());
  pool->for_each(froms.size(), [&](std::size_t k) {
    const auto to = static_cast<std::uint32_t>(std::min<std::uint64_t>(end_of(k), text.size()));
    parts[k] = std::make_unique<LexPart>(text, froms[k], to);
    parts[k]->read_to(end_of(k));
  });

  // The parts kept, in order; the last one read to the end.
  std::vector<LexPart*> kept{parts[0].get()};
  for (std::size_t k = 1; k < froms.size(); ++k) {
    LexPart& before = *kept.back();
    if (before.failed()) return support::fail(std::move(before.error()));
    if (parts[k]->continues(before)) {
      kept.push_back(parts[k].get());
    } else {
      before.read_to(end_of(k));
    }
  }
  if (kept.back()->failed()) return support::fail(std::move(kept.back()->error()));

  std::vector<TokenListBuilder*> builders;
  for (LexPart* part : kept) builders.push_back(&part->builder());
  TokenListBuilder::Joined joined(std::move(builders));
  pool->for_each(joined.parts(), [&](std::size_t k) { joined.join_part(k); });
  return std::move(joined).finish();
}

}  // namespace vlog_parser::lexer

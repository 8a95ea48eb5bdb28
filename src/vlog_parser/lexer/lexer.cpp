/*
 * Turns a whole text into a TokenList in one loop: RawLexer scans a token and TokenListBuilder
 * takes it, until Eof or the first error. Both work on the builder's owned texts and line starts,
 * which the raw lexer fills as it goes. The slash counter and the heap tally stand apart from that
 * loop.
 */
#include "vlog_parser/lexer/lexer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <new>

#include "support/unicode.h"
#include "vlog_parser/lexer/internal/raw_lexer.h"
#include "vlog_parser/lexer/internal/token_list_builder.h"

namespace vlog_parser::lexer {

using token::Comment;
using token::Token;
using token::TokenKind;

// Hops from slash to slash with memchr: "a//b" gives 2, and an empty text skips the loop.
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

std::size_t TokenList::memory_bytes() const {
  std::size_t bytes = tokens_.capacity() * sizeof(Token) + comments_.capacity() * sizeof(Comment) +
                      lines_.line_starts().capacity() * sizeof(std::uint32_t);
  for (const std::string& t : owned_texts_) bytes += sizeof(std::string) + t.capacity();
  for (const auto& part : part_texts_) {
    for (const std::string& t : part) bytes += sizeof(std::string) + t.capacity();
  }
  return bytes;
}

// Hot path: about 400 MB/s on synthetic RTL and 320 to 390 MB/s on the corpus (bench_tokenize, release
// build).
support::Result<TokenList, LexError> tokenize(std::string_view text) {
  // RawLexer keeps offsets in 32 bits, which a longer text would wrap; exactly 4294967295 bytes
  // still pass.
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
    return support::fail(LexError{fmt::format("text too large ({} bytes; limit {})", text.size(),
                                              std::numeric_limits<std::uint32_t>::max()),
                                  1, 1});
  }
  TokenListBuilder builder(text);
  // Holds references into the builder, which therefore has to be declared first.
  RawLexer raw(text, builder.owned_texts(), builder.line_starts());
  for (;;) {
    RawTok next;  // one per token, so that it can live in registers
    if (!raw.next(next)) return support::fail(std::move(raw.error()));
    // Eof is added before the loop ends, so the list closes with it.
    builder.add(next);
    if (next.kind == TokenKind::Eof) break;
  }
  return std::move(builder).finish();
}

}  // namespace vlog_parser::lexer

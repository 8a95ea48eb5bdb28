#include "vlog_parser/parser/internal/part_starts.h"

#include <algorithm>

#include "vlog_parser/lexer/keyword_set.h"

namespace vlog_parser::parser {

namespace {

using token::Token;
using token::TokenKind;

constexpr token::KeywordSet kTopUnitEnds = {"endmodule", "endinterface", "endprogram", "endpackage",
                                            "endprimitive"};

bool is_colon(const Token& t) {
  return t.kind == TokenKind::Symbol && t.text.size() == 1 && t.text[0] == ':';
}

// The token after the end of a design unit and its label, if any: most
// likely where a top-level item starts.
bool is_cut(std::span<const Token> tokens, std::size_t i) {
  if (is_colon(tokens[i])) return false;  // the label follows
  if (i >= 1 && kTopUnitEnds.contains(tokens[i - 1])) return true;
  return i >= 3 && tokens[i - 1].kind == TokenKind::Ident && is_colon(tokens[i - 2]) &&
         kTopUnitEnds.contains(tokens[i - 3]);
}

// The cuts in [from, to), in order, found in runs side by side: a file of
// one large design unit has none, and the scan of its tokens alone took
// 0.6 ms of a keystroke in a 1.3 MB register top (bench_long_chains).
std::vector<std::size_t> cuts(std::span<const Token> tokens, std::size_t from, std::size_t to,
                              std::size_t runs, support::WorkerPool* pool) {
  std::vector<std::vector<std::size_t>> found(runs);
  const std::size_t per_run = (to - from + runs - 1) / runs;
  support::for_each(pool, runs, [&](std::size_t run) {
    const std::size_t end = std::min(to, from + (run + 1) * per_run);
    for (std::size_t i = from + run * per_run; i < end; ++i) {
      if (is_cut(tokens, i)) found[run].push_back(i);
    }
  });
  std::vector<std::size_t> out;
  for (const std::vector<std::size_t>& run : found) out.insert(out.end(), run.begin(), run.end());
  return out;
}

}  // namespace

std::vector<std::size_t> part_starts(std::span<const Token> tokens, std::size_t threads,
                                     support::WorkerPool* pool) {
  std::vector<std::size_t> starts{0};
  const std::size_t wanted = std::min(threads * kPartsPerThread, tokens.size() / kMinPartTokens);
  if (wanted < 2) return starts;
  const std::size_t share = tokens.size() / wanted;
  for (const std::size_t cut : cuts(tokens, share, tokens.size() - 1, wanted, pool)) {
    if (starts.size() == wanted) break;
    if (cut >= starts.back() + share) starts.push_back(cut);
  }
  return starts;
}

}  // namespace vlog_parser::parser

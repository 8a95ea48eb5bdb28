#pragma once

// "Expand selection": the chain of strictly nested ranges around an offset,
// from the token under it through the syntax tree and the keyword blocks to
// the whole text.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tarvek_server/project/state.h"
#include "vlog_parser/lexer/keyword_pairs.h"
#include "vlog_parser/lexer/span.h"

namespace tarvek_server::selection {

// The most steps an answer holds for one position (the JSON it becomes nests
// two levels a step, within what the connection writes).
inline constexpr std::size_t kMaxSteps = 200;

// The chain around `offset`, innermost first, each range holding the one
// before and longer than it; never empty (the whole text at least, which is
// 0-0 for an empty text). `pairs` are the keyword pairs of the document's
// tokens, computed once for all the offsets of one request.
std::vector<vlog_parser::span::TextRange> chain(const state::Document& document,
                                                const std::vector<vlog_parser::pairs::Pair>& pairs,
                                                std::uint32_t offset);

}  // namespace tarvek_server::selection

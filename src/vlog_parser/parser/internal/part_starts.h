#pragma once

// Where the parse of a large file in parts cuts the file: after the ends of
// design units.

#include <cstddef>
#include <span>
#include <vector>

#include "support/worker_pool.h"
#include "vlog_parser/lexer/token.h"

namespace vlog_parser::parser {

// Fewer tokens than this to a part, and handing parts out costs more than it saves.
inline constexpr std::size_t kMinPartTokens = 16u << 10;
// Parts per thread, so that one slow part does not hold the rest up.
inline constexpr std::size_t kPartsPerThread = 2;

// The token each part of a parse on `threads` threads starts at: 0, then
// the first cut (the token after a design unit's end and its label) at least
// a share of the tokens after the start before, up to kPartsPerThread parts
// per thread. The cuts are looked for on `pool` when given, with the same
// starts.
std::vector<std::size_t> part_starts(std::span<const token::Token> tokens, std::size_t threads,
                                     support::WorkerPool* pool);

}  // namespace vlog_parser::parser

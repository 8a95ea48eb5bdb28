#pragma once

// Where the parse of a large design unit's body is read ahead in parts: the
// likely starts of its items.

#include <cstddef>
#include <span>
#include <vector>

#include "support/worker_pool.h"
#include "vlog_parser/lexer/token.h"

namespace vlog_parser::parser {

// Where items of the bodies of design units of two shares or more likely
// start, roughly `share` tokens apart: tokens at the unit's own level
// (outside brackets and nestings) that follow the end of an item and may
// begin one. The tokens are scanned in runs on `pool` when given, with the
// same starts.
std::vector<std::size_t> body_starts(std::span<const token::Token> tokens, std::size_t share,
                                     support::WorkerPool* pool);

}  // namespace vlog_parser::parser

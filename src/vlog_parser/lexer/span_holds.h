#pragma once

// Whether a text range holds a byte offset, the two ways the lookups by
// offset ask it.

#include <cstdint>

#include "vlog_parser/lexer/span.h"

namespace vlog_parser::span {

// Whether `offset` lies inside `r`: start <= offset < end.
inline bool holds(TextRange r, std::uint32_t offset) { return r.start <= offset && offset < r.end; }

// Whether `offset` lies inside `r` or at its end, where a cursor just after
// a word still stands on it: start <= offset <= end.
inline bool touches(TextRange r, std::uint32_t offset) { return r.start <= offset && offset <= r.end; }

}  // namespace vlog_parser::span

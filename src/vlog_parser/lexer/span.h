#pragma once

// Byte ranges: plain values, meaningful only together with the text they
// were taken from.

#include <cstdint>

namespace vlog_parser::span {

// Half-open range [start, end) of byte offsets into one UTF-8 text. Carried by
// every token, comment, node, symbol, reference, finding and edit.
struct TextRange {
  std::uint32_t start = 0;
  std::uint32_t end = 0;

  friend bool operator==(const TextRange&, const TextRange&) = default;
};

}  // namespace vlog_parser::span

#pragma once

// Deeply nested one-line sources: each nesting level is a few bytes, so a
// hundred thousand levels make one line of about a megabyte with tens of
// thousands of problems on it. The diagnostics path must stay linear on them.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvek_testing {

struct NestedSource {
  std::string_view name;
  std::string text;
};

inline std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The nested sources with `levels` levels, all on one line.
inline std::vector<NestedSource> nested_sources(std::size_t levels) {
  return {
      {"begin-end",
       "module m; initial " + repeated("begin ", levels) + repeated("end ", levels) + "endmodule"},
      {"if-else", "module m; initial " + repeated("if (c) ", levels) + "x = 0; " +
                      repeated("else x = 1; ", levels) + "endmodule"},
      {"generate-if",
       "module m; " + repeated("if (1) begin ", levels) + repeated("end ", levels) + "endmodule"},
      {"module-heads", repeated("module m; ", levels)},
      {"class-heads", repeated("class c; ", levels)},
  };
}

}  // namespace tarvek_testing

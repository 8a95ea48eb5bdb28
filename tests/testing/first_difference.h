#pragma once

// Comparing long text dumps in tests: where two dumps first differ.

#include <cstddef>
#include <string>

namespace tarvek_testing {

// Empty when the dumps are equal, else the first line where they differ:
// dumps of large texts are too long to show whole.
inline std::string first_difference(const std::string& got, const std::string& want) {
  if (got == want) return "";
  std::size_t at = 0, line = 1;
  while (at < got.size() && at < want.size() && got[at] == want[at]) {
    if (got[at] == '\n') ++line;
    ++at;
  }
  const auto line_at = [&](const std::string& s) {
    const std::size_t start = s.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t from = start == std::string::npos || at == 0 ? 0 : start + 1;
    return s.substr(from, s.find('\n', from) - from);
  };
  return "line " + std::to_string(line) + ": got \"" + line_at(got) + "\", want \"" + line_at(want) + "\"";
}

}  // namespace tarvek_testing

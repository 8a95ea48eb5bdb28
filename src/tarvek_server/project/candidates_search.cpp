// The prefix searches over the candidate lists.

#include <algorithm>

#include "tarvek_server/project/candidates.h"

namespace tarvek_server::candidates {
namespace {

constexpr unsigned char lower_byte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b - 'A' + 'a') : b;
}

// `name` sorts before `prefix` under folding, the shorter first when one runs out.
bool folded_less(std::string_view name, std::string_view prefix) {
  const std::size_t n = std::min(name.size(), prefix.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char a = lower_byte(name[i]);
    const unsigned char b = lower_byte(prefix[i]);
    if (a != b) return a < b;
  }
  return name.size() < prefix.size();
}

// The lists are sorted by the same folding, so the matches form one run
// starting where a binary search puts the prefix.
template <typename T, typename Name>
std::span<const T> run(const std::vector<T>& list, std::string_view prefix, Name name) {
  const auto first = std::partition_point(list.begin(), list.end(),
                                          [&](const T& entry) { return folded_less(name(entry), prefix); });
  auto last = first;
  while (last != list.end() && starts_with_ignore_case(name(*last), prefix)) ++last;
  return {first, last};
}

}  // namespace

bool starts_with_ignore_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lower_byte(text[i]) != lower_byte(prefix[i])) return false;
  }
  return true;
}

std::span<const std::string> words(const Candidates& c, std::string_view prefix) {
  return run(c.words, prefix, [](const std::string& w) -> std::string_view { return w; });
}

std::span<const Macro> macros(const Candidates& c, std::string_view prefix) {
  return run(c.macros, prefix, [](const Macro& m) -> std::string_view { return m.name; });
}

std::span<const Candidate> units(const Candidates& c, std::string_view prefix) {
  return run(c.units, prefix, [](const Candidate& u) -> std::string_view { return u.name; });
}

}  // namespace tarvek_server::candidates

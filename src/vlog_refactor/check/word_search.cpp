#include "vlog_refactor/check/word_search.h"

#include <string.h>

#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::check {

namespace {

// From this length on a word is searched by skipping: a module name over the
// 32 MB of bench_project's 4,000 files, which a search for its first byte
// stops in at nearly every name.
constexpr std::size_t kSkipFrom = 4;

}  // namespace

WordSearch::WordSearch(std::string_view word) : word_(word) {}

bool WordSearch::spelled_in(std::string_view text) const {
  if (word_.empty()) return false;
  if (word_.size() < kSkipFrom) return text.find(word_) != std::string_view::npos;
  return ::memmem(text.data(), text.size(), word_.data(), word_.size()) != nullptr;
}

// Few texts spell a long word at all, so the whole-word test reads only those.
bool WordSearch::whole_in(std::string_view text) const {
  if (word_.size() < kSkipFrom) return scope::contains_word(text, word_);
  return spelled_in(text) && scope::contains_word(text, word_);
}

}  // namespace vlog_refactor::check

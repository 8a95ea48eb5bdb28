#pragma once

// One word looked for in many texts, such as every source of a project; a
// long word is found by skipping through each text (scope::find_spelling).

#include <string_view>

namespace vlog_refactor::check {

class WordSearch {
 public:
  // `word` is borrowed and must outlive the search.
  explicit WordSearch(std::string_view word);

  // Whether `text` spells the word anywhere, inside a longer name too.
  bool spelled_in(std::string_view text) const;
  // Whether `text` holds the word with no identifier byte just before or
  // after it (as scope::contains_word answers).
  bool whole_in(std::string_view text) const;

 private:
  std::string_view word_;
};

}  // namespace vlog_refactor::check

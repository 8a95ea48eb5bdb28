/*
 * Looks one word up in a text through the scope helpers; the substring search answers false for an
 * empty word without searching.
 */
#include "vlog_refactor/check/word_search.h"

#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::check {

WordSearch::WordSearch(std::string_view word) : word_(word) {}

bool WordSearch::spelled_in(std::string_view text) const {
  return !word_.empty() && scope::find_spelling(text, word_) != std::string_view::npos;
}

bool WordSearch::whole_in(std::string_view text) const { return scope::contains_word(text, word_); }

}  // namespace vlog_refactor::check

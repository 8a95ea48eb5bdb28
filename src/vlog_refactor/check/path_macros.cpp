#include "vlog_refactor/check/path_macros.h"

#include <fmt/format.h>

#include <algorithm>

#include "vlog_parser/lexer/defines.h"
#include "vlog_parser/lexer/identifier.h"
#include "vlog_parser/lexer/macro_text.h"
#include "vlog_refactor/scope/macro_args.h"
#include "vlog_refactor/scope/word_index.h"

namespace vlog_refactor::check {

namespace {

// Whether a backtick stands on the line of `at`, before it.
bool invoked_on_line(std::string_view text, std::size_t at) {
  for (std::size_t p = at; p > 0 && text[p - 1] != '\n' && text[p - 1] != '\r'; --p) {
    if (text[p - 1] == '`') return true;
  }
  return false;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

// Whether the `(` at `open` may open the argument list of a macro invoked
// before it: on its line, or, where only blanks and line breaks stand
// before it on its lines, on the line above them (a compiler takes the list
// of a macro that has parameters after line breaks and comments too).
bool invoked_before(std::string_view text, std::size_t open) {
  if (invoked_on_line(text, open)) return true;
  std::size_t p = open;
  bool crossed = false;
  while (p > 0 && (is_blank(text[p - 1]) || text[p - 1] == '\n' || text[p - 1] == '\r')) {
    crossed = crossed || text[p - 1] == '\n' || text[p - 1] == '\r';
    --p;
  }
  return crossed && invoked_on_line(text, p);
}

}  // namespace

bool may_select_word(std::string_view text, std::string_view word) {
  for (std::size_t at = scope::find_spelling(text, word); at != std::string_view::npos;
       at = scope::find_spelling(text, word, at + 1)) {
    const std::size_t after = at + word.size();
    if ((at > 0 && vlog_parser::token::is_identifier_byte(text[at - 1])) ||
        (after < text.size() && vlog_parser::token::is_identifier_byte(text[after])))
      continue;
    std::size_t p = at;
    while (p > 0 && is_blank(text[p - 1])) --p;
    if (p == 0) continue;
    const char before = text[p - 1];
    if (before == '.' || before == '\\' || before == '/' || before == '\n' || before == '\r') return true;
    if (before == ',' && invoked_on_line(text, p - 1)) return true;
    if (before == '(' && invoked_before(text, p - 1)) return true;
  }
  return false;
}

std::vector<HandedPath> handed_to_paths(scope::Scope& scope, std::string_view name,
                                        std::span<const std::string> writers, support::WorkerPool* pool) {
  const std::string word(name);
  std::vector<std::uint32_t> sources = scope.passing(
      fmt::format("may select {}", word),
      [word](std::string_view text) { return may_select_word(text, word); }, pool);
  std::vector<std::string> words;
  for (const std::string& w : writers) {
    if (scope::is_word(w)) words.push_back(w);
  }
  if (!words.empty()) {
    const std::vector<std::uint32_t> invoking = scope.holding_any(words);
    sources.insert(sources.end(), invoking.begin(), invoking.end());
  }
  std::sort(sources.begin(), sources.end());
  sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
  std::vector<HandedPath> out;
  // Its macros are looked up by name: beside 16,000 path macros each handed
  // the name, the search takes 8 ms warm, where a look-up that read every
  // definition took 0.6 s (bench_path_macros).
  scope::PathHandings handings(scope.macros(), name, writers);
  for (const std::uint32_t s : sources) {
    const vlog_parser::lexer::TokenList* tokens = scope.tokens(s);
    if (tokens == nullptr) continue;
    const std::string_view text = scope.sources()[s].text;
    for (const vlog_parser::token::Token& t : *tokens) {
      if (!t.is_macro() || t.start >= text.size()) continue;
      // The token holds an argument list only where it follows the name
      // directly; a compiler reads one after blanks, line breaks and
      // comments too. One that never closes is left to the token.
      std::string_view invocation = vlog_parser::macro_text::invocation_extent(text.substr(t.start));
      if (invocation.size() > t.text.size() && invocation.back() != ')') invocation = t.text;
      if (!handings.hands(invocation)) continue;
      out.push_back({s, t.start, tokens->line_column(t).first, vlog_parser::defines::directive_word(t.text),
                     invocation});
    }
  }
  return out;
}

}  // namespace vlog_refactor::check

#pragma once

// The property the safe fixes of the text rules must keep: once applied the
// text rules find nothing more, and the tokens and comments are the same
// apart from blanks and tabs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lint_fixture.h"

namespace vlog_linter::testing {

// The token kinds and texts of `text` with spaces and tabs removed, and its
// comments likewise; a lexical error is part of the result.
inline std::string token_shape(const std::string& text) {
  auto tokens = vlog_parser::lexer::tokenize(text);
  if (!tokens.ok()) return "lex error: " + tokens.error().message;
  auto squeeze = [](std::string_view s) {
    std::string out;
    for (const char c : s) {
      if (c != ' ' && c != '\t') out += c;
    }
    return out;
  };
  std::string out;
  for (const auto& t : *tokens) {
    for (const auto& c : t.leading()) out += "c " + squeeze(c.text) + "\n";
    out += std::string(vlog_parser::token::kind_name(t.kind)) + " " + squeeze(t.text) + "\n";
    if (t.trailing() != nullptr) out += "c " + squeeze(t.trailing()->text) + "\n";
  }
  return out;
}

// One round of the text rules' safe fixes over `text`.
inline std::string fix_round(const std::string& text) {
  const Parsed p(text);
  return apply_safe_fixes(text, p.lint(rules({"no-tabs", "no-trailing-whitespace"})));
}

// Applies the safe fixes, and once more for what the first round could not
// reach: a tab that begins a line's trailing blanks gets both a tab fix and a
// deletion over the same bytes, and only the first of overlapping edits is
// applied. After that the text rules find nothing they could fix (blanks
// after a backslash that ends a directive line are found, with no fix) and
// the tokens keep their shape.
inline void expect_fixes_settle(const std::string& source, const std::string& label) {
  const std::string fixed = fix_round(fix_round(source));
  const Parsed after(fixed);
  std::vector<violation::Violation> left = after.lint(rules({"no-tabs", "no-trailing-whitespace"}));
  std::erase_if(left, [](const violation::Violation& v) { return !v.fix; });
  EXPECT_EQ(after.dump(left), "") << label;
  EXPECT_EQ(token_shape(fixed), token_shape(source)) << label;
}

}  // namespace vlog_linter::testing

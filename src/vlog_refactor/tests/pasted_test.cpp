// What a text pastes where it is included: the macros it invokes that it
// does not define itself, and the headers it includes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vlog_parser/lexer/macro_text.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::scope {

using vlog_parser::macro_text::MacroText;
namespace pasted_test {

// What a text may paste: a definition that invokes nothing needs nothing
// else, wherever its lines end; strings and comments paste nothing.
TEST(MacroText, WhatATextMayPaste) {
  struct Case {
    std::string text;
    std::vector<std::string> macros;
    std::vector<std::string> headers;
  };
  const Case cases[] = {
      {"`define A 1\n`A `B\n", {"B"}, {}},
      {"`define A 1 \\\r `GONE\r`A\n", {"A", "GONE"}, {}},
      {"`define A 1 \\\r\n `GONE\r\n`A\n", {"A", "GONE"}, {}},
      {"`define A 1\r`GONE\r`A\r", {"GONE"}, {}},
      {"`define A \"`GONE\"\n`A\n", {}, {}},
      {"$display(\"`X `include \\\"h.svh\\\"\"); // `Y\n`include \"i.svh\"\r`Z", {"Z"}, {"i.svh"}},
      {"`define D `define X\n`D\n", {"D"}, {}},
  };
  for (const Case& c : cases) {
    const Pasted p = pasted_by(c.text);
    EXPECT_EQ(p.macros, c.macros) << c.text;
    EXPECT_EQ(p.headers, c.headers) << c.text;
  }
}

}  // namespace pasted_test
}  // namespace vlog_refactor::scope

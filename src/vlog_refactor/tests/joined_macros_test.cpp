// Macro invocations read from a text: names joined by pasting, the extent
// of an invocation and its arguments.

#include "vlog_refactor/scope/joined_macros.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vlog_refactor::scope {
namespace joined_macros_test {

TEST(JoinedMacros, InvocationsWithTheirPieces) {
  std::vector<std::string> seen;
  each_invoked("`dv_``SEV_(m, `gfn) `\"x`\" a``_q `m_uvm_``TYPE``_resize(a) `tail``", [&](const Invoked& i) {
    std::string pieces;
    for (const std::string_view p : i.pieces) pieces += "[" + std::string(p) + "]";
    seen.push_back(std::string(i.written) + " " + pieces);
    return false;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"dv_``SEV_ [dv_][SEV_]", "gfn [gfn]",
                                            "m_uvm_``TYPE``_resize [m_uvm_][TYPE][_resize]", "tail [tail]"}));
}

TEST(JoinedMacros, ArgumentsAndExtent) {
  struct Case {
    std::string text;
    std::optional<std::vector<std::string>> args;
    std::string extent;
  };
  const Case cases[] = {
      {"`M(a, b)", std::vector<std::string>{"a", "b"}, "`M(a, b)"},
      {"`M ( a , b ) rest", std::vector<std::string>{"a", "b"}, "`M ( a , b )"},
      {"`M(\"x, (y\", f(1, 2), {c, d}, e[1:0], ) u()",
       std::vector<std::string>{"\"x, (y\"", "f(1, 2)", "{c, d}", "e[1:0]", ""},
       "`M(\"x, (y\", f(1, 2), {c, d}, e[1:0], )"},
      {"`M(\"a\\\"b\", c)", std::vector<std::string>{"\"a\\\"b\"", "c"}, "`M(\"a\\\"b\", c)"},
      {"`M u_m()", std::nullopt, "`M"},
      {"`M(a, b", std::nullopt, "`M(a, b"},
  };
  for (const Case& c : cases) {
    const std::optional<std::vector<std::string_view>> got = arguments_at(c.text, 2);
    ASSERT_EQ(got.has_value(), c.args.has_value()) << c.text;
    if (got) {
      EXPECT_EQ(std::vector<std::string>(got->begin(), got->end()), *c.args) << c.text;
    }
    EXPECT_EQ(invocation_extent(c.text), c.extent) << c.text;
  }
  EXPECT_EQ(parameter_name(" SEV_ = fatal"), "SEV_");
  EXPECT_EQ(parameter_default(" SEV_ = fatal"), "fatal");
  EXPECT_EQ(parameter_default("MSG_="), "");
  EXPECT_EQ(parameter_default("T_"), std::nullopt);
}

}  // namespace joined_macros_test
}  // namespace vlog_refactor::scope

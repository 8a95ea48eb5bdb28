// The outline of a file and the references of a symbol.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "semantic_fixture.h"

namespace vlog_semantic {
namespace outline_test {

using model::kRootScope;
using model::ScopeId;
using model::SymbolId;

// The fixture behind this helper fails the test on any parse diagnostic or broken invariant, so a
// source passed here must parse cleanly. Starting at the root scope makes the text cover the whole
// file.
std::string outline(const std::string& source) {
  const auto a = testing::analyse(source);
  return dump::outline(a.sem, a.sem.outline_of(kRootScope));
}

TEST(Outline, NestsBodiesAndFlattensAnonymousScopes) {
  struct Row {
    std::string source;
    std::string expected;
  };
  // Numbers are half-open byte ranges of the name alone: in the second row `v` is byte 28, hence
  // 28..29. The unnamed block has no line, so `v` moves up to the module's level, while the named
  // block `b` keeps `v` beneath it. In the repeated-module row the second `m` gets no line either,
  // and its `a` and `x` appear at the top level.
  const std::vector<Row> rows = {
      {"", ""},
      {"module m; initial begin int v; end wire w; endmodule",
       "module \"m\" 7..8\n  variable \"v\" 28..29\n  net \"w\" 40..41\n"},
      {"module m; wire w; initial begin : b int v; end endmodule",
       "module \"m\" 7..8\n  net \"w\" 15..16\n  block \"b\" 34..35\n    variable \"v\" 40..41\n"},
      {"module m; endmodule\nmodule m(input a); wire x; endmodule",
       "module \"m\" 7..8\nport \"a\" 35..36\nnet \"x\" 44..45\n"},
      {"module m; typedef struct { int a; int b; } s_t; endmodule",
       "module \"m\" 7..8\n  type \"s_t\" 43..46\n    struct member \"a\" 31..32\n    struct member \"b\" "
       "38..39\n"},
      {"module m; for (genvar i = 0; i < 2; i++) begin : g wire w; end endmodule",
       "module \"m\" 7..8\n  genvar \"i\" 22..23\n  block \"g\" 49..50\n    net \"w\" 56..57\n"},
      // The locals of a method defined outside its class stay out of the
      // outline; the prototype shows its own arguments.
      {"class C; extern function void m(int a); endclass\n"
       "function void C::m(int b); int l; endfunction",
       "class \"C\" 6..7\n  function \"m\" 30..31\n    argument \"a\" 36..37\n"},
  };
  for (const Row& r : rows) EXPECT_EQ(outline(r.source), r.expected) << r.source;
}

// Id 99 is far beyond the few scopes of this text, so the look-up must check its range before
// indexing.
TEST(Outline, UnknownScopeIsEmpty) {
  const auto a = testing::analyse("module m; endmodule");
  EXPECT_TRUE(a.sem.outline_of(ScopeId{99}).empty());
}

TEST(References, ListsTheLocalUsesOfASymbolInRecordingOrder) {
  const auto a = testing::analyse(
      "module m; endmodule : m\n"
      "module top; wire unused; m u1 (); m u2 (); endmodule");
  // Symbol ids follow declaration order: `m` is 0, `top` 1, `unused` 2. The name assertions catch
  // a change in that numbering before the reference lists are compared.
  const SymbolId m{0};
  ASSERT_EQ(a.sem.symbol(m).name, "m");
  std::vector<std::uint32_t> starts;
  for (const model::Reference* r : a.sem.references_of(m)) starts.push_back(r->range.start);
  // 22 is the label after `endmodule`, 49 and 58 are the two instantiations; the declaring name at
  // 7 is not a reference.
  EXPECT_EQ(starts, (std::vector<std::uint32_t>{22, 49, 58}));

  const SymbolId unused{2};
  ASSERT_EQ(a.sem.symbol(unused).name, "unused");
  EXPECT_TRUE(a.sem.references_of(unused).empty());
}

TEST(References, UnresolvedUsesAreKeptButListedUnderNoSymbol) {
  const auto a = testing::analyse("module m; assign y = 1; endmodule");
  // Stops here on a wrong count, since the next line indexes element 0.
  ASSERT_EQ(a.sem.references.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<model::resolution::Unresolved>(a.sem.references[0].resolution));
  EXPECT_TRUE(a.sem.references_by_symbol.empty());
}

}  // namespace outline_test
}  // namespace vlog_semantic

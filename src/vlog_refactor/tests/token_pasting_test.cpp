// Macros that paste tokens: which names their invocations may join from
// the pieces they are handed and the pieces of their own.

#include "vlog_refactor/scope/token_pasting.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vlog_refactor/scope/macro_writers.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::scope {
namespace token_pasting_test {

TEST(TokenPasting, NamesAnInvocationMayJoin) {
  const std::vector<Source> sources = {
      {"rtl/defs.svh",
       "`define CAT(a, b) a``b\n"
       "`define MK(p) `CAT(p, af)\n"
       "`define SUFFIX(x) x``_q\n"
       "`define PLAIN(a, b) a b\n"
       "`define OUTER(x) `PLAIN(x, 1)\n"
       "`define COMMENTED(a) /* le``af */ a\n"
       "`define DEFAULTED(a, b = af) a``b\n"
       "`define PORT_OF(a) u_leaf.a``_i\n"
       "`define ID(x) x\n"
       "`define PFX le\n"},
      {"rtl/top.sv", "module top; endmodule\n"},
      {"rtl/mid.sv", "module mid; `ID(le``af) u_leaf(); endmodule\n"},
  };
  const std::vector<Source> outside = {{"outside/o.svh", "`define OUT_CAT(a, b) a``b\n"}};
  const std::vector<FileText> texts = file_texts(sources);
  const std::vector<FileText> beside = file_texts(outside);
  Scope scope = Scope::build(Project{texts, nullptr, nullptr, beside});
  TokenPasting pasting(scope);
  EXPECT_EQ(pasting.macros(),
            (std::vector<std::string>{"CAT", "DEFAULTED", "MK", "OUT_CAT", "PORT_OF", "SUFFIX"}));
  struct Case {
    std::string invocation;
    std::string name;
    bool joins;
  };
  const Case cases[] = {
      {"`CAT(le, af)", "leaf", true},
      {"`CAT(le, af)", "lea", false},
      {"`CAT(fl, op)", "leaf", false},
      {"`CAT( le , af )", "leaf", true},
      // A name handed whole is spelled, not joined: the other proofs read it.
      {"`CAT(leaf, )", "leaf", false},
      // The parameters' own names stand for the arguments.
      {"`CAT(x, y)", "ab", false},
      {"`MK(le)", "leaf", true},
      {"`MK(le)", "leaf_q", false},
      {"`SUFFIX(data)", "data_q", true},
      {"`SUFFIX(data)", "data_d", false},
      {"`DEFAULTED(le)", "leaf", true},
      {"`OUT_CAT(le, af)", "leaf", true},
      // Macros that do not paste write no name they are not handed whole.
      {"`PLAIN(le, af)", "leaf", false},
      {"`OUTER(leaf)", "leaf", false},
      {"`COMMENTED(le)", "leaf", false},
      // An argument that invokes a pasting macro pastes there too.
      {"`PLAIN(`CAT(le, af), 1)", "leaf", true},
      {"`NEVER_DEFINED(le, af)", "leaf", false},
      // The arguments paste though the macro does not.
      {"`ID(le``af)", "leaf", true},
      {"`ID(le``af)", "lea", false},
      {"`ID(le af)", "leaf", false},
      {"`NEVER_DEFINED(le``af)", "leaf", true},
      // A piece comes from a macro the arguments invoke.
      {"`CAT(`PFX, af)", "leaf", true},
      {"`CAT(`PFX, af)", "leap", false},
      {"`ID(`PFX)", "leaf", false},
      // Only the invocation is read, not what follows it.
      {"`ID(x) `CAT(le, af)", "leaf", false},
      // Only words join.
      {"`CAT(le, af)", "\\leaf ", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pasting.may_write(c.invocation, c.name), c.joins) << c.invocation << " " << c.name;
  }
  // What may stand after a `.` or `::` can name a declaration from anywhere.
  struct Selecting {
    std::string invocation;
    bool selects;
  };
  const Selecting selecting[] = {
      {"`CAT(le, af)", false}, {"`CAT(u_leaf.en, _i)", true},    {"`CAT(pkg::W, IDTH)", true},
      {"`PORT_OF(en)", true},  {"`PLAIN(u_leaf.en, _i)", false},
  };
  for (const Selecting& c : selecting) EXPECT_EQ(pasting.may_select(c.invocation), c.selects) << c.invocation;
  EXPECT_TRUE(pasting.may_write("`PORT_OF(en)", "en_i"));
  // The sources that may paste: those naming a pasting macro, and those
  // whose own text pastes.
  EXPECT_EQ(pasting.sources(), (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(scope.sources()[1].path, "rtl/mid.sv");
}

TEST(TokenPasting, NoneWithoutAPastingMacro) {
  const std::vector<Source> sources = {{"rtl/defs.svh", "`define W leaf\n`define V `W\n"}};
  const std::vector<FileText> texts = file_texts(sources);
  Scope scope = Scope::build(Project{texts});
  TokenPasting pasting(scope);
  EXPECT_TRUE(pasting.macros().empty());
  EXPECT_FALSE(pasting.may_write("`V", "leaf"));
}

// A chain of 20,000 macros each invoking the one before, the first pasting:
// every one of them pastes, found without walking the chain on the call
// stack; and the writers of a module's name along such a chain are found
// without reading every definition once per writer.
TEST(TokenPasting, LongChainsAreWalkedWithoutTheCallStack) {
  constexpr int kMacros = 20000;
  std::string text = "`define P0(a) a``_q\n`define W0 leaf\n";
  for (int i = 1; i < kMacros; ++i)
    text += fmt::format("`define P{}(a) `P{}(a)\n`define W{} `W{}\n", i, i - 1, i, i - 1);
  const std::vector<Source> sources = {{"rtl/defs.svh", text}};
  const std::vector<FileText> texts = file_texts(sources);
  Scope scope = Scope::build(Project{texts});
  TokenPasting pasting(scope);
  EXPECT_EQ(pasting.macros().size(), static_cast<std::size_t>(kMacros));
  EXPECT_TRUE(pasting.may_write(fmt::format("`P{}(data)", kMacros - 1), "data_q"));
  const std::string leaf = "leaf";
  EXPECT_EQ(macros_writing(scope, std::span(&leaf, 1)).size(), static_cast<std::size_t>(kMacros));
}

}  // namespace token_pasting_test
}  // namespace vlog_refactor::scope

// Macro invocations read from a text: names joined by pasting, the extent
// of an invocation and its arguments.

#include "vlog_refactor/scope/joined_macros.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vlog_parser/lexer/macro_text.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::scope {

using vlog_parser::macro_text::arguments_at;
using vlog_parser::macro_text::each_invoked;
using vlog_parser::macro_text::invocation_extent;
using vlog_parser::macro_text::Invoked;
using vlog_parser::macro_text::MacroText;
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

// What a string literal holds is text: a backtick there invokes nothing,
// whether the string is an argument or part of a definition's code. The
// quotes a definition writes (`" and `\`") are no string literal: what they
// enclose still invokes.
TEST(JoinedMacros, StringsInvokeNothing) {
  struct Case {
    std::string text;
    std::vector<std::string> invoked;
  };
  const Case cases[] = {
      {"`CHK(n > 0, \"please set `cnt_cfg` first\")", {"CHK"}},
      {"$display(\"a `FOO b\", x); `BAR", {"BAR"}},
      {"\"esc \\\" `IN\" `OUT", {"OUT"}},
      {"\"\\\\\" `AFTER_BACKSLASH", {"AFTER_BACKSLASH"}},
      {"$display(`\"a `FOO x`\");", {"FOO"}},
      {"`\"q \\`\"x\\`\" `FOO`\"", {"FOO"}},
      {"`\"say \"hi\" `FOO`\"", {"FOO"}},
      // A quote whose line ends before it closes opens nothing.
      {"`M(\"open\n `NEXT)", {"M", "NEXT"}},
      {"`M(\"open\r `NEXT)", {"M", "NEXT"}},
      {"\"continued \\\n `IN\" `OUT", {"OUT"}},
      // An escaped name's quote opens nothing either.
      {"\\a\"b `FOO \"c\"", {"FOO"}},
      {"\\a`FOO b", {"FOO"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> seen;
    each_invoked(c.text, [&](const Invoked& i) {
      seen.emplace_back(i.written);
      return false;
    });
    EXPECT_EQ(seen, c.invoked) << c.text;
  }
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
      // The list may follow on a line below, past comments and a
      // definition's continued lines.
      {"`M\n  (a, b) rest", std::vector<std::string>{"a", "b"}, "`M\n  (a, b)"},
      {"`M /* c, d */ // (e)\n(a)", std::vector<std::string>{"a"}, "`M /* c, d */ // (e)\n(a)"},
      {"`M \\\n  (a)", std::vector<std::string>{"a"}, "`M \\\n  (a)"},
      {"`M /* (a)", std::nullopt, "`M"},
      {"`M\n  u_m()", std::nullopt, "`M"},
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

// What a macro may write reads a parameter's piece as any word: every
// defined name the pieces can join into, with the literal ones in place.
TEST(JoinedMacros, DefinedNamesAPastedNameMayJoinInto) {
  const std::vector<Source> sources = {{"dv/defs.svh",
                                        "`define dv_fatal(M) $fatal(1, M)\n"
                                        "`define dv_error(M) $error(M)\n"
                                        "`define dvx_error(M) $error(M)\n"
                                        "`define m_uvm_da_resize(A) A\n"
                                        "`define m_uvm_queue_resize(A) A\n"
                                        "`define m_uvm_da_copy(A) A\n"
                                        "`define USE(SEV_, TYPE) `dv_``SEV_(1) `m_uvm_``TYPE``_resize(2)\n"}};
  const std::vector<FileText> texts = file_texts(sources);
  Scope scope = Scope::build(Project{texts});
  const vlog_parser::defines::Define& use = scope.index().defines.front().back();
  ASSERT_EQ(use.name, "USE");
  JoinedMacros names(scope);
  std::vector<std::string> reached;
  each_reached(names, &use, use.code(), [&](std::string_view m) { reached.emplace_back(m); });
  EXPECT_EQ(reached,
            (std::vector<std::string>{"dv_error", "dv_fatal", "m_uvm_da_resize", "m_uvm_queue_resize"}));
  // Outside a definition every piece stands as written.
  reached.clear();
  each_reached(names, nullptr, "`dv_``error(1) `dv_``SEV_(2)",
               [&](std::string_view m) { reached.emplace_back(m); });
  EXPECT_EQ(reached, (std::vector<std::string>{"dv_error"}));
}

// A parameter's piece stands for any run of letters, empty too, so a name
// of many pieces may be split in more ways than can be tried one by one: the
// match must not depend on that count (twelve open pieces against a name of
// 26 letters), and must still find a name where a literal piece has to be
// taken past its first place.
TEST(JoinedMacros, DefinedNamesMatchedWhateverTheCountOfSplits) {
  const std::string letters(26, 'n');
  const std::string defs = fmt::format(
      "`define {0} sig\n"
      "`define {0}_zz sig\n"
      "`define ab_ab_b x\n"
      "`define ab_b x\n"
      "`define ab_bx x\n"
      "`define p_q x\n"
      "`define W(A, B, C, D, E, F, G, H, I, J, K, L) `A``B``C``D``E``F``G``H``I``J``K``L``_zz "
      "`A``B``C``D``E``F``G``H``I``J``K``L``_y `ab``A``_``B``b `A``_b `A``B `p``_q `p``A``_q\n",
      letters);
  const std::vector<Source> sources = {{"dv/defs.svh", defs}};
  const std::vector<FileText> texts = file_texts(sources);
  Scope scope = Scope::build(Project{texts});
  const vlog_parser::defines::Define& w = scope.index().defines.front().back();
  ASSERT_EQ(w.name, "W");
  DefinedNames names(scope);
  std::vector<std::string> reached;
  each_invoked(w.code(), [&](const Invoked& i) {
    std::string line = std::string(i.written) + ":";
    for (const std::string_view m : names.matching(&w, i)) line += " " + std::string(m);
    reached.push_back(line);
    return false;
  });
  EXPECT_EQ(reached, (std::vector<std::string>{
                         "A``B``C``D``E``F``G``H``I``J``K``L``_zz: " + letters + "_zz",
                         "A``B``C``D``E``F``G``H``I``J``K``L``_y:",
                         "ab``A``_``B``b: ab_ab_b ab_b",
                         "A``_b: ab_ab_b ab_b",
                         "A``B: W ab_ab_b ab_b ab_bx " + letters + " " + letters + "_zz p_q",
                         "p``_q: p_q",
                         "p``A``_q: p_q",
                     }));
}

// The words a pasting macro is handed, and so the names it may invoke, come
// from the invocations the design compiles, on the line below too and
// through an alias; every invocation counts for the reading that decides
// the arms.
TEST(JoinedMacros, NamesFromTheWordsHanded) {
  const std::vector<Source> sources = {{"top.sv",
                                        "`define M_other 1\n"
                                        "`define PICK(S) `M_``S\n"
                                        "`define ALIAS `PICK\n"
                                        "module top;\n"
                                        "  int a = `PICK(other);\n"
                                        "  int b = `PICK\n"
                                        "    (below);\n"
                                        "  int c = `ALIAS(aliased);\n"
                                        "`ifdef NEVER_SET\n"
                                        "  int d = `PICK(nothere);\n"
                                        "`endif\n"
                                        "endmodule\n"}};
  const std::vector<FileText> texts = file_texts(sources);
  Scope scope = Scope::build(Project{texts});
  const vlog_parser::defines::Define& pick = scope.index().defines.front()[1];
  ASSERT_EQ(pick.name, "PICK");
  std::optional<Invoked> pasted;
  each_invoked(pick.code(), [&](const Invoked& i) {
    pasted = i;
    return true;
  });
  ASSERT_TRUE(pasted);
  const auto names = [&](JoinedMacros::Counted counted) {
    JoinedMacros joined(scope, counted);
    return joined.invoked(&pick, *pasted);
  };
  EXPECT_EQ(names(JoinedMacros::Counted::Compiled),
            (std::vector<std::string>{"M_aliased", "M_below", "M_other"}));
  EXPECT_EQ(names(JoinedMacros::Counted::Every),
            (std::vector<std::string>{"M_aliased", "M_below", "M_nothere", "M_other"}));
  // A name that is not pasted invokes itself; a word that cannot be bounded
  // (an argument that is no word) leaves the name unbounded.
  JoinedMacros joined(scope);
  EXPECT_EQ(joined.invoked(nullptr, MacroText("`PICK(x)").next()->invoked), std::vector<std::string>{"PICK"});
  const std::vector<Source> unbounded = {
      {"top.sv", "`define PICK(S) `M_``S\nmodule top;\n  int a = `PICK(1 + 2);\nendmodule\n"}};
  const std::vector<FileText> unbounded_texts = file_texts(unbounded);
  Scope other = Scope::build(Project{unbounded_texts});
  JoinedMacros in_other(other);
  const vlog_parser::defines::Define& d = other.index().defines.front()[0];
  EXPECT_EQ(in_other.invoked(&d, MacroText(d.code()).next()->invoked), std::nullopt);
}

// The words handed to a pasted name are read from each text once for all
// the macros asked about: only an invocation of the macro itself hands it
// words (not a longer name, a pasted one or a name after a join), wherever
// it stands outside definitions, in every source and outside header that
// spells it, with or without a cache of the texts' words, and through a
// chain of aliases long enough that a scope without a cache comes to index
// the texts' words.
TEST(JoinedMacros, WordsHandedFromEveryTextThatInvokes) {
  std::string defs = "`define M_a 1\n`define PICK(S) `M_``S\n`define A0 `PICK\n`define PICK_LONGER(S) S\n";
  for (int i = 1; i < 100; ++i) defs += fmt::format("`define A{} `A{}\n", i, i - 1);
  const std::vector<Source> sources = {
      {"rtl/defs.svh", defs},
      {"rtl/one.sv",
       "module one;\n"
       "  int a = `PICK(a);\n"
       "  int b = `PICK_LONGER(longer);\n"
       "  int c = `PICK``X(pasted);\n"
       "  int d = ``PICK(joined);\n"
       "  int e = `A99(aliased);\n"
       "endmodule\n"},
      {"rtl/two.sv", "module two;\n  int a = `PICK(second_file);\nendmodule\n"},
      {"rtl/none.sv", "module none;\n  int a = PICK(not_invoked);\nendmodule\n"},
  };
  const std::vector<Source> outside = {{"outside/o.svh", "int o = `PICK(outside);\n"}};
  const std::vector<FileText> texts = file_texts(sources);
  const std::vector<FileText> beside = file_texts(outside);
  for (const bool cached : {false, true}) {
    Cache cache;
    Scope scope = Scope::build(Project{texts, nullptr, cached ? &cache : nullptr, beside});
    const vlog_parser::defines::Define& pick = scope.index().defines.front()[1];
    ASSERT_EQ(pick.name, "PICK");
    JoinedMacros joined(scope);
    EXPECT_EQ(joined.invoked(&pick, MacroText(pick.code(), &pick).next()->invoked),
              (std::vector<std::string>{"M_a", "M_aliased", "M_outside", "M_second_file"}))
        << (cached ? "with a cache" : "without");
    // A hundred aliases spelled in one text read it once.
    EXPECT_LE(joined.texts_read(), sources.size() + outside.size());
  }
}

// What a macro may write reads a pasted name as every defined name it may
// join into, up to DefinedNames::kMostJoined of them; past that it may
// invoke any macro. One pattern is matched once for every definition that
// writes it.
TEST(JoinedMacros, LooseReadingPastItsBound) {
  // Generated headers join past a thousand names: the bound stays below
  // them rather than rising to keep them one by one.
  const struct {
    std::size_t names;
    bool bounded;
  } rows[] = {{DefinedNames::kMostJoined, true}, {DefinedNames::kMostJoined + 1, false}, {1025, false}};
  for (const auto& [names, bounded] : rows) {
    std::string defs = "`define W(A) `p``A``_zz\n`define V(B) `p``B``_zz\n`define p_zy x\n";
    for (std::size_t i = 0; i < names; ++i) defs += fmt::format("`define p{}_zz x\n", i);
    const std::vector<Source> sources = {{"dv/defs.svh", defs}};
    const std::vector<FileText> texts = file_texts(sources);
    Scope scope = Scope::build(Project{texts});
    const auto& defined = scope.index().defines.front();
    JoinedMacros joined(scope);
    const auto pasted = [](const vlog_parser::defines::Define& d) {
      return MacroText(d.code(), &d).next()->invoked;
    };
    const std::vector<std::string_view>* w = joined.bounded_any_word(&defined[0], pasted(defined[0]));
    const std::vector<std::string_view>* v = joined.bounded_any_word(&defined[1], pasted(defined[1]));
    EXPECT_EQ(w, v) << names;
    if (!bounded) {
      EXPECT_EQ(w, nullptr) << names;
    } else {
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(*w, joined.any_word(&defined[0], pasted(defined[0])));
      EXPECT_EQ(w->size(), names);
    }
    // The exact reading keeps every name.
    EXPECT_EQ(joined.any_word(&defined[0], pasted(defined[0])).size(), names);
  }
}

}  // namespace joined_macros_test
}  // namespace vlog_refactor::scope

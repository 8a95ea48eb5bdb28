#include "vlog_refactor/scope/arms.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vlog_parser/lexer/lexer.h"
#include "vlog_refactor/scope/defining_macros.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::scope {
namespace arms_test {

using vlog_parser::defines::Define;

// Each probe `p1`, `p2`, ... of a text stands in an arm: `A`ctive,
// `I`nactive or `U`ndecided, as the text and the project's other texts and
// build decide.
TEST(Arms, DecidedByTheProjectsDefines) {
  struct Case {
    std::string text;
    std::vector<std::string> others;  // the project's other texts
    std::vector<std::string> built;   // macros the file list defines
    std::string expected;             // one letter per probe
    bool more = false;                // the build may define other macros
  };
  const std::vector<Case> cases = {
      {"p1\n`ifdef UVM\np2\n`else\np3\n`endif\np4", {}, {}, "AIAA"},
      {"`ifndef UVM\np1\n`endif", {}, {}, "A"},
      {"`ifdef UVM\np1\n`else\np2\n`endif", {"`define UVM"}, {}, "UU"},
      {"`ifdef UVM\np1\n`else\np2\n`endif", {}, {"UVM"}, "AI"},
      {"`define WIDE\n`ifdef WIDE\np1\n`else\np2\n`endif", {}, {}, "AI"},
      {"`ifdef WIDE\np1\n`endif\n`define WIDE", {}, {}, "U"},  // defined later: a second reading may see it
      {"`ifdef A\np1\n`elsif B\np2\n`elsif C\np3\n`else\np4\n`endif", {}, {"B"}, "IAII"},
      {"`ifdef A\np1\n`elsif B\np2\n`else\np3\n`endif", {"`define A"}, {"B"}, "UUI"},
      {"`ifdef A\n`ifdef B\np1\n`else\np2\n`endif\n`endif\np3", {}, {"B"}, "IIA"},
      {"`ifdef A\np1\n`ifdef B\np2\n`endif\n`endif", {"`define A\n`define B"}, {}, "UU"},
      {"`ifdef A\np1\n`ifdef B\np2\n`endif\n`endif", {"`define A"}, {}, "UI"},
      {"`ifdef VERILATOR\np1\n`endif\n`ifdef SYNTHESIS\np2\n`endif", {}, {}, "UU"},
      {"`ifdef (A && B)\np1\n`endif\np2", {}, {}, "UA"},
      {"`endif\np1", {}, {}, "U"},                     // unbalanced: nothing after it is decided
      {"`ifdef A p1\np2\n`endif\np3", {}, {}, "IIA"},  // code after the name stands in the arm
      // A `define in an arm nothing compiles defines nothing, in its own
      // text or another, however many arms deep the chain.
      {"`ifdef A\n`define B\n`endif\n`ifdef B\np1\n`endif", {}, {}, "I"},
      {"`ifdef WIDE\np1\n`endif", {"`ifdef NEVER\n`define WIDE\n`endif"}, {}, "I"},
      {"`ifdef WIDE\np1\n`endif", {"`ifdef NEVER\n`define WIDE\n`endif"}, {"WIDE"}, "A"},
      {"`ifdef C\np1\n`endif", {"`ifdef B\n`define C\n`endif", "`ifdef A\n`define B\n`endif"}, {}, "I"},
      {"`ifdef C\np1\n`endif", {"`ifdef B\n`define C\n`endif", "`ifdef A\n`define B\n`endif"}, {"A"}, "U"},
      {"`ifdef RVFI\np1\n`endif", {"`ifdef RISCV_FORMAL\n`define RVFI\n`endif"}, {"RVFI"}, "A"},
      // Two macros each defined only in the other's arm are never defined.
      {"`ifdef X\np1\n`endif", {"`ifdef X\n`define Y\n`endif", "`ifdef Y\n`define X\n`endif"}, {}, "I"},
      // An undef the text reads above its test decides it, as a define does,
      // unless an include in between may define the macro again.
      {"`define CHK\n`undef CHK\n`ifdef CHK\np1\n`endif", {}, {}, "I"},
      {"`undef CHK\n`ifdef CHK\np1\n`else\np2\n`endif", {}, {"CHK"}, "IA"},
      {"`ifdef CHK\np1\n`endif", {"`undef CHK"}, {"CHK"}, "U"},
      {"`undef CHK\n`include \"a.svh\"\n`ifdef CHK\np1\n`endif", {"`define CHK"}, {"CHK"}, "U"},
      {"`undef CHK\n`include \"a.svh\"\n`ifdef CHK\np1\n`endif", {}, {"CHK"}, "I"},
      {"`define CHK\n`include \"a.svh\"\n`ifdef CHK\np1\n`endif", {"`undef CHK"}, {}, "U"},
      {"`define CHK\n`ifdef CHK\np1\n`endif", {"`undef CHK"}, {}, "A"},
      // A define above a test, in its own text, leaves an arm out, and what
      // that arm defines counts nowhere.
      {"`define A\n`ifndef A\n`define B\n`endif\n`ifdef B\np1\n`endif", {}, {}, "I"},
      {"`ifdef B\np1\n`endif", {"`undef A\n`ifdef A\n`define B\n`endif"}, {"A"}, "I"},
      {"`ifdef B\np1\n`endif", {"`ifdef A\n`define B\n`endif\n`undef A"}, {"A"}, "U"},
      // An undef in an arm nothing compiles undefines nothing.
      {"`ifdef CHK\np1\n`endif", {"`ifdef NEVER\n`undef CHK\n`endif"}, {"CHK"}, "A"},
      // A define or undef in an undecided arm leaves the macro undecided.
      {"`ifdef VCS\n`undef CHK\n`endif\n`ifdef CHK\np1\n`endif", {}, {"CHK"}, "U"},
      {"`ifdef VCS\n`define CHK\n`endif\n`ifdef CHK\np1\n`endif", {}, {}, "U"},
      {"`ifdef CHK\np1\n`endif", {"`undefineall"}, {"CHK"}, "U"},
      // A build that may define macros tarvek does not read leaves every
      // macro it does not know undecided, but not one a text undefines.
      {"`ifdef CHK\np1\n`else\np2\n`endif", {}, {}, "UU", true},
      {"`undef CHK\n`ifdef CHK\np1\n`endif", {}, {}, "I", true},
      // A definition whose line comment a backslash ends, with more on the
      // next line, ends where compilers differ: what it defines below, and
      // what it defines everywhere, is not told.
      {"`define MSG 1 // note \\\n`define X\n`ifdef X\np1\n`endif", {}, {}, "U"},
      {"`ifdef Z\np1\n`endif", {"`define MSG 1 // note \\\r\n`undef Y"}, {}, "U"},
      {"`define MSG 1 // note\n`define X\n`ifdef X\np1\n`endif", {}, {}, "A"},
      {"`define MSG 1 // note \\\n\n`define X\n`ifdef X\np1\n`endif", {}, {}, "A"},
  };
  for (const Case& c : cases) {
    std::vector<Define> built;
    for (const std::string& name : c.built) built.push_back(predefine(name, std::nullopt));
    std::vector<Directives> read;
    for (const std::string& other : c.others) {
      const auto lexed = vlog_parser::lexer::tokenize(other);
      ASSERT_TRUE(lexed) << other;
      read.push_back(directives_of(lexed->tokens()));
    }
    const auto lexed = vlog_parser::lexer::tokenize(c.text);
    ASSERT_TRUE(lexed) << c.text;
    read.push_back(directives_of(lexed->tokens()));
    std::vector<const Directives*> texts;
    for (const Directives& d : read) texts.push_back(&d);
    const ProjectDefines defines(texts, built, c.more);
    const Arms arms(lexed->tokens(), defines);
    std::string got;
    for (int k = 1;; ++k) {
      const std::size_t at = c.text.find("p" + std::to_string(k));
      if (at == std::string::npos) break;
      const Arm arm = arms.at(static_cast<std::uint32_t>(at)).arm;
      got += arm == Arm::Active ? 'A' : arm == Arm::Inactive ? 'I' : 'U';
    }
    EXPECT_EQ(got, c.expected) << c.text << "\nbeside: " << testing::PrintToString(c.others);
  }
}

// A chain of macros, each defined in the arm of the one before and written
// against the order the texts are read in, is read to its end.
TEST(Arms, ChainAgainstTheReadingOrder) {
  constexpr int kLinks = 200;
  std::vector<std::string> others;
  for (int k = kLinks; k >= 1; --k)
    others.push_back("`ifdef M" + std::to_string(k - 1) + "\n`define M" + std::to_string(k) + "\n`endif");
  std::vector<Directives> read;
  for (const std::string& other : others)
    read.push_back(directives_of(vlog_parser::lexer::tokenize(other)->tokens()));
  std::vector<const Directives*> texts;
  for (const Directives& d : read) texts.push_back(&d);
  const std::string text = "`ifdef M" + std::to_string(kLinks) + "\np1\n`endif";
  const auto lexed = vlog_parser::lexer::tokenize(text);
  ASSERT_TRUE(lexed);
  const auto arm = [&](std::vector<Define> built) {
    const ProjectDefines defines(texts, built);
    return Arms(lexed->tokens(), defines).at(static_cast<std::uint32_t>(text.find("p1"))).arm;
  };
  EXPECT_EQ(arm({}), Arm::Inactive);
  EXPECT_EQ(arm({predefine("M0", std::nullopt)}), Arm::Undecided);
}

// What one file of a unit leaves defined reaches the files after it; `p1`
// of the last text stands in the arm expected, the texts before it read in
// order. A macro whose code writes directives writes them where invoked.
TEST(Arms, CarriedToTheFilesCompiledAfter) {
  struct Case {
    std::vector<std::string> before;  // the unit's texts before the last, in order
    std::string text;
    std::vector<std::string> built;
    char expected;
  };
  const std::string probe = "`ifdef X\np1\n`endif";
  const std::vector<Case> cases = {
      {{"`undef X"}, probe, {"X"}, 'I'},
      {{"`ifdef Y\n`undef X\n`endif"}, probe, {"X", "Y"}, 'I'},
      {{"`undef X", "`define X"}, probe, {"X"}, 'A'},
      {{"`define X"}, probe, {}, 'A'},
      // An include after it, an arm it leaves open, a directive the reading
      // does not follow, or a define in an undecided arm: nothing is carried.
      {{"`undef X\n`include \"x.svh\""}, probe + "\n`define X", {"X"}, 'U'},
      {{"`undef X\n`include \"x.svh\""}, probe, {"X"}, 'I'},
      {{"`undef X\n`ifdef Y"}, probe, {"X"}, 'U'},
      {{"`undef X\n`endif"}, probe, {"X"}, 'U'},
      {{"`ifdef VCS\n`define X\n`endif"}, probe, {}, 'U'},
      // Over several files: a state reaches past files that do not touch
      // it, decides the arms of the files after it, and is forgotten past an
      // include where something may change it, past a file that leaves an
      // arm open, or past a write in an undecided arm, until written again.
      {{"`define X", "`define Y", "`define Z"}, probe, {}, 'A'},
      {{"`define D0", "`ifdef D0\n`define X\n`endif"}, probe, {}, 'A'},
      {{"`define D0", "`undef X\n`ifndef D0\n`define X\n`endif"}, probe, {}, 'I'},
      {{"`define D0", "`include \"x.svh\"\n`ifdef D0\n`define X\n`endif"}, probe, {}, 'A'},
      {{"`define D0", "`include \"x.svh\"\n`ifdef D0\n`define X\n`endif"}, probe + "\n`undef D0", {}, 'U'},
      {{"`undef X", "`include \"x.svh\"", "`define Y"}, probe + "\n`define X", {"X"}, 'U'},
      {{"`undef X", "`include \"x.svh\"", "`undef X"}, probe + "\n`define X", {"X"}, 'I'},
      {{"`undef X", "`ifdef Y", "`define Y"}, probe, {"X"}, 'U'},
      {{"`undef X", "`ifdef Y", "`undef X"}, probe, {"X"}, 'I'},
      {{"`undef X", "`ifdef VCS\n`define X\n`endif", "`define Y"}, probe, {"X"}, 'U'},
      // Macros that write directives where they are invoked.
      {{"`define DEF_X `define X"}, "`DEF_X\n" + probe, {}, 'A'},
      {{"`define UNDEF_X `undef X"}, "`UNDEF_X\n" + probe, {"X"}, 'I'},
      {{"`define DEF(n) `define n"}, "`DEF(Y)\n" + probe, {}, 'U'},
      {{"`define DEF_X `define X\n`define ID(a) a"}, "`ID(`DEF_X)\n" + probe, {}, 'U'},
      {{"`define DEF_X `define X\n`define CALL(K) `DEF_``K"}, "`CALL(X)\n" + probe, {}, 'A'},
      {{"`define UN_X `undef X\n`define CALL(K=X) `UN_``K"}, "`CALL()\n" + probe, {"X"}, 'I'},
  };
  for (const Case& c : cases) {
    std::vector<Define> built;
    for (const std::string& name : c.built) built.push_back(predefine(name, std::nullopt));
    std::vector<vlog_parser::lexer::TokenList> lexed;
    for (const std::string& t : c.before) lexed.push_back(vlog_parser::lexer::tokenize(t).value());
    lexed.push_back(vlog_parser::lexer::tokenize(c.text).value());
    vlog_parser::defines::DefineTable table;
    for (const auto& l : lexed) {
      for (auto& d : vlog_parser::defines::collect_defines(l.tokens())) table.push_back(std::move(d));
    }
    std::vector<const Define*> definitions;
    for (const Define& d : table) definitions.push_back(&d);
    std::vector<Source> sources;
    for (const std::string& t : c.before)
      sources.emplace_back("b" + std::to_string(sources.size()) + ".sv", t);
    sources.emplace_back("t.sv", c.text);
    const std::vector<FileText> files = file_texts(sources);
    Scope scope = Scope::build(Project{files});
    JoinedMacros joined(scope, JoinedMacros::Counted::Every);
    const Writers writers = writers_among(definitions, joined);
    std::vector<Directives> read;
    for (const auto& l : lexed) read.push_back(directives_of(l.tokens(), &writers));
    std::vector<const Directives*> texts;
    for (const Directives& d : read) texts.push_back(&d);
    const ProjectDefines defines(texts, built, false, writers);
    Carried unit;
    for (std::size_t k = 0; k + 1 < read.size(); ++k) unit.read(&read[k], defines);
    const Arms arms(lexed.back().tokens(), defines, &unit, unit.size());
    const Arm arm = arms.at(static_cast<std::uint32_t>(c.text.find("p1"))).arm;
    EXPECT_EQ(arm == Arm::Active     ? 'A'
              : arm == Arm::Inactive ? 'I'
                                     : 'U',
              c.expected)
        << testing::PrintToString(c.before) << "\nthen: " << c.text;
  }
}

// Which definition of a macro the unit's texts leave in force for the text
// compiled after them: the last that a compiled stretch makes, none past an
// `undef, untold past an include left unread or past a define in an arm
// left undecided.
TEST(Arms, DefinitionInForceCarriedToTheFilesCompiledAfter) {
  struct Case {
    std::vector<std::string> before;  // the unit's texts, in order
    std::string expected;             // the code in force, "undefined" or "untold"
  };
  const std::vector<Case> cases = {
      {{}, "untold"},
      {{"`define M a"}, "a"},
      {{"`define M a", "`define M b"}, "b"},
      {{"`define M a\n`define M b"}, "b"},
      {{"`define M a", "`define Y"}, "a"},
      {{"`define M a", "`undef M"}, "undefined"},
      {{"`define M a", "`ifdef Y\n`define M b\n`else\n`define M c\n`endif"}, "c"},
      {{"`define M a", "`ifdef VCS\n`define M b\n`endif"}, "untold"},
      {{"`define M a\n`include \"x.svh\""}, "untold"},
      {{"`define M a", "`include \"x.svh\""}, "untold"},
      {{"`define M a", "`ifdef Y"}, "untold"},
  };
  const auto key = [](const std::string& code) {
    const std::string text = "`define M " + code;
    const auto lexed = vlog_parser::lexer::tokenize(text).value();
    return definition_key(vlog_parser::defines::collect_defines(lexed.tokens()).front());
  };
  for (const Case& c : cases) {
    std::vector<Directives> read;
    for (const std::string& t : c.before)
      read.push_back(directives_of(vlog_parser::lexer::tokenize(t)->tokens()));
    std::vector<const Directives*> texts;
    for (const Directives& d : read) texts.push_back(&d);
    const ProjectDefines defines(texts, {});
    Carried unit;
    for (const Directives& d : read) unit.read(&d, defines);
    const InForce held = unit.in_force_before(unit.size(), "M");
    std::string got = !held.told ? "untold" : held.definition == 0 ? "undefined" : "?";
    for (const std::string code : {"a", "b", "c"}) {
      if (held.told && held.definition == key(code)) got = code;
    }
    EXPECT_EQ(got, c.expected) << testing::PrintToString(c.before);
  }
}

// A scope reads what the project defines from its texts as they stand, its
// build's defines and the headers outside it, though a cache keeps the last
// reading between scopes.
TEST(Arms, ProjectDefinesFollowTheProject) {
  Cache cache;
  const auto wide = [&](const std::string& aa, std::span<const Define> built, bool more,
                        std::span<const FileText> outside) {
    const std::vector<Source> sources = {{"rtl/aa.sv", aa}, {"rtl/cnt.sv", "`ifdef WIDE\n`endif\n"}};
    const std::vector<FileText> files = file_texts(sources);
    Scope scope = Scope::build(Project{files, nullptr, &cache, outside, built, more});
    const std::optional<bool> got = scope.project_defines().defined("WIDE");
    return got ? (*got ? "defined" : "undefined") : "undecided";
  };
  const std::string compiled = "`define WIDE\n";
  const std::string left_out = "`ifdef NEVER\n`define WIDE\n`endif\n";
  const std::vector<Define> built = {predefine("WIDE", std::nullopt)};
  const std::vector<Source> header = {{"inc/wide.svh", "`define WIDE\n"}};
  const std::vector<FileText> outside = file_texts(header);
  EXPECT_STREQ(wide(compiled, {}, false, {}), "undecided");
  EXPECT_STREQ(wide(left_out, {}, false, {}), "undefined");
  EXPECT_STREQ(wide(left_out, built, false, {}), "defined");
  EXPECT_STREQ(wide(left_out, {}, true, {}), "undecided");
  EXPECT_STREQ(wide(left_out, {}, false, outside), "undecided");
  EXPECT_STREQ(wide(left_out + "`undefineall\n", built, false, {}), "undecided");
  // A text with no condition tells what it defines through its define
  // table, unless a definition in it ends where compilers differ.
  EXPECT_STREQ(wide("`define MSG 1 // note \\\n`undef OTHER\n", {}, false, {}), "undecided");
  EXPECT_STREQ(wide("`define MSG 1 // note\n`undef OTHER\n", {}, false, {}), "undefined");
  EXPECT_STREQ(wide(left_out, {}, false, {}), "undefined");
}

}  // namespace arms_test
}  // namespace vlog_refactor::scope

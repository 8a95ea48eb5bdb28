#include "vlog_refactor/scope/arms.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vlog_parser/lexer/lexer.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::scope {
namespace arms_test {

using vlog_parser::defines::Define;

// Each probe `p1`, `p2`, ... of a text stands in an arm: `A`ctive,
// `I`nactive or `U`ndecided, as the text and the project's other defines
// decide.
TEST(Arms, DecidedByTheProjectsDefines) {
  struct Case {
    std::string text;
    std::vector<std::string> elsewhere;  // macros another file defines
    std::vector<std::string> built;      // macros the file list defines
    std::string expected;                // one letter per probe
  };
  const std::vector<Case> cases = {
      {"p1\n`ifdef UVM\np2\n`else\np3\n`endif\np4", {}, {}, "AIAA"},
      {"`ifndef UVM\np1\n`endif", {}, {}, "A"},
      {"`ifdef UVM\np1\n`else\np2\n`endif", {"UVM"}, {}, "UU"},
      {"`ifdef UVM\np1\n`else\np2\n`endif", {}, {"UVM"}, "AI"},
      {"`define WIDE\n`ifdef WIDE\np1\n`else\np2\n`endif", {}, {}, "AI"},
      {"`ifdef WIDE\np1\n`endif\n`define WIDE", {}, {}, "U"},  // defined later: a second reading may see it
      {"`define WIDE\n`undef WIDE\n`ifdef WIDE\np1\n`endif", {}, {}, "U"},
      {"`ifdef A\np1\n`elsif B\np2\n`elsif C\np3\n`else\np4\n`endif", {}, {"B"}, "IAII"},
      {"`ifdef A\np1\n`elsif B\np2\n`else\np3\n`endif", {"A"}, {"B"}, "UUI"},
      {"`ifdef A\n`ifdef B\np1\n`else\np2\n`endif\n`endif\np3", {}, {"B"}, "IIA"},
      {"`ifdef A\np1\n`ifdef B\np2\n`endif\n`endif", {"A", "B"}, {}, "UU"},
      {"`ifdef A\np1\n`ifdef B\np2\n`endif\n`endif", {"A"}, {}, "UI"},
      {"`ifdef VERILATOR\np1\n`endif\n`ifdef SYNTHESIS\np2\n`endif", {}, {}, "UU"},
      {"`ifdef (A && B)\np1\n`endif\np2", {}, {}, "UA"},
      {"`endif\np1", {}, {}, "U"},                     // unbalanced: nothing after it is decided
      {"`ifdef A p1\np2\n`endif\np3", {}, {}, "UUU"},  // a directive line that holds more
      {"`ifdef A\n`define B\n`endif\n`ifdef B\np1\n`endif", {}, {}, "U"},
  };
  for (const Case& c : cases) {
    std::vector<Define> others;
    for (const std::string& name : c.elsewhere) others.push_back(predefine(name, std::nullopt));
    std::vector<Define> built;
    for (const std::string& name : c.built) built.push_back(predefine(name, std::nullopt));
    std::vector<const Define*> sources;
    for (const Define& d : others) sources.push_back(&d);
    // A define of the text itself counts as one the project holds.
    const auto lexed = vlog_parser::lexer::tokenize(c.text);
    ASSERT_TRUE(lexed) << c.text;
    const vlog_parser::defines::DefineTable own = vlog_parser::defines::collect_defines(lexed->tokens());
    for (const Define& d : own) sources.push_back(&d);
    const ProjectDefines defines(sources, {}, built);
    const Arms arms(lexed->tokens(), defines);
    std::string got;
    for (int k = 1;; ++k) {
      const std::size_t at = c.text.find("p" + std::to_string(k));
      if (at == std::string::npos) break;
      const Arm arm = arms.at(static_cast<std::uint32_t>(at)).arm;
      got += arm == Arm::Active ? 'A' : arm == Arm::Inactive ? 'I' : 'U';
    }
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

}  // namespace arms_test
}  // namespace vlog_refactor::scope

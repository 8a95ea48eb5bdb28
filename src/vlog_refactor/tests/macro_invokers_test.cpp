// Which definitions invoke each macro, by name, through a pasted name, or,
// past the bound of the names it may join into, any macro.

#include "vlog_refactor/scope/macro_invokers.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::scope {
namespace macro_invokers_test {

// The names of the definitions handed for each macro asked, in one walk,
// sorted.
std::vector<std::string> invokers(const MacroInvokers& graph, const std::vector<std::string>& asked) {
  MacroInvokers::Walk walk;
  std::vector<std::string> out;
  for (const std::string& m : asked) {
    graph.each_invoker(m, walk, [&](const vlog_parser::defines::Define& d) { out.push_back(d.name); });
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(MacroInvokers, ByNameByPatternAndPastTheBound) {
  struct Case {
    std::size_t names;  // `define p<i>_zz x, for i below it
    std::vector<std::string> asked;
    std::vector<std::string> invokers;
  };
  const std::size_t most = DefinedNames::kMostJoined;
  const Case cases[] = {
      {2, {"LEAF"}, {"CALLS"}},
      // Two definitions of one pattern: handed once a walk, whatever names
      // of it are asked.
      {2, {"p0_zz", "p1_zz"}, {"V", "W"}},
      {2, {"p9_zz"}, {}},
      {most, {"p0_zz"}, {"V", "W"}},
      {most, {"LEAF"}, {"CALLS"}},
      // Past the bound the pattern's definitions may invoke any macro.
      {most + 1, {"LEAF"}, {"CALLS", "V", "W"}},
      {most + 1, {"LEAF", "p0_zz"}, {"CALLS", "V", "W"}},
      {most + 1, {"unknown"}, {"V", "W"}},
  };
  for (const Case& c : cases) {
    std::string defs =
        "`define LEAF x\n"
        "`define CALLS `LEAF\n"
        "`define W(A) `p``A``_zz\n"
        "`define V(B) `p``B``_zz\n";
    for (std::size_t i = 0; i < c.names; ++i) defs += fmt::format("`define p{}_zz x\n", i);
    const std::vector<Source> sources = {{"dv/defs.svh", defs}};
    const std::vector<FileText> texts = file_texts(sources);
    Scope scope = Scope::build(Project{texts});
    JoinedMacros reading(scope);
    MacroInvokers graph(reading);
    for (const vlog_parser::defines::Define& d : scope.index().defines.front()) graph.add(d);
    EXPECT_EQ(invokers(graph, c.asked), c.invokers) << c.names << " names, asked " << c.asked.front();
  }
}

}  // namespace macro_invokers_test
}  // namespace vlog_refactor::scope

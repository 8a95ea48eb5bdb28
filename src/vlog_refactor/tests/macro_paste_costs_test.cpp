// What the reading of headers that macros paste costs, counted, not timed:
// about linear in the macros and the headers, so that 4 times the input
// costs at most about 4 times the operations. A search among the macros
// counts the names it may compare with, not the searches, so one that reads
// every macro name for each look costs the square of the macros.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::scope {
namespace macro_paste_costs_test {

// A class invoking n macros, `define PI `include "hI.svh", each header
// guarded (`ifndef HI / `define HI / int mI; / `endif), beside its member x,
// and a function returning x + m<n-1>; the invocations in the class's body
// or in the function's.
std::vector<Source> invokers(std::size_t n, bool in_function) {
  std::vector<Source> sources;
  std::string text;
  std::string invocations;
  for (std::size_t k = 0; k < n; ++k) {
    const std::string i = std::to_string(k);
    sources.push_back(
        {"h" + i + ".svh", "`ifndef H" + i + "\n`define H" + i + "\nint m" + i + ";\n`endif\n"});
    text += "`define P" + i + " `include \"h" + i + ".svh\"\n";
    invocations += "`P" + i + "\n";
  }
  text += "class k;\nint x = 1;\n";
  if (!in_function) text += invocations;
  text += "function int f();\n";
  if (in_function) text += invocations;
  text += "return x + m" + std::to_string(n - 1) + ";\nendfunction\nendclass\n";
  sources.push_back({"k.sv", text});
  return sources;
}

// The operations the references at the member and the definition at
// m<n-1> count, each in a scope of its own.
struct Counted {
  std::uint64_t sought = 0;  // macro_names_sought
  std::uint64_t includes = 0;
  std::size_t references = 0;
  std::string defined_in;  // the file of the declaration definition answers
};

Counted count_invokers(std::size_t n, bool in_function) {
  const std::vector<Source> sources = invokers(n, in_function);
  const std::vector<FileText> files = file_texts(sources);
  const std::string& text = sources.back().second;
  Counted out;
  {
    Scope scope = Scope::build(Project{files, nullptr, nullptr});
    const auto located = scope.locate("k.sv", static_cast<std::uint32_t>(text.find("x = 1")));
    if (!located) return out;
    const auto occurrences = scope.collect_occurrences(*located);
    if (!occurrences) return out;
    for (const auto& [source, ranges] : *occurrences) out.references += ranges.size();
    out.sought += scope.macro_names_sought();
    out.includes += scope.includes_read();
  }
  {
    Scope scope = Scope::build(Project{files, nullptr, nullptr});
    const auto located = scope.locate("k.sv", static_cast<std::uint32_t>(text.find("+ m") + 2));
    if (!located) return out;
    out.defined_in = scope.path_of(located->file);
    out.sought += scope.macro_names_sought();
    out.includes += scope.includes_read();
  }
  return out;
}

// Which of the pasting macros a file invokes is read in one pass over its
// text, not one per macro; which of them paste a header is read once for
// all the headers, not once per header asked about.
TEST(MacroPasteCosts, ManyInvokersCostLinearTime) {
  constexpr std::size_t kMacros = 200;
  for (const bool in_function : {false, true}) {
    SCOPED_TRACE(in_function ? "invoked in the function" : "invoked in the class");
    const Counted small = count_invokers(kMacros, in_function);
    const Counted large = count_invokers(4 * kMacros, in_function);
    EXPECT_EQ(small.references, 2u);
    EXPECT_EQ(small.defined_in, "h" + std::to_string(kMacros - 1) + ".svh");
    EXPECT_EQ(large.defined_in, "h" + std::to_string(4 * kMacros - 1) + ".svh");
    // A few looks a file and a few includes a header, each a step or two;
    // one a macro per header, or one a header per macro, would be kMacros
    // times that.
    EXPECT_LE(small.sought, 32 * kMacros);
    EXPECT_LE(small.includes, 16 * kMacros);
    EXPECT_LE(large.sought, 5 * small.sought);
    EXPECT_LE(large.includes, 5 * small.includes);
  }
}

// A chain of n macros ending in an include, `define M0 `include "loc.svh",
// each `define Mi `M<i-1>, invoked last in a function beside the class's
// member: the macros that paste a header are gathered with one look a
// definition, not a search among those gathered.
TEST(MacroPasteCosts, ChainOfPastingMacrosCostsLinearTime) {
  const auto sought = [](std::size_t n) {
    std::string text = "`define M0 `include \"loc.svh\"\n";
    for (std::size_t k = 1; k < n; ++k)
      text += "`define M" + std::to_string(k) + " `M" + std::to_string(k - 1) + "\n";
    text += "class k;\nint x = 1;\nfunction int get();\n`M" + std::to_string(n - 1) +
            "\nreturn x;\nendfunction\nfunction void run();\n$display(\"%0d %0d\", get(), x);\n"
            "endfunction\nendclass\n";
    const std::vector<Source> sources = {{"k.sv", text}, {"loc.svh", "int x = 3;\n"}};
    const std::vector<FileText> files = file_texts(sources);
    Scope scope = Scope::build(Project{files, nullptr, nullptr});
    const auto located = scope.locate("k.sv", static_cast<std::uint32_t>(text.find("), x)") + 3));
    EXPECT_TRUE(located && scope.path_of(located->file) == "k.sv") << n;
    return scope.macro_names_sought();
  };
  constexpr std::size_t kMacros = 1000;
  const std::uint64_t small = sought(kMacros);
  EXPECT_GE(small, kMacros);
  EXPECT_LE(small, 8 * kMacros);
  EXPECT_LE(sought(4 * kMacros), 5 * small);
}

}  // namespace macro_paste_costs_test
}  // namespace vlog_refactor::scope

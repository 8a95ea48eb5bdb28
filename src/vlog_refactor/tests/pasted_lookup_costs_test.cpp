// What looking names up among many pasted headers costs, counted, not
// timed: the include directives the lookups read grow about linearly with
// the pastes, so that 4 times the input costs at most about 5 times the
// steps. A lookup that reads every paste of its body, for each of the many
// uses, reads the square of the pastes.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vlog_refactor/check/print.h"
#include "vlog_refactor/rename/rename.h"
#include "vlog_refactor/scope/scope.h"
#include "vlog_semantic/external.h"

namespace vlog_refactor::scope {
namespace pasted_lookup_costs_test {

// A project, the file its position is in, and where: `skip` bytes into
// the first spelling of `at`.
struct Shape {
  std::vector<Source> sources;
  std::string file;
  std::string at;
  std::size_t skip = 0;
};

// n headers hI.svh, each declaring a class cI with a member m, pasted into
// a module beside `import p::*;` (p declares every seventh class name), n
// handles `cI oI = new;` and uses `oI.m = I;`; at the last use's member.
Shape handles(std::size_t n) {
  Shape s;
  std::string package = "package p;\n";
  std::string top = "module top;\nimport p::*;\n";
  std::string uses = "initial begin\n";
  for (std::size_t k = 0; k < n; ++k) {
    const std::string i = std::to_string(k);
    s.sources.push_back(
        {"h" + i + ".svh", "class c" + i + ";\nint m;\nfunction void v();\nendfunction\nendclass\n"});
    if (k % 7 == 0) package += "class c" + i + ";\nint m;\nendclass\n";
    top += "`include \"h" + i + ".svh\"\n";
    uses += "o" + i + ".m = " + i + ";\n";
  }
  for (std::size_t k = 0; k < n; ++k) top += "c" + std::to_string(k) + " o" + std::to_string(k) + " = new;\n";
  s.sources.push_back({"p.sv", package + "endpackage\n"});
  s.sources.push_back({"top.sv", top + uses + "end\nendmodule\n"});
  s.file = "top.sv";
  s.at = "o" + std::to_string(n - 1) + ".m =";
  s.skip = s.at.size() - 3;
  return s;
}

// n pairs `import pI::*;` / `include "hI.svh" (int xI = 3;) at a file's
// top, the packages in another file, then a module printing each xI; at
// the last use.
Shape imports(std::size_t n) {
  Shape s;
  std::string packages;
  std::string top;
  std::string uses = "module m;\ninitial begin\n";
  for (std::size_t k = 0; k < n; ++k) {
    const std::string i = std::to_string(k);
    s.sources.push_back({"h" + i + ".svh", "int x" + i + " = 3;\n"});
    packages += "package p" + i + ";\nint y" + i + ";\nendpackage\n";
    top += "import p" + i + "::*;\n`include \"h" + i + ".svh\"\n";
    uses += "$display(x" + i + ");\n";
  }
  s.sources.push_back({"pkgs.sv", packages});
  s.sources.push_back({"top.sv", top + uses + "end\nendmodule\n"});
  s.file = "top.sv";
  s.at = "x" + std::to_string(n - 1) + ");";
  return s;
}

// n lines `include "h.svh" int vI = hv; in a module, the header guarded and
// declaring hv; at the last hv.
Shape guarded(std::size_t n) {
  Shape s;
  s.sources.push_back({"h.svh", "`ifndef H_SVH\n`define H_SVH\nint hv = 1;\n`endif\n"});
  std::string top = "module top;\n";
  for (std::size_t k = 0; k < n; ++k) top += "`include \"h.svh\" int v" + std::to_string(k) + " = hv;\n";
  s.sources.push_back({"top.sv", top + "endmodule\n"});
  s.file = "top.sv";
  s.at = "hv;\nendmodule";
  return s;
}

struct Counted {
  std::uint64_t steps = 0;  // include directives read
  std::size_t places = 0;   // of the name found
  std::string declared_in;
};

// Locates the name at the shape's position and collects its places, in a
// scope of its own.
Counted count(const Shape& shape) {
  const std::vector<FileText> files = file_texts(shape.sources);
  const std::string& text = shape.sources.back().second;
  Counted out;
  Scope scope = Scope::build(Project{files, nullptr, nullptr});
  const auto located = scope.locate(shape.file, static_cast<std::uint32_t>(text.find(shape.at) + shape.skip));
  if (!located) return out;
  out.declared_in = scope.path_of(located->file);
  const auto occurrences = scope.collect_occurrences(*located);
  if (!occurrences) return out;
  for (const auto& [source, ranges] : *occurrences) out.places += ranges.size();
  out.steps = scope.includes_read();
  return out;
}

TEST(PastedLookupCosts, ManyPastesInOneBodyCostLinearSteps) {
  struct Case {
    std::string name;
    std::function<Shape(std::size_t)> make;
    std::function<std::string(std::size_t)> declared_in;
    std::function<std::size_t(std::size_t)> places;
  };
  const auto last = [](std::size_t n) { return "h" + std::to_string(n - 1) + ".svh"; };
  const auto two = [](std::size_t) -> std::size_t { return 2; };
  const Case cases[] = {
      {"the member of a handle whose class a header declares beside an import", handles, last, two},
      {"a name a header declares among imports at a file's top", imports, last, two},
      {"a name one guarded header declares, pasted on every line", guarded,
       [](std::size_t) { return std::string("h.svh"); }, [](std::size_t n) { return n + 1; }},
  };
  constexpr std::size_t kPastes = 250;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Counted small = count(c.make(kPastes));
    const Counted large = count(c.make(4 * kPastes));
    EXPECT_EQ(small.declared_in, c.declared_in(kPastes));
    EXPECT_EQ(large.declared_in, c.declared_in(4 * kPastes));
    EXPECT_EQ(small.places, c.places(kPastes));
    EXPECT_EQ(large.places, c.places(4 * kPastes));
    EXPECT_LE(small.steps, 16 * kPastes);
    EXPECT_LE(large.steps, 5 * small.steps);
  }
}

// What the second of two requests at the shape's position, over a project
// that did not change between them, looks up of the paths its files leave
// open (in `places`, what the first looked up); and where it finds the
// name.
Counted warm_paths(const Shape& shape) {
  const auto held = std::make_shared<const Shape>(shape);
  const std::vector<FileText> files = file_texts(held->sources);
  const std::string& text = held->sources.back().second;
  const auto offset = static_cast<std::uint32_t>(text.find(held->at) + held->skip);
  Cache cache;
  Project project{files, nullptr, &cache};
  project.holder = held;
  Counted out;
  const std::uint64_t cold = vlog_semantic::workspace::paths_looked_up();
  (void)Scope::build(project).locate(held->file, offset);
  const std::uint64_t before = vlog_semantic::workspace::paths_looked_up();
  out.places = before - cold;
  Scope scope = Scope::build(project);
  const auto located = scope.locate(held->file, offset);
  out.steps = vlog_semantic::workspace::paths_looked_up() - before;
  if (located) out.declared_in = scope.path_of(located->file);
  return out;
}

// Every open name of a file importing n packages may be found through each
// package: the first request looks each name up once or twice, not once
// per package. A request whose project did not change since the last one
// reads the analysis kept with the project's reading, and looks nothing up
// again.
TEST(PastedLookupCosts, AWarmLookupAmongImportsLooksNoPathUpAgain) {
  constexpr std::size_t kPairs = 150;
  const Counted small = warm_paths(imports(kPairs));
  const Counted large = warm_paths(imports(4 * kPairs));
  EXPECT_EQ(small.declared_in, "h" + std::to_string(kPairs - 1) + ".svh");
  EXPECT_EQ(large.declared_in, "h" + std::to_string(4 * kPairs - 1) + ".svh");
  EXPECT_LE(large.places, 5 * small.places) << "the first request looks each open name up per import";
  EXPECT_LE(small.steps, 4 * kPairs);
  EXPECT_LE(large.steps, 5 * small.steps + 4 * kPairs);
}

// The rename at the last hv of `guarded(n)`: the comparisons its check
// made to leave the renamed uses out of the files' prints.
std::uint64_t left_out_steps(std::size_t n) {
  const Shape shape = guarded(n);
  const std::vector<FileText> files = file_texts(shape.sources);
  const std::string& text = shape.sources.back().second;
  const std::uint64_t before = check::left_out_comparisons();
  const auto r =
      rename::rename(Project{files}, shape.file, static_cast<std::uint32_t>(text.find(shape.at)), "hz");
  EXPECT_TRUE(r.ok()) << n << ": " << (r.ok() ? std::string() : r.error());
  return check::left_out_comparisons() - before;
}

// The check of a rename prints each watched file before and after, leaving
// out the n uses it renamed: each of the file's about 2n names asks whether
// one of them covers it, a binary search of log n comparisons, where a scan
// of them all makes n.
TEST(PastedLookupCosts, TheCheckLeavesManyUsesOutByBinarySearch) {
  for (const std::size_t n : {std::size_t{250}, std::size_t{1000}}) {
    const std::uint64_t steps = left_out_steps(n);
    EXPECT_GE(steps, n) << n;
    EXPECT_LE(steps, 4 * n * std::bit_width(n)) << n;
  }
}

}  // namespace pasted_lookup_costs_test
}  // namespace vlog_refactor::scope

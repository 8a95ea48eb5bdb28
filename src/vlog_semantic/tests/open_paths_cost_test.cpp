// What a file that leaves n names open among n imports of packages of
// other files builds and looks up, counted, not timed: each name may be
// found through every import, and a path per import for each name is n
// squared paths in the model (gigabytes at 16,000 imports) and n squared
// lookups in the index. Both must grow about linearly: 4 times the
// imports, at most about 5 times the count.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "vlog_semantic/external.h"
#include "vlog_semantic/index_overlay.h"
#include "vlog_semantic/tests/semantic_fixture.h"
#include "vlog_semantic/tests/workspace_fixture.h"

namespace vlog_semantic::workspace {
namespace open_paths_cost_test {

struct Counted {
  std::size_t paths = 0;     // Path objects the model holds
  std::uint64_t looked = 0;  // paths looked up against the index, then against an overlay of it
  std::size_t found = 0;     // names found, each in the package that declares it
};

// n lines `import pI::*;` at a file's top, then a module printing each xI
// and yI; the packages are in another file, and every fifth declares an x.
// Each name declared is found in its own package.
Counted count(std::size_t n) {
  std::string packages;
  std::string top;
  std::string uses = "module m;\ninitial begin\n";
  for (std::size_t k = 0; k < n; ++k) {
    packages += fmt::format("package p{0};\nint y{0};\n", k);
    if (k % 5 == 0) packages += fmt::format("int x{};\n", n - 1 - k);
    packages += "endpackage\n";
    top += fmt::format("import p{}::*;\n", k);
    uses += fmt::format("$display(x{0}, y{0});\n", k);
  }
  top += uses + "end\nendmodule\n";
  const testing::Files files = {{"pkgs.sv", packages}, {"top.sv", top}};
  const Semantics sem = vlog_semantic::testing::analyse(top).sem;
  const WorkspaceIndex index = testing::build(files);
  const IndexOverlay overlay(index, {});

  Counted out;
  std::unordered_set<const std::vector<model::Path>*> lists;
  for (const model::Reference& r : sem.references) {
    const auto* paths = std::get_if<model::resolution::Paths>(&r.resolution);
    if (paths == nullptr) continue;
    out.paths += paths->own.size();
    if (paths->shared && lists.insert(paths->shared.get()).second) out.paths += paths->shared->size();
  }
  const std::uint64_t before = paths_looked_up();
  const ExternalResolutions ext = resolve_external(sem.references, index);
  const ExternalResolutions over = resolve_external(sem.references, overlay);
  out.looked = paths_looked_up() - before;
  for (std::uint32_t k = 0; k < sem.references.size(); ++k) {
    const ExternalTarget* t = ext.get(model::ReferenceId{k});
    const ExternalTarget* o = over.get(model::ReferenceId{k});
    const auto* one = t ? std::get_if<target::Single>(t) : nullptr;
    const std::string& name = sem.references[k].name;
    if (one == nullptr || name.starts_with("p")) continue;  // the imports' packages
    EXPECT_TRUE(o && std::holds_alternative<target::Single>(*o) &&
                std::get<target::Single>(*o).def == one->def);
    // The package that declares the name is the one whose body holds it.
    const std::size_t at = packages.find("int " + name + ";");
    EXPECT_EQ(one->def.name_range.start, at + 4) << name;
    ++out.found;
  }
  return out;
}

TEST(OpenPathsCost, NamesLeftOpenAmongManyImportsShareOnePathList) {
  constexpr std::size_t kImports = 200;
  const Counted small = count(kImports);
  const Counted large = count(4 * kImports);
  EXPECT_EQ(small.found, kImports + kImports / 5);
  EXPECT_EQ(large.found, 4 * kImports + 4 * kImports / 5);
  // One path per import, kept once for all the module's names.
  EXPECT_LE(small.paths, 2 * kImports);
  EXPECT_LE(large.paths, 5 * small.paths);
  // A lookup or two for each of the 2n names, in the index and in the overlay.
  EXPECT_LE(small.looked, 2 * 2 * 2 * kImports);
  EXPECT_LE(large.looked, 5 * small.looked);
}

}  // namespace open_paths_cost_test
}  // namespace vlog_semantic::workspace

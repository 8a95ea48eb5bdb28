// The index with some files' texts replaced, read without copying the index:
// every lookup gives the list an index built over the replaced texts holds.

#include "vlog_semantic/index_overlay.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "vlog_semantic/analyze.h"
#include "vlog_semantic/external.h"
#include "vlog_semantic/tests/workspace_fixture.h"

namespace vlog_semantic::workspace {
namespace index_overlay_test {

// A file's place in this list doubles as its FileId in the cases below, so adding or reordering
// entries means revisiting their numbers. Some names are shared on purpose: top is defined in
// files 0 and 1, C in files 0 and 2, and q passes on what it imports from p.
const testing::Files kBase = {
    {"a.sv", "module top; endmodule\npackage p; int x; endpackage\nclass C; int n; endclass\n"},
    {"b.sv", "module leaf(input d); endmodule\nmodule top; endmodule\n"},
    {"c.sv", "class C; int n; int m; endclass\nmodule other; endmodule\n"},
    {"d.sv", "package q; import p::*; export p::*; endpackage\n"},
};

// Every name either index lists, as (container, name); the container is
// empty for a top-level name.
std::set<std::pair<std::string, std::string>> names_of(const WorkspaceIndex& a, const WorkspaceIndex& b) {
  // Taking the names of both indexes covers a name that the replacement drops as well as one it
  // adds. With leaf renamed to leaf2, both are looked up, and leaf must then give nothing.
  std::set<std::pair<std::string, std::string>> out;
  for (const WorkspaceIndex* ix : {&a, &b}) {
    for (const auto& [name, list] : ix->defs) out.emplace("", name);
    for (const auto& [container, names] : ix->members) {
      for (const auto& [name, list] : names) out.emplace(container, name);
    }
  }
  return out;
}

// Each looked-up reference with the files of the definitions it found, in
// reference order.
std::map<std::uint32_t, std::vector<std::uint32_t>> found(const ExternalResolutions& r) {
  std::map<std::uint32_t, std::vector<std::uint32_t>> out;
  for (const auto& [id, target] : r.targets) {
    // Indexing the map creates the entry before the kind of target is known, so a target that is
    // neither Single nor Multiple still shows up, with an empty list.
    std::vector<std::uint32_t>& files = out[model::index(id)];
    if (const auto* one = std::get_if<target::Single>(&target)) files.push_back(index(one->def.file));
    if (const auto* many = std::get_if<target::Multiple>(&target)) {
      for (const Def& d : many->defs) files.push_back(index(d.file));
    }
  }
  return out;
}

TEST(IndexOverlay, LooksUpWhatTheRebuiltIndexHolds) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::size_t, std::string>> replaced;  // file, new text
  };
  // Each number is a place in kBase. In the second case file 2 loses other and the member m of C,
  // and gains a top, so the list for top grows from files 0 and 1 to files 0, 1 and 2.
  const std::vector<Case> cases = {
      {"a definition renamed", {{1, "module leaf2(input d); endmodule\nmodule top; endmodule\n"}}},
      {"a second definition of a name", {{2, "class C; int n; endclass\nmodule top; endmodule\n"}}},
      {"members changed", {{0, "module top; endmodule\npackage p; int y; endpackage\nclass C; endclass\n"}}},
      {"two files, one emptied", {{0, ""}, {2, "module leaf(input e); endmodule\n"}}},
      {"nothing changed", {{1, kBase[1].second}}},
      {"an export dropped, another added",
       {{3, "package q; endpackage\n"}, {2, "package r; import p::x; export p::x; endpackage\n"}}},
  };
  const WorkspaceIndex base = testing::build(kBase);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::Files files = kBase;
    std::vector<Semantics> models;
    // The pointers kept in `replaced` point into this vector. Without room for every model up
    // front, a later push_back could reallocate and leave the earlier pointers dangling.
    models.reserve(c.replaced.size());
    std::vector<std::pair<FileId, const Semantics*>> replaced;
    for (const auto& [file, text] : c.replaced) {
      files[file].second = text;
      auto [tree, defines] = parse_and_collect(text);
      models.push_back(analyze(tree, *tree.text));
      replaced.emplace_back(FileId{static_cast<std::uint32_t>(file)}, &models.back());
    }
    const WorkspaceIndex rebuilt = testing::build(files);
    // The models are read on the pool, or on this thread alone: the same lists.
    support::WorkerPool workers(2);
    // The cast gives both elements of the braced list the same type, which the loop needs to
    // deduce it; a bare nullptr would not compile.
    for (support::WorkerPool* pool : {static_cast<support::WorkerPool*>(nullptr), &workers}) {
      SCOPED_TRACE(pool ? "on a pool" : "alone");
      const IndexOverlay overlay(base, replaced, pool);
      for (const auto& [container, name] : names_of(base, rebuilt)) {
        SCOPED_TRACE(container + "::" + name);
        // A null result means that the name has no entry.
        const std::vector<Def>* got =
            container.empty() ? overlay.defs(name) : overlay.member(container, name);
        const std::vector<Def>* want = nullptr;
        if (container.empty()) {
          const auto it = rebuilt.defs.find(name);
          if (it != rebuilt.defs.end()) want = &it->second;
        } else {
          want = rebuilt.member(container, name);
        }
        // Null and an empty list count as equal here, but the order of the definitions matters,
        // since whole vectors are compared.
        EXPECT_EQ(got ? *got : std::vector<Def>{}, want ? *want : std::vector<Def>{});
      }
      // Package r exists only in the last case; in the others both sides must come out empty.
      for (const std::string_view package : {"p", "q", "r"}) {
        SCOPED_TRACE(package);
        const std::vector<Export>* got = overlay.exports_of(package);
        const std::vector<Export>* want = rebuilt.exports_of(package);
        EXPECT_EQ(got ? *got : std::vector<Export>{}, want ? *want : std::vector<Export>{});
      }
      // References resolve against the overlay as against the rebuilt index.
      auto [tree, defines] = parse_and_collect(
          "module user; import q::*; import r::*; top t(); leaf l(.d(1'b0)); int v = p::x + x; endmodule\n");
      const Semantics user = analyze(tree, *tree.text);
      // The user module is in neither index, and the results are compared by the files of the
      // definitions found.
      EXPECT_EQ(found(resolve_external(user.references, overlay)),
                found(resolve_external(user.references, rebuilt)));
    }
  }
}

}  // namespace index_overlay_test
}  // namespace vlog_semantic::workspace

/*
 * Checks that a workspace which has already collected its sources still notices later changes on
 * disk, in its roots and settings, and in open documents. The first test compares a workspace that
 * has collected before with a fresh one over the same tree; the second checks which files are left
 * after each change of roots or settings; the last compares the handed-out objects themselves, so
 * it also shows that an unchanged project yields the same object. The order is collect, change,
 * collect again: without the first collection nothing would be kept that could go stale.
 */
#include "tarvek_server/project/walk_watch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "tarvek_server/project/state.h"
#include "testing/temp_tree.h"

namespace tarvek_server::walk_watch {
namespace walk_watch_test {

using tarvek_testing::ProjectTree;
using tarvek_testing::TempTree;

// Each collected source's text by path, and the notes.
struct Seen {
  // Keyed by path, so two collections compare equal whatever order their sources came in; the
  // notes below are compared in order.
  std::map<std::string, std::string> texts;
  std::vector<std::string> notes;
  bool operator==(const Seen&) const = default;
};

Seen seen(const state::Workspace& w) {
  Seen out;
  state::CollectedSources collected = w.collect_sources();
  for (const state::CollectedSource& source : collected.sources) out.texts[source.path] = *source.text;
  out.notes = std::move(collected.notes);
  return out;
}

// Once the walk is kept, every change on disk is still seen: the warm
// workspace collects what a workspace collecting for the first time does.
TEST(WalkWatch, AKeptWalkSeesEveryChangeOnDisk) {
  struct Case {
    std::string name;
    // Makes the change under `tree`; `outside` is a folder beside the project.
    std::function<void(const ProjectTree& tree, const TempTree& outside)> change;
  };
  const Case cases[] = {
      {"a source rewritten",
       [](const ProjectTree& t, const TempTree&) { t.write("rtl/a.sv", "module a2; endmodule\n"); }},
      {"a source added",
       [](const ProjectTree& t, const TempTree&) { t.write("rtl/b.sv", "module b; endmodule\n"); }},
      {"a source in a new folder",
       [](const ProjectTree& t, const TempTree&) { t.write("rtl/deep/new/c.sv", "module c; endmodule\n"); }},
      {"a source removed", [](const ProjectTree& t, const TempTree&) { t.remove("rtl/a.sv"); }},
      {"a folder renamed",
       [](const ProjectTree& t, const TempTree&) {
         // Only paths change here, no file's text, so a check of contents alone would miss it.
         std::rename(t.path("rtl").c_str(), t.path("moved").c_str());
       }},
      {"a .gitignore added", [](const ProjectTree& t, const TempTree&) { t.write(".gitignore", "a.sv\n"); }},
      {"a configuration excluding a folder",
       [](const ProjectTree& t, const TempTree&) { t.write("tarvek.toml", "exclude = [\"rtl\"]\n"); }},
      {"the target of a linked source rewritten",
       [](const ProjectTree&, const TempTree& o) { o.write("lib.sv", "module lib2; endmodule\n"); }},
      {"a source rewritten through a hard link elsewhere",
       [](const ProjectTree&, const TempTree& o) { o.write("hard.sv", "module hard2; endmodule\n"); }},
      {"the target of a linked source removed",
       [](const ProjectTree&, const TempTree& o) { o.remove("lib.sv"); }},
  };
  for (const Case& c : cases) {
    ProjectTree tree;
    TempTree outside;
    tree.write("rtl/a.sv", "module a; endmodule\n");
    tree.write("top.sv", "module top; endmodule\n");
    // The target lies outside the root, so rewriting it touches no folder of the project.
    tree.symlink(outside.write("lib.sv", "module lib; endmodule\n"), "rtl/lib.sv");
    const std::string hard = outside.write("hard.sv", "module hard; endmodule\n");
    // Both names are one file, so a write through the outer name changes the project's source. A
    // hard link needs both trees on one file system; otherwise the assertion stops the test.
    ASSERT_EQ(::link(hard.c_str(), tree.path("rtl/hard.sv").c_str()), 0) << c.name;
    state::Workspace warm;
    warm.roots = {tree.root()};
    const Seen before = seen(warm);
    // top.sv, rtl/a.sv and the two links. If a link were not collected, the cases that change it
    // from outside would prove nothing.
    ASSERT_EQ(before.texts.size(), 4u) << c.name;
    ASSERT_EQ(seen(warm), before) << c.name;  // kept, and the same
    c.change(tree, outside);
    // Made after the change, so it has no earlier walk to lean on and gives the answer the warm
    // one must match.
    state::Workspace cold;
    cold.roots = {tree.root()};
    const Seen after = seen(cold);
    EXPECT_EQ(seen(warm), after) << c.name;
    // The first call may have walked again; this one checks what was kept from that walk.
    EXPECT_EQ(seen(warm), after) << c.name << " (asked again)";
  }
}

// A walk is kept per roots and settings: changing either walks again.
TEST(WalkWatch, OtherRootsOrSettingsWalkAgain) {
  ProjectTree tree;
  tree.write("a/a.sv", "module a; endmodule\n");
  tree.write("b/b.sv", "module b; endmodule\n");
  state::Workspace w;
  w.roots = {tree.path("a")};
  ASSERT_EQ(seen(w).texts.size(), 1u);
  // Asked twice so that a kept walk exists before the roots change.
  ASSERT_EQ(seen(w).texts.size(), 1u);
  w.roots = {tree.path("a"), tree.path("b")};
  EXPECT_EQ(seen(w).texts.size(), 2u);
  w.settings.exclude = {"b.sv"};
  EXPECT_EQ(seen(w).texts.size(), 1u);
  tree.write("list.f", tree.path("b/b.sv") + "\n");
  w.settings.filelist = tree.path("list.f");
  const Seen listed = seen(w);
  ASSERT_EQ(listed.texts.size(), 1u);
  // The count was 1 before the list was set too, so the path has to be checked. The exclude of
  // b.sv is still in force, yet the listed b/b.sv is expected.
  EXPECT_EQ(listed.texts.begin()->first, tree.path("b/b.sv"));
}

// The text of `path` among the project texts, empty when it is not there.
std::string text_in(const state::ProjectTexts& texts, const std::string& path) {
  for (const state::CollectedSource& source : texts.sources) {
    if (source.path == path) return *source.text;
  }
  return {};
}

// The project texts are handed out again as the same object only while
// nothing they hold changed: not the disk, a linked file's target, nor an
// open document.
TEST(WalkWatch, ProjectTextsAreSharedUntilATextChanges) {
  ProjectTree tree;
  TempTree outside;
  const std::string a = tree.write("rtl/a.sv", "module a; endmodule\n");
  const std::string linked = tree.symlink(outside.write("lib.sv", "module lib; endmodule\n"), "rtl/lib.sv");
  state::Workspace w;
  w.roots = {tree.root()};
  auto last = w.project_texts();
  ASSERT_EQ(w.project_texts(), (last = w.project_texts()));
  ASSERT_EQ(last->files.size(), 2u);
  // The steps build on each other: closing the document must bring back the text on disk, which is
  // still the first one because the file is rewritten only afterwards.
  struct Step {
    std::string name;
    std::function<void()> change;
    std::string path;
    std::string want;
  };
  const std::string uri = "file://" + a;
  const Step steps[] = {
      {"a document opened", [&] { w.set_document(uri, "module open; endmodule\n"); }, a,
       "module open; endmodule\n"},
      {"the document edited", [&] { w.set_document(uri, "module edit; endmodule\n"); }, a,
       "module edit; endmodule\n"},
      {"the document closed", [&] { w.close(uri); }, a, "module a; endmodule\n"},
      {"the file rewritten", [&] { tree.write("rtl/a.sv", "module a2; endmodule\n"); }, a,
       "module a2; endmodule\n"},
      {"a linked file's target rewritten", [&] { outside.write("lib.sv", "module lib2; endmodule\n"); },
       linked, "module lib2; endmodule\n"},
  };
  for (const Step& step : steps) {
    step.change();
    const auto now = w.project_texts();
    // Compares the handles, not the texts: a change must give a new object, and asking again
    // without a change must give that one back.
    EXPECT_NE(now, last) << step.name;
    EXPECT_EQ(text_in(*now, step.path), step.want) << step.name;
    EXPECT_EQ(w.project_texts(), now) << step.name << ": unchanged since";
    last = now;
  }
}

}  // namespace walk_watch_test
}  // namespace tarvek_server::walk_watch

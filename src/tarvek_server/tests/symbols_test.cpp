/*
 * Tests the workspace symbol search against a server built in memory. Files go into a temporary
 * tree, rebuild_index records their symbols as offsets, and a query then picks matches and
 * converts those offsets to positions by reading each file's current text. Because the text is
 * read at query time, changes made after indexing show in the results.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "memory_client.h"
#include "tarvek_server/session/feature_services.h"
#include "tarvek_server/session/server.h"
#include "testing/corpus.h"
#include "testing/temp_tree.h"

namespace tarvek_server::symbols {
namespace symbols_test {

using TempTree = tarvek_testing::ProjectTree;

// The server gets its root but no index: a test writes its files and calls rebuild_index before it
// queries.
std::unique_ptr<server::Server> make_server(const TempTree& tree) {
  auto [connection, peer] = connection::Connection::memory();
  auto s = std::make_unique<server::Server>(state::Workspace{}, connection, protocol::ClientCapabilities{});
  s->workspace.roots = {tree.root()};
  return s;
}

std::vector<std::string> lines(const std::vector<protocol::SymbolInformation>& symbols,
                               const TempTree& tree) {
  std::vector<std::string> out;
  for (const auto& s : symbols) {
    std::string uri = s.location.uri;
    const std::string prefix = "file://" + tree.root() + "/";
    if (uri.starts_with(prefix)) uri = uri.substr(prefix.size());
    // Positions are zero-based and the kind is the protocol's number, such as 3 for a namespace, 5
    // for a class, 12 for a function and 26 for a type parameter. A symbol with no container shows
    // "-".
    out.push_back(fmt::format("{} {} {}:{}:{}-{}:{} {}", s.name, s.kind, uri, s.location.range.start.line,
                              s.location.range.start.character, s.location.range.end.line,
                              s.location.range.end.character, s.container_name.value_or("-")));
  }
  return out;
}

TEST(WorkspaceSymbols, MatchesKindsAndLocations) {
  TempTree tree;
  tree.write("a.sv", "package Pkg;\n  typedef int word_t;\n  function int f(); endfunction\nendpackage\n");
  // The emoji takes four bytes but two UTF-16 units. Before "top" there are 3 + 2 + 4 + 7 = 16
  // units, which is the column expected below; counting bytes would give 18.
  tree.write("b.sv", "/* \xF0\x9F\x98\x80 */ module top; endmodule\nclass Word; endclass\n");
  auto s = make_server(tree);
  s->workspace.rebuild_index();
  struct Case {
    std::string query;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"WORD", {"Word 5 b.sv:1:6-1:10 -", "word_t 26 a.sv:1:14-1:20 Pkg"}},
      {"pkg", {"Pkg 3 a.sv:0:8-0:11 -"}},
      {"TOP", {"top 5 b.sv:0:16-0:19 -"}},
      {"nothing", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(lines(workspace_symbols(*s, c.query), tree), c.want) << c.query;
  const auto all = workspace_symbols(*s, "");
  // An empty query matches everything: Pkg, word_t, f, top and Word.
  EXPECT_EQ(all.size(), 5u);
}

TEST(WorkspaceSymbols, AtMost256AndUnreadableFilesLeftOut) {
  TempTree tree;
  std::string many;
  // Padding to three digits makes alphabetical order the same as numerical order, which the checks
  // on the first and last names depend on.
  for (int i = 0; i < 300; ++i) many += fmt::format("module m{:03}; endmodule\n", i);
  tree.write("many.sv", many);
  tree.write("gone.sv", "module a_gone; endmodule\n");
  tree.write("open.sv", "module a_open; endmodule\n");
  auto s = make_server(tree);
  s->workspace.rebuild_index();
  // Both files vanish after indexing, so their symbols are still known. Only open.sv becomes
  // readable again, through the editor, with two line breaks put in front.
  tree.remove("gone.sv");
  tree.remove("open.sv");
  s->workspace.set_document("file://" + tree.path("open.sv"), "\n\nmodule a_open; endmodule\n");

  const auto all = workspace_symbols(*s, "");
  // The limit is applied before files are read. The 256 matches are a_gone, a_open and m000 to
  // m253; dropping a_gone leaves 255, and m254 does not move up to fill the gap.
  ASSERT_EQ(all.size(), 255u);  // the first 256 matches, less the one that cannot be read
  EXPECT_EQ(all[0].name, "a_open");
  // The index's offsets, converted in the editor's text.
  EXPECT_EQ(all[0].location.range.start.line, 2u);
  EXPECT_EQ(all[0].location.range.start.character, 5u);
  EXPECT_EQ(all[1].name, "m000");
  EXPECT_EQ(all.back().name, "m253");
  // Matches m200 to m299. A name such as m020 does not contain "m2".
  EXPECT_EQ(workspace_symbols(*s, "m2").size(), 100u);
}

// A class announced by a forward `typedef class` is listed once, as a class,
// and its members under it.
TEST(WorkspaceSymbols, AClassAnnouncedByAForwardTypedef) {
  TempTree tree;
  tree.write("p.sv", tarvek_testing::read(std::filesystem::path(TARVEK_FIXTURES_DIR) /
                                          "rename/forward_typedef_class_method/p.sv"));
  auto s = make_server(tree);
  s->workspace.rebuild_index();
  // The fixture's text is on one line, so the columns alone tell the places apart. Column 117 is
  // the single entry for the class, with none for its forward announcement.
  EXPECT_EQ(lines(workspace_symbols(*s, "leaf"), tree),
            std::vector<std::string>{"leaf 5 p.sv:0:117-0:121 p"});
  EXPECT_EQ(lines(workspace_symbols(*s, "area"), tree),
            (std::vector<std::string>{"area 12 p.sv:0:72-0:76 base", "area 12 p.sv:0:157-0:161 leaf"}));
}

}  // namespace symbols_test
}  // namespace tarvek_server::symbols

/*
 * Checks the store of open documents and how text is looked up by path. Setting a document derives
 * its path, tokens, diagnostics, defines, line table and syntax tree from the text at once, so the
 * tests read those fields straight after set_document. The same store backs text_of, which prefers
 * an open document over the disk and otherwise reads regular UTF-8 files.
 */
#include "tarvek_server/project/state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace tarvek_server::state {
namespace state_test {

TEST(Document, BuildsEveryDerivedField) {
  Workspace w;
  w.set_document("file:///p/a.sv", "`define W 8\nmodule a;\r\nendmodule\n");
  const Document* d = w.document("file:///p/a.sv");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->path, "/p/a.sv");
  EXPECT_FALSE(d->tokens.tokens().empty());
  EXPECT_EQ(d->tokens.tokens().back().kind, vlog_parser::token::TokenKind::Eof);
  EXPECT_TRUE(d->diagnostics.empty());
  ASSERT_EQ(d->defines.size(), 1u);
  EXPECT_EQ(d->defines[0].name, "W");
  // Starts are byte offsets: the first line takes 12 bytes, the second 11 because CR and LF both
  // count (12 + 11 = 23), and the third 10, giving 33. That last entry equals the text's length
  // and stands for the empty line after the final break.
  EXPECT_EQ(d->line_index.line_starts(), (std::vector<std::uint32_t>{0, 12, 23, 33}));
  EXPECT_EQ(d->file.items.size(), 2u);
}

TEST(Document, TextThatDoesNotLex) {
  Workspace w;
  // The string is never closed. Even the define on the line before it is lost, because failed
  // lexing leaves no tokens to derive anything from. The tree still gets one item, of the unparsed
  // kind.
  w.set_document("untitled:1", "`define A 1\nmodule m; wire \"open\nendmodule\n");
  const Document* d = w.document("untitled:1");
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->path);
  EXPECT_TRUE(d->tokens.tokens().empty());
  EXPECT_TRUE(d->defines.empty());
  ASSERT_EQ(d->diagnostics.size(), 1u);
  ASSERT_EQ(d->file.items.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<vlog_parser::ast::item::Unparsed>(d->file.items[0].kind));
}

TEST(Workspace, ReplacesAndListsInUriOrder) {
  Workspace w;
  for (const char* uri : {"file:///b.sv", "file:///a.sv.bak", "file:///a.sv", "untitled:1"})
    w.set_document(uri, "x");
  // Setting a known URI again replaces its text and adds no entry, so the count stays at 4.
  w.set_document("file:///a.sv", "y");
  EXPECT_EQ(w.documents.size(), 4u);
  EXPECT_EQ(*w.document("file:///a.sv")->text, "y");
  EXPECT_EQ(w.document("file:///A.sv"), nullptr);
  EXPECT_EQ(w.document("file:///a%2Esv"), nullptr);  // no normalisation of URIs
  EXPECT_EQ(w.open_uris(),
            (std::vector<std::string>{"file:///a.sv", "file:///a.sv.bak", "file:///b.sv", "untitled:1"}));
  // The result tells whether the document was open, so the second call returns false instead of
  // failing.
  EXPECT_TRUE(w.close("file:///b.sv"));
  EXPECT_FALSE(w.close("file:///b.sv"));
}

TEST(Workspace, TextOf) {
  namespace fs = std::filesystem;
  // The process id keeps simultaneous test runs apart. Clearing the folder first removes what a
  // run with the same id may have left, on which mkfifo and create_symlink would fail.
  const fs::path dir = fs::path(::testing::TempDir()) / ("tarvek_text_of_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "sub");
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // anything reads it.
  std::ofstream(dir / "disk.sv") << "on disk";
  std::ofstream(dir / "open.sv") << "on disk too";
  std::ofstream(dir / "latin1.sv") << "caf\xE9";
  ASSERT_EQ(::mkfifo((dir / "fifo.sv").c_str(), 0600), 0);
  fs::create_symlink(dir / "disk.sv", dir / "link.sv");

  Workspace w;
  w.set_document("file://" + (dir / "open.sv").string(), "unsaved");
  // An untitled document has no path, so asking text_of for its URI finds nothing although it is
  // open.
  w.set_document("untitled:x", "no path");
  struct Case {
    std::string path;
    std::optional<std::string> want;
  };
  const std::string d = dir.string();
  const Case cases[] = {
      {d + "/disk.sv", "on disk"},      {d + "/link.sv", "on disk"},
      {d + "/open.sv", "unsaved"},      {d + "//./open.sv", "unsaved"},  // compared component by component
      {d + "/sub", std::nullopt},                                        // a directory
      {d + "/fifo.sv", std::nullopt},                                    // never blocks on a FIFO
      {d + "/latin1.sv", std::nullopt}, {d + "/missing.sv", std::nullopt},
      {"/dev/zero", std::nullopt},      {"untitled:x", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(w.text_of(c.path), c.want) << c.path;
  fs::remove_all(dir);
}

}  // namespace state_test
}  // namespace tarvek_server::state

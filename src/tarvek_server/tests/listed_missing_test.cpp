// A project whose file list names files that are not there: the build
// compiles them, so what they declare and use is unknown, and every
// refactoring refuses, naming the first and how many more; navigation goes
// on over the files that are there.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "project_server.h"
#include "tarvek_server/features/file_renames.h"
#include "tarvek_server/protocol/uri.h"
#include "tarvek_server/session/feature_services.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {
namespace listed_missing_test {

using json::Json;

constexpr std::string_view kLeaf =
    "module leaf (input logic clk_i, input logic en_i, output logic q_o); always_ff @(posedge clk_i) q_o <= "
    "~q_o; endmodule\n";
constexpr std::string_view kTop =
    "module top (input logic clk_i, input logic en, output logic q); leaf u_leaf (.clk_i(clk_i), "
    ".en_i(en), .q_o(q)); endmodule\n";

class Project : public ProjectServer {
 public:
  // The design of rtl/leaf.sv and rtl/top.sv, whose file list lists/files.f
  // (found through tarvek.toml) reads `list`; both files open, then indexed.
  // Before, `on_disk` is written (a name ending in `/` as a folder), then
  // `unsaved` opened without being written.
  explicit Project(const std::string& list, const std::map<std::string, std::string>& on_disk = {},
                   const std::map<std::string, std::string>& unsaved = {}) {
    write("tarvek.toml", "filelist = \"lists/files.f\"\n");
    write("lists/files.f", list);
    write("rtl/leaf.sv", std::string(kLeaf));
    write("rtl/top.sv", std::string(kTop));
    for (const auto& [rel, text] : on_disk) rel.ends_with('/') ? (void)tree_.folder(rel) : write(rel, text);
    for (const char* rel : {"rtl/leaf.sv", "rtl/top.sv"})
      server_->workspace.set_document(uri(rel), files_[rel]);
    for (const auto& [rel, text] : unsaved) {
      files_[rel] = text;
      server_->workspace.set_document(uri(rel), text);
    }
    notes_ = server_->workspace.rebuild_index();
  }
  void write(const std::string& rel, const std::string& text) {
    files_[rel] = text;
    tree_.write(rel, text);
  }
  std::string path(const std::string& rel) const { return tree_.path(rel); }
  std::string uri(const std::string& rel) const { return *uri::path_to_uri(tree_.path(rel)); }
  Server& server() { return *server_; }
  // What the last collection of the project's files warned of.
  const std::vector<std::string>& notes() const { return notes_; }
  // The files the build compiles, in order, relative to the root.
  std::vector<std::string> compiled() const {
    std::vector<std::string> out;
    for (const std::string& p : server_->workspace.collect_sources().compiled)
      out.push_back(p.substr(tree_.root().size() + 1));
    return out;
  }

  std::uint32_t offset(const std::string& rel, std::string_view needle) const {
    const std::size_t at = files_.at(rel).find(needle);
    EXPECT_NE(at, std::string::npos) << needle;
    return static_cast<std::uint32_t>(at);
  }
  // The protocol position of the first `needle` of the one-line file `rel`.
  Json position(const std::string& rel, std::string_view needle) const {
    return {{"line", 0}, {"character", offset(rel, needle)}};
  }

  // The rename of what the first `needle` of `rel` names to `to`: its edits
  // as "file line:col-line:col", or its refusal.
  std::string rename(const std::string& rel, std::string_view needle, std::string_view to) {
    const auto renamed = rename::rename(*server_, uri(rel), offset(rel, needle), to);
    if (!renamed) return renamed.error();
    std::string out;
    for (const auto& [file_uri, document] : renamed->edit.documents) {
      for (const protocol::TextEdit& e : document.edits) {
        out += (out.empty() ? "" : ", ") + file_uri.substr(uri("").size() + 1) + " " +
               std::to_string(e.range.start.line) + ":" + std::to_string(e.range.start.character) + "-" +
               std::to_string(e.range.end.line) + ":" + std::to_string(e.range.end.character);
      }
    }
    return out;
  }
  // A port command with the arguments after the document's URI: "applied", or its refusal.
  std::string command(std::string_view name, const std::string& rel, Json argument, Json more = nullptr) {
    std::vector<Json> arguments = {uri(rel), std::move(argument)};
    if (!more.is_null()) arguments.push_back(std::move(more));
    const auto done = ports::execute(*server_, name, arguments);
    return done ? "applied" : done.error();
  }
  // The titles of the port actions offered at the first `needle` of `rel`.
  std::vector<std::string> port_actions(const std::string& rel, std::string_view needle) {
    params::CodeActionParams p;
    p.text_document.uri = uri(rel);
    const std::uint32_t at = offset(rel, needle);
    p.range = {{0, at}, {0, at}};
    p.only = std::vector<std::string>{"refactor"};
    std::vector<std::string> out;
    const Outcome got = handle_code_action(*server_, p);
    EXPECT_TRUE(static_cast<bool>(got));
    for (const Json& a : got ? *got : Json::array()) out.push_back(a["title"].get<std::string>());
    return out;
  }
  // Definition or references at the first `needle` of `rel`, as "file line:col-line:col".
  std::vector<std::string> navigate(std::string_view what, const std::string& rel, std::string_view needle) {
    const params::TextDocumentPositionParams at{{uri(rel)}, {0, offset(rel, needle)}};
    const Outcome got = what == "def" ? handle_definition(*server_, at)
                                      : handle_references(*server_, {at.text_document, at.position, true});
    EXPECT_TRUE(static_cast<bool>(got));
    std::vector<std::string> out;
    for (const Json& l : got ? *got : Json::array()) {
      const Json& r = l["range"];
      out.push_back(l["uri"].get<std::string>().substr(uri("").size() + 1) + " " +
                    std::to_string(r["start"]["line"].get<int>()) + ":" +
                    std::to_string(r["start"]["character"].get<int>()) + "-" +
                    std::to_string(r["end"]["line"].get<int>()) + ":" +
                    std::to_string(r["end"]["character"].get<int>()));
    }
    return out;
  }

 private:
  std::map<std::string, std::string> files_;  // by path relative to the root
  std::vector<std::string> notes_;
};

const std::vector<std::string> kEnDeclaredAndConnected = {"rtl/leaf.sv 0:44-0:48", "rtl/top.sv 0:93-0:97"};

// The list is read from its own folder, where neither file it names is:
// written for a tool run from the project's root, it names nothing.
TEST(ListedMissing, EveryRefactoringRefusesAndNavigationGoesOn) {
  Project p("rtl/leaf.sv\nrtl/top.sv\n");
  const std::string missing =
      "the file `rtl/leaf.sv` listed at files.f:1, which tarvek did not find at lists/rtl/leaf.sv (and 1 "
      "more "
      "such file); a file list's names are read from the list's own folder";
  EXPECT_EQ(p.rename("rtl/leaf.sv", "en_i", "ena_i"),
            "`en_i` may be read by " + missing + "; the rename was abandoned.");
  EXPECT_EQ(p.rename("rtl/top.sv", "u_leaf", "u_first"),
            "`u_leaf` may be read by " + missing + "; the rename was abandoned.");
  EXPECT_EQ(p.command("tarvek.removePort", "rtl/leaf.sv", p.position("rtl/leaf.sv", "en_i")),
            "`en_i` may be read by " + missing + "; tarvek made no edits.");
  EXPECT_EQ(p.command("tarvek.addPort", "rtl/leaf.sv", "leaf", "input logic rst_ni"),
            "`leaf` may be read by " + missing + "; tarvek made no edits.");
  EXPECT_EQ(p.command("tarvek.propagatePorts", "rtl/top.sv", p.position("rtl/top.sv", "u_leaf")),
            "`leaf` may be read by " + missing + "; tarvek made no edits.");
  EXPECT_EQ(p.port_actions("rtl/leaf.sv", "en_i"), std::vector<std::string>{});
  const auto moved = file_ops::will_rename(p.server().workspace, {{p.uri("rtl/leaf.sv"), p.uri("rtl/a.sv")}});
  EXPECT_EQ(moved ? std::string("applied") : moved.error(),
            "a moved file may be included by " + missing + "; no edits were made.");

  EXPECT_EQ(p.navigate("def", "rtl/top.sv", "en_i("), std::vector<std::string>{"rtl/leaf.sv 0:44-0:48"});
  EXPECT_EQ(p.navigate("def", "rtl/top.sv", "leaf u_leaf"), std::vector<std::string>{"rtl/leaf.sv 0:7-0:11"});
  EXPECT_EQ(p.navigate("refs", "rtl/leaf.sv", "en_i"), kEnDeclaredAndConnected);
}

// One missing file among several is enough to refuse, and so is one that is
// there but cannot be read, or a `-F` list, which is not read; a list whose
// names all read from its folder refuses nothing.
TEST(ListedMissing, OneMissingFileAmongSeveral) {
  constexpr std::string_view kFromItsFolder = "; a file list's names are read from the list's own folder";
  struct Case {
    std::string list;
    std::string missing;  // the refusals' account of it; empty where the refactorings apply
    std::map<std::string, std::string> on_disk = {};
    std::string note = {};  // a warning of the collection, but for the list's path
  };
  const Case cases[] = {
      {"../rtl/leaf.sv\n../rtl/top.sv\n", ""},
      {"../rtl/leaf.sv\n../rtl/top.sv\n../rtl/gone.sv\n",
       "the file `../rtl/gone.sv` listed at files.f:3, which tarvek did not find at rtl/gone.sv" +
           std::string(kFromItsFolder)},
      // A nested list that cannot be read names files no one knows.
      {"../rtl/leaf.sv\n-f more.f\n../rtl/top.sv\nrtl/top.sv\n",
       "the file `more.f` listed at files.f:2, which tarvek did not find at lists/more.f (and 1 more such "
       "file)" +
           std::string(kFromItsFolder)},
      {"../rtl/leaf.sv\n../rtl/top.sv\n../rtl/dir.sv\n",
       "the file `../rtl/dir.sv` listed at files.f:3, which cannot be read at rtl/dir.sv (a folder)",
       {{"rtl/dir.sv/", ""}},
       ":3: no such file `../rtl/dir.sv`, skipping it"},
      {"../rtl/leaf.sv\n../rtl/bad.sv\n../rtl/top.sv\n",
       "the file `../rtl/bad.sv` listed at files.f:2, which cannot be read at rtl/bad.sv (stream did not "
       "contain valid UTF-8)",
       {{"rtl/bad.sv", "module bad; \xFF endmodule\n"}},
       ":2: cannot read file `../rtl/bad.sv`: stream did not contain valid UTF-8, skipping it"},
      {"../rtl/leaf.sv\n../rtl/top.sv\n-F more.f\n",
       "the files of the list `-F more.f` at files.f:3, which tarvek does not read",
       {{"lists/more.f", "../rtl/top.sv\n"}},
       ":3: ignoring unsupported option `-F`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    Project p(c.list, c.on_disk);
    EXPECT_EQ(p.rename("rtl/leaf.sv", "en_i", "ena_i"),
              c.missing.empty() ? "rtl/leaf.sv 0:44-0:48, rtl/top.sv 0:93-0:97"
                                : "`en_i` may be read by " + c.missing + "; the rename was abandoned.");
    EXPECT_EQ(
        p.command("tarvek.removePort", "rtl/leaf.sv", p.position("rtl/leaf.sv", "en_i")),
        c.missing.empty() ? "applied" : "`en_i` may be read by " + c.missing + "; tarvek made no edits.");
    EXPECT_EQ(p.navigate("def", "rtl/top.sv", "en_i("), std::vector<std::string>{"rtl/leaf.sv 0:44-0:48"});
    EXPECT_EQ(p.navigate("refs", "rtl/leaf.sv", "en_i"), kEnDeclaredAndConnected);
    if (!c.note.empty()) {
      EXPECT_TRUE(std::any_of(p.notes().begin(), p.notes().end(), [&](const std::string& n) {
        return n.ends_with("files.f" + c.note);
      })) << testing::PrintToString(p.notes());
    }
  }
}

// Reading a file without the permission fails like reading one that is not
// text; the owner of every file (root) reads it all the same.
TEST(ListedMissing, AFileWithoutReadPermission) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads a file without read permission";
  Project p("../rtl/leaf.sv\n../rtl/top.sv\n../rtl/locked.sv\n",
            {{"rtl/locked.sv", "module locked; endmodule\n"}});
  ASSERT_EQ(::chmod(p.path("rtl/locked.sv").c_str(), 0), 0);
  p.server().workspace.read_again(std::vector<std::string>{p.path("rtl/locked.sv")});
  p.server().workspace.rebuild_index();
  EXPECT_EQ(p.rename("rtl/leaf.sv", "en_i", "ena_i"),
            "`en_i` may be read by the file `../rtl/locked.sv` listed at files.f:3, which cannot be read at "
            "rtl/locked.sv (Permission denied); the rename was abandoned.");
}

// A document open in the editor at a listed path is the file the build
// compiles, saved or not: its text is what the project reads, in its place
// in the list's order, and it refuses nothing.
TEST(ListedMissing, AnOpenDocumentIsTheFileItsPathNames) {
  constexpr std::string_view kUser =
      "module user (input logic e); leaf u_leaf (.clk_i(e), .en_i(e), .q_o()); endmodule\n";
  struct Case {
    std::string why;
    std::map<std::string, std::string> on_disk;
  };
  const Case cases[] = {
      {"never saved", {}},
      {"not text on disk", {{"rtl/user.sv", "module user; \xFF endmodule\n"}}},
      {"a folder on disk", {{"rtl/user.sv/", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Project p("../rtl/leaf.sv\n../rtl/user.sv\n../rtl/top.sv\n", c.on_disk,
              {{"rtl/user.sv", std::string(kUser)}});
    EXPECT_EQ(p.rename("rtl/leaf.sv", "en_i", "ena_i"),
              "rtl/leaf.sv 0:44-0:48, rtl/top.sv 0:93-0:97, rtl/user.sv 0:54-0:58");
    EXPECT_EQ(p.compiled(), (std::vector<std::string>{"rtl/leaf.sv", "rtl/user.sv", "rtl/top.sv"}));
    EXPECT_EQ(
        p.navigate("refs", "rtl/leaf.sv", "en_i"),
        (std::vector<std::string>{"rtl/leaf.sv 0:44-0:48", "rtl/top.sv 0:93-0:97", "rtl/user.sv 0:54-0:58"}));
  }
  // A `-F` list open in the editor is still not read.
  Project p("../rtl/leaf.sv\n../rtl/top.sv\n-F more.f\n", {}, {{"lists/more.f", "../rtl/top.sv\n"}});
  EXPECT_EQ(
      p.rename("rtl/leaf.sv", "en_i", "ena_i"),
      "`en_i` may be read by the files of the list `-F more.f` at files.f:3, which tarvek does not read; the "
      "rename was abandoned.");
}

}  // namespace listed_missing_test
}  // namespace tarvek_server::server

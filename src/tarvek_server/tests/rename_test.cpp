// Renames asked through the server over projects on disk: a project that a
// file list sets up, and files the client names as changed.

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "project_server.h"
#include "tarvek_server/project/locate.h"
#include "tarvek_server/protocol/uri.h"
#include "tarvek_server/session/feature_services.h"
#include "tarvek_server/session/server.h"
#include "testing/verilator.h"

namespace tarvek_server::server {
namespace rename_test {

// Long past: a file last modified then is trusted by its stamp alone.
constexpr std::int64_t kOldNs = 1'600'000'000'000'000'123;

class Project : public ProjectServer {
 public:
  explicit Project(const protocol::ClientCapabilities& client = {}) : ProjectServer(client) {}
  std::string write(const std::string& rel, const std::string& text) {
    files_[rel] = text;
    return tree_.write(rel, text);
  }
  void set_old_time(const std::string& rel) {
    const timespec times[2] = {{0, UTIME_OMIT},
                               {static_cast<time_t>(kOldNs / 1'000'000'000), kOldNs % 1'000'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, tree_.path(rel).c_str(), times, 0), 0) << rel;
  }
  std::string uri(const std::string& rel) const { return *uri::path_to_uri(tree_.path(rel)); }
  // The project's folder.
  const std::string& folder() const { return tree_.root(); }
  // Makes the folder `rel` the one workspace folder.
  void set_root(const std::string& rel) { server_->workspace.roots = {tree_.path(rel)}; }
  Server& server() { return *server_; }
  // Opens `rel` with its text on disk.
  std::string open(const std::string& rel) {
    server_->workspace.set_document(uri(rel), files_.at(rel));
    return uri(rel);
  }

  // "textDocument/rename" at `line`:`character` of the document `rel`, as a
  // client asks it: the response without "jsonrpc" and "id".
  json::Json ask_rename(const std::string& rel, int line, int character, const std::string& new_name) {
    return ask("textDocument/rename", {{"textDocument", {{"uri", uri(rel)}}},
                                       {"position", {{"line", line}, {"character", character}}},
                                       {"newName", new_name}});
  }
  using ProjectServer::did_change;
  using ProjectServer::did_open;

  // Renames what the n-th `needle` of the open file `rel` names to `new_name`.
  support::Result<protocol::PlannedEdit, std::string> rename(const std::string& rel, std::string_view needle,
                                                             std::string_view new_name) {
    const std::string u = open(rel);
    const auto offset = static_cast<std::uint32_t>(files_.at(rel).find(needle));
    return rename::rename(*server_, u, offset, new_name);
  }

  // The edits of a rename as "file line:col-line:col -> text", files relative to the root.
  std::vector<std::string> edits(const protocol::PlannedEdit& planned) const {
    std::vector<std::string> out;
    for (const auto& [file_uri, document] : planned.edit.documents) {
      const std::string rel = file_uri.substr(uri("").size() + 1);
      for (const protocol::TextEdit& e : document.edits) {
        out.push_back(rel + " " + std::to_string(e.range.start.line) + ":" +
                      std::to_string(e.range.start.character) + "-" + std::to_string(e.range.end.line) + ":" +
                      std::to_string(e.range.end.character) + " -> " + e.new_text);
      }
    }
    return out;
  }

  // The project's files with the edits applied.
  std::vector<std::pair<std::string, std::string>> applied(const protocol::PlannedEdit& planned) const {
    std::vector<std::pair<std::string, std::string>> out(files_.begin(), files_.end());
    for (auto& [rel, text] : out) {
      const auto found = planned.edit.documents.find(uri(rel));
      if (found == planned.edit.documents.end()) continue;
      std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
      const locate::EditorPositions positions(text, true);
      const std::vector<protocol::TextEdit>& edits = found->second.edits;
      for (const protocol::TextEdit& e : edits)
        ranges.emplace_back(positions.offset(e.range.start), positions.offset(e.range.end));
      std::string edited = text;
      for (std::size_t i = edits.size(); i-- > 0;)
        edited.replace(ranges[i].first, ranges[i].second - ranges[i].first, edits[i].new_text);
      text = std::move(edited);
    }
    return out;
  }
  const std::map<std::string, std::string>& files() const { return files_; }

 private:
  std::map<std::string, std::string> files_;  // by path relative to the root, in path order
};

// A name spelled in the body of a macro of a header that the file list does
// not name, but its sources include along +incdir+: the rename refuses, as
// it does when the walk finds the header; it never leaves the body stale.
TEST(Rename, RefusedForANameInTheMacroBodyOfAHeaderThatAFileListsSourcesInclude) {
  for (const bool with_list : {true, false}) {
    Project p;
    p.write("rtl/files.f", "+incdir+../inc\npkg.sv\ntop.sv\n");
    p.write("rtl/pkg.sv", "package pkg;\n  typedef logic [7:0] word_t;\nendpackage\n");
    p.write("inc/types.svh", "`define ITEM_T struct packed { pkg::word_t w; logic v; }\n");
    p.write("rtl/top.sv",
            "`include \"types.svh\"\n"
            "module top(input pkg::word_t d, output logic [8:0] q);\n"
            "  typedef `ITEM_T item_t;\n"
            "  item_t item;\n"
            "  assign item = '{w: d, v: 1'b1};\n"
            "  assign q = item;\n"
            "endmodule\n");
    if (with_list) p.server().workspace.settings.filelist = "rtl/files.f";
    p.server().reindex();
    for (const auto& [file, needle] :
         {std::pair{"rtl/pkg.sv", "word_t"}, std::pair{"rtl/top.sv", "word_t"}}) {
      const std::string name = std::string(with_list ? "file list, " : "walk, ") + file;
      const auto renamed = p.rename(file, needle, "data_t");
      if (renamed) {
        ADD_FAILURE() << name
                      << ": an edit where a refusal was due: " << testing::PrintToString(p.edits(*renamed));
        if (!tarvek_testing::verilator_available()) continue;
        std::vector<std::pair<std::string, std::string>> before(p.files().begin(), p.files().end());
        std::erase_if(before, [](const auto& f) { return f.first.ends_with(".f"); });
        std::vector<std::pair<std::string, std::string>> after = p.applied(*renamed);
        std::erase_if(after, [](const auto& f) { return f.first.ends_with(".f"); });
        EXPECT_EQ(tarvek_testing::new_findings(tarvek_testing::verilator_findings(before),
                                               tarvek_testing::verilator_findings(after)),
                  "")
            << name;
        continue;
      }
      EXPECT_EQ(renamed.error(),
                "`word_t` is also written at top.sv:3 (in `ITEM_T`), where tarvek cannot tell that it names "
                "something else; the rename was abandoned.")
          << name;
    }
  }
}

// The macros a file list defines are definitions of the project: a rename
// in a module invoking one goes ahead, and refuses, naming the invocation,
// where the list's value spells the name.
TEST(Rename, MacrosAFileListDefinesAreReadAsDefinitions) {
  struct Case {
    std::string defines;
    std::string expected;  // the refusal, or "edits" and the edits' count
  };
  const std::vector<Case> cases = {
      {"+define+PRIM_DEFAULT_IMPL=prim_pkg::ImplGeneric\n+define+RST=rst_ni\n", "2 edits"},
      {"+define+PRIM_DEFAULT_IMPL\n+define+RST=!clk_i\n",
       "`clk_i` is also written at cnt.sv:3 (in `RST`), where tarvek cannot tell that it names something "
       "else; "
       "the rename was abandoned."},
      {"+define+PRIM_DEFAULT_IMPL\n+define+RST=`FF\n",
       "`clk_i` may be read by the macro `RST` at cnt.sv:3, which invokes `FF`, whose definition tarvek did "
       "not find; a file list (`filelist`) that names the file defining it, whose `+incdir+` folders hold "
       "the header that does, or that defines it with `+define+`, lets tarvek read it; the rename was "
       "abandoned."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defines);
    Project p;
    p.write("rtl/files.f", c.defines + "cnt.sv\n");
    p.write("rtl/cnt.sv",
            "module cnt(input logic clk_i, input logic rst_ni, output logic q);\n"
            "  localparam int Impl = `PRIM_DEFAULT_IMPL;\n"
            "  always_ff @(posedge clk_i) q <= `RST;\n"
            "endmodule\n");
    p.server().workspace.settings.filelist = "rtl/files.f";
    p.server().reindex();
    const auto renamed = p.rename("rtl/cnt.sv", "clk_i", "clock");
    EXPECT_EQ(renamed ? std::to_string(p.edits(*renamed).size()) + " edits" : renamed.error(), c.expected);
  }
}

// An extern method whose body is in a header that only the file list's
// include folder reaches: renamed at the prototype, the header's body takes
// the new name with the calls, whether the header stands in the workspace
// folder or beside it, since the list's sources include it.
TEST(Rename, AnExternMethodsBodyInAHeaderTheFileListReaches) {
  struct Case {
    std::string root;      // the workspace folder within the tree; the file list is its files.f
    std::string includes;  // the list's include folder, as it writes it
    std::string expected;  // the refusal, or the edits
  };
  const std::vector<Case> cases = {
      {"", "tb",
       "rtl/cls_pkg.sv 1:52-1:55 -> accumulate, rtl/top.sv 4:7-4:10 -> accumulate, "
       "rtl/top.sv 5:7-5:10 -> accumulate, tb/sb_impl.svh 0:26-0:29 -> accumulate"},
      {"rtl", "../tb",
       "rtl/cls_pkg.sv 1:52-1:55 -> accumulate, rtl/top.sv 4:7-4:10 -> accumulate, "
       "rtl/top.sv 5:7-5:10 -> accumulate, tb/sb_impl.svh 0:26-0:29 -> accumulate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.includes);
    Project p;
    const std::string in_list = c.root.empty() ? "rtl/" : "";
    p.write(c.root.empty() ? "files.f" : c.root + "/files.f",
            "+incdir+" + c.includes + "\n" + in_list + "cls_pkg.sv\n" + in_list + "top.sv\n");
    p.write(
        "rtl/cls_pkg.sv",
        "package cls_pkg;\n  class scoreboard; int total; extern function void add(int amount); endclass\n"
        "`include \"sb_impl.svh\"\nendpackage\n");
    p.write("tb/sb_impl.svh", "function void scoreboard::add(int amount); total += amount; endfunction\n");
    p.write("rtl/top.sv",
            "module top;\n  import cls_pkg::*;\n  scoreboard sb = new;\n  initial begin\n"
            "    sb.add(3);\n    sb.add(4);\n    $display(\"%0d\", sb.total);\n  end\nendmodule\n");
    if (!c.root.empty()) p.set_root(c.root);
    p.server().workspace.settings.filelist = "files.f";
    p.server().reindex();
    const auto renamed = p.rename("rtl/cls_pkg.sv", "add(", "accumulate");
    std::string got;
    if (renamed) {
      for (const std::string& e : p.edits(*renamed)) got += (got.empty() ? "" : ", ") + e;
    }
    EXPECT_EQ(renamed ? got : renamed.error(), c.expected);
    if (!renamed || !tarvek_testing::verilator_available()) continue;
    std::vector<std::pair<std::string, std::string>> before(p.files().begin(), p.files().end());
    std::erase_if(before, [](const auto& f) { return f.first.ends_with(".f"); });
    std::vector<std::pair<std::string, std::string>> after = p.applied(*renamed);
    std::erase_if(after, [](const auto& f) { return f.first.ends_with(".f"); });
    EXPECT_EQ(tarvek_testing::new_findings(tarvek_testing::verilator_findings(before),
                                           tarvek_testing::verilator_findings(after)),
              "");
  }
}

// A header outside the workspace folder, included from a project file
// beside it or from header to header, is pasted into that file but never
// edited: a rename whose name it spells refuses and names its line, and one
// whose name it does not spell goes ahead.
TEST(Rename, RefusedForANameThatAHeaderOutsideTheWorkspaceSpells) {
  Project p;
  p.write("rtl/top.sv",
          "module top(input logic clk, input logic [3:0] step_by, output logic [3:0] count);\n"
          "  logic [3:0] next_count;\n"
          "  logic [3:0] limit, spare;\n"
          "  `include \"../inc/step.svh\"\n"
          "  always_ff @(posedge clk) count <= next_count > limit ? spare : next_count;\n"
          "endmodule\n");
  p.write("inc/step.svh",
          "// The counter's next value.\n"
          "assign next_count = count + step_by;\n"
          "`include \"bound.svh\"\n");
  p.write("inc/bound.svh", "assign limit = 4'd9;\n");
  p.set_root("rtl");
  p.server().reindex();
  struct Case {
    std::string needle;
    std::string refusal;  // empty: renamed
  };
  const std::vector<Case> cases = {
      {"next_count",
       "`next_count` is also written at step.svh:2, where tarvek cannot tell that it names something else; "
       "the "
       "rename was abandoned."},
      {"limit,",
       "`limit` is also written at bound.svh:1, where tarvek cannot tell that it names something else; the "
       "rename was abandoned."},
      {"spare", ""},
  };
  for (const Case& c : cases) {
    const auto renamed = p.rename("rtl/top.sv", c.needle, "fresh");
    if (c.refusal.empty()) {
      ASSERT_TRUE(renamed) << c.needle << ": " << renamed.error();
      EXPECT_EQ(p.edits(*renamed),
                (std::vector<std::string>{"rtl/top.sv 2:21-2:26 -> fresh", "rtl/top.sv 4:57-4:62 -> fresh"}))
          << c.needle;
    } else {
      ASSERT_FALSE(renamed) << c.needle << ": " << testing::PrintToString(p.edits(*renamed));
      EXPECT_EQ(renamed.error(), c.refusal) << c.needle;
    }
  }
}

// A header outside the workspace folder pasted into a class declares the
// name a base's member is renamed to: a use below that class would then
// name the header's member, so the rename refuses and names the class, both
// where a file list reaches the header along its include folders and where
// the include directive reaches it from beside the project.
TEST(Rename, RefusedWhereAHeaderOutsideTheWorkspacePastedIntoAClassDeclaresTheNewName) {
  struct Case {
    std::string list;       // the file list's text; none: the folder is walked
    std::string directive;  // how p.sv includes the header
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"+incdir+../inc\np.sv\n", "d_members.svh",
       "`z` at p.sv:3 would then name the member `x` of the class `d`, which its class inherits; the rename "
       "was abandoned."},
      {"", "../inc/d_members.svh",
       "`z` at p.sv:3 may then name a member `x` that the class `d` takes from the header `d_members.svh`, "
       "which is outside the files tarvek indexes; the rename was abandoned."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directive);
    Project p;
    p.write("rtl/p.sv", "package p; class base; int z = 1; endclass class d extends base;\n`include \"" +
                            c.directive +
                            "\"\nendclass class e extends d; function int get(); return z; endfunction "
                            "endclass endpackage\n");
    p.write("inc/d_members.svh", "int x = 2;\n");
    p.set_root("rtl");
    if (!c.list.empty()) {
      p.write("rtl/files.f", c.list);
      p.server().workspace.settings.filelist = "files.f";
    }
    p.server().reindex();
    const auto renamed = p.rename("rtl/p.sv", "z =", "x");
    ASSERT_FALSE(renamed) << testing::PrintToString(p.edits(*renamed));
    EXPECT_EQ(renamed.error(), c.refusal);
  }
}

// A file rewritten in place with its size and modification time put back
// (`cp -p`, `touch -r`) looks unchanged by its stamp; once the client names
// it in a change notice, the rename is computed on its new text.
TEST(Rename, FollowsTheTextOfAFileTheClientNamedAsChangedWhateverItsStamp) {
  for (const bool with_list : {true, false}) {
    Project p;
    p.write("files.f", "leaf.sv\nb.sv\n");
    p.write("leaf.sv", "module leaf;\nendmodule\n");
    p.write("b.sv", "module b;\n  leaf u1();\nendmodule\n");
    for (const std::string rel : {"files.f", "leaf.sv", "b.sv"}) p.set_old_time(rel);
    if (with_list) p.server().workspace.settings.filelist = "files.f";
    p.server().reindex();
    const std::string name = with_list ? "file list" : "walk";
    const auto first = p.rename("leaf.sv", "leaf", "unit");
    ASSERT_TRUE(first) << name << ": " << first.error();
    EXPECT_EQ(p.edits(*first), (std::vector<std::string>{"b.sv 1:2-1:6 -> unit", "leaf.sv 0:7-0:11 -> unit"}))
        << name;

    p.write("b.sv", "module b;\n leaf  u1();\nendmodule\n");  // in place, the same size
    p.set_old_time("b.sv");
    params::DidChangeWatchedFilesParams notice;
    notice.uris = {p.uri("b.sv")};
    p.server().did_change_watched_files(notice);
    const auto second = p.rename("leaf.sv", "leaf", "unit");
    ASSERT_TRUE(second) << name << ": " << second.error();
    EXPECT_EQ(p.edits(*second),
              (std::vector<std::string>{"b.sv 1:1-1:5 -> unit", "leaf.sv 0:7-0:11 -> unit"}))
        << name;
  }
}

// The protocol's edit of one range of one line.
json::Json text_edit(int line, int start, int end, const std::string& text) {
  return {
      {"range",
       {{"start", {{"line", line}, {"character", start}}}, {"end", {{"line", line}, {"character", end}}}}},
      {"newText", text}};
}

// A document of a documentChanges list: its URI, its version (null: not
// open) and its edits.
json::Json document_edit(const std::string& uri, json::Json version, json::Json edits) {
  return {{"textDocument", {{"uri", uri}, {"version", std::move(version)}}}, {"edits", std::move(edits)}};
}

// A client that declares documentChanges gets the rename as one versioned
// TextDocumentEdit per file: the document asked in first, with the version
// of its edited text, then the file that is not open, with null. A client
// that does not declare them gets the changes map as before.
TEST(Rename, DocumentChangesCarryTheVersionOfTheTextTheRenameRead) {
  for (const bool declared : {true, false}) {
    protocol::ClientCapabilities client;
    client.document_changes = declared;
    Project p(client);
    p.write("top.sv", "module top; leaf u_leaf (); endmodule\n");
    p.write("leaf.sv", "module leaf; endmodule\n");
    p.server().reindex();
    p.did_open(p.uri("top.sv"), p.files().at("top.sv"), 1);
    p.did_change(
        p.uri("top.sv"), 2,
        json::Json::array(
            {{{"range",
               {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}}},
              {"text", "// one\n"}}}));
    p.did_change(p.uri("top.sv"), 3,
                 json::Json::array({{{"text", "// one\n// two\nmodule top; leaf u_leaf (); endmodule\n"}}}));
    const json::Json answer = p.ask_rename("top.sv", 2, 13, "unit");
    const json::Json top_edits = json::Json::array({text_edit(2, 12, 16, "unit")});
    const json::Json leaf_edits = json::Json::array({text_edit(0, 7, 11, "unit")});
    if (declared) {
      EXPECT_EQ(
          answer,
          json::Json({{"result",
                       {{"documentChanges",
                         json::Json::array({document_edit(p.uri("top.sv"), 3, top_edits),
                                            document_edit(p.uri("leaf.sv"), nullptr, leaf_edits)})}}}}));
    } else {
      EXPECT_EQ(
          answer,
          json::Json(
              {{"result", {{"changes", {{p.uri("leaf.sv"), leaf_edits}, {p.uri("top.sv"), top_edits}}}}}}));
    }
  }
}

// The editor added three comment lines to leaf.sv (its version 2) and has
// not sent them when it asks for the rename: the server's text of leaf.sv
// is version 1, and so is the edit computed on it, which the editor then
// refuses instead of writing the new name into the first comment. The
// versions of leaf.sv and top.sv, the document asked in, come before either
// edit, so that an editor that stops at the first stale entry has edited
// nothing when it stops.
TEST(Rename, AnEditOfAnOpenDocumentIsForTheVersionTheServerHolds) {
  protocol::ClientCapabilities client;
  client.document_changes = true;
  Project p(client);
  p.write("top.sv", "module top; leaf u_leaf (); endmodule\n");
  p.write("leaf.sv", "module leaf; endmodule\n");
  p.server().reindex();
  p.did_open(p.uri("top.sv"), p.files().at("top.sv"), 1);
  p.did_open(p.uri("leaf.sv"), p.files().at("leaf.sv"), 1);
  const json::Json answer = p.ask_rename("top.sv", 0, 13, "unit");
  EXPECT_EQ(answer,
            json::Json(
                {{"result",
                  {{"documentChanges",
                    json::Json::array(
                        {document_edit(p.uri("leaf.sv"), 1, json::Json::array()),
                         document_edit(p.uri("top.sv"), 1, json::Json::array()),
                         document_edit(p.uri("leaf.sv"), 1, json::Json::array({text_edit(0, 7, 11, "unit")})),
                         document_edit(p.uri("top.sv"), 1,
                                       json::Json::array({text_edit(0, 12, 16, "unit")}))})}}}}));
}

// A header is the file its include reaches as the compiler finds it:
// beside the including file, then along the file list's include folders.
// Another header of the same name elsewhere is no member of the class or
// package that pastes the one found, nor is its class or package renamed
// along. Where one directive may reach either (beside its file and along an
// include folder), tools differ on which, and the rename refuses naming
// both. Asked as a client asks, of the open document at the position.
TEST(Rename, AHeaderPastedIntoAClassOrAPackageIsTheOneTheCompilerFinds) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;  // the file list is files.f
    std::string at;                                          // the document asked in
    int line = 0;
    int character = 0;
    std::string to;
    std::vector<std::string> expected;  // "file line:col-line:col -> text"
    std::string refused = {};           // what the refusal says, the project's folder written "<p>"
  };
  const std::string methods = "`include \"methods.svh\"\nendclass endpackage\n";
  // Two packages pasting a header of one name; `pa`'s directive spelled `spelling`.
  const auto packages = [](const std::string& spelling) -> std::vector<std::pair<std::string, std::string>> {
    return {{"files.f", "+incdir+inc_b\na/a_pkg.sv\nb/b_pkg.sv\ntop.sv\n"},
            {"a/a_pkg.sv", "package pa;\n`include \"" + spelling + "\"\nendpackage\n"},
            {"a/fns.svh", "function automatic int f(); return 3; endfunction\n"},
            {"b/b_pkg.sv", "package pb;\n`include \"fns.svh\"\nendpackage\n"},
            {"inc_b/fns.svh", "function automatic int f(); return 5; endfunction\n"},
            {"top.sv", "module top;\n  initial $display(\"%0d %0d\", pa::f(), pb::f());\nendmodule\n"}};
  };
  const std::vector<Case> cases = {
      {"a class's header found along the include folder",
       {{"files.f", "+incdir+z_inc\na_other/other_pkg.sv\nz_cls/cls_pkg.sv\nz_tb/tb.sv\n"},
        {"a_other/other_pkg.sv",
         "package other_pkg; class disk; int r = 3;\n`include \"../a_other/methods.svh\"\nendclass "
         "endpackage\n"},
        {"a_other/methods.svh", "function int area(); return r * 3; endfunction\n"},
        {"z_cls/cls_pkg.sv",
         "package cls_pkg; class shape; virtual function int area(); return 0; endfunction endclass\n"
         "class square extends shape; int side = 2;\n" +
             methods},
        {"z_inc/methods.svh", "virtual function int area(); return side * side; endfunction\n"},
        {"z_tb/tb.sv",
         "module tb;\n  import cls_pkg::*;\n  shape s;\n  square q;\n  initial begin\n    q = new;\n    s = "
         "q;\n"
         "    $display(\"%0d\", s.area());\n  end\nendmodule\n"}},
       "z_cls/cls_pkg.sv",
       0,
       53,
       "surface",
       {"z_cls/cls_pkg.sv 0:51-0:55 -> surface", "z_inc/methods.svh 0:21-0:25 -> surface",
        "z_tb/tb.sv 7:22-7:26 -> surface"}},
      {"a package's header, renamed at its use",
       packages("fns.svh"),
       "top.sv",
       1,
       43,
       "g",
       {},
       "the `include at a/a_pkg.sv:2 may paste a/fns.svh or inc_b/fns.svh"},
      {"a package's header, renamed at its use, the other one's spelled so that only it answers",
       packages("../a/fns.svh"),
       "top.sv",
       1,
       43,
       "g",
       {"inc_b/fns.svh 0:23-0:24 -> g", "top.sv 1:43-1:44 -> g"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project p;
    for (const auto& [rel, text] : c.files) p.write(rel, text);
    p.server().workspace.settings.filelist = "files.f";
    p.server().reindex();
    p.did_open(p.uri(c.at), p.files().at(c.at), 1);
    const json::Json answer = p.ask_rename(c.at, c.line, c.character, c.to);
    std::vector<std::string> got;
    if (answer.contains("result") && answer["result"].contains("changes")) {
      for (const auto& [file_uri, edits] : answer["result"]["changes"].items()) {
        for (const json::Json& e : edits) {
          got.push_back(
              fmt::format("{} {}:{}-{}:{} -> {}", file_uri.substr(p.uri("").size() + 1),
                          e["range"]["start"]["line"].get<int>(), e["range"]["start"]["character"].get<int>(),
                          e["range"]["end"]["line"].get<int>(), e["range"]["end"]["character"].get<int>(),
                          e["newText"].get<std::string>()));
        }
      }
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.expected) << answer.dump();
    if (c.refused.empty()) continue;
    std::string refused = c.refused;
    for (std::size_t at = refused.find("<p>"); at != std::string::npos; at = refused.find("<p>", at))
      refused.replace(at, 3, p.folder());
    EXPECT_NE(answer.value("/error/message"_json_pointer, "").find(refused), std::string::npos)
        << answer.dump();
  }
}

}  // namespace rename_test
}  // namespace tarvek_server::server

/*
 * Checks the queries about who instantiates or extends what: call hierarchy between modules, code
 * lenses with instantiation counts, and type hierarchy between classes. A test writes sources into
 * a temporary project, indexes them, may open some as unsaved buffers, and calls the request
 * handlers directly on the server's workspace. Helpers such as items, calls and lenses flatten the
 * JSON answers into short strings, with ranges as "line:character-line:character" counted from
 * zero. Disk changes need a new call of index, while opened text counts at once.
 */
#include "tarvek_server/engines/hierarchy.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "memory_client.h"
#include "tarvek_server/project/sites.h"
#include "tarvek_server/protocol/uri.h"
#include "tarvek_server/session/feature_services.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "testing/corpus.h"
#include "testing/temp_tree.h"
#include "vlog_parser/parser/parse.h"
#include "vlog_refactor/scope/joined_macros.h"

namespace tarvek_server {
namespace hierarchy_test {

using TempTree = tarvek_testing::ProjectTree;
using json::Json;

vlog_parser::ast::SourceFile parse(std::string text) {
  return vlog_parser::parse_source_tolerant(std::make_shared<const std::string>(std::move(text))).file;
}

TEST(Instantiations, SitesKeepOnlyNamedCallersWithProtocolPositions) {
  // "\xC3\xA9" is one UTF-16 unit; the caller's range holds its attributes.
  const auto file = parse("(* keep *) module a; /* \xC3\xA9 */ b u1(); b u2();\nendmodule\nc u3();\n");
  const sites::FileSites s = sites::sites_of(file);
  ASSERT_EQ(s.callers.size(), 1u);
  EXPECT_EQ(s.callers[0].name, "a");
  EXPECT_EQ(s.callers[0].item_range, (convert::Range{{0, 0}, {1, 9}}));
  EXPECT_EQ(s.callers[0].selection, (convert::Range{{0, 18}, {0, 19}}));
  // `c u3();` stands outside any module and so has no caller, which leaves the two instances of b.
  // The two-byte character before them counts as one unit: the first b is at column 29, though at
  // byte 30.
  ASSERT_EQ(s.sites.size(), 2u);
  EXPECT_EQ(s.sites[0].range, (convert::Range{{0, 29}, {0, 30}}));
  EXPECT_EQ(s.sites[1].range, (convert::Range{{0, 37}, {0, 38}}));
}

// A server over a project on disk, indexed once; documents are opened
// without reindexing, as an editor's unsaved buffers are.
class Project {
 public:
  // The server starts from an empty workspace and gets the temporary directory as its only root.
  // Nothing is indexed yet; a test writes its files and then calls index().
  Project() {
    auto [connection, peer] = connection::Connection::memory();
    peer_ = std::move(peer);
    server_ =
        std::make_unique<server::Server>(state::Workspace{}, connection, protocol::ClientCapabilities{});
    server_->workspace.roots = {tree_.root()};
  }

  // Changes the disk alone. Call index() afterwards, or the queries go on working with what was
  // indexed before.
  void write(std::string_view rel, std::string_view text) { tree_.write(rel, text); }
  void remove(std::string_view rel) { std::filesystem::remove(tree_.path(rel)); }
  // Dereferences the lookup unchecked, so `rel` must name a file whose text the workspace can
  // supply.
  std::string text(std::string_view rel) const { return *server_->workspace.text_of(tree_.path(rel)); }
  void index() { server_->workspace.rebuild_index(); }
  std::string uri(std::string_view rel) const { return *uri::path_to_uri(tree_.path(rel)); }
  // A name with a colon is taken as a complete URI, so "untitled:Untitled-1" passes through
  // unchanged while "top.sv" becomes the URI of a file in the project. Opening the same name again
  // replaces its text.
  void open(std::string_view rel, std::string text) {
    server_->workspace.set_document(rel.find(':') == std::string_view::npos ? uri(rel) : std::string(rel),
                                    std::move(text));
  }
  server::Server& server() { return *server_; }

  // The URI without the project's prefix.
  std::string rel(const std::string& u) const {
    // A URI from outside the project is returned whole, so a wrong location shows up in the
    // failure text instead of being cut.
    const std::string prefix = uri("") + "/";
    return u.starts_with(prefix) ? u.substr(prefix.size()) : u;
  }

 private:
  // Members are destroyed in reverse order: the server goes first, while its end of the connection
  // and the directory still exist.
  TempTree tree_;
  connection::MemoryPeer peer_;
  std::unique_ptr<server::Server> server_;
};

std::string where(const Json& range) {
  return fmt::format("{}:{}-{}:{}", range["start"]["line"].get<int>(), range["start"]["character"].get<int>(),
                     range["end"]["line"].get<int>(), range["end"]["character"].get<int>());
}

std::string item_text(const Project& p, const Json& item) {
  // The order is name, kind, file, whole range, name range. In "leaf 2 leaf.sv 0:0-1:9 0:7-0:11"
  // the 2 is the protocol's symbol kind for a module; classes show as 5.
  return fmt::format("{} {} {} {} {}", item["name"].get<std::string>(), item["kind"].get<int>(),
                     p.rel(item["uri"].get<std::string>()), where(item["range"]),
                     where(item["selectionRange"]));
}

std::vector<std::string> items(const Project& p, const server::Outcome& outcome) {
  EXPECT_TRUE(outcome.ok());
  std::vector<std::string> out;
  // A null answer becomes the single entry "null", which keeps it apart from an empty list. A
  // failed outcome takes the same way out, after the check above has recorded the failure, because
  // its value must not be read.
  if (!outcome.ok() || outcome.value().is_null()) return {"null"};
  for (const Json& i : outcome.value()) out.push_back(item_text(p, i));
  return out;
}

// "caller file name-range: from ranges" per call.
std::vector<std::string> calls(const Project& p, const server::Outcome& outcome, const char* end) {
  // `end` is the key of the other party: "from" for incoming calls, "to" for outgoing ones. The
  // ranges after the colon lie in the caller's file in both directions, so for outgoing calls they
  // do not belong to the file printed before them.
  EXPECT_TRUE(outcome.ok());
  std::vector<std::string> out;
  if (!outcome.ok()) return out;
  for (const Json& c : outcome.value()) {
    const Json& i = c[end];
    std::string line = fmt::format("{} {} {}:", i["name"].get<std::string>(),
                                   p.rel(i["uri"].get<std::string>()), where(i["selectionRange"]));
    for (const Json& r : c["fromRanges"]) line += " " + where(r);
    out.push_back(line);
  }
  return out;
}

params::TextDocumentPositionParams at(const std::string& uri, std::uint32_t line, std::uint32_t character) {
  return params::TextDocumentPositionParams{{uri}, {line, character}};
}

// Fills in just the fields these tests need. Incoming calls are asked with an empty URI, since the
// name alone selects them; outgoing calls and supertypes need the file and the selection of the
// declaration too.
params::HierarchyItemParams about(std::string name, std::string uri, convert::Range selection = {}) {
  params::HierarchyItemParams out;
  out.item.name = std::move(name);
  out.item.uri = std::move(uri);
  out.item.selection_range = selection;
  return out;
}

// leaf is instantiated twice by mid, once by top and twice more in two
// other files; dup is declared twice; pkg::leaf is another name.
void design(Project& p) {
  p.write("leaf.sv", "module leaf(input logic a);\nendmodule\n");
  p.write("mid.sv", "module mid;\n  leaf u1(.a(1'b0));\n  leaf u2(.a(1'b1));\n  dup d();\nendmodule\n");
  // Expected positions refer to these lines: top spans 0 to 6, other starts at 7, and nested
  // starts at 9 with its instance of mid at 10. Adding a line here shifts the expectations of
  // several tests.
  p.write("top.sv",
          "module top;\n  mid m();\n  if (1) begin : g\n    leaf u3();\n  end\n  pkg::leaf u4();\nendmodule\n"
          "module other;\n  leaf u5();\n  module nested;\n    mid m2();\n  endmodule\nendmodule\n");
  // An instance at file level has no enclosing module, so this file must not appear in a list of
  // callers or in a count.
  p.write("a_side.sv", "// leaf in a comment only\nleaf file_level();\n");
  p.write("dup1.sv", "module dup;\nendmodule\n");
  p.write("dup2.sv", "module dup;\nendmodule\n");
  p.index();
}

TEST(CallHierarchy, PrepareFindsDeclarationsAndInstantiatedModules) {
  Project p;
  design(p);
  // Prepare answers for open documents only, so the two files the cases point into are opened with
  // the text they have on disk. leaf.sv stays closed for the last case.
  p.open("top.sv", p.text("top.sv"));
  p.open("mid.sv", "module mid;\n  leaf u1(.a(1'b0));\n  leaf u2(.a(1'b1));\n  dup d();\nendmodule\n");
  struct Case {
    const char* file;
    std::uint32_t line, character;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      // The end of a declaration's name still counts.
      {"top.sv", 0, 10, {"top 2 top.sv 0:0-6:9 0:7-0:10"}},
      {"top.sv", 9, 11, {"nested 2 top.sv 9:2-11:11 9:9-9:15"}},
      {"top.sv", 1, 2, {"mid 2 mid.sv 0:0-4:9 0:7-0:10"}},
      {"top.sv", 3, 8, {"leaf 2 leaf.sv 0:0-1:9 0:7-0:11"}},
      // Two declarations: both, in the index's order.
      {"mid.sv", 3, 3, {"dup 2 dup1.sv 0:0-1:9 0:7-0:10", "dup 2 dup2.sv 0:0-1:9 0:7-0:10"}},
      {"top.sv", 5, 4, {"null"}},  // pkg::leaf is declared nowhere
      {"top.sv", 2, 1, {"null"}},
      {"leaf.sv", 0, 8, {"null"}},  // not open
  };
  for (const Case& c : cases) {
    EXPECT_EQ(items(p, server::handle_prepare_call_hierarchy(p.server().workspace,
                                                             at(p.uri(c.file), c.line, c.character))),
              c.want)
        << c.file << " " << c.line << ":" << c.character;
  }
}

TEST(CallHierarchy, IncomingCallsGroupByCallerAndSortByUri) {
  Project p;
  design(p);
  // Callers are ordered by file; within top.sv, top comes before other because it stands first in
  // the text. The use of pkg::leaf is missing from top's ranges, since the qualified name is a
  // different one.
  EXPECT_EQ(calls(p, server::handle_incoming_calls(p.server().workspace, about("leaf", "")), "from"),
            (std::vector<std::string>{"mid mid.sv 0:7-0:10: 1:2-1:6 2:2-2:6", "top top.sv 0:7-0:10: 3:4-3:8",
                                      "other top.sv 7:7-7:12: 8:2-8:6"}));
  EXPECT_EQ(calls(p, server::handle_incoming_calls(p.server().workspace, about("mid", "")), "from"),
            (std::vector<std::string>{"top top.sv 0:7-0:10: 1:2-1:5", "nested top.sv 9:9-9:15: 10:4-10:7"}));
  EXPECT_EQ(calls(p, server::handle_incoming_calls(p.server().workspace, about("pkg::leaf", "")), "from"),
            (std::vector<std::string>{"top top.sv 0:7-0:10: 5:2-5:11"}));
  EXPECT_TRUE(
      calls(p, server::handle_incoming_calls(p.server().workspace, about("top", "")), "from").empty());
  // An empty name matches nothing and gives an empty list, not an error.
  EXPECT_TRUE(calls(p, server::handle_incoming_calls(p.server().workspace, about("", "")), "from").empty());
}

TEST(CallHierarchy, IncomingCallsFollowOpenDocumentsAndReindexing) {
  Project p;
  design(p);
  // An unsaved edit of an indexed file counts at once; a new file counts
  // when it is open with a path; an untitled buffer never does.
  p.open("mid.sv", "module mid;\nendmodule\nmodule mid2; leaf x(); endmodule\n");
  p.open("new.sv", "module fresh; leaf y(); endmodule\n");
  p.open("untitled:Untitled-1", "module scratch; leaf z(); endmodule\n");
  // The open text of mid.sv replaces the indexed one completely: mid's two calls are gone and mid2
  // appears. The buffer new.sv takes its place between the others by URI, although it was never on
  // disk.
  EXPECT_EQ(calls(p, server::handle_incoming_calls(p.server().workspace, about("leaf", "")), "from"),
            (std::vector<std::string>{"mid2 mid.sv 2:7-2:11: 2:13-2:17", "fresh new.sv 0:7-0:12: 0:14-0:18",
                                      "top top.sv 0:7-0:10: 3:4-3:8", "other top.sv 7:7-7:12: 8:2-8:6"}));
  // A file changed on disk counts with its new text after the reindex; a
  // deleted one no longer counts.
  p.server().workspace.close(p.uri("mid.sv"));
  p.server().workspace.close(p.uri("new.sv"));
  p.write("top.sv", "module top;\n  leaf only();\nendmodule\n");
  p.remove("dup1.sv");
  p.index();
  EXPECT_EQ(
      calls(p, server::handle_incoming_calls(p.server().workspace, about("leaf", "")), "from"),
      (std::vector<std::string>{"mid mid.sv 0:7-0:10: 1:2-1:6 2:2-2:6", "top top.sv 0:7-0:10: 1:2-1:6"}));
}

TEST(CallHierarchy, OutgoingCallsLeaveOutNestedAndAmbiguousModules) {
  Project p;
  design(p);
  struct Case {
    std::string name;
    std::string file;
    convert::Range selection;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      // dup has two declarations, so mid's call to it is dropped.
      {"mid", "mid.sv", {{0, 7}, {0, 10}}, {"leaf leaf.sv 0:7-0:11: 1:2-1:6 2:2-2:6"}},
      // pkg::leaf is declared nowhere.
      {"top",
       "top.sv",
       {{0, 7}, {0, 10}},
       {"mid mid.sv 0:7-0:10: 1:2-1:5", "leaf leaf.sv 0:7-0:11: 3:4-3:8"}},
      // nested's instantiation of mid is nested's own.
      {"other", "top.sv", {{7, 7}, {7, 12}}, {"leaf leaf.sv 0:7-0:11: 8:2-8:6"}},
      {"nested", "top.sv", {{9, 9}, {9, 15}}, {"mid mid.sv 0:7-0:10: 10:4-10:7"}},
      {"gone", "top.sv", {}, {}},
      {"top", "missing.sv", {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        calls(p,
              server::handle_outgoing_calls(p.server().workspace, about(c.name, p.uri(c.file), c.selection)),
              "to"),
        c.want)
        << c.name;
  }
}

// A macro the project defines that writes an instance of a module, or its
// module's name, makes the module that invokes it a caller, directly or
// through another macro; a macro that writes no module's name does not.
TEST(CallHierarchy, InstancesMacrosWriteAreCalls) {
  Project p;
  p.write("leaf.sv", "module leaf;\nendmodule\n");
  // Three ways to write an instance: a macro that stands for the module's name, one that writes
  // the whole instance, and one that goes through another macro. `NOTE is the counterexample, as
  // "leaf" reaches it only inside a string argument.
  p.write("defs.svh",
          "`define LEAF_T leaf\n`define MK_LEAF leaf u_leaf();\n`define MK(n) `LEAF_T n();\n"
          "`define NOTE(x) initial $display(x);\n");
  p.write("top.sv",
          "`include \"defs.svh\"\nmodule top;\n  `LEAF_T u_a();\n  `MK_LEAF\n  `MK(u_b)\n  `NOTE(\"leaf\")\n"
          "endmodule\n");
  p.index();
  EXPECT_EQ(calls(p, server::handle_incoming_calls(p.server().workspace, about("leaf", "")), "from"),
            (std::vector<std::string>{"top top.sv 1:7-1:10: 2:2-2:9 3:2-3:10 4:2-4:5"}));
  // The outgoing direction must report the same three ranges, with leaf as the target.
  EXPECT_EQ(calls(p,
                  server::handle_outgoing_calls(p.server().workspace,
                                                about("top", p.uri("top.sv"), {{1, 7}, {1, 10}})),
                  "to"),
            (std::vector<std::string>{"leaf leaf.sv 0:7-0:11: 2:2-2:9 3:2-3:10 4:2-4:5"}));
}

// A macro that invokes another by a pasted name writes what every defined
// macro the pieces may join into writes: `MK(leaf)` reaches `MK_leaf`,
// which writes an instance of `leaf`, and so does a name joined from a
// parameter's default; a pasted name no defined macro fits writes nothing.
TEST(CallHierarchy, InstancesMacrosInvokedByPastedNamesWriteAreCalls) {
  Project p;
  p.write("leaf.sv", "module leaf;\nendmodule\nmodule other;\nendmodule\n");
  // `MK(leaf) joins "MK_" and "leaf" into the name of the first macro. `MK_D() gets there without
  // an argument, through the default of K.
  p.write("defs.svh",
          "`define MK_leaf leaf u_leaf();\n`define MK(K) `MK_``K\n`define MK_D(K=leaf) `MK_``K\n"
          "`define NONE(K) `NO_``K\n");
  p.write("top.sv", "`include \"defs.svh\"\nmodule top;\n  `MK(leaf)\nendmodule\n");
  p.write("mid.sv", "`include \"defs.svh\"\nmodule mid;\n  `MK_D()\n  `NONE(other)\nendmodule\n");
  p.index();
  EXPECT_EQ(calls(p, server::handle_incoming_calls(p.server().workspace, about("leaf", "")), "from"),
            (std::vector<std::string>{"mid mid.sv 1:7-1:10: 2:2-2:7", "top top.sv 1:7-1:10: 2:2-2:5"}));
  // `NONE(other) would join into NO_other, which is not defined. The argument happens to be a
  // module's name, but that alone makes no call.
  EXPECT_EQ(calls(p, server::handle_incoming_calls(p.server().workspace, about("other", "")), "from"),
            (std::vector<std::string>{}));
}

// A pasted name that may join into more defined macros than the loose
// reading's bound may invoke any macro, and so write what any writes.
TEST(CallHierarchy, PastedNamesPastTheLooseBoundMayWriteAnyInstance) {
  // Runs once exactly at the bound and once just above it, so a change of the comparison by one is
  // noticed on either side.
  for (const std::size_t names : {vlog_refactor::scope::DefinedNames::kMostJoined,
                                  vlog_refactor::scope::DefinedNames::kMostJoined + 1}) {
    Project p;
    p.write("leaf.sv", "module leaf;\nendmodule\n");
    std::string defs = "`define MK_LEAF leaf u_leaf();\n`define NONE(K) `NO_``K\n";
    // None of these macros writes a module's name. If a call of leaf is reported, it can come only
    // from the reading that any macro, MK_LEAF included, may be meant.
    for (std::size_t i = 0; i < names; ++i) defs += fmt::format("`define NO_{} 1'b0\n", i);
    p.write("defs.svh", defs);
    p.write("top.sv", "`include \"defs.svh\"\nmodule top;\n  `NONE(other)\nendmodule\n");
    p.index();
    const std::vector<std::string> expected = names > vlog_refactor::scope::DefinedNames::kMostJoined
                                                  ? std::vector<std::string>{"top top.sv 1:7-1:10: 2:2-2:7"}
                                                  : std::vector<std::string>{};
    EXPECT_EQ(calls(p, server::handle_incoming_calls(p.server().workspace, about("leaf", "")), "from"),
              expected)
        << names;
  }
}

std::vector<std::string> lenses(const Project& p, const server::Outcome& outcome) {
  EXPECT_TRUE(outcome.ok());
  // As in items, "null" stands for no answer and an empty list for a document without modules.
  if (!outcome.ok() || outcome.value().is_null()) return {"null"};
  std::vector<std::string> out;
  for (const Json& l : outcome.value()) {
    std::string line =
        fmt::format("{} \"{}\" \"{}\"", where(l["range"]), l["command"]["title"].get<std::string>(),
                    l["command"]["command"].get<std::string>());
    // A lens with no instantiations has an empty command and no arguments, so its line ends after
    // the two quoted strings.
    if (l["command"].contains("arguments")) line += " " + l["command"]["arguments"].dump();
    // In the protocol, `data` is what a lens carries for a later resolve request. These lenses
    // come complete with their command, so the field must be absent.
    EXPECT_FALSE(l.contains("data"));
    out.push_back(line);
  }
  (void)p;
  return out;
}

TEST(CodeLens, CountsEveryModuleOfTheDocument) {
  Project p;
  design(p);
  p.open("top.sv",
         "module top;\n  mid m();\nendmodule\nmodule leaf; endmodule\nmodule top; endmodule\n"
         "module other;\n  module nested; endmodule\nendmodule\n");
  // This document is open but declares no module. Its lenses are an empty list, while mid.sv,
  // which is not open at that point, gives null.
  p.open("none.sv", "// nothing here\nleaf u();\n");
  // The open top.sv stands in for the disk's, whose two instantiations of leaf are gone.
  EXPECT_EQ(
      lenses(p, server::handle_code_lens(p.server().workspace, {{p.uri("top.sv")}})),
      (std::vector<std::string>{"0:7-0:10 \"no instantiations\" \"\"",
                                "3:7-3:11 \"2 instantiations\" \"tarvek.showInstantiations\" [\"leaf\"]",
                                "4:7-4:10 \"no instantiations\" \"\"", "5:7-5:12 \"no instantiations\" \"\"",
                                "6:9-6:15 \"no instantiations\" \"\""}));
  EXPECT_EQ(lenses(p, server::handle_code_lens(p.server().workspace, {{p.uri("mid.sv")}})),
            (std::vector<std::string>{"null"}));
  // Two declarations of one name share its count.
  p.open("mid.sv", "module mid; endmodule\nmodule mid; endmodule\n");
  // One instance of mid in each of two modules makes 2. Both declarations in mid.sv show that
  // total, because the count goes by name and cannot tell which of them is meant.
  p.open("top.sv", "module top; mid a(); endmodule\nmodule top2; mid b(); endmodule\n");
  EXPECT_EQ(
      lenses(p, server::handle_code_lens(p.server().workspace, {{p.uri("mid.sv")}})),
      (std::vector<std::string>{"0:7-0:10 \"2 instantiations\" \"tarvek.showInstantiations\" [\"mid\"]",
                                "1:7-1:10 \"2 instantiations\" \"tarvek.showInstantiations\" [\"mid\"]"}));
  // A count of one has its own wording, "1 instantiation" without the plural s.
  p.open("mid.sv", "module mid; endmodule\n");
  p.open("top.sv", "module top; mid a(); endmodule\n");
  EXPECT_EQ(
      lenses(p, server::handle_code_lens(p.server().workspace, {{p.uri("mid.sv")}})),
      (std::vector<std::string>{"0:7-0:10 \"1 instantiation\" \"tarvek.showInstantiations\" [\"mid\"]"}));
  EXPECT_EQ(lenses(p, server::handle_code_lens(p.server().workspace, {{p.uri("none.sv")}})),
            std::vector<std::string>{});
}

// A module's name in a comment of a macro's body writes no instance: the
// checker invoked twice beside the one `leaf` is no call of it, however the
// comment is written; code after such a comment still is.
TEST(CodeLens, CommentsInAMacroBodyAreNoInstances) {
  struct Case {
    std::string define;
    std::string lens;
    std::vector<std::string> callers;
  };
  const std::string one = "0:7-0:11 \"1 instantiation\" \"tarvek.showInstantiations\" [\"leaf\"]";
  const std::vector<Case> cases = {
      {"`define CHK(sig) \\\n  /* the leaf output must be known */ \\\n  initial assert (sig !== 1'bx);\n",
       one,
       {"top top.sv 3:7-3:10: 5:2-5:6"}},
      {"`define CHK(sig) \\\n  // the leaf output must be known \\\n  initial assert (sig !== 1'bx);\n",
       one,
       {"top top.sv 3:7-3:10: 5:2-5:6"}},
      {"`define CHK(sig) /* the leaf */ initial assert (sig !== 1'bx); /* leaf */\n",
       one,
       {"top top.sv 3:7-3:10: 5:2-5:6"}},
      // A comment before code that names the module hides nothing.
      {"`define CHK(sig) /* the leaf */ leaf u_``sig();\n",
       "0:7-0:11 \"3 instantiations\" \"tarvek.showInstantiations\" [\"leaf\"]",
       {"top top.sv 3:7-3:10: 5:2-5:6 6:2-6:6 7:2-7:6"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.define);
    Project p;
    const std::string leaf = "module leaf(output logic q_o);\n  assign q_o = 1'b0;\nendmodule\n";
    p.write("leaf.sv", leaf);
    // A macro text may have at most three line feeds: both operands below are unsigned, so a
    // fourth would wrap the difference to a huge padding length.
    const std::size_t lines = static_cast<std::size_t>(std::count(c.define.begin(), c.define.end(), '\n'));
    // Three lines of macro make `module top` the fourth; a one-line macro gets two blank lines.
    p.write("top.sv", c.define + std::string(3 - lines, '\n') +
                          "module top;\n  logic q;\n  leaf u_leaf(.q_o(q));\n  `CHK(q)\n  `CHK(u_leaf.q_o)\n"
                          "endmodule\n");
    p.index();
    // Lenses are given for open documents only, so leaf.sv is opened with the same text as on
    // disk.
    p.open("leaf.sv", leaf);
    EXPECT_EQ(lenses(p, server::handle_code_lens(p.server().workspace, {{p.uri("leaf.sv")}})),
              std::vector<std::string>{c.lens});
    EXPECT_EQ(calls(p, server::handle_incoming_calls(p.server().workspace, about("leaf", "")), "from"),
              c.callers);
  }
}

TEST(CodeLens, CommandListsTheSitesOrRefuses) {
  Project p;
  design(p);
  // The command takes the module name a lens carries as its argument and returns the places
  // themselves: u1 and u2 in mid.sv, then u3 and u5 in top.sv. The instance at file level is left
  // out, which matches the count in the lens.
  const auto sites = lens::execute(p.server(), {Json("leaf")});
  ASSERT_TRUE(sites.ok());
  std::vector<std::string> got;
  for (const auto& s : sites.value()) got.push_back(p.rel(s.uri) + " " + where(protocol::to_json(s.range)));
  EXPECT_EQ(got, (std::vector<std::string>{"mid.sv 1:2-1:6", "mid.sv 2:2-2:6", "top.sv 3:4-3:8",
                                           "top.sv 8:2-8:6"}));
  // A module nobody instantiates is a success with an empty list, and arguments after the first
  // are ignored.
  const auto none = lens::execute(p.server(), {Json("top"), Json(1)});
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none.value().empty());
  // No argument, a number, an empty name, and a null before a valid name. The last shows that the
  // name is not searched for in later positions.
  const std::vector<Json> refused[] = {{}, {Json(3)}, {Json("")}, {Json(nullptr), Json("leaf")}};
  for (const auto& args : refused) {
    const auto r = lens::execute(p.server(), args);
    ASSERT_FALSE(r.ok()) << Json(args).dump();
    EXPECT_EQ(r.error(), "tarvek.showInstantiations wants a module name as its first argument.");
  }
}

TEST(TypeHierarchy, PrepareSupertypesAndSubtypes) {
  Project p;
  p.write("base.sv", "class base;\nendclass\nclass other extends base; endclass\n");
  // Covers a base in another file, a class nested in the one it extends, and a base written with a
  // package prefix. pk does not declare base, so pk::base has no declaration to lead to.
  p.write("pkg.sv",
          "package pk;\n  class derived extends base;\n    class inner extends derived; endclass\n"
          "  endclass\n  class scoped extends pk::base; endclass\nendpackage\n");
  p.write("use.sv", "module m;\n  // base in a comment\n  base b;\nendmodule\nclass lone; endclass\n");
  p.index();
  p.open("use.sv", p.text("use.sv"));
  p.open("pkg.sv", p.text("pkg.sv"));
  struct Prepare {
    const char* file;
    std::uint32_t line, character;
    std::vector<std::string> want;
  };
  const Prepare prepares[] = {
      {"pkg.sv", 1, 15, {"derived 5 pkg.sv 1:2-3:10 1:8-1:15"}},
      {"pkg.sv", 2, 12, {"inner 5 pkg.sv 2:4-2:41 2:10-2:15"}},
      {"pkg.sv", 1, 26, {"base 5 base.sv 0:0-1:8 0:6-0:10"}},
      {"use.sv", 2, 3, {"base 5 base.sv 0:0-1:8 0:6-0:10"}},
      {"use.sv", 0, 3, {"null"}},
  };
  for (const Prepare& c : prepares) {
    EXPECT_EQ(items(p, server::handle_prepare_type_hierarchy(p.server().workspace,
                                                             at(p.uri(c.file), c.line, c.character))),
              c.want)
        << c.file << " " << c.line << ":" << c.character;
  }
  struct Walk {
    std::string name;
    std::string file;
    convert::Range selection;
    std::vector<std::string> supertypes;
    std::vector<std::string> subtypes;
  };
  // Subtypes go by the base's name as written: scoped is found under pk::base and is absent from
  // the subtypes of base. They are also direct only, so inner, which extends derived, is not
  // listed under base.
  const Walk walks[] = {
      // base.sv is not open: read from disk and analysed against the index.
      {"other", "base.sv", {{2, 6}, {2, 11}}, {"base 5 base.sv 0:0-1:8 0:6-0:10"}, {}},
      {"base",
       "base.sv",
       {{0, 6}, {0, 10}},
       {},
       {"other 5 base.sv 2:0-2:34 2:6-2:11", "derived 5 pkg.sv 1:2-3:10 1:8-1:15"}},
      {"inner", "pkg.sv", {{2, 10}, {2, 15}}, {"derived 5 pkg.sv 1:2-3:10 1:8-1:15"}, {}},
      {"lone", "use.sv", {{4, 6}, {4, 10}}, {}, {}},
      {"pk::base", "pkg.sv", {}, {}, {"scoped 5 pkg.sv 4:2-4:41 4:8-4:14"}},
  };
  // One item serves both directions, as an editor would send back what prepare gave it.
  for (const Walk& w : walks) {
    const auto request = about(w.name, p.uri(w.file), w.selection);
    auto super = items(p, server::handle_supertypes(p.server().workspace, request));
    EXPECT_EQ(super, w.supertypes) << w.name;
    EXPECT_EQ(items(p, server::handle_subtypes(p.server().workspace, request)), w.subtypes) << w.name;
  }
}

// A forward `typedef class` declares no type of its own: a base named
// through one leads to the class it announces, here or in another file.
TEST(TypeHierarchy, ThroughForwardClassTypedefs) {
  Project p;
  // The fixture's declarations all stand on its first line, so expected columns such as 0:111
  // depend on its exact text. Editing the fixture means updating the positions below.
  p.write("p.sv", tarvek_testing::read(std::filesystem::path(TARVEK_FIXTURES_DIR) /
                                       "rename/forward_typedef_class_method/p.sv"));
  p.write("cb.sv", "typedef class callback;\nclass phase_cb extends callback; endclass\n");
  p.write("callback.sv", "class callback; endclass\n");
  p.index();
  p.open("p.sv", p.text("p.sv"));
  // Column 44 lies inside the declaration of base, which spans 0:31-0:110, yet the answer is leaf,
  // declared after it from 0:111 on.
  EXPECT_EQ(items(p, server::handle_prepare_type_hierarchy(p.server().workspace, at(p.uri("p.sv"), 0, 44))),
            std::vector<std::string>{"leaf 5 p.sv 0:111-0:195 0:117-0:121"});
  struct Walk {
    std::string name;
    std::string file;
    convert::Range selection;
    std::vector<std::string> supertypes;
  };
  const Walk walks[] = {
      {"leaf", "p.sv", {{0, 117}, {0, 121}}, {"base 5 p.sv 0:31-0:110 0:37-0:41"}},
      {"phase_cb", "cb.sv", {{1, 6}, {1, 14}}, {"callback 5 callback.sv 0:0-0:24 0:6-0:14"}},
  };
  for (const Walk& w : walks) {
    EXPECT_EQ(
        items(p, server::handle_supertypes(p.server().workspace, about(w.name, p.uri(w.file), w.selection))),
        w.supertypes)
        << w.name;
  }
}

// The outline as "name kind" lines, children indented under their parent.
void outline(const Json& symbols, const std::string& indent, std::vector<std::string>& out) {
  // Lists a symbol before its children and goes two spaces deeper per level; a symbol without a
  // "children" key ends the recursion.
  for (const Json& s : symbols) {
    out.push_back(fmt::format("{}{} {}", indent, s["name"].get<std::string>(), s["kind"].get<int>()));
    if (s.contains("children")) outline(s["children"], indent + "  ", out);
  }
}

// A class whose qualifier stands in one arm of a conditional region is a
// class in every arm: in the outline, the workspace symbols, both directions
// of the type hierarchy and for definition.
TEST(TypeHierarchy, AClassWhoseQualifierStandsInOneArm) {
  const std::string body = "class c extends b;\nint x;\nfunction void f(); x = 1; endfunction\nendclass\n";
  struct Arm {
    const char* name;
    std::string head;     // the lines before `class c extends b;`
    std::uint32_t first;  // the line of `virtual`, where the declaration starts
  };
  // With D defined the arm holding `virtual` is not taken, but the declaration is still expected
  // to start there. The additional `define line moves that start from 1 to 2.
  const Arm arms[] = {
      {"virtual unless D", "`ifndef D\nvirtual\n`endif\n", 1},
      {"D defined: not virtual", "`define D\n`ifndef D\nvirtual\n`endif\n", 2},
      {"virtual in the first of two arms", "`ifdef X\nvirtual\n`else\n`endif\n", 1},
      {"comments around the directive", "`ifndef D\nvirtual // abstract\n/* unless */ `endif // D\n", 1},
  };
  for (const Arm& arm : arms) {
    SCOPED_TRACE(arm.name);
    Project p;
    p.write("c.sv", arm.head + body);
    p.write("b.sv", "class b; endclass\n");
    p.write("u.sv", "class u;\nc h;\nendclass\n");
    p.index();
    for (const char* file : {"c.sv", "b.sv", "u.sv"}) p.open(file, p.text(file));
    const auto line = static_cast<std::uint32_t>(std::count(arm.head.begin(), arm.head.end(), '\n'));
    const std::string name = fmt::format("{}:6-{}:7", line, line);
    const std::string c_item = fmt::format("c 5 c.sv {}:0-{}:8 {}", arm.first, line + 3, name);

    std::vector<std::string> found;
    for (const protocol::SymbolInformation& s : symbols::workspace_symbols(p.server(), "c")) {
      found.push_back(fmt::format("{} {} {} {}:{}", s.name, s.kind, p.rel(s.location.uri),
                                  s.location.range.start.line, s.location.range.start.character));
    }
    // The query "c" may match other symbols as well, so the list is searched for the one entry.
    // Its location starts at the name in column 6, not at `virtual`.
    EXPECT_NE(std::find(found.begin(), found.end(), fmt::format("c 5 c.sv {}:6", line)), found.end());

    std::vector<std::string> lines;
    outline(
        memory_client::read_written(*server::handle_document_symbol(p.server().workspace, {{p.uri("c.sv")}})),
        "", lines);
    // Exactly one c with its two members: the class must not appear once per arm. Kinds 13 and 12
    // are the protocol's variable and function.
    EXPECT_EQ(lines, (std::vector<std::string>{"c 5", "  x 13", "  f 12"}));

    const server::Outcome definition = server::handle_definition(p.server(), {{p.uri("u.sv")}, {1, 0}});
    ASSERT_TRUE(definition.ok());
    // Stops this test unless there is exactly one location, since the lines below index the first.
    // Two entries would mean that the arms were taken for separate declarations.
    ASSERT_EQ(definition.value().size(), 1u) << definition.value().dump();
    EXPECT_EQ(p.rel(definition.value()[0]["uri"].get<std::string>()), "c.sv");
    EXPECT_EQ(where(definition.value()[0]["range"]), name);

    EXPECT_EQ(
        items(p, server::handle_prepare_type_hierarchy(p.server().workspace, at(p.uri("c.sv"), line, 6))),
        std::vector<std::string>{c_item});
    // Supertypes start from c and subtypes from b, so the link between the two is checked from
    // both ends, and the item for c must have the same range as in prepare.
    const auto of_c = about("c", p.uri("c.sv"), {{line, 6}, {line, 7}});
    EXPECT_EQ(items(p, server::handle_supertypes(p.server().workspace, of_c)),
              std::vector<std::string>{"b 5 b.sv 0:0-0:17 0:6-0:7"});
    const auto of_b = about("b", p.uri("b.sv"), {{0, 6}, {0, 7}});
    EXPECT_EQ(items(p, server::handle_subtypes(p.server().workspace, of_b)),
              std::vector<std::string>{c_item});
  }
}

}  // namespace hierarchy_test
}  // namespace tarvek_server

// Definition, type definition, hover, references, highlights and document
// links over small projects on disk, asked through the handlers.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "project_server.h"
#include "tarvek_server/engines/nav.h"
#include "tarvek_server/features/hover.h"
#include "tarvek_server/protocol/uri.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "testing/corpus.h"
#include "testing/temp_tree.h"
#include "testing/verilator.h"
#include "vlog_parser/lexer/defines.h"
#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/lexer/line_ends.h"
#include "vlog_semantic/lookup.h"

namespace tarvek_server::server {
namespace navigation_test {

using json::Json;

// A project on disk with some of its files open; cursors are given as the
// n-th occurrence of a needle in an open file's text, plus a shift.
class Project : public ProjectServer {
 public:
  void write(const std::string& rel, const std::string& text) { tree_.write(rel, text); }
  // Indexes the files written so far, then opens `rel` with its disk text (or `text`).
  void index() { server_->workspace.rebuild_index(); }
  std::string open(const std::string& rel, std::optional<std::string> text = std::nullopt) {
    const std::string u = uri(rel);
    server_->workspace.set_document(u, text ? *text : read(rel));
    return u;
  }
  std::string open_unsaved(const std::string& name, const std::string& text) {
    const std::string u = "untitled:" + name;
    server_->workspace.set_document(u, text);
    return u;
  }

  std::string uri(const std::string& rel) const { return *uri::path_to_uri(tree_.path(rel)); }
  Server& server() { return *server_; }

  // The protocol position of the n-th `needle` (0-based) of the open document, moved by `shift` bytes.
  params::TextDocumentPositionParams at(const std::string& doc_uri, std::string_view needle, int nth = 0,
                                        int shift = 0) const {
    const state::Document* d = server_->workspace.document(doc_uri);
    std::size_t found = std::string::npos;
    std::size_t from = 0;
    for (int k = 0; k <= nth; ++k) {
      found = d->text->find(needle, from);
      EXPECT_NE(found, std::string::npos) << needle;
      from = found + 1;
    }
    const auto offset = static_cast<std::uint32_t>(static_cast<int>(found) + shift);
    return {{doc_uri}, d->positions().position(offset)};
  }

  // Locations as "file line:col-line:col", files relative to the root.
  std::vector<std::string> locations(const Json& list) const {
    std::vector<std::string> out;
    for (const Json& l : list) out.push_back(fmt::format("{} {}", short_uri(l["uri"]), range(l["range"])));
    return out;
  }
  std::string short_uri(const Json& u) const {
    const std::string text = u.get<std::string>();
    const std::string prefix = *uri::path_to_uri(tree_.root()) + "/";
    return text.starts_with(prefix) ? text.substr(prefix.size()) : text;
  }
  static std::string range(const Json& r) {
    return fmt::format("{}:{}-{}:{}", r["start"]["line"].get<int>(), r["start"]["character"].get<int>(),
                       r["end"]["line"].get<int>(), r["end"]["character"].get<int>());
  }

 private:
  std::string read(const std::string& rel) const { return *state::read_file(tree_.path(rel)); }
};

Json ok(Outcome outcome) {
  EXPECT_TRUE(static_cast<bool>(outcome));
  return outcome ? *outcome : Json();
}

struct Cursor {
  std::string file;
  std::string needle;
  int nth = 0;
  int shift = 0;
};

// --- Definition ---------------------------------------------------------------------------

// A small project with every kind of cross-file name.
void write_cross_file(Project& p) {
  p.write("pkg.sv", "package pkg;\n  parameter int W = 8;\n  typedef logic [W-1:0] word_t;\nendpackage\n");
  p.write("leaf.sv", "module leaf(input logic a);\nendmodule\n");
  p.write("cls.sv", "class Packet;\nendclass\n");
  p.write("inc/defs.svh", "`define WIDTH 8\n");
  p.write("top.sv",
          "`include \"inc/defs.svh\"\n"
          "`include \"missing.svh\"\n"
          "module top;\n"
          "  logic sig;\n"
          "  pkg::word_t w;\n"
          "  Packet pk;\n"
          "  leaf u(.a(sig));\n"
          "  assign sig = pkg::W;\n"
          "endmodule\n");
}

TEST(Definition, WithinAFileAcrossFilesAndThroughIncludes) {
  Project p;
  write_cross_file(p);
  p.index();
  const std::string top = p.open("top.sv");
  struct Case {
    Cursor at;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {{"top.sv", "sig", 1}, {"top.sv 3:8-3:11"}},            // a use of a local signal
      {{"top.sv", "sig", 0}, {"top.sv 3:8-3:11"}},            // the declared name itself
      {{"top.sv", "leaf"}, {"leaf.sv 0:7-0:11"}},             // instantiation to module
      {{"top.sv", "word_t"}, {"pkg.sv 2:24-2:30"}},           // package member
      {{"top.sv", "W;"}, {"pkg.sv 1:16-1:17"}},               // package parameter
      {{"top.sv", "Packet"}, {"cls.sv 0:6-0:12"}},            // class
      {{"top.sv", "`include"}, {"inc/defs.svh 0:0-0:0"}},     // the directive's backtick
      {{"top.sv", "svh\"", 0, 3}, {"inc/defs.svh 0:0-0:0"}},  // its closing quote
      {{"top.sv", "svh\"", 0, 4}, {}},                        // just past it
      {{"top.sv", "missing"}, {}},                            // an include no path reaches
      {{"top.sv", "module"}, {}},                             // a keyword
  };
  for (const Case& c : cases) {
    const Json got = ok(handle_definition(p.server(), p.at(top, c.at.needle, c.at.nth, c.at.shift)));
    EXPECT_EQ(p.locations(got), c.want) << c.at.needle << " #" << c.at.nth << " +" << c.at.shift;
  }
}

// Definition at an include directive that does not open its line, or
// shares it with another, leads to the file that one names; one in a
// comment leads nowhere.
TEST(Definition, AtIncludesThatDoNotOpenTheirLine) {
  Project p;
  p.write("inc/a.svh", "localparam int A = 1;\n");
  p.write("inc/b.svh", "localparam int B = 2;\n");
  p.write("q.sv",
          "package q; /* c */ `include \"inc/a.svh\" `include \"inc/b.svh\" // `include \"inc/a.svh\"\n"
          "endpackage\n");
  p.index();
  const std::string q = p.open("q.sv");
  const std::pair<int, std::vector<std::string>> cases[] = {
      {0, {"inc/a.svh 0:0-0:0"}},
      {1, {"inc/b.svh 0:0-0:0"}},
      {2, {}},
  };
  for (const auto& [nth, want] : cases) {
    const Json got = ok(handle_definition(p.server(), p.at(q, "`include", nth)));
    EXPECT_EQ(p.locations(got), want) << nth;
  }
}

// A name that a package passes on by `export` leads, from where an importer
// of that package uses it, to its declaration in the package it comes from,
// through a chain of such packages too.
TEST(Definition, ThroughPackageExports) {
  Project p;
  p.write("base_pkg.sv", "package base_pkg;\n  localparam int BusW = 8;\nendpackage\n");
  p.write("top_pkg.sv", "package top_pkg;\n  import base_pkg::*;\n  export base_pkg::*;\nendpackage\n");
  p.write("chain_pkg.sv", "package chain_pkg;\n  import top_pkg::BusW;\n  export *::*;\nendpackage\n");
  p.write("use_exp.sv",
          "module use_exp import top_pkg::*; (input logic [BusW-1:0] a_i, output logic [BusW-1:0] y_o);\n"
          "  assign y_o = a_i;\nendmodule\n"
          "module use_chain import chain_pkg::*; (output logic [BusW-1:0] y_o);\n"
          "  assign y_o = '0;\nendmodule\n");
  p.index();
  const std::string use = p.open("use_exp.sv");
  for (const int nth : {0, 1, 2}) {
    const Json got = ok(handle_definition(p.server(), p.at(use, "BusW", nth)));
    EXPECT_EQ(p.locations(got), std::vector<std::string>{"base_pkg.sv 1:17-1:21"}) << nth;
    const Json hover = ok(handle_hover(p.server().workspace, p.at(use, "BusW", nth)));
    ASSERT_TRUE(hover.is_object()) << nth;
    EXPECT_EQ(hover["contents"]["value"], "**parameter** — declared in `base_pkg.sv:2`") << nth;
  }
}

// The index holds offsets into the texts it was built from. A definition in a
// document opened since and edited without saving is found where it stands
// now, not at its old offsets; a closed file's byte-order mark is no
// character of its first line.
TEST(Definition, IntoAnEditedOpenDocumentAndPastAByteOrderMark) {
  Project p;
  p.write("pkg.sv", "package pkg;\n  typedef logic [7:0] byte_t;\nendpackage\n");
  p.write("leaf.sv", "\xEF\xBB\xBFmodule leaf;\nendmodule\n");
  p.write("top.sv", "module top;\n  pkg::byte_t v;\n  leaf u();\nendmodule\n");
  p.index();
  const std::string top = p.open("top.sv");
  p.open("pkg.sv", "// a\n// b\npackage pkg;\n  // c\n  typedef logic [7:0] byte_t;\nendpackage\n");
  struct Case {
    Cursor at;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {{"top.sv", "byte_t"}, {"pkg.sv 4:22-4:28"}},
      {{"top.sv", "leaf"}, {"leaf.sv 0:7-0:11"}},
  };
  for (const Case& c : cases) {
    const Json got = ok(handle_definition(p.server(), p.at(top, c.at.needle, c.at.nth, c.at.shift)));
    EXPECT_EQ(p.locations(got), c.want) << c.at.needle;
  }
  EXPECT_EQ(p.locations(ok(handle_type_definition(p.server().workspace, p.at(top, "v;")))),
            (std::vector<std::string>{"pkg.sv 4:22-4:28"}));
  const Json hover = ok(handle_hover(p.server().workspace, p.at(top, "byte_t")));
  EXPECT_EQ(hover["contents"]["value"], "**type** — declared in `pkg.sv:5`");
  // A definition the edited document no longer holds leads nowhere.
  p.open("pkg.sv", "package pkg;\nendpackage\n");
  EXPECT_EQ(ok(handle_definition(p.server(), p.at(top, "byte_t"))), Json::array());
}

// What definition and hover answer on a macro use: the first `needle` of an open file.
struct MacroCase {
  std::string needle;
  std::vector<std::string> definition;
  std::string hover;
};

void expect_macro_answers(Project& p, const std::string& doc_uri, const std::vector<MacroCase>& cases) {
  for (const MacroCase& c : cases) {
    const auto at = p.at(doc_uri, c.needle, 0, 1);
    EXPECT_EQ(p.locations(ok(handle_definition(p.server(), at))), c.definition) << c.needle;
    EXPECT_EQ(ok(handle_hover(p.server().workspace, at))["contents"]["value"], c.hover) << c.needle;
  }
}

// Macros of a header that is open with unsaved edits are where its current
// text has them, with the body it has now; one it no longer defines is gone,
// and one it defines only now is found.
TEST(Definition, MacrosOfAnEditedOpenHeader) {
  Project p;
  p.write("inc/defs.svh", "`define MAXV 8\n`define OLD 1\n");
  p.write("top.sv", "`include \"inc/defs.svh\"\nmodule top;\n  int x = `MAXV + `OLD + `NEW;\nendmodule\n");
  p.index();
  const std::string top = p.open("top.sv");
  p.open("inc/defs.svh", "// one\n// two\n// three\n`define MAXV 16\n`define NEW 2\n");
  expect_macro_answers(p, top,
                       {{"`MAXV",
                         {"inc/defs.svh 3:8-3:12"},
                         "defined in `defs.svh:4`\n\n```systemverilog\n`define MAXV 16\n```"},
                        {"`OLD", {}, "`` `OLD `` — no definition found"},
                        {"`NEW",
                         {"inc/defs.svh 4:8-4:11"},
                         "defined in `defs.svh:5`\n\n```systemverilog\n`define NEW 2\n```"}});
}

TEST(Definition, UnsavedAndUnopenedDocuments) {
  Project p;
  p.write("leaf.sv", "module leaf;\nendmodule\n");
  p.index();
  const std::string buffer =
      p.open_unsaved("Untitled-1", "module t;\n  wire w;\n  assign w = 1;\n  leaf u();\nendmodule\n");
  EXPECT_EQ(p.locations(ok(handle_definition(p.server(), p.at(buffer, "w", 2)))),
            std::vector<std::string>{"untitled:Untitled-1 1:7-1:8"});
  EXPECT_EQ(p.locations(ok(handle_definition(p.server(), p.at(buffer, "leaf")))),
            std::vector<std::string>{"leaf.sv 0:7-0:11"});
  const Json unopened = ok(handle_definition(p.server(), {{p.uri("leaf.sv")}, {0, 8}}));
  EXPECT_EQ(unopened, Json::array());
}

TEST(Definition, SeveralDefinitionsInResolutionOrderAndUnreadableOnesLeftOut) {
  Project p;
  p.write("a.sv", "module dup;\nendmodule\n");
  p.write("b.sv", "\nmodule dup;\nendmodule\n");
  p.write("c.sv", "\n\nmodule dup;\nendmodule\n");
  p.write("top.sv", "module top;\n  dup u();\nendmodule\n");
  p.index();
  const std::string top = p.open("top.sv");
  EXPECT_EQ(p.locations(ok(handle_definition(p.server(), p.at(top, "dup")))),
            (std::vector<std::string>{"a.sv 0:7-0:10", "b.sv 1:7-1:10", "c.sv 2:7-2:10"}));
  // A file removed since indexing can no longer be read: its entry drops out.
  p.write("b.sv", std::string(70 << 20, ' '));  // and one too large to read
  EXPECT_EQ(p.locations(ok(handle_definition(p.server(), p.at(top, "dup")))),
            (std::vector<std::string>{"a.sv 0:7-0:10", "c.sv 2:7-2:10"}));
}

TEST(Occurrences, DeclarationFlagEmptyNamesAndOrder) {
  Project p;
  const std::string u =
      p.open_unsaved("x", "module m;\n  logic used, unused;\n  assign used = used;\nendmodule\n");
  const auto& sem = p.server().workspace.document(u)->semantics;
  const auto used = vlog_semantic::local_target(
      sem, static_cast<std::uint32_t>(std::string_view("module m;\n  logic ").size()));
  ASSERT_TRUE(used);
  const auto with = vlog_semantic::occurrences(sem, *used, true);
  const auto without = vlog_semantic::occurrences(sem, *used, false);
  ASSERT_EQ(with.size(), 3u);
  EXPECT_EQ(without.size(), 2u);
  EXPECT_LT(with[0].start, with[1].start);
  EXPECT_LT(with[1].start, with[2].start);
  const auto unused = vlog_semantic::local_target(
      sem, static_cast<std::uint32_t>(std::string_view("module m;\n  logic used, ").size()));
  ASSERT_TRUE(unused);
  const auto alone = vlog_semantic::occurrences(sem, *unused, true);
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(alone[0], sem.symbol(*unused).name_range);
  EXPECT_TRUE(vlog_semantic::occurrences(sem, *unused, false).empty());
  EXPECT_TRUE(vlog_semantic::occurrences(sem, vlog_semantic::model::SymbolId{9999}, true).empty());
}

// --- Type definition ----------------------------------------------------------------------

TEST(TypeDefinition, FromTypesNamesAndUses) {
  Project p;
  p.write("pkg.sv", "package pkg;\n  typedef logic [7:0] byte_t;\nendpackage\n");
  p.write("leaf.sv", "module leaf;\nendmodule\n");
  p.write("top.sv",
          "module top(input pkg::byte_t in_b, input logic plain);\n"
          "  typedef logic [3:0] nib_t;\n"
          "  pkg::byte_t v;\n"
          "  logic [7:0] raw;\n"
          "  nib_t n;\n"
          "  leaf u();\n"
          "  always_comb begin\n"
          "    n = $bits(nib_t) + raw;\n"
          "    v = in_b;\n"
          "  end\n"
          "endmodule\n");
  p.index();
  const std::string top = p.open("top.sv");
  struct Case {
    Cursor at;
    std::vector<std::string> want;
  };
  const std::vector<std::string> byte_t = {"pkg.sv 1:22-1:28"};
  const std::vector<std::string> nib_t = {"top.sv 1:22-1:27"};
  const Case cases[] = {
      {{"top.sv", "byte_t v"}, byte_t},  // the type name after "::"
      {{"top.sv", "v;"}, byte_t},        // the declared variable
      {{"top.sv", "v =", 0}, byte_t},    // a later use of it
      {{"top.sv", "raw", 1}, {}},        // a built-in type
      {{"top.sv", "leaf"}, {"leaf.sv 0:7-0:11"}},
      {{"top.sv", "u("}, {"leaf.sv 0:7-0:11"}},  // the instance name
      {{"top.sv", "nib_t)"}, nib_t},             // a type used in an expression
      {{"top.sv", "n;"}, nib_t},
      {{"top.sv", "in_b", 0}, byte_t},      // an ANSI port: its name
      {{"top.sv", "byte_t in_b"}, byte_t},  // and its type
      {{"top.sv", "in_b", 1}, byte_t},      // and its use
      {{"top.sv", "plain"}, {}},            // a port of a built-in type
  };
  for (const Case& c : cases) {
    const Json got =
        ok(handle_type_definition(p.server().workspace, p.at(top, c.at.needle, c.at.nth, c.at.shift)));
    EXPECT_EQ(p.locations(got), c.want) << c.at.needle << " #" << c.at.nth;
  }
  EXPECT_EQ(ok(handle_type_definition(p.server().workspace, {{p.uri("leaf.sv")}, {0, 8}})), Json::array());
}

// --- References and highlights -------------------------------------------------------------

TEST(References, ProjectWideAndDocumentLocal) {
  Project p;
  p.write("a/leaf.sv", "module leaf(input logic a);\n  logic inner;\n  assign inner = a;\nendmodule\n");
  p.write("b/top.sv", "module top;\n  leaf u1(.a(1'b0));\n  leaf u2(.a(1'b1));\nendmodule\n");
  p.write("c/other.sv", "module other;\n  leaf u3();\nendmodule\n");
  p.index();
  const std::string leaf = p.open("a/leaf.sv");
  struct Case {
    Cursor at;
    bool declaration;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {{"a/leaf.sv", "leaf"}, false, {"b/top.sv 1:2-1:6", "b/top.sv 2:2-2:6", "c/other.sv 1:2-1:6"}},
      {{"a/leaf.sv", "leaf"},
       true,
       {"a/leaf.sv 0:7-0:11", "b/top.sv 1:2-1:6", "b/top.sv 2:2-2:6", "c/other.sv 1:2-1:6"}},
      // a body signal the index does not list: this document only
      {{"a/leaf.sv", "inner"}, false, {"a/leaf.sv 2:9-2:14"}},
      {{"a/leaf.sv", "inner"}, true, {"a/leaf.sv 1:8-1:13", "a/leaf.sv 2:9-2:14"}},
      {{"a/leaf.sv", "endmodule"}, true, {}},
  };
  for (const Case& c : cases) {
    auto at = p.at(leaf, c.at.needle, c.at.nth, c.at.shift);
    const params::ReferenceParams rp{at.text_document, at.position, c.declaration};
    EXPECT_EQ(p.locations(ok(handle_references(p.server(), rp))), c.want)
        << c.at.needle << " " << c.declaration;
  }
  // From a use in another file, an open text that moved the name along.
  const std::string top =
      p.open("b/top.sv", "\nmodule top;\n  leaf u1(.a(1'b0));\n  leaf u2(.a(1'b1));\nendmodule\n");
  auto at = p.at(top, "leaf", 1);
  EXPECT_EQ(p.locations(ok(handle_references(p.server(), {at.text_document, at.position, false}))),
            (std::vector<std::string>{"b/top.sv 2:2-2:6", "b/top.sv 3:2-3:6", "c/other.sv 1:2-1:6"}));
  EXPECT_EQ(ok(handle_references(p.server(), {{p.uri("c/other.sv")}, {1, 3}, true})), Json::array());
}

TEST(References, UnsavedBuffersAndRefusedScopesStayInTheDocument) {
  Project p;
  p.write("leaf.sv", "module leaf;\nendmodule\n");
  p.index();
  // An unsaved buffer never searches other files, even for an indexed name.
  const std::string buffer =
      p.open_unsaved("u", "module leaf;\nendmodule\nmodule t;\n  leaf x();\nendmodule\n");
  auto at = p.at(buffer, "leaf", 0);
  EXPECT_EQ(p.locations(ok(handle_references(p.server(), {at.text_document, at.position, true}))),
            (std::vector<std::string>{"untitled:u 0:7-0:11", "untitled:u 3:2-3:6"}));
  // Declared in two files: the scope will not guess, the document answers.
  p.write("twin_a.sv", "module twin;\nendmodule\n");
  p.write("twin_b.sv", "module twin;\nendmodule\n");
  p.write("user.sv", "module user;\n  twin z();\nendmodule\n");
  p.index();
  const std::string twin = p.open("twin_a.sv");
  at = p.at(twin, "twin");
  EXPECT_EQ(p.locations(ok(handle_references(p.server(), {at.text_document, at.position, true}))),
            std::vector<std::string>{"twin_a.sv 0:7-0:11"});
}

// What a header declares at its top belongs to the package whose body
// pastes it: the header the compiler finds, beside the package's file or
// along the file list's include folder, not another of the same name.
// Definition and references answer from the use and from the header.
TEST(References, AMemberOfAHeaderPastedIntoAPackage) {
  Project p;
  p.write("files.f", "+incdir+inc_b\na/a_pkg.sv\nb/b_pkg.sv\ntop.sv\n");
  p.write("a/a_pkg.sv",
          "package pa;\n  function automatic int base(); return 2; endfunction\n`include \"fns.svh\"\n"
          "  function automatic int twice(); return 2 * f(); endfunction\nendpackage\n");
  p.write("a/fns.svh", "function automatic int f(); return base() + 1; endfunction\n");
  p.write("b/b_pkg.sv", "package pb;\n`include \"fns.svh\"\nendpackage\n");
  p.write("inc_b/fns.svh", "function automatic int f(); return 5; endfunction\n");
  p.write("top.sv", "module top;\n  initial $display(\"%0d %0d\", pa::f(), pb::f());\nendmodule\n");
  p.server().workspace.settings.filelist = "files.f";
  p.index();
  const std::string top = p.open("top.sv");
  const std::string header = p.open("inc_b/fns.svh");
  const std::string package = p.open("a/a_pkg.sv");
  const std::string beside = p.open("a/fns.svh");
  using Want = std::vector<std::string>;
  // Unqualified, in the package and in the header it pastes.
  EXPECT_EQ(p.locations(ok(handle_definition(p.server(), p.at(package, "f()")))),
            Want{"a/fns.svh 0:23-0:24"});
  EXPECT_EQ(p.locations(ok(handle_definition(p.server(), p.at(beside, "base")))),
            Want{"a/a_pkg.sv 1:25-1:29"});
  const auto at_beside = p.at(beside, "f()");
  EXPECT_EQ(
      p.locations(ok(handle_references(p.server(), {at_beside.text_document, at_beside.position, false}))),
      (Want{"a/a_pkg.sv 3:45-3:46", "top.sv 1:34-1:35"}));
  EXPECT_EQ(p.locations(ok(handle_definition(p.server(), p.at(top, "f()", 0)))), Want{"a/fns.svh 0:23-0:24"});
  EXPECT_EQ(p.locations(ok(handle_definition(p.server(), p.at(top, "f()", 1)))),
            Want{"inc_b/fns.svh 0:23-0:24"});
  const auto at_use = p.at(top, "f()", 1);
  EXPECT_EQ(p.locations(ok(handle_references(p.server(), {at_use.text_document, at_use.position, true}))),
            (Want{"inc_b/fns.svh 0:23-0:24", "top.sv 1:43-1:44"}));
  const auto at_header = p.at(header, "f()");
  EXPECT_EQ(
      p.locations(ok(handle_references(p.server(), {at_header.text_document, at_header.position, true}))),
      (Want{"inc_b/fns.svh 0:23-0:24", "top.sv 1:43-1:44"}));
}

// A header pasted into a class is part of that class: its uses of an
// inherited name reach the base's member, and its members hide a base's
// for the classes below, within a file and across files, with the header
// beside its includer or along a file list's include folder.
TEST(References, AHeaderPastedIntoADerivedClass) {
  using Files = std::vector<std::pair<std::string, std::string>>;
  using Want = std::vector<std::string>;
  const Files uses_base = {
      {"a/pa.sv",
       "package pa; int data = 7; class base; int data = 1; endclass class d extends base;\n"
       "`include \"meth.svh\"\nendclass endpackage\n"},
      {"a/meth.svh", "function int get(); return data; endfunction\n"},
      {"tb.sv",
       "module tb; initial begin pa::d x = new; $display(\"%0d\", x.get()); $finish; end endmodule\n"}};
  const Files hides_base = {
      {"p.sv",
       "package p; class base; int x = 1; endclass class d extends base;\n`include \"d_members.svh\"\n"
       "endclass class e extends d; function int get(); return x; endfunction endclass endpackage\n"},
      {"d_members.svh", "int x = 2;\n"}};
  const Files hides_across = {
      {"files.f", "+incdir+inc\npb.sv\npd.sv\npe.sv\n"},
      {"pb.sv", "package pb; class base; int x = 1; endclass endpackage\n"},
      {"pd.sv",
       "package pd; import pb::*; class d extends base;\n`include \"d_members.svh\"\nendclass endpackage\n"},
      {"pe.sv",
       "package pe; import pd::*; class e extends d; function int get(); return x; endfunction endclass "
       "endpackage\n"},
      {"inc/d_members.svh", "int x = 2;\n"}};
  struct Case {
    const Files* files;
    std::string doc;
    std::string needle;
    int nth = 0;
    bool references = false;  // references with the declaration, else definition
    Want want;
  };
  const std::vector<Case> cases = {
      {&uses_base, "a/meth.svh", "data", 0, false, {"a/pa.sv 0:42-0:46"}},
      {&uses_base, "a/pa.sv", "data", 1, true, {"a/meth.svh 0:27-0:31", "a/pa.sv 0:42-0:46"}},
      {&uses_base, "a/pa.sv", "data", 0, true, {"a/pa.sv 0:16-0:20"}},
      {&hides_base, "p.sv", "x;", 0, false, {"d_members.svh 0:4-0:5"}},
      {&hides_base, "p.sv", "x =", 0, true, {"p.sv 0:27-0:28"}},
      {&hides_base, "d_members.svh", "x", 0, true, {"d_members.svh 0:4-0:5", "p.sv 2:55-2:56"}},
      {&hides_across, "pe.sv", "x;", 0, false, {"inc/d_members.svh 0:4-0:5"}},
      {&hides_across, "pb.sv", "x =", 0, true, {"pb.sv 0:28-0:29"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doc + " at " + c.needle);
    Project p;
    for (const auto& [rel, text] : *c.files) p.write(rel, text);
    if (c.files->front().first == "files.f") p.server().workspace.settings.filelist = "files.f";
    p.index();
    const auto at = p.at(p.open(c.doc), c.needle, c.nth);
    const Json got = c.references ? ok(handle_references(p.server(), {at.text_document, at.position, true}))
                                  : ok(handle_definition(p.server(), at));
    EXPECT_EQ(p.locations(got), c.want);
  }
}

TEST(Highlights, KeywordPairsThenSymbols) {
  Project p;
  const std::string u = p.open_unsaved("h",
                                       "module m;\n  logic lone;\n  logic s;\n  initial begin\n    s = 0;\n  "
                                       "  fork s = 1; join\n  end\n  leaf x();\nendmodule\nend\n");
  struct Case {
    Cursor at;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {{"", "begin"}, {"3:10-3:15", "6:2-6:5"}},
      {{"", "begin", 0, 3}, {"3:10-3:15", "6:2-6:5"}},
      {{"", "begin", 0, 5}, {"3:10-3:15", "6:2-6:5"}},  // just after its last letter
      {{"", "end\n  leaf"}, {"3:10-3:15", "6:2-6:5"}},
      {{"", "fork"}, {"5:4-5:8", "5:16-5:20"}},
      {{"", "module"}, {"0:0-0:6", "8:0-8:9"}},
      {{"", "s", 1}, {"2:8-2:9", "4:4-4:5", "5:9-5:10"}},
      {{"", "lone"}, {"1:8-1:12"}},
      {{"", "leaf"}, {}},      // a name of another file
      {{"", "end\n", 1}, {}},  // a closer without its opener
  };
  for (const Case& c : cases) {
    const Json got =
        ok(handle_document_highlight(p.server().workspace, p.at(u, c.at.needle, c.at.nth, c.at.shift)));
    std::vector<std::string> ranges;
    if (!got.is_null()) {
      for (const Json& h : got) {
        EXPECT_EQ(h["kind"], 1);
        ranges.push_back(Project::range(h["range"]));
      }
      EXPECT_FALSE(ranges.empty()) << "an empty list is answered as null";
    }
    EXPECT_EQ(ranges, c.want) << c.at.needle << " #" << c.at.nth << " +" << c.at.shift;
  }
  EXPECT_TRUE(ok(handle_document_highlight(p.server().workspace, {{"untitled:none"}, {0, 0}})).is_null());
}

// --- Names a class leaves to its bases --------------------------------------------------------

// A bare name in a class is a member of its chain of bases before it is a
// name of the package around it: definition, references and highlights at
// the uses follow the chain, across files and through classes of the file.
TEST(ClassBases, MembersBeforeThePackage) {
  Project p;
  p.write("p_base.sv", "package p_base;\n  class base_c; int data; int level; endclass\nendpackage\n");
  p.write("p_env.sv",
          "package p_env;\n"
          "  import p_base::*;\n"
          "  int data = 7;\n"
          "  int level = 5;\n"
          "  class mid_c extends base_c;\n"
          "    int level;\n"
          "    function void use_data(); data = 1; level = 2; endfunction\n"
          "  endclass\n"
          "  class sq_c extends mid_c;\n"
          "    function int area(); return level * 10 + data; endfunction\n"
          "  endclass\n"
          "endpackage\n");
  p.write("top.sv", "module top;\n  initial $display(\"%0d\", p_env::data);\nendmodule\n");
  p.write("g0.sv", "class g0; int deep; endclass\n");
  p.write("g1.sv", "class g1 extends g0; endclass\n");
  p.write("g2.sv", "class g2 extends g1; function void f(); deep = 1; endfunction endclass\n");
  p.index();
  const std::string env = p.open("p_env.sv");
  const std::string g2 = p.open("g2.sv");
  struct Case {
    std::string doc;
    Cursor at;
    std::vector<std::string> want;
  };
  const Case definitions[] = {
      {env, {"", "data = 1"}, {"p_base.sv 1:20-1:24"}},
      {env, {"", "level = 2"}, {"p_env.sv 5:8-5:13"}},
      {env, {"", "level * 10"}, {"p_env.sv 5:8-5:13"}},
      {env, {"", "data; endfunction"}, {"p_base.sv 1:20-1:24"}},
      {g2, {"", "deep"}, {"g0.sv 0:14-0:18"}},  // two bases up, each in a file of its own
  };
  for (const Case& c : definitions) {
    EXPECT_EQ(p.locations(ok(handle_definition(p.server(), p.at(c.doc, c.at.needle, c.at.nth, c.at.shift)))),
              c.want)
        << c.at.needle;
  }
  const Case references[] = {
      // the package's names: not the uses the bases declare
      {env, {"", "data = 7"}, {"p_env.sv 2:6-2:10", "top.sv 1:33-1:37"}},
      {env, {"", "level = 5"}, {"p_env.sv 3:6-3:11"}},
      // the middle class's member, from its use two classes down
      {env, {"", "level * 10"}, {"p_env.sv 5:8-5:13", "p_env.sv 6:40-6:45", "p_env.sv 9:32-9:37"}},
      {env, {"", "data = 1"}, {"p_base.sv 1:20-1:24", "p_env.sv 6:30-6:34", "p_env.sv 9:45-9:49"}},
      {g2, {"", "deep"}, {"g0.sv 0:14-0:18", "g2.sv 0:40-0:44"}},
  };
  for (const Case& c : references) {
    auto at = p.at(c.doc, c.at.needle, c.at.nth, c.at.shift);
    EXPECT_EQ(p.locations(ok(handle_references(p.server(), {at.text_document, at.position, true}))), c.want)
        << c.at.needle;
  }
  const Case highlights[] = {
      {env, {"", "level;"}, {"5:8-5:13", "6:40-6:45", "9:32-9:37"}},
      {env, {"", "level = 5"}, {"3:6-3:11"}},
      {env, {"", "data = 7"}, {"2:6-2:10"}},
  };
  for (const Case& c : highlights) {
    const Json got = ok(handle_document_highlight(p.server().workspace, p.at(c.doc, c.at.needle)));
    std::vector<std::string> ranges;
    for (const Json& h : got) ranges.push_back(Project::range(h["range"]));
    EXPECT_EQ(ranges, c.want) << c.at.needle;
  }
}

// --- Document links -------------------------------------------------------------------------

// A name in the arguments of a macro use is resolved where the use stands:
// definition, hover, highlights and references treat it as a use of that
// declaration, not as the macro.
TEST(MacroArguments, NamesResolveWhereTheUseStands) {
  Project p;
  p.write("defs.svh", "`define CHECK(n, e) n: assert final (e);\n");
  p.write("top.sv",
          "`include \"defs.svh\"\nmodule top(input logic pc);\n  logic q;\n  assign q = pc;\n"
          "  `CHECK(Pc, pc == q)\nendmodule\n");
  p.index();
  const std::string top = p.open("top.sv");
  const auto in_args = p.at(top, "pc ==");
  EXPECT_EQ(p.locations(ok(handle_definition(p.server(), in_args))),
            std::vector<std::string>{"top.sv 1:23-1:25"});
  const Json hover = ok(handle_hover(p.server().workspace, {in_args.text_document, in_args.position}));
  ASSERT_FALSE(hover.is_null());
  EXPECT_EQ(Project::range(hover["range"]), "4:13-4:15");
  EXPECT_NE(hover["contents"]["value"].get<std::string>().find("**port** `pc`"), std::string::npos) << hover;
  const Json lit =
      ok(handle_document_highlight(p.server().workspace, {in_args.text_document, in_args.position}));
  std::vector<std::string> ranges;
  for (const Json& h : lit) ranges.push_back(Project::range(h["range"]));
  EXPECT_EQ(ranges, (std::vector<std::string>{"1:23-1:25", "3:13-3:15", "4:13-4:15"}));
  EXPECT_EQ(p.locations(ok(handle_references(p.server(), {in_args.text_document, in_args.position, false}))),
            (std::vector<std::string>{"top.sv 3:13-3:15", "top.sv 4:13-4:15"}));
  // The macro's own name still leads to its definition.
  EXPECT_EQ(p.locations(ok(handle_definition(p.server(), p.at(top, "`CHECK")))),
            std::vector<std::string>{"defs.svh 0:8-0:13"});
}

// The same links whichever line end the file is written with: a lone "\r"
// ends a line as "\n" and "\r\n" do.
TEST(DocumentLinks, ResolvedDirectivesOnly) {
  for (const std::string_view end : {"\n", "\r", "\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(end)));
    Project p;
    p.write("rtl/defs.svh", "`define A 1\n");
    const std::string text =
        "`include \"defs.svh\"\n"
        "`include <defs.svh>\n"
        "  `include \"defs.svh\"\n"
        "x `include \"defs.svh\"\n"
        "`include \"defs.svh\n"
        "`include \"nowhere.svh\"\n"
        "module top;\nendmodule\n";
    p.write("rtl/top.sv", vlog_parser::line_ends::in_style(text, end));
    p.index();
    const std::string top = p.open("rtl/top.sv");
    const Json links = ok(handle_document_link(p.server().workspace, {{top}}));
    // A directive after other code on its line is one too.
    ASSERT_EQ(links.size(), 3u) << links.dump();
    EXPECT_EQ(Project::range(links[0]["range"]), "0:9-0:19");
    EXPECT_EQ(Project::range(links[1]["range"]), "2:11-2:21");
    EXPECT_EQ(Project::range(links[2]["range"]), "3:11-3:21");
    for (const Json& l : links) {
      EXPECT_EQ(p.short_uri(l["target"]), "rtl/defs.svh");
      EXPECT_EQ(l["tooltip"], p.uri("rtl/defs.svh").substr(7));
      EXPECT_FALSE(l.contains("data"));
    }
    EXPECT_EQ(ok(handle_document_link(p.server().workspace, {{"file:///not/open.sv"}})), Json::array());
  }
}

// A directive that may name two files (beside its file and in an include
// folder, which verilator reads) leads to both, the one found first leading;
// its link opens that one. A directive only the workspace folder holds the
// file of, as a tool run from there reads it, leads there.
TEST(DocumentLinks, DefinitionAtADirectiveOfTwoFilesOffersBoth) {
  Project p;
  p.write("files.f", "+incdir+inc\na/c.sv\n");
  p.write("a/c.sv", "class c;\n`include \"m.svh\"\n`include \"w.svh\"\nendclass\n");
  p.write("a/m.svh", "function int get(); return 100; endfunction\n");
  p.write("inc/m.svh", "function int get(); return 200; endfunction\n");
  p.write("w.svh", "int w;\n");
  p.server().workspace.settings.filelist = "files.f";
  p.index();
  const std::string c = p.open("a/c.sv");
  EXPECT_EQ(p.locations(ok(handle_definition(p.server(), p.at(c, "m.svh")))),
            (std::vector<std::string>{"a/m.svh 0:0-0:0", "inc/m.svh 0:0-0:0"}));
  EXPECT_EQ(p.locations(ok(handle_definition(p.server(), p.at(c, "w.svh")))),
            (std::vector<std::string>{"w.svh 0:0-0:0"}));
  const Json links = ok(handle_document_link(p.server().workspace, {{c}}));
  ASSERT_EQ(links.size(), 2u) << links.dump();
  EXPECT_EQ(p.short_uri(links[0]["target"]), "a/m.svh");
  EXPECT_EQ(p.short_uri(links[1]["target"]), "w.svh");
}

// --- Hover -------------------------------------------------------------------------------------

vlog_parser::defines::Define define(std::optional<std::vector<std::string>> params, std::string body) {
  vlog_parser::defines::Define d;
  d.name = "M";
  d.params = std::move(params);
  d.body = std::move(body);
  return d;
}

TEST(Hover, DefineTextAndOneStepOfExpansion) {
  using Params = std::optional<std::vector<std::string>>;
  struct Case {
    Params params;
    std::string body;
    std::optional<std::string> use;
    std::string want;
  };
  const Case cases[] = {
      {std::nullopt, "", std::nullopt, "```systemverilog\n`define M\n```"},
      {Params{std::vector<std::string>{}}, "", std::nullopt, "```systemverilog\n`define M()\n```"},
      // words equal to a parameter name are replaced; strings, escaped names and macro names are not
      {Params{std::vector<std::string>{"a", "b"}}, "a + b + ab + \"a\" + \\a + `a", "`M(x, (y, z))",
       "```systemverilog\n`define M(a, b) a + b + ab + \"a\" + \\a + `a\n```\n\n**expands to**\n\n"
       "```systemverilog\nx + (y, z) + ab + \"a\" + \\a + `a\n```\n\n*one step: a nested macro use is left "
       "as written*"},
      // an empty argument takes the default; strings and comments in the list are skipped
      {Params{std::vector<std::string>{"w = 4", "s"}}, "w s", "`M(, \"),(\" /* ) */)",
       "```systemverilog\n`define M(w = 4, s) w s\n```\n\n**expands to**\n\n```systemverilog\n4 \"),(\" /* ) "
       "*/\n```"},
      // a line comment in the list ends at its line end, a lone "\r" too
      {Params{std::vector<std::string>{"a", "b"}}, "b a", "`M(1, // ),\n2)",
       "```systemverilog\n`define M(a, b) b a\n```\n\n**expands to**\n\n```systemverilog\n// ),\n2 1\n```"},
      {Params{std::vector<std::string>{"a", "b"}}, "b a", "`M(1, // ),\r2)",
       "```systemverilog\n`define M(a, b) b a\n```\n\n**expands to**\n\n```systemverilog\n// ),\r2 1\n```"},
      {Params{std::vector<std::string>{"a", "b"}}, "a b", "`M(1)",
       "```systemverilog\n`define M(a, b) a b\n```"},  // one too few
      {Params{std::vector<std::string>{"a"}}, "a", "`M(1",
       "```systemverilog\n`define M(a) a\n```"},  // never closed
      {Params{std::vector<std::string>{"a+"}}, "a", "`M(1)",
       "```systemverilog\n`define M(a+) a\n```"},  // not a plain name
      {std::nullopt, "`N + 1", "`M",
       "```systemverilog\n`define M `N + 1\n```\n\n**expands to**\n\n```systemverilog\n`N + 1\n```"
       "\n\n*one step: a nested macro use is left as written*"},
      {std::nullopt, "1 + 2", "`M", "```systemverilog\n`define M 1 + 2\n```"},
      // the fence outgrows every run of backticks in what it holds
      {std::nullopt, "a ``` b", std::nullopt, "````systemverilog\n`define M a ``` b\n````"},
  };
  for (const Case& c : cases) {
    const auto d = define(c.params, c.body);
    const auto use = c.use ? std::optional<std::string_view>(*c.use) : std::nullopt;
    EXPECT_EQ(hover::define_text("M", d, std::nullopt, use), c.want)
        << c.body << " / " << c.use.value_or("-");
  }
  EXPECT_EQ(hover::define_text("M", define(std::nullopt, "1"), "defs.svh:3", std::nullopt),
            "defined in `defs.svh:3`\n\n```systemverilog\n`define M 1\n```");
}

// A backtick word in a comment of the body is no nested macro use.
TEST(Hover, CommentsOfTheBodyUseNoMacro) {
  const auto tokens =
      vlog_parser::lexer::tokenize("`define M(n, p) \\\n// `p is sampled \\\nn: assert property (p);\n");
  ASSERT_TRUE(tokens.ok());
  const auto defines = vlog_parser::defines::collect_defines(tokens->tokens());
  ASSERT_EQ(defines.size(), 1u);
  EXPECT_EQ(
      hover::define_text("M", defines[0], std::nullopt, "`M(A, q)"),
      "```systemverilog\n`define M(n, p) // `p is sampled n: assert property (p);\n```\n\n**expands to**\n\n"
      "```systemverilog\n// `p is sampled A: assert property (q);\n```");
}

TEST(Hover, ExpansionIsCutAfter2000Characters) {
  for (const std::size_t length : {std::size_t{2000}, std::size_t{2001}}) {
    // Two-byte characters: the cap counts characters, not bytes.
    std::string body;
    for (std::size_t k = 0; k < length; ++k) body += "\xC3\xA9";
    const std::string text =
        hover::define_text("M", define(std::vector<std::string>{"a"}, body), std::nullopt, "`M(1)");
    const std::size_t at = text.find("**expands to**");
    ASSERT_NE(at, std::string::npos);
    std::string first;
    for (int k = 0; k < 2000; ++k) first += "\xC3\xA9";
    if (length == 2000) {
      EXPECT_TRUE(text.ends_with(first + "\n```")) << length;
      EXPECT_EQ(text.find("truncated"), std::string::npos);
    } else {
      EXPECT_TRUE(text.ends_with(first + " \u2026\n```\n\n*truncated at 2000 characters*")) << length;
    }
  }
}

TEST(Hover, MacrosOfTheDocumentAndOfTheProject) {
  Project p;
  p.write("inc/a.svh", "\n`define TWICE 1\n");
  p.write("inc/b.svh", "`define TWICE 2\n");
  p.write("one.sv", "`include \"inc/a.svh\"\nmodule one;\n  int x = `TWICE;\nendmodule\n");
  p.write("both.sv",
          "`include \"inc/a.svh\"\n`include \"inc/b.svh\"\nmodule both;\n  int x = `TWICE;\nendmodule\n");
  p.write("none.sv", "module none;\n  int x = `TWICE + `NOWHERE(1, 2);\nendmodule\n");
  p.write("own.sv",
          "`define OWN(a) a\n`define OWN(a) (a)\n`undef OWN\nmodule own;\n  int x = `OWN(3);\nendmodule\n");
  p.index();
  const std::string twice_2 = "```systemverilog\n`define TWICE 2\n```";
  const std::string twice_1 = "```systemverilog\n`define TWICE 1\n```";
  const std::string both_texts = "`` `TWICE `` is defined 2 times\n\n---\n\ndefined in `a.svh:2`\n\n" +
                                 twice_1 + "\n\n---\n\ndefined in `b.svh:1`\n\n" + twice_2;
  struct Case {
    std::string file;
    std::string needle;
    std::string want;
    std::string range;
  };
  const Case cases[] = {
      {"one.sv", "`TWICE", "defined in `a.svh:2`\n\n" + twice_1, "2:10-2:16"},
      {"both.sv", "`TWICE", both_texts, "3:10-3:16"},
      {"none.sv", "`TWICE", both_texts, "1:10-1:16"},
      {"none.sv", "`NOWHERE", "`` `NOWHERE `` — no definition found", "1:19-1:33"},
      {"own.sv", "`OWN(3)",
       "```systemverilog\n`define OWN(a) (a)\n```\n\n**expands to**\n\n```systemverilog\n(3)\n```",
       "4:10-4:17"},
  };
  for (const Case& c : cases) {
    const std::string u = p.open(c.file);
    const Json got = ok(handle_hover(p.server().workspace, p.at(u, c.needle, 0, 1)));
    ASSERT_TRUE(got.is_object()) << c.file << " " << c.needle;
    EXPECT_EQ(got["contents"]["kind"], "markdown");
    EXPECT_EQ(got["contents"]["value"], c.want) << c.file << " " << c.needle;
    EXPECT_EQ(Project::range(got["range"]), c.range) << c.file << " " << c.needle;
  }
}

// With a file list in force, the headers its sources include, beside them
// or along its include directories and from header to header, are known for
// their macros as the walk's headers are, though the list does not name them.
TEST(Hover, MacrosOfHeadersThatAFileListsSourcesInclude) {
  Project p;
  p.write("rtl/files.f", "+incdir+../inc\ntop.sv\n");
  p.write("rtl/top.sv",
          "`include \"types.svh\"\n`include \"local.vh\"\nmodule top;\n  int x = `PLAIN + `WORD + `LOCAL;\n"
          "endmodule\n");
  p.write("rtl/local.vh", "`define LOCAL 3\n");
  p.write("inc/types.svh", "`include \"word.svh\"\n`define PLAIN 1\n");
  p.write("inc/word.svh", "\n`define WORD 2\n");
  p.server().workspace.settings.filelist = "rtl/files.f";
  p.index();
  const std::string top = p.open("rtl/top.sv");
  expect_macro_answers(p, top,
                       {{"`PLAIN",
                         {"inc/types.svh 1:8-1:13"},
                         "defined in `types.svh:2`\n\n```systemverilog\n`define PLAIN 1\n```"},
                        {"`WORD",
                         {"inc/word.svh 1:8-1:12"},
                         "defined in `word.svh:2`\n\n```systemverilog\n`define WORD 2\n```"},
                        {"`LOCAL",
                         {"rtl/local.vh 0:8-0:13"},
                         "defined in `local.vh:1`\n\n```systemverilog\n`define LOCAL 3\n```"}});
}

TEST(Hover, DeclarationsAndDefinitionsElsewhere) {
  Project p;
  p.write("a.sv", "module dup;\nendmodule\n");
  p.write("b.sv", "\nmodule dup;\nendmodule\n");
  p.write("cr.sv", "\r\rmodule lone_cr;\rendmodule\r");  // lines as the editor counts them
  p.write("top.sv",
          "module top;\n  logic [7:0]   sig ;   \n  dup u();\n  // sig\n  logic other;\n  assign other = "
          "sig;\n  lone_cr v();\nendmodule\n");
  p.index();
  const std::string top = p.open("top.sv");
  struct Case {
    Cursor at;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {{"", "= sig", 0, 2}, "**variable** `sig`\n\n```systemverilog\n  logic [7:0]   sig ;\n```"},
      {{"", "sig", 0}, "**variable** `sig`\n\n```systemverilog\n  logic [7:0]   sig ;\n```"},
      {{"", "dup"}, "**module** — declared in `a.sv:1`\n\n**module** — declared in `b.sv:2`"},
      {{"", "lone_cr"}, "**module** — declared in `cr.sv:3`"},
      {{"", "module"}, std::nullopt},
      {{"", "= sig"}, std::nullopt},
      {{"", "// sig", 0, 4}, std::nullopt},
      {{"", "  dup", 0, 1}, std::nullopt},
  };
  for (const Case& c : cases) {
    const Json got = ok(handle_hover(p.server().workspace, p.at(top, c.at.needle, c.at.nth, c.at.shift)));
    if (!c.want) {
      EXPECT_TRUE(got.is_null()) << c.at.needle << ": " << got.dump();
      continue;
    }
    ASSERT_TRUE(got.is_object()) << c.at.needle << " #" << c.at.nth << ": " << got.dump();
    EXPECT_EQ(got["contents"]["value"], *c.want) << c.at.needle << " #" << c.at.nth;
  }
  EXPECT_TRUE(ok(handle_hover(p.server().workspace, {{"file:///not/open.sv"}, {0, 0}})).is_null());
}

// --- Classes --------------------------------------------------------------------------------

// A request at a cursor, asked of every navigation that answers with places:
// "def", "refs" (declaration included), "type" (type definition) and
// "lights" (highlights), each answer as the places' "file range" texts; or
// "hover", its text alone.
std::vector<std::string> answer(Project& p, const std::string& doc, const std::string& what,
                                const Cursor& c) {
  const auto at = p.at(doc, c.needle, c.nth, c.shift);
  if (what == "def") return p.locations(ok(handle_definition(p.server(), at)));
  if (what == "refs")
    return p.locations(ok(handle_references(p.server(), {at.text_document, at.position, true})));
  if (what == "type") return p.locations(ok(handle_type_definition(p.server().workspace, at)));
  std::vector<std::string> out;
  if (what == "hover") {
    const Json got = ok(handle_hover(p.server().workspace, at));
    if (got.is_object()) out.push_back(got["contents"]["value"].get<std::string>());
    return out;
  }
  const Json got = ok(handle_document_highlight(p.server().workspace, at));
  for (const Json& h : got) out.push_back(p.short_uri(Json(doc)) + " " + Project::range(h["range"]));
  return out;
}

// A forward `typedef class` names the class its scope declares: navigation
// answers the class, and the typedef's name is one of its uses.
TEST(Classes, AForwardTypedefNamesTheClassItAnnounces) {
  Project p;
  p.write("p.sv", tarvek_testing::read(std::filesystem::path(TARVEK_FIXTURES_DIR) /
                                       "rename/forward_typedef_class_method/p.sv"));
  // The class in a header the package includes.
  p.write("q.sv", "package q; typedef class twig; twig t; `include \"twig.svh\" endpackage\n");
  p.write("twig.svh", "class twig; endclass\n");
  p.index();
  const std::string doc = p.open("p.sv");
  const std::string q = p.open("q.sv");
  struct Case {
    std::string doc, what;
    Cursor at;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {doc, "def", {"", "leaf", 1}, {"p.sv 0:117-0:121"}},  // the use in `base` answers the class
      {doc, "def", {"", "leaf", 0}, {"p.sv 0:117-0:121"}},  // and so does the typedef
      {doc, "refs", {"", "leaf", 2}, {"p.sv 0:25-0:29", "p.sv 0:43-0:47", "p.sv 0:117-0:121"}},
      {doc, "refs", {"", "area", 1}, {"p.sv 0:157-0:161"}},  // the override's own declaration
      {doc, "lights", {"", "leaf", 1}, {"p.sv 0:25-0:29", "p.sv 0:43-0:47", "p.sv 0:117-0:121"}},
      {q, "def", {"", "twig", 1}, {"twig.svh 0:6-0:10"}},
      {q, "def", {"", "twig", 0}, {"twig.svh 0:6-0:10"}},
      {q, "refs", {"", "twig", 1}, {"q.sv 0:25-0:29", "q.sv 0:31-0:35", "twig.svh 0:6-0:10"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(answer(p, c.doc, c.what, c.at), c.want) << c.what << " " << c.at.needle << " #" << c.at.nth;
  }
}

// A name used in a class that extends another is a member of the base chain
// the index knows, else what it is outside the class; where a base is not
// known, the search from the use refuses and references answer what the
// name means outside the class.
TEST(Classes, NamesUsedInADerivedClass) {
  Project p;
  p.write("env_pkg.sv",
          "package env_pkg;\n`include \"item.sv\"\n`include \"base.sv\"\n`include \"vseq.sv\"\nendpackage\n");
  p.write("item.sv", "class seq_item; int data; endclass\n");
  p.write("base.sv", "class base_vseq; int n; endclass\n");
  p.write("vseq.sv",
          "class vseq extends base_vseq; task body(); seq_item check_item = new(); check_item.data = 1; "
          "n = 2; endtask endclass\n");
  p.write("lost.sv", "class lost extends uvm_sequence; task body(); seq_item it = new(); endtask endclass\n");
  p.write("lost2.sv", "int hits; class lost2 extends uvm_driver; task run(); hits = 1; endtask endclass\n");
  p.index();
  const std::string vseq = p.open("vseq.sv");
  const std::string item = p.open("item.sv");
  const std::string lost = p.open("lost.sv");
  const std::string lost2 = p.open("lost2.sv");
  const std::vector<std::string> items = {"item.sv 0:6-0:14", "lost.sv 0:46-0:54", "vseq.sv 0:43-0:51"};
  struct Case {
    std::string doc, what;
    Cursor at;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {vseq, "def", {"", "seq_item"}, {"item.sv 0:6-0:14"}},
      {vseq, "refs", {"", "seq_item"}, items},
      {item, "refs", {"", "seq_item"}, items},
      {vseq, "def", {"", "n ="}, {"base.sv 0:21-0:22"}},  // a member of the base
      {vseq, "refs", {"", "n ="}, {"base.sv 0:21-0:22", "vseq.sv 0:93-0:94"}},
      // A name of another file highlights nothing, as anywhere.
      {vseq, "lights", {"", "seq_item"}, {}},
      // The base is not indexed: the type's own references, which list the use.
      {lost, "refs", {"", "seq_item"}, items},
      {lost2, "refs", {"", "hits", 1}, {"lost2.sv 0:4-0:8", "lost2.sv 0:54-0:58"}},
      // Where the use stands, the base that may declare it decides: no highlights, no hover.
      {lost2, "lights", {"", "hits", 1}, {}},
      {lost2, "hover", {"", "hits", 1}, {}},
      {lost2, "def", {"", "hits", 1}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(answer(p, c.doc, c.what, c.at), c.want) << c.what << " " << c.at.needle << " #" << c.at.nth;
  }
}

// A class whose base is declared in another file keeps its own names: a
// member it reads through a handle of a type the file declares, the type
// named in it and a name outside it answer as in a class without a base,
// whether the classes stand in files of their own or in headers a package
// pastes; a base the index knows to declare the name hides the one outside.
TEST(Classes, NamesOfAClassWhoseBaseIsInAnotherFile) {
  const std::string a =
      "class tid;\nint k;\nendclass\nint g_cnt;\nclass plain extends vd;\ntid m3;\nfunction void f();\n"
      "g_cnt = m3.k;\nendfunction\nendclass\n";
  struct Layout {
    std::string a, b, package;  // the package pastes `b` then `a` when it is named
    std::string base;           // the text of `b`
  };
  const Layout layouts[] = {
      {"a.sv", "b.sv", "", "class vd; endclass\n"},
      {"a.svh", "b.svh", "p.sv", "class vd; endclass\n"},
      {"a.sv", "b.sv", "", "class vd; int k; endclass\n"},  // a base member named as the handle's
  };
  for (const Layout& l : layouts) {
    Project p;
    p.write(l.b, l.base);
    p.write(l.a, a);
    if (!l.package.empty())
      p.write(l.package, fmt::format("package p;\n`include \"{}\"\n`include \"{}\"\nendpackage\n", l.b, l.a));
    p.index();
    const std::string doc = p.open(l.a);
    const std::string k = l.a + " 1:4-1:5";
    const std::string k_use = l.a + " 7:11-7:12";
    const std::string tid = l.a + " 0:6-0:9";
    const std::string tid_use = l.a + " 5:0-5:3";
    const std::string g_cnt = l.a + " 3:4-3:9";
    const std::string g_cnt_use = l.a + " 7:0-7:5";
    struct Case {
      std::string what;
      Cursor at;
      std::vector<std::string> want;
    };
    const Case cases[] = {
        {"def", {"", "k;", 1}, {k}},
        {"refs", {"", "k;", 1}, {k, k_use}},
        {"lights", {"", "k;", 1}, {k, k_use}},
        {"hover", {"", "k;", 1}, {"**variable** `k`\n\n```systemverilog\nint k;\n```"}},
        {"def", {"", "tid m3"}, {tid}},
        {"type", {"", "tid m3"}, {tid}},
        {"type", {"", "m3.k"}, {tid}},
        {"type", {"", "m3;"}, {tid}},
        {"type", {"", "g_cnt ="}, {}},  // a built-in type
        {"lights", {"", "tid m3"}, {tid, tid_use}},
        {"hover", {"", "tid m3"}, {"**class** `tid`\n\n```systemverilog\nclass tid;\nint k;\nendclass\n```"}},
        {"def", {"", "g_cnt ="}, {g_cnt}},
        {"refs", {"", "g_cnt ="}, {g_cnt, g_cnt_use}},
        {"lights", {"", "g_cnt ="}, {g_cnt, g_cnt_use}},
        {"hover", {"", "g_cnt ="}, {"**variable** `g_cnt`\n\n```systemverilog\nint g_cnt;\n```"}},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(answer(p, doc, c.what, c.at), c.want)
          << l.a << " " << c.what << " " << c.at.needle << " #" << c.at.nth;
    }
  }
  // The base declares `g_cnt`: the class's use is the base's member, not the file's variable.
  Project p;
  p.write("b.sv", "class vd; int g_cnt; endclass\n");
  p.write("a.sv", a);
  p.index();
  const std::string doc = p.open("a.sv");
  struct Case {
    std::string what;
    Cursor at;
    std::vector<std::string> want;
  };
  const Case hidden[] = {
      {"def", {"", "g_cnt ="}, {"b.sv 0:14-0:19"}},
      {"refs", {"", "g_cnt ="}, {"a.sv 7:0-7:5", "b.sv 0:14-0:19"}},
      {"refs", {"", "g_cnt;"}, {"a.sv 3:4-3:9"}},
      {"lights", {"", "g_cnt;"}, {"a.sv 3:4-3:9"}},
      {"hover", {"", "g_cnt ="}, {"**variable** — declared in `b.sv:1`"}},
  };
  for (const Case& c : hidden) {
    EXPECT_EQ(answer(p, doc, c.what, c.at), c.want) << c.what << " " << c.at.needle;
  }
}

// A member two bases up, both bases in other files, hides the file's own name
// of that spelling: definition and hover answer that member and the file's
// name is no answer there, while a chain that ends without the member still
// answers the file's name.
TEST(Classes, AMemberOfABaseFurtherUpInAnotherFileHidesTheNameOutside) {
  const std::string a =
      "int g_cnt;\nclass plain extends vd;\nfunction void f();\ng_cnt = 1;\nendfunction\nendclass\n";
  struct Layout {
    std::string grand;  // the text of the base's own base
    bool hidden;
  };
  const Layout layouts[] = {
      {"class vbase; int g_cnt; endclass\n", true},
      {"class vbase; int other; endclass\n", false},
  };
  for (const Layout& l : layouts) {
    Project p;
    p.write("c.sv", l.grand);
    p.write("b.sv", "class vd extends vbase; endclass\n");
    p.write("a.sv", a);
    p.index();
    const std::string doc = p.open("a.sv");
    const std::vector<std::string> none;
    const std::vector<std::string> lights = {"a.sv 0:4-0:9", "a.sv 3:0-3:5"};
    // Hover shows the declaration that definition answers.
    const std::vector<std::string> hover = {
        l.hidden ? "**variable** `g_cnt` — declared in `c.sv:1`\n\n```systemverilog\nclass vbase; int g_cnt; "
                   "endclass\n```"
                 : "**variable** `g_cnt`\n\n```systemverilog\nint g_cnt;\n```"};
    const std::vector<std::string> def = {l.hidden ? "c.sv 0:17-0:22" : "a.sv 0:4-0:9"};
    EXPECT_EQ(answer(p, doc, "def", {"", "g_cnt = 1"}), def) << l.grand;
    EXPECT_EQ(answer(p, doc, "hover", {"", "g_cnt = 1"}), hover) << l.grand;
    EXPECT_EQ(answer(p, doc, "lights", {"", "g_cnt = 1"}), l.hidden ? none : lights) << l.grand;
    EXPECT_EQ(answer(p, doc, "type", {"", "g_cnt = 1"}), none) << l.grand;
  }
}

// Some files, and a request asked of one of them with the answer wanted.
struct Files {
  std::string name;
  std::vector<std::pair<std::string, std::string>> texts;
};
struct FilesCase {
  const Files* files;
  std::string doc, what;
  Cursor at;
  std::vector<std::string> want;
  std::string open_too = {};  // a file open in the editor besides, unedited
};

// Each case over a fresh project of its files.
void expect_answers(std::span<const FilesCase> cases) {
  for (const FilesCase& c : cases) {
    Project p;
    for (const auto& [rel, text] : c.files->texts) p.write(rel, text);
    p.index();
    if (!c.open_too.empty()) p.open(c.open_too);
    const std::string doc = p.open(c.doc);
    EXPECT_EQ(answer(p, doc, c.what, c.at), c.want)
        << c.files->name << ": " << c.what << " at " << c.at.needle << " #" << c.at.nth
        << " open too: " << c.open_too;
  }
}

// Every request at a name answers the declaration the name binds to as a
// compiler binds it: a member of a base up the chain across files, or one a
// header pasted into the class declares, before what the document alone
// reads there. Highlights mark only the uses that bind to the declaration
// asked for; a name bound in another file highlights nothing.
TEST(Classes, EveryRequestAnswersTheDeclarationTheCompilerBinds) {
  const std::string c_deep =
      "int deep;\nclass c extends b;\nfunction void f();\ndeep = 1;\nendfunction\nendclass\n";
  const Files two_bases_up = {"two_bases_up",
                              {{"a.sv", "class a; int deep; endclass\n"},
                               {"b.sv", "class b extends a; endclass\n"},
                               {"c.sv", c_deep}}};
  const Files base_of_the_base_here = {"base_of_the_base_here",
                                       {{"b.sv", "class b extends a; endclass\n"},
                                        {"c.sv",
                                         "int deep;\nclass a;\nint deep;\nendclass\n"
                                         "class c extends b;\nfunction void f();\ndeep = 1;\n"
                                         "endfunction\nendclass\n"}}};
  const Files pasted_by_a_package = {
      "pasted_by_a_package",
      {{"p.sv", "package p;\n`include \"a.svh\"\n`include \"b.svh\"\n`include \"c.svh\"\nendpackage\n"},
       {"a.svh", "class a; int deep; endclass\n"},
       {"b.svh", "class b extends a; endclass\n"},
       {"c.svh", c_deep}}};
  const std::string header_x = "int x = 2;\n";
  const Files pasted_member = {
      "pasted_member",
      {{"p.sv",
        "package p;\nint x = 7;\nclass base;\nint x = 1;\nendclass\nclass d extends base;\n"
        "`include \"d_members.svh\"\nfunction int get();\nreturn x;\nendfunction\nendclass\nendpackage\n"},
       {"d_members.svh", header_x}}};
  const Files pasted_member_below = {
      "pasted_member_below",
      {{"p.sv",
        "package p;\nint x = 7;\nclass base;\nint x = 1;\nendclass\nclass d extends base;\n"
        "`include \"d_members.svh\"\nendclass\nclass e extends d;\nfunction int get();\n"
        "return x;\nendfunction\nendclass\nendpackage\n"},
       {"d_members.svh", header_x}}};
  const Files pasted_over_the_file = {
      "pasted_over_the_file",
      {{"c.sv", "int hm;\nclass d;\n`include \"m.svh\"\nfunction void f(); hm = 1; endfunction\nendclass\n"},
       {"m.svh", "int hm;\n"}}};
  const std::string deep_here = "**variable** `deep`\n\n```systemverilog\nint deep;\n```";
  const std::string x_in_header =
      "**variable** `x` — declared in `d_members.svh:1`\n\n```systemverilog\nint x = 2;\n```";
  const FilesCase cases[] = {
      {&two_bases_up, "c.sv", "lights", {"", "deep;"}, {"c.sv 0:4-0:8"}},
      {&two_bases_up, "c.sv", "lights", {"", "deep ="}, {}},
      {&two_bases_up, "c.sv", "def", {"", "deep ="}, {"a.sv 0:13-0:17"}},
      {&two_bases_up, "c.sv", "refs", {"", "deep ="}, {"a.sv 0:13-0:17", "c.sv 3:0-3:4"}},
      {&two_bases_up, "c.sv", "refs", {"", "deep;"}, {"c.sv 0:4-0:8"}},
      {&two_bases_up,
       "c.sv",
       "hover",
       {"", "deep ="},
       {"**variable** `deep` — declared in `a.sv:1`\n\n```systemverilog\nclass a; int deep; endclass\n```"}},
      {&base_of_the_base_here, "c.sv", "lights", {"", "deep;"}, {"c.sv 0:4-0:8"}},
      {&base_of_the_base_here, "c.sv", "lights", {"", "deep;", 1}, {"c.sv 2:4-2:8", "c.sv 6:0-6:4"}},
      {&base_of_the_base_here, "c.sv", "lights", {"", "deep ="}, {"c.sv 2:4-2:8", "c.sv 6:0-6:4"}},
      {&base_of_the_base_here, "c.sv", "def", {"", "deep ="}, {"c.sv 2:4-2:8"}},
      {&base_of_the_base_here, "c.sv", "hover", {"", "deep ="}, {deep_here}},
      {&pasted_by_a_package, "c.svh", "lights", {"", "deep;"}, {"c.svh 0:4-0:8"}},
      {&pasted_by_a_package, "c.svh", "def", {"", "deep ="}, {"a.svh 0:13-0:17"}},
      {&pasted_member, "p.sv", "hover", {"", "x;"}, {x_in_header}},
      {&pasted_member, "p.sv", "lights", {"", "x;"}, {}},
      {&pasted_member, "p.sv", "lights", {"", "x = 1"}, {"p.sv 3:4-3:5"}},
      {&pasted_member, "p.sv", "lights", {"", "x = 7"}, {"p.sv 1:4-1:5"}},
      {&pasted_member,
       "p.sv",
       "hover",
       {"", "x = 1"},
       {"**variable** `x`\n\n```systemverilog\nint x = 1;\n```"}},
      {&pasted_member, "p.sv", "def", {"", "x;"}, {"d_members.svh 0:4-0:5"}},
      {&pasted_member, "p.sv", "refs", {"", "x;"}, {"d_members.svh 0:4-0:5", "p.sv 8:7-8:8"}},
      {&pasted_member_below, "p.sv", "hover", {"", "x;"}, {x_in_header}},
      {&pasted_member_below, "p.sv", "lights", {"", "x;"}, {}},
      {&pasted_member_below, "p.sv", "lights", {"", "x = 1"}, {"p.sv 3:4-3:5"}},
      {&pasted_member_below, "p.sv", "def", {"", "x;"}, {"d_members.svh 0:4-0:5"}},
      {&pasted_over_the_file, "c.sv", "lights", {"", "hm;"}, {"c.sv 0:4-0:6"}},
      {&pasted_over_the_file, "c.sv", "lights", {"", "hm ="}, {}},
      {&pasted_over_the_file,
       "c.sv",
       "hover",
       {"", "hm ="},
       {"**variable** `hm` — declared in `m.svh:1`\n\n```systemverilog\nint hm;\n```"}},
      {&pasted_over_the_file, "c.sv", "def", {"", "hm ="}, {"m.svh 0:4-0:6"}},
      {&pasted_over_the_file, "c.sv", "refs", {"", "hm;"}, {"c.sv 0:4-0:6"}},
  };
  expect_answers(cases);
}

// A header pasted into a subroutine's or a block's body declares locals
// there: a name used after the directive means the header's declaration, not
// the member or signal of that name around the subroutine, for definition,
// hover, references and highlights; before the directive it still means the
// one around. `this.m` in a macro's arguments is the member, whatever
// argument of the subroutine is named `m`.
TEST(Classes, HeadersPastedIntoSubroutinesDeclareLocals) {
  const std::string loc = "int x = 3;\n";
  const Files function = {"function",
                          {{"k.sv",
                            "class k;\nint x = 1;\nfunction int get();\n`include \"loc.svh\"\nreturn "
                            "x;\nendfunction\nendclass\n"},
                           {"loc.svh", loc}}};
  const Files task = {
      "task",
      {{"k.sv",
        "class k;\nint x = 1;\ntask fetch(output int v);\n`include \"loc.svh\"\nv = x;\nendtask\nendclass\n"},
       {"loc.svh", loc}}};
  const Files module = {"module",
                        {{"m.sv",
                          "module m;\nint x = 1;\nfunction int get();\n`include \"loc.svh\"\nreturn "
                          "x;\nendfunction\nendmodule\n"},
                         {"loc.svh", loc}}};
  const Files before = {"before",
                        {{"k.sv",
                          "class k;\nint x = 1;\nfunction int get();\nint v = x;\n`include \"loc.svh\"\n"
                          "return v + x;\nendfunction\nendclass\n"},
                         {"loc.svh", loc}}};
  const Files this_member = {
      "this_member",
      {{"c.sv",
        "`define my_info(ID, MSG, V) $display(\"%s: %s\", ID, MSG);\nclass c;\nint mem = 3;\n"
        "function void f(int mem);\n`my_info(\"shadow\", $sformatf(\"%0d %0d\", this.mem, mem), 1)\n"
        "endfunction\nendclass\n"}}};
  const std::string x_in_header =
      "**variable** `x` — declared in `loc.svh:1`\n\n```systemverilog\nint x = 3;\n```";
  // A header declares only what its arms compile where it is pasted: the
  // guard its first paste defines leaves the second empty.
  const Files dead_arm = {"dead_arm",
                          {{"k.sv",
                            "class k;\nint x = 1;\nfunction int get();\n`include \"loc.svh\"\nreturn "
                            "x;\nendfunction\nendclass\n"},
                           {"loc.svh", "`ifdef NEVER_SET\nint x = 3;\n`endif\n"}}};
  const Files guarded_twice = {
      "guarded_twice",
      {{"k.sv",
        "class k;\nint x = 1;\nfunction int get1();\n`include \"loc.svh\"\nreturn x;\nendfunction\n"
        "function int get2();\n`include \"loc.svh\"\nreturn x;\nendfunction\nendclass\n"},
       {"loc.svh", "`ifndef LOC_SVH\n`define LOC_SVH\nint x = 3;\n`endif\n"}}};
  const FilesCase cases[] = {
      {&function, "k.sv", "def", {"", "x;"}, {"loc.svh 0:4-0:5"}},
      {&function, "k.sv", "hover", {"", "x;"}, {x_in_header}},
      {&function, "k.sv", "lights", {"", "x = 1"}, {"k.sv 1:4-1:5"}},
      {&function, "k.sv", "lights", {"", "x;"}, {}},
      {&function, "k.sv", "refs", {"", "x = 1"}, {"k.sv 1:4-1:5"}},
      {&function, "loc.svh", "refs", {"", "x = 3"}, {"k.sv 4:7-4:8", "loc.svh 0:4-0:5"}},
      {&task, "k.sv", "def", {"", "x;"}, {"loc.svh 0:4-0:5"}},
      {&task, "k.sv", "lights", {"", "x = 1"}, {"k.sv 1:4-1:5"}},
      {&module, "m.sv", "def", {"", "x;"}, {"loc.svh 0:4-0:5"}},
      {&module, "m.sv", "hover", {"", "x;"}, {x_in_header}},
      {&module, "m.sv", "lights", {"", "x = 1"}, {"m.sv 1:4-1:5"}},
      {&before, "k.sv", "def", {"", "x;"}, {"k.sv 1:4-1:5"}},
      {&before, "k.sv", "def", {"", "x;", 1}, {"loc.svh 0:4-0:5"}},
      {&before, "k.sv", "lights", {"", "x = 1"}, {"k.sv 1:4-1:5", "k.sv 3:8-3:9"}},
      {&this_member, "c.sv", "def", {"", "mem,"}, {"c.sv 2:4-2:7"}},
      {&this_member, "c.sv", "def", {"", "mem)"}, {"c.sv 3:20-3:23"}},
      {&this_member, "c.sv", "lights", {"", "mem = 3"}, {"c.sv 2:4-2:7", "c.sv 4:45-4:48"}},
      {&dead_arm, "k.sv", "def", {"", "x;"}, {"k.sv 1:4-1:5"}},
      {&dead_arm, "k.sv", "refs", {"", "x = 1"}, {"k.sv 1:4-1:5", "k.sv 4:7-4:8"}},
      {&guarded_twice, "k.sv", "def", {"", "x;"}, {"loc.svh 2:4-2:5"}},
      {&guarded_twice, "k.sv", "def", {"", "x;", 1}, {"k.sv 1:4-1:5"}},
      {&guarded_twice, "k.sv", "refs", {"", "x = 1"}, {"k.sv 1:4-1:5", "k.sv 8:7-8:8"}},
      {&guarded_twice, "loc.svh", "refs", {"", "x = 3"}, {"k.sv 4:7-4:8", "loc.svh 2:4-2:5"}},
      {&guarded_twice, "k.sv", "lights", {"", "x = 1"}, {"k.sv 1:4-1:5", "k.sv 8:7-8:8"}},
  };
  expect_answers(cases);
}

// A header pasted into a module, interface, program or package body declares
// that body's own names there, which hide what a wildcard import brings for
// the names used after it; so does a header that a macro pastes where it is
// invoked. Every request answers the declaration the program prints.
TEST(Classes, HeadersPastedIntoBodiesHideWildcardImports) {
  const std::string loc = "int x = 3;\n";
  const std::string p = "package p;\nint x = 1;\nendpackage\n";
  // Prints x=3 p=1.
  const Files module = {"module",
                        {{"tb.sv", p + "module tb;\nimport p::*;\n`include \"loc.svh\"\ninitial begin\n"
                                       "$display(\"x=%0d p=%0d\", x, p::x);\n$finish;\nend\nendmodule\n"},
                         {"loc.svh", loc}}};
  // Prints x=3 p=1: the compilation unit declares what is pasted at a
  // file's top.
  const Files unit = {"unit",
                      {{"tb.sv", p + "import p::*;\n`include \"loc.svh\"\nmodule tb;\ninitial begin\n"
                                     "$display(\"x=%0d p=%0d\", x, p::x);\n$finish;\nend\nendmodule\n"},
                       {"loc.svh", loc}}};
  // Prints g=3.
  const Files package = {"package",
                         {{"tb.sv", p + "package q;\nimport p::*;\n`include \"loc.svh\"\n"
                                        "function automatic int g();\nreturn x;\nendfunction\nendpackage\n"},
                          {"loc.svh", loc}}};
  const Files interface = {"interface",
                           {{"tb.sv", p + "interface ifc;\nimport p::*;\n`include \"loc.svh\"\n"
                                          "final $display(\"x=%0d p=%0d\", x, p::x);\nendinterface\n"},
                            {"loc.svh", loc}}};
  // Prints get=3 x=1.
  const Files macro = {"macro",
                       {{"k.sv",
                         "`define PASTE_LOC `include \"loc.svh\"\nclass k;\nint x = 1;\nfunction int get();\n"
                         "`PASTE_LOC\nreturn x;\nendfunction\nfunction void run();\n"
                         "$display(\"get=%0d x=%0d\", get(), x);\nendfunction\nendclass\n"},
                        {"loc.svh", loc}}};
  // Prints get1=3 get2=1: the guard the first paste defines leaves the
  // second empty.
  const Files macro_guarded = {
      "macro_guarded",
      {{"k.sv",
        "`define PASTE_LOC `include \"loc.svh\"\nclass k;\nint x = 1;\nfunction int get1();\n`PASTE_LOC\n"
        "return x;\nendfunction\nfunction int get2();\n`PASTE_LOC\nreturn x;\nendfunction\nendclass\n"},
       {"loc.svh", "`ifndef LOC_SVH\n`define LOC_SVH\nint x = 3;\n`endif\n"}}};
  const std::string x_in_header =
      "**variable** `x` — declared in `loc.svh:1`\n\n```systemverilog\nint x = 3;\n```";
  // Prints x=3 p=1: the header pasted into a generate block.
  const Files generate = {
      "generate",
      {{"tb.sv", p + "module tb;\nimport p::*;\nif (1) begin : g\n`include \"loc.svh\"\ninitial begin\n"
                     "$display(\"x=%0d p=%0d\", x, p::x);\n$finish;\nend\nend\nendmodule\n"},
       {"loc.svh", loc}}};
  // Prints x=3 p=1: a macro the file defines pastes the header into the
  // module.
  const Files macro_module = {
      "macro_module",
      {{"tb.sv", "`define PASTE_LOC `include \"loc.svh\"\n" + p +
                     "module tb;\nimport p::*;\n`PASTE_LOC\ninitial begin\n"
                     "$display(\"x=%0d p=%0d\", x, p::x);\n$finish;\nend\nendmodule\n"},
       {"loc.svh", loc}}};
  // The package in a file of its own, both files listed, and a header that
  // declares the name only where the list defines USE_LOC: x=3 p=1 with it,
  // x=1 p=1 without.
  const std::string armed = "`ifdef USE_LOC\nint x = 3;\n`endif\n";
  const std::string tb_alone =
      "module tb;\nimport p::*;\n`include \"loc.svh\"\ninitial begin\n$display(\"x=%0d p=%0d\", x, p::x);\n"
      "$finish;\nend\nendmodule\n";
  const std::string toml = "filelist = \"files.f\"\n";
  const Files listed = {"listed",
                        {{"tarvek.toml", toml},
                         {"files.f", "+define+USE_LOC\np.sv\ntb.sv\n"},
                         {"p.sv", p},
                         {"tb.sv", tb_alone},
                         {"loc.svh", armed}}};
  const Files listed_undefined = {"listed_undefined",
                                  {{"tarvek.toml", toml},
                                   {"files.f", "p.sv\ntb.sv\n"},
                                   {"p.sv", p},
                                   {"tb.sv", tb_alone},
                                   {"loc.svh", armed}}};
  const std::string x_in_arm =
      "**variable** `x` — declared in `loc.svh:2`\n\n```systemverilog\nint x = 3;\n```";
  const FilesCase cases[] = {
      {&generate, "tb.sv", "def", {"", "x, p"}, {"loc.svh 0:4-0:5"}},
      {&generate, "tb.sv", "hover", {"", "x, p"}, {x_in_header}},
      {&generate, "tb.sv", "refs", {"", "x, p"}, {"loc.svh 0:4-0:5", "tb.sv 8:24-8:25"}},
      {&generate, "tb.sv", "refs", {"", "x = 1"}, {"tb.sv 1:4-1:5", "tb.sv 8:30-8:31"}},
      {&generate, "tb.sv", "lights", {"", "x = 1"}, {"tb.sv 1:4-1:5", "tb.sv 8:30-8:31"}},
      {&generate, "tb.sv", "def", {"", "x, p"}, {"loc.svh 0:4-0:5"}, "loc.svh"},
      {&macro_module, "tb.sv", "def", {"", "x, p"}, {"loc.svh 0:4-0:5"}},
      {&macro_module, "tb.sv", "hover", {"", "x, p"}, {x_in_header}},
      {&macro_module, "tb.sv", "refs", {"", "x = 1"}, {"tb.sv 2:4-2:5", "tb.sv 8:30-8:31"}},
      {&macro_module, "tb.sv", "lights", {"", "x = 1"}, {"tb.sv 2:4-2:5", "tb.sv 8:30-8:31"}},
      {&module, "tb.sv", "def", {"", "x, p"}, {"loc.svh 0:4-0:5"}, "loc.svh"},
      {&module, "tb.sv", "refs", {"", "x, p"}, {"loc.svh 0:4-0:5", "tb.sv 7:24-7:25"}, "loc.svh"},
      {&interface, "tb.sv", "hover", {"", "x, p"}, {x_in_header}},
      {&interface, "tb.sv", "lights", {"", "x = 1"}, {"tb.sv 1:4-1:5", "tb.sv 6:36-6:37"}},
      {&package, "tb.sv", "lights", {"", "x = 1"}, {"tb.sv 1:4-1:5"}},
      {&listed, "tb.sv", "def", {"", "x, p"}, {"loc.svh 1:4-1:5"}},
      {&listed, "tb.sv", "hover", {"", "x, p"}, {x_in_arm}},
      {&listed, "tb.sv", "refs", {"", "x, p"}, {"loc.svh 1:4-1:5", "tb.sv 4:24-4:25"}},
      {&listed, "p.sv", "refs", {"", "x = 1"}, {"p.sv 1:4-1:5", "tb.sv 4:30-4:31"}},
      {&listed_undefined, "tb.sv", "def", {"", "x, p"}, {"p.sv 1:4-1:5"}},
      {&listed_undefined,
       "p.sv",
       "refs",
       {"", "x = 1"},
       {"p.sv 1:4-1:5", "tb.sv 4:24-4:25", "tb.sv 4:30-4:31"}},
      {&macro_guarded, "k.sv", "def", {"", "x;"}, {"loc.svh 2:4-2:5"}},
      {&macro_guarded, "k.sv", "def", {"", "x;", 1}, {"k.sv 2:4-2:5"}},
      {&macro_guarded, "k.sv", "refs", {"", "x = 1"}, {"k.sv 2:4-2:5", "k.sv 9:7-9:8"}},
      {&module, "tb.sv", "def", {"", "x, p"}, {"loc.svh 0:4-0:5"}},
      {&module, "tb.sv", "hover", {"", "x, p"}, {x_in_header}},
      {&module, "tb.sv", "def", {"", "x);"}, {"tb.sv 1:4-1:5"}},
      {&module, "tb.sv", "refs", {"", "x = 1"}, {"tb.sv 1:4-1:5", "tb.sv 7:30-7:31"}},
      {&module, "tb.sv", "lights", {"", "x = 1"}, {"tb.sv 1:4-1:5", "tb.sv 7:30-7:31"}},
      {&module, "loc.svh", "refs", {"", "x = 3"}, {"loc.svh 0:4-0:5", "tb.sv 7:24-7:25"}},
      {&unit, "tb.sv", "def", {"", "x, p"}, {"loc.svh 0:4-0:5"}},
      {&unit, "tb.sv", "hover", {"", "x, p"}, {x_in_header}},
      {&unit, "tb.sv", "lights", {"", "x, p"}, {}},
      {&unit, "tb.sv", "def", {"", "x);"}, {"tb.sv 1:4-1:5"}},
      {&unit, "tb.sv", "refs", {"", "x = 1"}, {"tb.sv 1:4-1:5", "tb.sv 7:30-7:31"}},
      {&unit, "tb.sv", "lights", {"", "x = 1"}, {"tb.sv 1:4-1:5", "tb.sv 7:30-7:31"}},
      {&unit, "loc.svh", "refs", {"", "x = 3"}, {"loc.svh 0:4-0:5", "tb.sv 7:24-7:25"}},
      {&package, "tb.sv", "def", {"", "x;"}, {"loc.svh 0:4-0:5"}},
      {&package, "tb.sv", "hover", {"", "x;"}, {x_in_header}},
      {&package, "tb.sv", "refs", {"", "x = 1"}, {"tb.sv 1:4-1:5"}},
      {&interface, "tb.sv", "def", {"", "x, p"}, {"loc.svh 0:4-0:5"}},
      {&interface, "tb.sv", "refs", {"", "x = 1"}, {"tb.sv 1:4-1:5", "tb.sv 6:36-6:37"}},
      {&macro, "k.sv", "def", {"", "x;"}, {"loc.svh 0:4-0:5"}},
      {&macro, "k.sv", "hover", {"", "x;"}, {x_in_header}},
      {&macro, "k.sv", "lights", {"", "x = 1"}, {"k.sv 2:4-2:5", "k.sv 8:33-8:34"}},
      {&macro, "k.sv", "refs", {"", "x = 1"}, {"k.sv 2:4-2:5", "k.sv 8:33-8:34"}},
      {&macro, "loc.svh", "refs", {"", "x = 3"}, {"k.sv 5:7-5:8", "loc.svh 0:4-0:5"}},
  };
  expect_answers(cases);
}

// A handle's members are looked up in the class its type names as a bare
// name is read: a class that a header pasted into the module declares hides
// the one a wildcard import brings, for the handle's type (type definition)
// and for every field and method read through it, a subroutine's argument
// too; a handle typed `p::c` reads the package's class. Every request
// answers what the program prints (o=3 q=1, f=3 q=1).
TEST(Classes, HandlesReadMembersOfTheClassTheirTypeNames) {
  const std::string module = "module tb;\nimport p::*;\n`include \"cls.svh\"\n";
  const Files field = {"field",
                       {{"tb.sv", "package p;\nclass c;\nint m = 1;\nendclass\nendpackage\n" + module +
                                      "initial begin\nc o = new;\np::c q = new;\n"
                                      "$display(\"o=%0d q=%0d\", o.m, q.m);\n$finish;\nend\nendmodule\n"},
                        {"cls.svh", "class c;\nint m = 3;\nendclass\n"}}};
  const Files method = {
      "method",
      {{"tb.sv", "package p;\nclass c;\nfunction int v(); return 1; endfunction\nendclass\nendpackage\n" +
                     module +
                     "initial begin\nc o = new;\np::c q = new;\n"
                     "$display(\"o=%0d q=%0d\", o.v(), q.v());\n$finish;\nend\nendmodule\n"},
       {"cls.svh", "class c;\nfunction int v(); return 3; endfunction\nendclass\n"}}};
  const Files argument = {"argument",
                          {{"tb.sv", "package p;\nclass c;\nint m = 1;\nendclass\nendpackage\n" + module +
                                         "function automatic int f(c h);\nreturn h.m;\nendfunction\n"
                                         "initial begin\nc o = new;\np::c q = new;\n"
                                         "$display(\"f=%0d q=%0d\", f(o), q.m);\n$finish;\nend\nendmodule\n"},
                           {"cls.svh", "class c;\nint m = 3;\nendclass\n"}}};
  const std::string m_in_header =
      "**variable** `m` — declared in `cls.svh:2`\n\n```systemverilog\nint m = 3;\n```";
  const std::vector<std::string> package_m = {"tb.sv 2:4-2:5", "tb.sv 11:31-11:32"};
  const std::vector<std::string> header_m = {"cls.svh 1:4-1:5", "tb.sv 11:26-11:27"};
  const FilesCase cases[] = {
      {&field, "tb.sv", "type", {"", "o = new"}, {"cls.svh 0:6-0:7"}},
      {&field, "tb.sv", "def", {"", "o.m", 0, 2}, {"cls.svh 1:4-1:5"}},
      {&field, "tb.sv", "hover", {"", "o.m", 0, 2}, {m_in_header}},
      {&field, "tb.sv", "refs", {"", "o.m", 0, 2}, header_m},
      {&field, "cls.svh", "refs", {"", "m = 3"}, header_m},
      {&field, "tb.sv", "lights", {"", "o.m", 0, 2}, {}},
      {&field, "tb.sv", "type", {"", "q = new"}, {"tb.sv 1:6-1:7"}},
      {&field, "tb.sv", "def", {"", "q.m", 0, 2}, {"tb.sv 2:4-2:5"}},
      {&field, "tb.sv", "refs", {"", "m = 1"}, package_m},
      {&field, "tb.sv", "lights", {"", "m = 1"}, package_m},
      {&field, "tb.sv", "lights", {"", "q.m", 0, 2}, package_m},
      {&method, "tb.sv", "def", {"", "o.v", 0, 2}, {"cls.svh 1:13-1:14"}},
      {&method, "tb.sv", "def", {"", "q.v", 0, 2}, {"tb.sv 2:13-2:14"}},
      {&method, "tb.sv", "refs", {"", "v()"}, {"tb.sv 2:13-2:14", "tb.sv 11:33-11:34"}},
      {&method, "cls.svh", "refs", {"", "v()"}, {"cls.svh 1:13-1:14", "tb.sv 11:26-11:27"}},
      {&method, "tb.sv", "lights", {"", "v()"}, {"tb.sv 2:13-2:14", "tb.sv 11:33-11:34"}},
      {&argument, "tb.sv", "def", {"", "h.m", 0, 2}, {"cls.svh 1:4-1:5"}},
      {&argument, "tb.sv", "refs", {"", "m = 1"}, {"tb.sv 2:4-2:5", "tb.sv 14:32-14:33"}},
      {&argument, "cls.svh", "refs", {"", "m = 3"}, {"cls.svh 1:4-1:5", "tb.sv 9:9-9:10"}},
  };
  expect_answers(cases);
}

// A header's arms are decided where it is pasted by the defines in force
// there: what the file list compiles before the includer, its +define+
// values and what an earlier file undoes of them, and the header's guard.
// Every request at `return x` names the declaration the program reads, as
// what it prints tells (`get=1` where the header pastes nothing, `get=3`
// where it declares `x`): definition, hover, highlights and references agree.
TEST(Classes, AHeadersArmsAreDecidedByTheDefinesTheFileListLeaves) {
  const std::string k =
      "class k;\nint x = 1;\nfunction int get();\n`include \"loc.svh\"\nreturn x;\nendfunction\n"
      "function void run();\n$display(\"get=%0d x=%0d\", get(), x);\nendfunction\nendclass\n";
  const std::string tb = "module tb; initial begin k o = new; o.run(); $finish; end endmodule\n";
  const std::string toml = "filelist = \"files.f\"\n";
  const std::string armed = "`ifdef USE_LOC\nint x = 3;\n`endif\n";
  const std::string guarded = "`ifndef LOC_SVH\n`define LOC_SVH\nint x = 3;\n`endif\n";
  // get=1: USE_LOC is defined only after k.sv compiles.
  const Files later = {"defined_by_a_later_file",
                       {{"tarvek.toml", toml},
                        {"files.f", "k.sv\ndefs.sv\ntb.sv\n"},
                        {"defs.sv", "`define USE_LOC\n"},
                        {"loc.svh", armed},
                        {"k.sv", k},
                        {"tb.sv", tb}}};
  // get=1: the guard is set before k.sv compiles.
  const Files guard_set = {"guard_set_by_an_earlier_file",
                           {{"tarvek.toml", toml},
                            {"files.f", "defs.sv\nk.sv\ntb.sv\n"},
                            {"defs.sv", "`define LOC_SVH\n"},
                            {"loc.svh", guarded},
                            {"k.sv", k},
                            {"tb.sv", tb}}};
  // get=1: the list's define is undone before k.sv compiles.
  const Files undone = {"listed_define_undone",
                        {{"tarvek.toml", toml},
                         {"files.f", "+define+USE_LOC\nundo.sv\nk.sv\ntb.sv\n"},
                         {"undo.sv", "`undef USE_LOC\n"},
                         {"loc.svh", armed},
                         {"k.sv", k},
                         {"tb.sv", tb}}};
  // get=3: defined before k.sv compiles.
  const Files earlier = {"defined_by_an_earlier_file",
                         {{"tarvek.toml", toml},
                          {"files.f", "defs.sv\nk.sv\ntb.sv\n"},
                          {"defs.sv", "`define USE_LOC\n"},
                          {"loc.svh", armed},
                          {"k.sv", k},
                          {"tb.sv", tb}}};
  // No list: whether defs.sv compiles before k.sv is unknown, and no
  // request answers either declaration (the rename refuses).
  const Files unordered = {
      "no_file_list", {{"defs.sv", "`define USE_LOC\n"}, {"loc.svh", armed}, {"k.sv", k}, {"tb.sv", tb}}};
  const std::string member = "**variable** `x`\n\n```systemverilog\nint x = 1;\n```";
  const std::string pasted =
      "**variable** `x` — declared in `loc.svh:2`\n\n```systemverilog\nint x = 3;\n```";
  const std::vector<std::string> member_uses = {"k.sv 1:4-1:5", "k.sv 4:7-4:8", "k.sv 7:33-7:34"};
  const FilesCase cases[] = {
      {&later, "k.sv", "def", {"", "x;"}, {"k.sv 1:4-1:5"}},
      {&later, "k.sv", "hover", {"", "x;"}, {member}},
      {&later, "k.sv", "lights", {"", "x;"}, member_uses},
      {&later, "k.sv", "refs", {"", "x;"}, member_uses},
      {&later, "loc.svh", "refs", {"", "x = 3"}, {"loc.svh 1:4-1:5"}},
      {&guard_set, "k.sv", "def", {"", "x;"}, {"k.sv 1:4-1:5"}},
      {&guard_set, "k.sv", "hover", {"", "x;"}, {member}},
      {&guard_set, "k.sv", "lights", {"", "x;"}, member_uses},
      {&guard_set, "k.sv", "refs", {"", "x;"}, member_uses},
      {&undone, "k.sv", "def", {"", "x;"}, {"k.sv 1:4-1:5"}},
      {&undone, "k.sv", "hover", {"", "x;"}, {member}},
      {&undone, "k.sv", "refs", {"", "x;"}, member_uses},
      {&earlier, "k.sv", "def", {"", "x;"}, {"loc.svh 1:4-1:5"}},
      {&earlier, "k.sv", "hover", {"", "x;"}, {pasted}},
      {&earlier, "k.sv", "lights", {"", "x;"}, {}},
      {&earlier, "k.sv", "refs", {"", "x;"}, {"k.sv 4:7-4:8", "loc.svh 1:4-1:5"}},
      {&earlier, "k.sv", "refs", {"", "x = 1"}, {"k.sv 1:4-1:5", "k.sv 7:33-7:34"}},
      {&unordered, "k.sv", "def", {"", "x;"}, {}},
      {&unordered, "k.sv", "hover", {"", "x;"}, {}},
      {&unordered, "k.sv", "lights", {"", "x;"}, {}},
  };
  expect_answers(cases);
}

// A header that declares one name in each arm of a condition declares it
// whichever arm is compiled: definition and hover answer the arm the
// defines decide (`get=44` without WIDE: the byte arm; `get=300` with it).
TEST(Classes, ANameDeclaredInEveryArmOfAHeader) {
  const std::string t = "`ifdef WIDE\ntypedef int my_t;\n`else\ntypedef byte my_t;\n`endif\n";
  const std::string k =
      "class k;\nfunction int get();\n`include \"t.svh\"\nmy_t v = 300;\nreturn v;\nendfunction\n"
      "function void run();\n$display(\"get=%0d\", get());\nendfunction\nendclass\n";
  const std::string tb = "module tb; initial begin k o = new; o.run(); $finish; end endmodule\n";
  const Files narrow = {"narrow", {{"t.svh", t}, {"k.sv", k}, {"tb.sv", tb}}};
  const Files wide = {"wide",
                      {{"tarvek.toml", "filelist = \"files.f\"\n"},
                       {"files.f", "+define+WIDE\nk.sv\ntb.sv\n"},
                       {"t.svh", t},
                       {"k.sv", k},
                       {"tb.sv", tb}}};
  // Beside a member of the name: the header's declaration hides it below
  // the directive, whichever arm is compiled.
  const Files member = {
      "member",
      {{"loc.svh", "`ifdef WIDE\nint x = 3;\n`else\nint x = 4;\n`endif\n"},
       {"k.sv",
        "class k;\nint x = 1;\nfunction int get();\n`include \"loc.svh\"\nreturn x;\nendfunction\n"
        "function void run();\n$display(\"get=%0d x=%0d\", get(), x);\nendfunction\nendclass\n"},
       {"tb.sv", tb}}};
  // The header pasted into the class's body, a module's body, or a
  // function of a class whose member it hides, with the arm the file list's
  // WIDE compiles or the other: `get=4`, `x=4` and `get=4 x=1` without WIDE,
  // 3 in place of 4 with it.
  const std::string arms = "`ifdef WIDE\nint x = 3;\n`else\nint x = 4;\n`endif\n";
  const std::string toml = "filelist = \"files.f\"\n";
  const std::string in_class =
      "class k;\n`include \"loc.svh\"\nfunction int get();\nreturn x;\nendfunction\n"
      "function void run();\n$display(\"get=%0d\", get());\nendfunction\nendclass\n";
  const std::string in_module =
      "module tb;\n`include \"loc.svh\"\ninitial begin\n$display(\"x=%0d\", x);\n$finish;\nend\nendmodule\n";
  const Files class_body = {"class_body", {{"loc.svh", arms}, {"k.sv", in_class}, {"tb.sv", tb}}};
  const Files class_body_listed = {"class_body_listed",
                                   {{"tarvek.toml", toml},
                                    {"files.f", "+define+WIDE\nk.sv\ntb.sv\n"},
                                    {"loc.svh", arms},
                                    {"k.sv", in_class},
                                    {"tb.sv", tb}}};
  const Files module_body = {"module_body", {{"loc.svh", arms}, {"tb.sv", in_module}}};
  const Files module_body_listed = {
      "module_body_listed",
      {{"tarvek.toml", toml}, {"files.f", "+define+WIDE\ntb.sv\n"}, {"loc.svh", arms}, {"tb.sv", in_module}}};
  const Files member_listed = {"member_listed",
                               {{"tarvek.toml", toml},
                                {"files.f", "+define+WIDE\nk.sv\ntb.sv\n"},
                                member.texts[0],
                                member.texts[1],
                                {"tb.sv", tb}}};
  const std::string x4 = "**variable** `x` — declared in `loc.svh:4`\n\n```systemverilog\nint x = 4;\n```";
  const std::string x3 = "**variable** `x` — declared in `loc.svh:2`\n\n```systemverilog\nint x = 3;\n```";
  const FilesCase cases[] = {
      {&class_body, "k.sv", "def", {"", "x;"}, {"loc.svh 3:4-3:5"}},
      {&class_body, "k.sv", "hover", {"", "x;"}, {x4}},
      {&class_body, "k.sv", "hover", {"", "x;"}, {x4}, "loc.svh"},
      {&class_body, "k.sv", "refs", {"", "x;"}, {"k.sv 3:7-3:8", "loc.svh 3:4-3:5"}},
      {&class_body, "k.sv", "def", {"", "x;"}, {"loc.svh 3:4-3:5"}, "loc.svh"},
      {&class_body, "k.sv", "refs", {"", "x;"}, {"k.sv 3:7-3:8", "loc.svh 3:4-3:5"}, "loc.svh"},
      {&class_body_listed, "k.sv", "def", {"", "x;"}, {"loc.svh 1:4-1:5"}},
      {&class_body_listed, "k.sv", "hover", {"", "x;"}, {x3}},
      {&class_body_listed, "k.sv", "refs", {"", "x;"}, {"k.sv 3:7-3:8", "loc.svh 1:4-1:5"}},
      {&module_body, "tb.sv", "def", {"", "x);"}, {"loc.svh 3:4-3:5"}},
      {&module_body, "tb.sv", "hover", {"", "x);"}, {x4}},
      {&module_body, "tb.sv", "lights", {"", "x);"}, {}},
      {&module_body, "tb.sv", "def", {"", "x);"}, {"loc.svh 3:4-3:5"}, "loc.svh"},
      {&module_body_listed, "tb.sv", "def", {"", "x);"}, {"loc.svh 1:4-1:5"}},
      {&member, "k.sv", "hover", {"", "x;"}, {x4}},
      {&member, "k.sv", "refs", {"", "x;"}, {"k.sv 4:7-4:8", "loc.svh 3:4-3:5"}},
      {&member, "k.sv", "def", {"", "x;"}, {"loc.svh 3:4-3:5"}, "loc.svh"},
      {&member_listed, "k.sv", "def", {"", "x;"}, {"loc.svh 1:4-1:5"}},
      {&member_listed, "k.sv", "refs", {"", "x;"}, {"k.sv 4:7-4:8", "loc.svh 1:4-1:5"}},
      {&member_listed, "k.sv", "refs", {"", "x = 1"}, {"k.sv 1:4-1:5", "k.sv 7:33-7:34"}},
      {&narrow, "k.sv", "def", {"", "my_t v"}, {"t.svh 3:13-3:17"}},
      {&narrow,
       "k.sv",
       "hover",
       {"", "my_t v"},
       {"**type** `my_t` — declared in `t.svh:4`\n\n```systemverilog\ntypedef byte my_t;\n```"}},
      {&narrow, "k.sv", "refs", {"", "my_t v"}, {"k.sv 3:0-3:4", "t.svh 3:13-3:17"}},
      {&narrow, "k.sv", "type", {"", "v ="}, {"t.svh 3:13-3:17"}},
      {&wide, "k.sv", "def", {"", "my_t v"}, {"t.svh 1:12-1:16"}},
      {&wide, "k.sv", "type", {"", "v ="}, {"t.svh 1:12-1:16"}},
      {&wide, "k.sv", "refs", {"", "my_t v"}, {"k.sv 3:0-3:4", "t.svh 1:12-1:16"}},
      {&member, "k.sv", "def", {"", "x;"}, {"loc.svh 3:4-3:5"}},
      {&member, "k.sv", "lights", {"", "x = 1"}, {"k.sv 1:4-1:5", "k.sv 7:33-7:34"}},
      {&member, "k.sv", "refs", {"", "x = 1"}, {"k.sv 1:4-1:5", "k.sv 7:33-7:34"}},
  };
  expect_answers(cases);
}

// A name a class leaves open, which a wildcard import outside it brings,
// is declared by a header pasted anywhere in the class's body where the
// header's arm is compiled there, and is the import's name where it is not:
// `get=7` without USE_LOC, `get=3` with it (from the file list or a define
// above), `get=3` where a macro pastes the header.
TEST(Classes, ANameAClassLeavesOpenIsDecidedWhereItsHeaderIsPasted) {
  const std::string q = "package q;\nint x = 7;\nendpackage\nimport q::*;\nclass k;\n";
  const std::string rest =
      "function int get();\nreturn x;\nendfunction\nendclass\nmodule tb; initial begin k o = new; "
      "$display(\"get=%0d q=%0d\", o.get(), q::x); $finish; end endmodule\n";
  const std::string armed = "`ifdef USE_LOC\nint x = 3;\n`endif\n";
  const std::string toml = "filelist = \"files.f\"\n";
  const Files dead = {"dead_arm", {{"k.sv", q + "`include \"loc.svh\"\n" + rest}, {"loc.svh", armed}}};
  const Files listed = {"defined_by_the_list",
                        {{"tarvek.toml", toml},
                         {"files.f", "+define+USE_LOC\nk.sv\n"},
                         {"k.sv", q + "`include \"loc.svh\"\n" + rest},
                         {"loc.svh", armed}}};
  const Files above = {
      "defined_above",
      {{"k.sv", "`define USE_LOC\n" + q + "`include \"loc.svh\"\n" + rest}, {"loc.svh", armed}}};
  const Files macro = {"macro",
                       {{"k.sv", "`define PASTE_LOC `include \"loc.svh\"\n" + q + "`PASTE_LOC\n" + rest},
                        {"loc.svh", "int x = 3;\n"}}};
  // No import: the name is the header's or nothing (`get=3`).
  const Files macro_alone = {
      "macro_alone",
      {{"k.sv", "`define PASTE_LOC `include \"loc.svh\"\nclass k;\n`PASTE_LOC\n" + rest},
       {"loc.svh", "int x = 3;\n"}}};
  const Files above_alone = {
      "defined_above_alone",
      {{"k.sv", "`define USE_LOC\nclass k;\n`include \"loc.svh\"\n" + rest}, {"loc.svh", armed}}};
  const std::string imported = "**variable** `x`\n\n```systemverilog\nint x = 7;\n```";
  const std::string in_arm =
      "**variable** `x` — declared in `loc.svh:2`\n\n```systemverilog\nint x = 3;\n```";
  const std::string in_header =
      "**variable** `x` — declared in `loc.svh:1`\n\n```systemverilog\nint x = 3;\n```";
  const FilesCase cases[] = {
      {&dead, "k.sv", "def", {"", "x;"}, {"k.sv 1:4-1:5"}},
      {&dead, "k.sv", "hover", {"", "x;"}, {imported}},
      {&dead, "k.sv", "refs", {"", "x = 7"}, {"k.sv 1:4-1:5", "k.sv 7:7-7:8", "k.sv 10:74-10:75"}},
      {&dead, "k.sv", "def", {"", "x;"}, {"k.sv 1:4-1:5"}, "loc.svh"},
      {&listed, "k.sv", "def", {"", "x;"}, {"loc.svh 1:4-1:5"}},
      {&listed, "k.sv", "hover", {"", "x;"}, {in_arm}},
      {&listed, "k.sv", "refs", {"", "x;"}, {"k.sv 7:7-7:8", "loc.svh 1:4-1:5"}},
      {&listed, "k.sv", "refs", {"", "x = 7"}, {"k.sv 1:4-1:5", "k.sv 10:74-10:75"}},
      {&above, "k.sv", "def", {"", "x;"}, {"loc.svh 1:4-1:5"}},
      {&above, "k.sv", "hover", {"", "x;"}, {in_arm}},
      {&above, "k.sv", "refs", {"", "x = 7"}, {"k.sv 2:4-2:5", "k.sv 11:74-11:75"}},
      {&macro, "k.sv", "def", {"", "x;"}, {"loc.svh 0:4-0:5"}},
      {&macro, "k.sv", "hover", {"", "x;"}, {in_header}},
      {&macro, "k.sv", "refs", {"", "x;"}, {"k.sv 8:7-8:8", "loc.svh 0:4-0:5"}},
      {&macro, "k.sv", "def", {"", "x;"}, {"loc.svh 0:4-0:5"}, "loc.svh"},
      {&macro_alone, "k.sv", "def", {"", "x;"}, {"loc.svh 0:4-0:5"}},
      {&macro_alone, "k.sv", "hover", {"", "x;"}, {in_header}},
      {&macro_alone, "k.sv", "hover", {"", "x;"}, {in_header}, "loc.svh"},
      {&above_alone, "k.sv", "def", {"", "x;"}, {"loc.svh 1:4-1:5"}},
      {&above_alone, "k.sv", "hover", {"", "x;"}, {in_arm}},
      {&above_alone, "k.sv", "hover", {"", "x;"}, {in_arm}, "loc.svh"},
      {&above_alone, "k.sv", "refs", {"", "x;"}, {"k.sv 4:7-4:8", "loc.svh 1:4-1:5"}},
  };
  expect_answers(cases);
}

// A class whose base is its own type parameter: a name it leaves to that base
// means what the specialisation's class declares, which no answer outside the
// class may stand for (the default `base` declares `data` here).
TEST(Classes, NamesLeftToATypeParameterBaseHaveNoAnswer) {
  Project p;
  p.write("tq.sv",
          "package tq; int data = 7; class base; int data = 1; endclass class d #(type T = base) extends T; "
          "function int get(); return data; endfunction endclass endpackage\n");
  p.index();
  const std::string doc = p.open("tq.sv");
  struct Case {
    std::string what;
    Cursor at;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"def", {"", "data; end"}, {}},
      {"hover", {"", "data; end"}, {}},
      {"lights", {"", "data; end"}, {}},
      {"lights", {"", "data = 7"}, {"tq.sv 0:16-0:20"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(answer(p, doc, c.what, c.at), c.want) << c.what << " " << c.at.needle;
  }
}

// Members read through a handle inside a class whose base is in another
// file: of a class another file declares, and of the class itself.
TEST(Classes, MembersThroughHandlesInAClassWhoseBaseIsInAnotherFile) {
  Project p;
  p.write("object.sv",
          "class uvm_void; endclass\n"
          "class uvm_object extends uvm_void;\n  function string get_type_name(); return \"\"; endfunction\n"
          "endclass\n");
  p.write("factory.sv",
          "class uvm_factory extends uvm_void;\n  function void show(uvm_object obj);\n"
          "    $display(obj.get_type_name());\n  endfunction\nendclass\n");
  p.write("phase.sv",
          "class uvm_phase extends uvm_object;\n  int m_successors[uvm_phase];\n"
          "  function void add(uvm_phase pred);\n    pred.m_successors[this] = 1;\n"
          "    foreach (pred.m_successors[s]) m_successors[s] = 1;\n  endfunction\nendclass\n");
  p.index();
  const std::string factory = p.open("factory.sv");
  const std::string phase = p.open("phase.sv");
  const std::vector<std::string> successors = {"phase.sv 1:6-1:18", "phase.sv 3:9-3:21", "phase.sv 4:18-4:30",
                                               "phase.sv 4:35-4:47"};
  struct Case {
    std::string doc, what;
    Cursor at;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {factory, "def", {"", "get_type_name"}, {"object.sv 2:18-2:31"}},
      {factory, "refs", {"", "get_type_name"}, {"factory.sv 2:17-2:30", "object.sv 2:18-2:31"}},
      {phase, "refs", {"", "m_successors", 0}, successors},
      {phase, "refs", {"", "m_successors", 1}, successors},
      {phase, "lights", {"", "m_successors", 2}, successors},
      {phase, "def", {"", "m_successors", 1}, {"phase.sv 1:6-1:18"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(answer(p, c.doc, c.what, c.at), c.want) << c.what << " " << c.at.needle << " #" << c.at.nth;
  }
}

// A macro defined in another file that pastes a header where it is
// invoked: in a header the file includes, or in a file compiled before it.
// The header's declaration hides the wildcard import for the names used
// after the invocation (the program prints `x=3`), and every request agrees.
TEST(Classes, AMacroDefinedElsewherePastesAHeaderThatHidesAnImport) {
  const std::string loc = "int x = 3;\n";
  const std::string define = "`define PASTE `include \"loc.svh\"\n";
  const std::string p = "package p; int x = 1; endpackage\n";
  const std::string tb =
      "module tb; import p::*; `PASTE initial begin $display(\"x=%0d\", x); $finish; end endmodule\n";
  const Files header = {
      "in_an_included_header",
      {{"mac.svh", define}, {"loc.svh", loc}, {"tb.sv", "`include \"mac.svh\"\n" + p + tb}}};
  const Files listed = {"in_an_earlier_listed_file",
                        {{"tarvek.toml", "filelist = \"files.f\"\n"},
                         {"files.f", "mac.sv\ntb.sv\n"},
                         {"mac.sv", define},
                         {"loc.svh", loc},
                         {"tb.sv", p + tb}}};
  const std::string x_in_header =
      "**variable** `x` — declared in `loc.svh:1`\n\n```systemverilog\nint x = 3;\n```";
  const FilesCase cases[] = {
      {&header, "tb.sv", "def", {"", "x);"}, {"loc.svh 0:4-0:5"}},
      {&header, "tb.sv", "hover", {"", "x);"}, {x_in_header}},
      {&header, "tb.sv", "lights", {"", "x);"}, {}},
      {&header, "tb.sv", "refs", {"", "x);"}, {"loc.svh 0:4-0:5", "tb.sv 2:63-2:64"}},
      {&header, "tb.sv", "lights", {"", "x = 1"}, {"tb.sv 1:15-1:16"}},
      {&header, "tb.sv", "refs", {"", "x = 1"}, {"tb.sv 1:15-1:16"}},
      {&listed, "tb.sv", "def", {"", "x);"}, {"loc.svh 0:4-0:5"}},
      {&listed, "tb.sv", "hover", {"", "x);"}, {x_in_header}},
      {&listed, "tb.sv", "lights", {"", "x);"}, {}},
      {&listed, "tb.sv", "refs", {"", "x);"}, {"loc.svh 0:4-0:5", "tb.sv 1:63-1:64"}},
      {&listed, "tb.sv", "lights", {"", "x = 1"}, {"tb.sv 0:15-0:16"}},
      {&listed, "tb.sv", "refs", {"", "x = 1"}, {"tb.sv 0:15-0:16"}},
  };
  expect_answers(cases);
}

// A guard set where an earlier listed file includes its header leaves the
// second paste empty: `tb`'s `x` is `p`'s (the program prints `a x=3` and
// `tb x=1`), for every request.
TEST(Classes, AGuardSetWhereAnEarlierListedFileIncludesTheHeader) {
  const Files guard = {
      "guard",
      {{"tarvek.toml", "filelist = \"files.f\"\n"},
       {"files.f", "a.sv\ntb.sv\n"},
       {"loc.svh", "`ifndef LOC_SVH\n`define LOC_SVH\nint x = 3;\n`endif\n"},
       {"a.sv",
        "package p; int x = 1; endpackage\nmodule a; `include \"loc.svh\"\ninitial $display(\"a x=%0d\", x); "
        "endmodule\n"},
       {"tb.sv",
        "module tb; import p::*; `include \"loc.svh\"\na ia(); initial #1 begin $display(\"tb x=%0d\", x); "
        "$finish; end endmodule\n"}}};
  const FilesCase cases[] = {
      {&guard, "tb.sv", "def", {"", "x);"}, {"a.sv 0:15-0:16"}},
      {&guard, "tb.sv", "hover", {"", "x);"}, {"**variable** — declared in `a.sv:1`"}},
      {&guard, "tb.sv", "lights", {"", "x);"}, {}},
      {&guard, "tb.sv", "refs", {"", "x);"}, {"a.sv 0:15-0:16", "tb.sv 1:46-1:47"}},
      {&guard, "a.sv", "def", {"", "x);"}, {"loc.svh 2:4-2:5"}},
      {&guard, "a.sv", "refs", {"", "x = 1"}, {"a.sv 0:15-0:16", "tb.sv 1:46-1:47"}},
      {&guard, "loc.svh", "refs", {"", "x = 3"}, {"a.sv 2:28-2:29", "loc.svh 2:4-2:5"}},
  };
  expect_answers(cases);
}

// A header pasted into a module declares a name every request finds (the
// program prints `tb y=2`); a name declared in each arm of a header is, at
// each arm's own declaration, that declaration (`get=100000` with `B`).
TEST(Classes, EveryRequestAgreesAtAPastedDeclaration) {
  const Files module = {"module",
                        {{"y.svh", "int y = 2;\n"},
                         {"tb.sv",
                          "module tb; `include \"y.svh\"\ninitial #1 begin $display(\"tb y=%0d\", y); "
                          "$finish; end endmodule\n"}}};
  // The same on one line: the code after the include's file name is the
  // module's, which every request reads as the compilers do.
  const Files one_line = {"one_line",
                          {{"y.svh", "int y = 2;\n"},
                           {"tb.sv",
                            "module tb; `include \"y.svh\" initial #1 begin $display(\"tb y=%0d\", y); "
                            "$finish; end endmodule\n"}}};
  const Files arms = {
      "arms",
      {{"tarvek.toml", "filelist = \"files.f\"\n"},
       {"files.f", "+define+B\nk.sv\ntb.sv\n"},
       {"t.svh",
        "`ifdef A\ntypedef byte my_t;\n`elsif B\ntypedef int my_t;\n`else\ntypedef shortint my_t;\n`endif\n"},
       {"k.sv",
        "class k;\nfunction int get();\n`include \"t.svh\"\nmy_t v = 100000;\nreturn v;\nendfunction\n"
        "function void run();\n$display(\"get=%0d\", get());\nendfunction\nendclass\n"},
       {"tb.sv", "module tb; initial begin k o = new; o.run(); $finish; end endmodule\n"}}};
  const std::string y_in_header =
      "**variable** `y` — declared in `y.svh:1`\n\n```systemverilog\nint y = 2;\n```";
  const FilesCase cases[] = {
      {&module, "tb.sv", "def", {"", "y);"}, {"y.svh 0:4-0:5"}},
      {&module, "tb.sv", "hover", {"", "y);"}, {y_in_header}},
      {&module, "tb.sv", "lights", {"", "y);"}, {}},
      {&module, "tb.sv", "refs", {"", "y);"}, {"tb.sv 1:38-1:39", "y.svh 0:4-0:5"}},
      {&one_line, "tb.sv", "def", {"", "y);"}, {"y.svh 0:4-0:5"}},
      {&one_line, "tb.sv", "hover", {"", "y);"}, {y_in_header}},
      {&one_line, "tb.sv", "refs", {"", "y);"}, {"tb.sv 0:66-0:67", "y.svh 0:4-0:5"}},
      {&module, "y.svh", "refs", {"", "y ="}, {"tb.sv 1:38-1:39", "y.svh 0:4-0:5"}},
      {&arms, "t.svh", "def", {"", "my_t", 1}, {"t.svh 3:12-3:16"}},
      {&arms, "t.svh", "def", {"", "my_t", 0}, {"t.svh 1:13-1:17"}},
      {&arms, "t.svh", "def", {"", "my_t", 2}, {"t.svh 5:17-5:21"}},
      {&arms,
       "t.svh",
       "hover",
       {"", "my_t", 1},
       {"**type** `my_t`\n\n```systemverilog\ntypedef int my_t;\n```"}},
      {&arms,
       "t.svh",
       "hover",
       {"", "my_t", 2},
       {"**type** `my_t`\n\n```systemverilog\ntypedef shortint my_t;\n```"}},
      {&arms, "k.sv", "def", {"", "my_t"}, {"t.svh 3:12-3:16"}},
      {&arms,
       "k.sv",
       "hover",
       {"", "my_t"},
       {"**type** `my_t` — declared in `t.svh:4`\n\n```systemverilog\ntypedef int my_t;\n```"}},
      {&arms, "k.sv", "type", {"", "v ="}, {"t.svh 3:12-3:16"}},
      {&arms, "k.sv", "refs", {"", "my_t"}, {"k.sv 3:0-3:4", "t.svh 3:12-3:16"}},
  };
  expect_answers(cases);
}

// Code after a directive on its line is the design's, as compilers read it:
// `tb`'s bare `v` names the `int v = 7` written after the condition (the
// program prints `v=7`), and the `x` of a statement between a condition and
// its end on one line is `p`'s, for every request.
TEST(Classes, CodeAfterADirectiveOnItsLine) {
  const auto tb = [](const std::string& line) {
    return "package p;\nint v = 1;\nendpackage\nmodule tb;\nimport p::*;\n" + line +
           "\ninitial begin $display(\"v=%0d\", v); $finish; end\nendmodule\n";
  };
  const Files in_arm = {"in_arm", {{"tb.sv", tb("`ifndef X int v = 7; `endif")}}};
  const Files after_endif = {"after_endif", {{"tb.sv", tb("`ifndef X `endif int v = 7;")}}};
  const Files after_undef = {"after_undef", {{"tb.sv", tb("`undef QQ int v = 7;")}}};
  // A block comment may stand between a condition or an undef and its name.
  const Files commented = {"commented", {{"tb.sv", tb("`ifndef /* c */ X int v = 7; `endif")}}};
  const Files undef_commented = {"undef_commented", {{"tb.sv", tb("`undef /* c */ QQ int v = 7;")}}};
  const Files statement = {
      "statement",
      {{"tb.sv",
        "package p;\nint x = 1;\nendpackage\nmodule tb;\nimport p::*;\n"
        "initial begin `ifndef NOPE $display(\"x=%0d\", x); `endif $finish; end\nendmodule\n"}}};
  const FilesCase cases[] = {
      {&in_arm, "tb.sv", "def", {"", "v);"}, {"tb.sv 5:14-5:15"}},
      {&in_arm,
       "tb.sv",
       "hover",
       {"", "v);"},
       {"**variable** `v`\n\n```systemverilog\n`ifndef X int v = 7; `endif\n```"}},
      {&in_arm, "tb.sv", "lights", {"", "v);"}, {"tb.sv 5:14-5:15", "tb.sv 6:32-6:33"}},
      {&in_arm, "tb.sv", "refs", {"", "v);"}, {"tb.sv 5:14-5:15", "tb.sv 6:32-6:33"}},
      {&in_arm, "tb.sv", "refs", {"", "v = 1"}, {"tb.sv 1:4-1:5"}},
      {&after_endif, "tb.sv", "def", {"", "v);"}, {"tb.sv 5:21-5:22"}},
      {&after_undef, "tb.sv", "def", {"", "v);"}, {"tb.sv 5:14-5:15"}},
      {&commented, "tb.sv", "def", {"", "v);"}, {"tb.sv 5:22-5:23"}},
      {&commented,
       "tb.sv",
       "hover",
       {"", "v);"},
       {"**variable** `v`\n\n```systemverilog\n`ifndef /* c */ X int v = 7; `endif\n```"}},
      {&commented, "tb.sv", "lights", {"", "v);"}, {"tb.sv 5:22-5:23", "tb.sv 6:32-6:33"}},
      {&commented, "tb.sv", "refs", {"", "v = 1"}, {"tb.sv 1:4-1:5"}},
      {&undef_commented, "tb.sv", "def", {"", "v);"}, {"tb.sv 5:22-5:23"}},
      {&statement, "tb.sv", "def", {"", "x);"}, {"tb.sv 1:4-1:5"}},
      {&statement, "tb.sv", "refs", {"", "x = 1"}, {"tb.sv 1:4-1:5", "tb.sv 5:45-5:46"}},
  };
  expect_answers(cases);
}

// What a program of top module `tb` prints, built as its file list says:
// with its defines in `flags`, its files in their order.
struct Printed {
  const Files* files;
  std::string flags, output;
};

void expect_printed(std::span<const Printed> printed) {
  for (const Printed& want : printed) {
    if (!tarvek_testing::verilator_available()) break;
    const std::string run = tarvek_testing::verilator_run(want.files->texts, "tb", want.flags);
    EXPECT_TRUE(run.starts_with(want.output + "\n")) << want.files->name << ": " << run;
  }
}

// A file that declares one name in several arms of its own condition: at
// a use, every request answers the declaration in the arm the design
// compiles, as the program's output shows (`y=2` where MODE_FAST is not
// defined: the int), with the file list's defines, or with none known
// when no list names the file; highlights and references mark the uses
// that mean the declaration asked about.
TEST(Arms, ANameDeclaredInEachArmOfTheFilesOwnCondition) {
  const std::string display = "initial begin $display(\"y=%0d\", y); $finish; end\nendmodule\n";
  const std::string ifdef =
      "module tb;\n`ifdef MODE_FAST\nbyte y = 1;\n`else\nint y = 2;\n`endif\n" + display;
  const std::string ifndef =
      "module tb;\n`ifndef MODE_FAST\nbyte y = 1;\n`else\nint y = 2;\n`endif\n" + display;
  const std::string elsif =
      "module tb;\n`ifdef MODE_FAST\nbyte y = 1;\n`elsif MODE_SLOW\nshortint y = 3;\n`else\nint y = 2;\n"
      "`endif\n" +
      display;
  const std::string toml = "filelist = \"files.f\"\n";
  const Files listed = {"listed", {{"tarvek.toml", toml}, {"files.f", "tb.sv\n"}, {"tb.sv", ifdef}}};
  const Files listed_fast = {
      "listed_fast", {{"tarvek.toml", toml}, {"files.f", "+define+MODE_FAST\ntb.sv\n"}, {"tb.sv", ifdef}}};
  const Files alone = {"alone", {{"tb.sv", ifdef}}};
  const Files not_fast = {"ifndef", {{"tb.sv", ifndef}}};
  const Files not_fast_defined = {
      "ifndef_defined",
      {{"tarvek.toml", toml}, {"files.f", "+define+MODE_FAST\ntb.sv\n"}, {"tb.sv", ifndef}}};
  const Files slow = {"elsif_slow",
                      {{"tarvek.toml", toml}, {"files.f", "+define+MODE_SLOW\ntb.sv\n"}, {"tb.sv", elsif}}};
  const Files neither = {"elsif_neither", {{"tb.sv", elsif}}};
  // A name declared in some arms only, which hides what an import brings
  // where its arm is compiled: left out, the use means the import's.
  const std::string imported = "package p;\nint v = 1;\nendpackage\nmodule tb;\nimport p::*;\n";
  const std::string show = "initial begin $display(\"v=%0d\", v); $finish; end\nendmodule\n";
  const std::string one_arm = imported + "`ifdef FAST\nint v = 7;\n`endif\n" + show;
  const std::string one_ifndef_arm = imported + "`ifndef SLOW\nint v = 7;\n`endif\n" + show;
  const std::string some_arms =
      imported + "`ifdef FAST\nint v = 7;\n`elsif MEDIUM\nint v = 8;\n`else\nint u = 0;\n`endif\n" + show;
  const Files left_out = {"one_arm_left_out", {{"tb.sv", one_arm}}};
  const Files compiled = {"one_arm_compiled",
                          {{"tarvek.toml", toml}, {"files.f", "+define+FAST\ntb.sv\n"}, {"tb.sv", one_arm}}};
  const Files ifndef_left_out = {
      "one_ifndef_arm_left_out",
      {{"tarvek.toml", toml}, {"files.f", "+define+SLOW\ntb.sv\n"}, {"tb.sv", one_ifndef_arm}}};
  const Files some_left_out = {"some_arms_left_out", {{"tb.sv", some_arms}}};
  const Files some_compiled = {
      "some_arms_one_compiled",
      {{"tarvek.toml", toml}, {"files.f", "+define+MEDIUM\ntb.sv\n"}, {"tb.sv", some_arms}}};
  // Another file defines FAST, compiled in an order no list tells.
  const Files undecided = {"one_arm_undecided",
                           {{"tb.sv", one_arm}, {"other.sv", "`define FAST\nmodule other;\nendmodule\n"}}};
  // The use written in a macro's arguments, which no reference lists.
  const std::string in_macro =
      "package p;\nint v = 1;\nendpackage\n`define SHOW(x) $display(\"v=%0d\", x)\n"
      "module tb;\nimport p::*;\n`ifdef FAST\nint v = 7;\n`endif\n"
      "initial begin `SHOW(v); $finish; end\nendmodule\n";
  const Files macro_left_out = {"one_arm_left_out_in_macro", {{"tb.sv", in_macro}}};
  const Files macro_compiled = {
      "one_arm_compiled_in_macro",
      {{"tarvek.toml", toml}, {"files.f", "+define+FAST\ntb.sv\n"}, {"tb.sv", in_macro}}};
  const Files macro_undecided = {
      "one_arm_undecided_in_macro",
      {{"tb.sv", in_macro}, {"other.sv", "`define FAST\nmodule other;\nendmodule\n"}}};
  // What each program prints, built as its file list says.
  const Printed printed[] = {
      {&listed, "", "y=2"},
      {&listed_fast, "+define+MODE_FAST", "y=1"},
      {&alone, "", "y=2"},
      {&not_fast, "", "y=1"},
      {&not_fast_defined, "+define+MODE_FAST", "y=2"},
      {&slow, "+define+MODE_SLOW", "y=3"},
      {&neither, "", "y=2"},
      {&left_out, "", "v=1"},
      {&compiled, "+define+FAST", "v=7"},
      {&ifndef_left_out, "+define+SLOW", "v=1"},
      {&some_left_out, "", "v=1"},
      {&some_compiled, "+define+MEDIUM", "v=8"},
      {&macro_left_out, "", "v=1"},
      {&macro_compiled, "+define+FAST", "v=7"},
  };
  expect_printed(printed);
  const auto hover = [](const std::string& line) {
    return "**variable** `y`\n\n```systemverilog\n" + line + "\n```";
  };
  const std::vector<std::string> int_y = {"tb.sv 4:4-4:5", "tb.sv 6:32-6:33"};
  const std::vector<std::string> byte_y = {"tb.sv 2:5-2:6", "tb.sv 6:32-6:33"};
  const FilesCase cases[] = {
      {&listed, "tb.sv", "def", {"", "y);"}, {"tb.sv 4:4-4:5"}},
      {&listed, "tb.sv", "hover", {"", "y);"}, {hover("int y = 2;")}},
      {&listed, "tb.sv", "lights", {"", "y);"}, int_y},
      {&listed, "tb.sv", "refs", {"", "y);"}, int_y},
      {&listed, "tb.sv", "lights", {"", "y = 2"}, int_y},
      {&listed, "tb.sv", "refs", {"", "y = 2"}, int_y},
      {&listed, "tb.sv", "def", {"", "y = 2"}, {"tb.sv 4:4-4:5"}},
      {&listed, "tb.sv", "lights", {"", "y = 1"}, {"tb.sv 2:5-2:6"}},
      {&listed, "tb.sv", "refs", {"", "y = 1"}, {"tb.sv 2:5-2:6"}},
      {&listed_fast, "tb.sv", "def", {"", "y);"}, {"tb.sv 2:5-2:6"}},
      {&listed_fast, "tb.sv", "hover", {"", "y);"}, {hover("byte y = 1;")}},
      {&listed_fast, "tb.sv", "lights", {"", "y);"}, byte_y},
      {&listed_fast, "tb.sv", "refs", {"", "y = 2"}, {"tb.sv 4:4-4:5"}},
      {&alone, "tb.sv", "def", {"", "y);"}, {"tb.sv 4:4-4:5"}},
      {&alone, "tb.sv", "hover", {"", "y);"}, {hover("int y = 2;")}},
      {&alone, "tb.sv", "refs", {"", "y);"}, int_y},
      {&not_fast, "tb.sv", "def", {"", "y);"}, {"tb.sv 2:5-2:6"}},
      {&not_fast, "tb.sv", "hover", {"", "y);"}, {hover("byte y = 1;")}},
      {&not_fast, "tb.sv", "lights", {"", "y);"}, byte_y},
      {&not_fast_defined, "tb.sv", "def", {"", "y);"}, {"tb.sv 4:4-4:5"}},
      {&not_fast_defined, "tb.sv", "refs", {"", "y);"}, int_y},
      {&slow, "tb.sv", "def", {"", "y);"}, {"tb.sv 4:9-4:10"}},
      {&slow, "tb.sv", "hover", {"", "y);"}, {hover("shortint y = 3;")}},
      {&slow, "tb.sv", "lights", {"", "y);"}, {"tb.sv 4:9-4:10", "tb.sv 8:32-8:33"}},
      {&neither, "tb.sv", "def", {"", "y);"}, {"tb.sv 6:4-6:5"}},
      {&neither, "tb.sv", "refs", {"", "y);"}, {"tb.sv 6:4-6:5", "tb.sv 8:32-8:33"}},
      {&left_out, "tb.sv", "def", {"", "v);"}, {"tb.sv 1:4-1:5"}},
      {&left_out, "tb.sv", "hover", {"", "v);"}, {"**variable** `v`\n\n```systemverilog\nint v = 1;\n```"}},
      {&left_out, "tb.sv", "refs", {"", "v);"}, {"tb.sv 1:4-1:5", "tb.sv 8:32-8:33"}},
      {&left_out, "tb.sv", "lights", {"", "v);"}, {"tb.sv 1:4-1:5", "tb.sv 8:32-8:33"}},
      {&left_out, "tb.sv", "refs", {"", "v = 1"}, {"tb.sv 1:4-1:5", "tb.sv 8:32-8:33"}},
      {&left_out, "tb.sv", "lights", {"", "v = 1"}, {"tb.sv 1:4-1:5", "tb.sv 8:32-8:33"}},
      {&left_out, "tb.sv", "refs", {"", "v = 7"}, {"tb.sv 6:4-6:5"}},
      {&left_out, "tb.sv", "lights", {"", "v = 7"}, {"tb.sv 6:4-6:5"}},
      {&compiled, "tb.sv", "def", {"", "v);"}, {"tb.sv 6:4-6:5"}},
      {&compiled, "tb.sv", "refs", {"", "v);"}, {"tb.sv 6:4-6:5", "tb.sv 8:32-8:33"}},
      {&compiled, "tb.sv", "refs", {"", "v = 1"}, {"tb.sv 1:4-1:5"}},
      {&ifndef_left_out, "tb.sv", "def", {"", "v);"}, {"tb.sv 1:4-1:5"}},
      {&ifndef_left_out, "tb.sv", "refs", {"", "v = 1"}, {"tb.sv 1:4-1:5", "tb.sv 8:32-8:33"}},
      {&some_left_out, "tb.sv", "def", {"", "v);"}, {"tb.sv 1:4-1:5"}},
      {&some_left_out,
       "tb.sv",
       "hover",
       {"", "v);"},
       {"**variable** `v`\n\n```systemverilog\nint v = 1;\n```"}},
      {&some_left_out, "tb.sv", "refs", {"", "v = 1"}, {"tb.sv 1:4-1:5", "tb.sv 12:32-12:33"}},
      {&some_left_out, "tb.sv", "lights", {"", "v);"}, {"tb.sv 1:4-1:5", "tb.sv 12:32-12:33"}},
      {&some_left_out, "tb.sv", "lights", {"", "v = 8"}, {"tb.sv 8:4-8:5"}},
      {&some_left_out, "tb.sv", "refs", {"", "v = 7"}, {"tb.sv 6:4-6:5"}},
      {&some_compiled, "tb.sv", "def", {"", "v);"}, {"tb.sv 8:4-8:5"}},
      {&some_compiled, "tb.sv", "refs", {"", "v = 8"}, {"tb.sv 8:4-8:5", "tb.sv 12:32-12:33"}},
      {&some_compiled, "tb.sv", "refs", {"", "v = 1"}, {"tb.sv 1:4-1:5"}},
      // Where no one can tell, nothing is answered at the use, and the
      // import's places leave it out.
      {&undecided, "tb.sv", "def", {"", "v);"}, {}},
      {&undecided, "tb.sv", "hover", {"", "v);"}, {}},
      {&undecided, "tb.sv", "lights", {"", "v);"}, {}},
      {&undecided, "tb.sv", "refs", {"", "v = 1"}, {"tb.sv 1:4-1:5"}},
      {&macro_left_out, "tb.sv", "def", {"", "v);"}, {"tb.sv 1:4-1:5"}},
      {&macro_left_out,
       "tb.sv",
       "hover",
       {"", "v);"},
       {"**variable** `v`\n\n```systemverilog\nint v = 1;\n```"}},
      {&macro_left_out, "tb.sv", "refs", {"", "v = 1"}, {"tb.sv 1:4-1:5", "tb.sv 9:20-9:21"}},
      {&macro_compiled, "tb.sv", "def", {"", "v);"}, {"tb.sv 7:4-7:5"}},
      {&macro_compiled,
       "tb.sv",
       "hover",
       {"", "v);"},
       {"**variable** `v`\n\n```systemverilog\nint v = 7;\n```"}},
      {&macro_compiled, "tb.sv", "refs", {"", "v = 1"}, {"tb.sv 1:4-1:5"}},
      // From the local itself: the use in the macro's arguments is its own only where its arm is compiled.
      {&macro_left_out, "tb.sv", "lights", {"", "v = 7"}, {"tb.sv 7:4-7:5"}},
      {&macro_left_out, "tb.sv", "refs", {"", "v = 7"}, {"tb.sv 7:4-7:5"}},
      {&macro_compiled, "tb.sv", "lights", {"", "v = 7"}, {"tb.sv 7:4-7:5", "tb.sv 9:20-9:21"}},
      {&macro_compiled, "tb.sv", "refs", {"", "v = 7"}, {"tb.sv 7:4-7:5", "tb.sv 9:20-9:21"}},
      {&macro_undecided, "tb.sv", "def", {"", "v);"}, {}},
      {&macro_undecided, "tb.sv", "hover", {"", "v);"}, {}},
  };
  expect_answers(cases);
}

// A name a file declares in each arm of its own condition, seen from
// another file (a package's member and type, a class's member, a name in a
// macro's arguments): every request answers the declaration in the arm the
// design compiles, as the file list's defines decide, and references list
// the places that mean it.
TEST(Arms, ANameDeclaredInEachArmSeenFromAnotherFile) {
  const std::string p_ifdef =
      "package p;\n`ifdef MODE_FAST\nbyte w = 1;\ntypedef byte w_t;\n`else\nint w = 2;\ntypedef int w_t;\n"
      "`endif\nendpackage\n";
  const std::string p_elsif =
      "package p;\n`ifdef MODE_FAST\nbyte w = 1;\n`elsif MODE_SLOW\nshortint w = 3;\n`else\nint w = 2;\n"
      "`endif\nendpackage\n";
  const std::string tb =
      "`define SHOW(x) $display(\"arg=%0d\", x)\nmodule tb;\nimport p::*;\nw_t v = 7;\n"
      "initial begin $display(\"w=%0d v=%0d\", w, v); `SHOW(w); $finish; end\nendmodule\n";
  const std::string tb_elsif =
      "module tb;\nimport p::*;\ninitial begin $display(\"w=%0d\", w); $finish; end\nendmodule\n";
  const std::string c_ifndef =
      "class c;\n`ifndef MODE_FAST\nint m = 2;\n`else\nbyte m = 1;\n`endif\nendclass\n";
  const std::string tb_class =
      "module tb;\nc o = new;\ninitial begin $display(\"m=%0d\", o.m); $finish; end\nendmodule\n";
  const std::string toml = "filelist = \"files.f\"\n";
  const Files listed = {
      "listed", {{"tarvek.toml", toml}, {"files.f", "p.sv\ntb.sv\n"}, {"p.sv", p_ifdef}, {"tb.sv", tb}}};
  const Files listed_fast = {"listed_fast",
                             {{"tarvek.toml", toml},
                              {"files.f", "+define+MODE_FAST\np.sv\ntb.sv\n"},
                              {"p.sv", p_ifdef},
                              {"tb.sv", tb}}};
  const Files alone = {"alone", {{"p.sv", p_ifdef}, {"tb.sv", tb}}};
  // The use after a paste, which the scope reads.
  const Files pasting = {"pasting",
                         {{"tarvek.toml", toml},
                          {"files.f", "p.sv\ntb.sv\n"},
                          {"p.sv", p_ifdef},
                          {"tb.sv",
                           "module tb;\nimport p::*;\n`include \"z.svh\"\ninitial begin "
                           "$display(\"w=%0d\", w); $finish; end\nendmodule\n"},
                          {"z.svh", "int z = 0;\n"}}};
  // A module's own name, handed to a macro.
  const std::string tb_local =
      "`define SHOW(x) $display(\"arg=%0d\", x)\nmodule tb;\n`ifdef MODE_FAST\nbyte y = 1;\n`else\nint y = "
      "2;\n"
      "`endif\ninitial begin `SHOW(y); $display(\"y=%0d\", y); $finish; end\nendmodule\n";
  const Files local = {"local", {{"tb.sv", tb_local}}};
  const Files local_fast = {
      "local_fast", {{"tarvek.toml", toml}, {"files.f", "+define+MODE_FAST\ntb.sv\n"}, {"tb.sv", tb_local}}};
  const Files not_fast = {"ifndef", {{"c.sv", c_ifndef}, {"tb.sv", tb_class}}};
  const Files not_fast_defined = {"ifndef_defined",
                                  {{"tarvek.toml", toml},
                                   {"files.f", "+define+MODE_FAST\nc.sv\ntb.sv\n"},
                                   {"c.sv", c_ifndef},
                                   {"tb.sv", tb_class}}};
  const Files slow = {"elsif_slow",
                      {{"tarvek.toml", toml},
                       {"files.f", "+define+MODE_SLOW\np.sv\ntb.sv\n"},
                       {"p.sv", p_elsif},
                       {"tb.sv", tb_elsif}}};
  const Files neither = {"elsif_neither", {{"p.sv", p_elsif}, {"tb.sv", tb_elsif}}};
  // A module that declares an imported name in one arm alone: where the
  // arm is left out, the package's declaration is the one its use means.
  const std::string p_one = "package p;\nint v = 1;\nendpackage\n";
  const std::string tb_one =
      "module tb;\nimport p::*;\n`ifdef FAST\nint v = 7;\n`endif\n"
      "initial begin $display(\"v=%0d\", v); $finish; end\nendmodule\n";
  const Files one_arm = {"one_arm", {{"p.sv", p_one}, {"tb.sv", tb_one}}};
  const Files one_arm_fast = {"one_arm_fast",
                              {{"tarvek.toml", toml},
                               {"files.f", "+define+FAST\np.sv\ntb.sv\n"},
                               {"p.sv", p_one},
                               {"tb.sv", tb_one}}};
  // An ANSI port declared in each arm, seen from the module's body and
  // from a parent's connection.
  const std::string m_ports =
      "module m (\n`ifdef W\ninput logic [7:0] a\n`else\ninput logic a\n`endif\n);\n"
      "initial #1 $display(\"a=%0d\", a);\nendmodule\n";
  const std::string tb_ports =
      "module tb;\nlogic [7:0] x = 8'd5;\nm u (.a(x));\ninitial begin #2 $finish; end\nendmodule\n";
  const Files ports = {"ports", {{"m.sv", m_ports}, {"tb.sv", tb_ports}}};
  const Files ports_wide = {"ports_wide",
                            {{"tarvek.toml", toml},
                             {"files.f", "+define+W\nm.sv\ntb.sv\n"},
                             {"m.sv", m_ports},
                             {"tb.sv", tb_ports}}};
  const Printed printed[] = {
      {&one_arm, "", "v=1"},
      {&one_arm_fast, "+define+FAST", "v=7"},
      {&ports, "", "a=1"},
      {&ports_wide, "+define+W", "a=5"},
      {&listed, "", "w=2 v=7\narg=2"},
      {&listed_fast, "+define+MODE_FAST", "w=1 v=7\narg=1"},
      {&alone, "", "w=2 v=7\narg=2"},
      {&pasting, "", "w=2"},
      {&local, "", "arg=2\ny=2"},
      {&local_fast, "+define+MODE_FAST", "arg=1\ny=1"},
      {&not_fast, "", "m=2"},
      {&not_fast_defined, "+define+MODE_FAST", "m=1"},
      {&slow, "+define+MODE_SLOW", "w=3"},
      {&neither, "", "w=2"},
  };
  expect_printed(printed);
  const std::string int_w = "p.sv 5:4-5:5";
  const std::string byte_w = "p.sv 2:5-2:6";
  const std::string use_w = "tb.sv 4:38-4:39";
  const std::string arg_w = "tb.sv 4:51-4:52";
  const auto hover = [](const std::string& kind, int line) {
    return "**" + kind + "** — declared in `p.sv:" + std::to_string(line) + "`";
  };
  const FilesCase cases[] = {
      {&listed, "tb.sv", "def", {"", "w, v"}, {int_w}},
      {&listed, "tb.sv", "hover", {"", "w, v"}, {hover("variable", 6)}},
      {&listed, "tb.sv", "def", {"", "w);", 0}, {int_w}},
      {&listed, "tb.sv", "hover", {"", "w);", 0}, {hover("variable", 6)}},
      {&listed, "tb.sv", "refs", {"", "w, v"}, {int_w, use_w, arg_w}},
      {&listed, "p.sv", "refs", {"", "w = 2"}, {int_w, use_w, arg_w}},
      {&listed, "p.sv", "refs", {"", "w = 1"}, {byte_w}},
      {&listed, "tb.sv", "lights", {"", "w, v"}, {}},  // bound in another file
      {&listed, "tb.sv", "type", {"", "v = 7"}, {"p.sv 6:12-6:15"}},
      {&listed, "tb.sv", "def", {"", "w_t"}, {"p.sv 6:12-6:15"}},
      {&listed_fast, "tb.sv", "def", {"", "w, v"}, {byte_w}},
      {&listed_fast, "tb.sv", "hover", {"", "w, v"}, {hover("variable", 3)}},
      {&listed_fast, "tb.sv", "def", {"", "w);", 0}, {byte_w}},
      {&listed_fast, "tb.sv", "refs", {"", "w, v"}, {byte_w, use_w, arg_w}},
      {&listed_fast, "p.sv", "refs", {"", "w = 1"}, {byte_w, use_w, arg_w}},
      {&listed_fast, "p.sv", "refs", {"", "w = 2"}, {int_w}},
      {&listed_fast, "tb.sv", "type", {"", "v = 7"}, {"p.sv 3:13-3:16"}},
      {&alone, "tb.sv", "def", {"", "w, v"}, {int_w}},
      {&alone, "tb.sv", "refs", {"", "w, v"}, {int_w, use_w, arg_w}},
      {&alone, "tb.sv", "type", {"", "v = 7"}, {"p.sv 6:12-6:15"}},
      {&pasting, "tb.sv", "def", {"", "w);"}, {int_w}},
      {&pasting,
       "tb.sv",
       "hover",
       {"", "w);"},
       {"**variable** `w` — declared in `p.sv:6`\n\n```systemverilog\nint w = 2;\n```"}},
      {&pasting, "tb.sv", "refs", {"", "w);"}, {int_w, "tb.sv 3:32-3:33"}},
      {&local, "tb.sv", "def", {"", "y);", 0}, {"tb.sv 5:4-5:5"}},
      {&local, "tb.sv", "hover", {"", "y);", 0}, {"**variable** `y`\n\n```systemverilog\nint y = 2;\n```"}},
      {&local, "tb.sv", "refs", {"", "y = 2"}, {"tb.sv 5:4-5:5", "tb.sv 7:20-7:21", "tb.sv 7:42-7:43"}},
      {&local, "tb.sv", "lights", {"", "y);", 1}, {"tb.sv 5:4-5:5", "tb.sv 7:20-7:21", "tb.sv 7:42-7:43"}},
      {&local, "tb.sv", "refs", {"", "y = 1"}, {"tb.sv 3:5-3:6"}},
      {&local_fast, "tb.sv", "def", {"", "y);", 0}, {"tb.sv 3:5-3:6"}},
      {&local_fast, "tb.sv", "refs", {"", "y = 1"}, {"tb.sv 3:5-3:6", "tb.sv 7:20-7:21", "tb.sv 7:42-7:43"}},
      {&not_fast, "tb.sv", "def", {"", "m);"}, {"c.sv 2:4-2:5"}},
      {&not_fast, "tb.sv", "refs", {"", "m);"}, {"c.sv 2:4-2:5", "tb.sv 2:34-2:35"}},
      {&not_fast_defined, "tb.sv", "def", {"", "m);"}, {"c.sv 4:5-4:6"}},
      {&not_fast_defined, "tb.sv", "refs", {"", "m);"}, {"c.sv 4:5-4:6", "tb.sv 2:34-2:35"}},
      {&not_fast_defined, "c.sv", "refs", {"", "m = 2"}, {"c.sv 2:4-2:5"}},
      {&slow, "tb.sv", "def", {"", "w);"}, {"p.sv 4:9-4:10"}},
      {&slow, "tb.sv", "refs", {"", "w);"}, {"p.sv 4:9-4:10", "tb.sv 2:32-2:33"}},
      {&neither, "tb.sv", "def", {"", "w);"}, {"p.sv 6:4-6:5"}},
      {&neither, "tb.sv", "refs", {"", "w);"}, {"p.sv 6:4-6:5", "tb.sv 2:32-2:33"}},
      {&one_arm, "tb.sv", "def", {"", "v);"}, {"p.sv 1:4-1:5"}},
      {&one_arm,
       "tb.sv",
       "hover",
       {"", "v);"},
       {"**variable** `v` — declared in `p.sv:2`\n\n```systemverilog\nint v = 1;\n```"}},
      {&one_arm, "tb.sv", "refs", {"", "v);"}, {"p.sv 1:4-1:5", "tb.sv 5:32-5:33"}},
      {&one_arm, "p.sv", "refs", {"", "v = 1"}, {"p.sv 1:4-1:5", "tb.sv 5:32-5:33"}},
      {&one_arm, "tb.sv", "lights", {"", "v);"}, {}},  // bound in another file
      {&one_arm, "tb.sv", "refs", {"", "v = 7"}, {"tb.sv 3:4-3:5"}},
      {&one_arm_fast, "tb.sv", "def", {"", "v);"}, {"tb.sv 3:4-3:5"}},
      {&one_arm_fast, "p.sv", "refs", {"", "v = 1"}, {"p.sv 1:4-1:5"}},
      {&one_arm_fast, "tb.sv", "refs", {"", "v = 7"}, {"tb.sv 3:4-3:5", "tb.sv 5:32-5:33"}},
      {&ports, "m.sv", "def", {"", "a);"}, {"m.sv 4:12-4:13"}},
      {&ports, "m.sv", "hover", {"", "a);"}, {"**port** `a`\n\n```systemverilog\ninput logic a\n```"}},
      {&ports, "m.sv", "refs", {"", "a);"}, {"m.sv 4:12-4:13", "m.sv 7:29-7:30", "tb.sv 2:6-2:7"}},
      {&ports, "m.sv", "lights", {"", "a);"}, {"m.sv 4:12-4:13", "m.sv 7:29-7:30"}},
      {&ports, "tb.sv", "def", {"", "a("}, {"m.sv 4:12-4:13"}},
      {&ports, "tb.sv", "refs", {"", "a("}, {"m.sv 4:12-4:13", "m.sv 7:29-7:30", "tb.sv 2:6-2:7"}},
      {&ports, "m.sv", "refs", {"", "a\n`else"}, {"m.sv 2:18-2:19"}},
      {&ports_wide, "m.sv", "def", {"", "a);"}, {"m.sv 2:18-2:19"}},
      {&ports_wide,
       "m.sv",
       "hover",
       {"", "a);"},
       {"**port** `a`\n\n```systemverilog\ninput logic [7:0] a\n```"}},
      {&ports_wide, "m.sv", "refs", {"", "a);"}, {"m.sv 2:18-2:19", "m.sv 7:29-7:30", "tb.sv 2:6-2:7"}},
      {&ports_wide, "tb.sv", "def", {"", "a("}, {"m.sv 2:18-2:19"}},
      {&ports_wide, "tb.sv", "refs", {"", "a("}, {"m.sv 2:18-2:19", "m.sv 7:29-7:30", "tb.sv 2:6-2:7"}},
      {&ports_wide, "m.sv", "refs", {"", "a\n`endif"}, {"m.sv 4:12-4:13"}},
  };
  expect_answers(cases);
}

// Each request answers the declaration the program prints: a header pasted
// into a named block inside a function declares the block's own name,
// nearer than the function's; one pasted into a `program` declares in the
// program alone, so a module below still reads the imported name; a handle
// typed by a typedef of a pasted class reads that class's members.
TEST(Classes, EveryRequestFollowsPastesIntoNestedBodiesProgramsAndTypedefs) {
  // Prints blk x=3 f=5.
  const Files block = {"block",
                       {{"tb.sv",
                         "module tb;\nfunction automatic int f();\nshortint x = 5;\nbegin : blk\n"
                         "`include \"a.svh\"\n$display(\"blk x=%0d\", x);\nend\nreturn x;\nendfunction\n"
                         "initial begin $display(\"f=%0d\", f()); $finish; end\nendmodule\n"},
                        {"a.svh", "int x = 3;\n"}}};
  // Prints tb x=1.
  const Files program = {"program",
                         {{"tb.sv",
                           "package p;\nint x = 1;\nendpackage\nimport p::*;\nprogram pr;\n`include "
                           "\"loc.svh\"\nendprogram\nmodule tb;\ninitial begin\n$display(\"tb x=%0d\", x);\n"
                           "$finish;\nend\nendmodule\n"},
                          {"loc.svh", "int x = 3;\n"}}};
  // Prints m=3.
  const Files typedef_of_pasted = {
      "typedef_of_pasted",
      {{"tb.sv",
        "package p;\nclass c;\nint m = 1;\nendclass\nendpackage\nmodule tb;\nimport p::*;\n`include "
        "\"cls.svh\"\ntypedef c c_t;\ninitial begin\nc_t o = new;\n$display(\"m=%0d\", o.m);\n$finish;\n"
        "end\nendmodule\n"},
       {"cls.svh", "class c;\nint m = 3;\nendclass\n"}}};
  const std::vector<std::string> block_x = {"a.svh 0:4-0:5", "tb.sv 5:22-5:23"};
  const std::vector<std::string> function_x = {"tb.sv 2:9-2:10", "tb.sv 7:7-7:8"};
  const FilesCase cases[] = {
      {&block, "tb.sv", "def", {"", "x);"}, {"a.svh 0:4-0:5"}},
      {&block, "tb.sv", "refs", {"", "x);"}, block_x},
      {&block, "a.svh", "refs", {"", "x ="}, block_x},
      {&block, "tb.sv", "def", {"", "x;"}, {"tb.sv 2:9-2:10"}},
      {&block, "tb.sv", "refs", {"", "x;"}, function_x},
      {&block, "tb.sv", "refs", {"", "x = 5"}, function_x},
      {&block, "tb.sv", "lights", {"", "x = 5"}, function_x},
      {&program, "tb.sv", "def", {"", "x);"}, {"tb.sv 1:4-1:5"}},
      {&program, "tb.sv", "refs", {"", "x = 1"}, {"tb.sv 1:4-1:5", "tb.sv 9:21-9:22"}},
      {&typedef_of_pasted, "tb.sv", "def", {"", "o.m", 0, 2}, {"cls.svh 1:4-1:5"}},
      {&typedef_of_pasted, "tb.sv", "refs", {"", "m = 1"}, {"tb.sv 2:4-2:5"}},
      {&typedef_of_pasted, "cls.svh", "refs", {"", "m = 3"}, {"cls.svh 1:4-1:5", "tb.sv 11:20-11:21"}},
  };
  expect_answers(cases);
}

// A handle's member is looked up in the one class its type names where it
// is used: a class of a package the scope imports, pasted there from a
// header, beside another class of the same name in another package.
TEST(Classes, AHandleMemberIsLookedUpInTheClassItsTypeNames) {
  // Prints o=3 r=1.
  const Files imported = {
      "imported",
      {{"tb.sv",
        "package p;\nclass c;\nbyte m = 1;\nendclass\nendpackage\npackage q;\n`include "
        "\"cls.svh\"\nendpackage\nmodule tb;\nimport q::*;\ninitial begin\nc o = new;\n"
        "p::c r = new;\n$display(\"o=%0d r=%0d\", o.m, r.m);\n$finish;\nend\nendmodule\n"},
       {"cls.svh", "class c;\nint m = 3;\nendclass\n"}}};
  // Prints o=3 r=1 s=30.
  const Files statics = {
      "statics",
      {{"tb.sv",
        "package p;\nclass c;\nbyte m = 1;\nstatic function int s(); return 10; endfunction\nendclass\n"
        "endpackage\npackage q;\n`include \"cls.svh\"\nendpackage\nmodule tb;\nimport q::*;\ninitial begin\n"
        "c o = new;\np::c r = new;\n$display(\"o=%0d r=%0d s=%0d\", o.m, r.m, c::s());\n$finish;\nend\n"
        "endmodule\n"},
       {"cls.svh", "class c;\nint m = 3;\nstatic function int s(); return 30; endfunction\nendclass\n"}}};
  // The same with the packages in a file of their own: the handle's file
  // pastes nothing.
  const Files packages_apart = {
      "packages_apart",
      {{"pkgs.sv",
        "package p;\nclass c;\nbyte m = 1;\nstatic function int s(); return 10; endfunction\nendclass\n"
        "endpackage\npackage q;\n`include \"cls.svh\"\nendpackage\n"},
       {"tb.sv",
        "module tb;\nimport q::*;\ninitial begin\nc o = new;\np::c r = new;\n"
        "$display(\"o=%0d r=%0d s=%0d\", o.m, r.m, c::s());\n$finish;\nend\nendmodule\n"},
       {"cls.svh", "class c;\nint m = 3;\nstatic function int s(); return 30; endfunction\nendclass\n"}}};
  const std::string m_in_cls = "**variable** — declared in `cls.svh:2`";
  const std::string s_in_cls = "**function** — declared in `cls.svh:3`";
  const FilesCase cases[] = {
      {&packages_apart, "tb.sv", "def", {"", "o.m", 0, 2}, {"cls.svh 1:4-1:5"}},
      {&packages_apart, "tb.sv", "hover", {"", "o.m", 0, 2}, {m_in_cls}},
      {&packages_apart, "tb.sv", "refs", {"", "o.m", 0, 2}, {"cls.svh 1:4-1:5", "tb.sv 5:32-5:33"}},
      {&packages_apart, "cls.svh", "refs", {"", "m = 3"}, {"cls.svh 1:4-1:5", "tb.sv 5:32-5:33"}},
      {&packages_apart, "tb.sv", "def", {"", "s()"}, {"cls.svh 2:20-2:21"}},
      {&packages_apart, "tb.sv", "hover", {"", "s()"}, {s_in_cls}},
      {&packages_apart, "cls.svh", "refs", {"", "s()"}, {"cls.svh 2:20-2:21", "tb.sv 5:43-5:44"}},
      {&packages_apart, "pkgs.sv", "refs", {"", "s()"}, {"pkgs.sv 3:20-3:21"}},
      {&imported, "tb.sv", "def", {"", "o.m", 0, 2}, {"cls.svh 1:4-1:5"}},
      {&imported, "tb.sv", "def", {"", "r.m", 0, 2}, {"tb.sv 2:5-2:6"}},
      {&imported, "tb.sv", "hover", {"", "o.m", 0, 2}, {m_in_cls}},
      {&imported,
       "tb.sv",
       "hover",
       {"", "r.m", 0, 2},
       {"**variable** `m`\n\n```systemverilog\nbyte m = 1;\n```"}},
      {&imported, "tb.sv", "lights", {"", "o.m", 0, 2}, {}},
      {&imported, "tb.sv", "lights", {"", "r.m", 0, 2}, {"tb.sv 2:5-2:6", "tb.sv 13:31-13:32"}},
      {&imported, "tb.sv", "refs", {"", "o.m", 0, 2}, {"cls.svh 1:4-1:5", "tb.sv 13:26-13:27"}},
      {&imported, "cls.svh", "refs", {"", "m = 3"}, {"cls.svh 1:4-1:5", "tb.sv 13:26-13:27"}},
      {&imported, "tb.sv", "refs", {"", "m = 1"}, {"tb.sv 2:5-2:6", "tb.sv 13:31-13:32"}},
      {&statics, "tb.sv", "def", {"", "o.m", 0, 2}, {"cls.svh 1:4-1:5"}},
      {&statics, "tb.sv", "def", {"", "s()", 1}, {"cls.svh 2:20-2:21"}},
      {&statics, "tb.sv", "hover", {"", "s()", 1}, {s_in_cls}},
      {&statics, "tb.sv", "lights", {"", "s()", 1}, {}},
      {&statics, "cls.svh", "refs", {"", "s()"}, {"cls.svh 2:20-2:21", "tb.sv 14:43-14:44"}},
      {&statics, "tb.sv", "refs", {"", "s()"}, {"tb.sv 3:20-3:21"}},
  };
  expect_answers(cases);
}

// Two packages that each declare a class of one name: a handle's member,
// and a member written after the class's name and `::`, are looked up in
// the class the handle's type or that name leads to (an import's, or the
// package written before it), though the index lists the member under
// both classes; the packages in the handle's file and in a file of their
// own. So is a name a derived class leaves to a base written with its
// package or brought by an import, and a member a package's class pastes
// or inherits, beside a declaration of that name its package pastes.
TEST(Classes, AHandleMemberIsLookedUpInThePackagesClassItsTypeNames) {
  const std::string p_and_q =
      "package p; class c; int m = 1; endclass endpackage\n"
      "package q; class c; int m = 2; endclass endpackage\n";
  const std::string use_q =
      "module tb; import q::*; initial begin c o = new; $display(\"m=%0d\", o.m); $finish; end endmodule\n";
  // Prints m=2.
  const Files exact = {"exact", {{"pk.sv", p_and_q}, {"tb.sv", use_q}}};
  const Files exact_here = {"exact_here", {{"tb.sv", p_and_q + use_q}}};
  const std::string use_scoped =
      "module tb;\ninitial begin\np::c r = new;\nq::c t = new;\n$display(\"r=%0d t=%0d\", r.m, t.m);\n"
      "$finish;\nend\nendmodule\n";
  // Prints r=1 t=2.
  const Files scoped = {"scoped", {{"pk.sv", p_and_q}, {"tb.sv", use_scoped}}};
  const Files scoped_here = {"scoped_here", {{"tb.sv", p_and_q + use_scoped}}};
  const std::string statics_p_and_q =
      "package p;\nclass c;\nint m = 1;\nstatic function int s(); return 10; endfunction\nendclass\n"
      "endpackage\npackage q;\nclass c;\nint m = 2;\nstatic function int s(); return 20; endfunction\n"
      "endclass\nendpackage\n";
  const std::string use_statics =
      "module tb;\nimport q::*;\ninitial begin\n$display(\"s=%0d p=%0d\", c::s(), "
      "p::c::s());\n$finish;\nend\n"
      "endmodule\n";
  // Prints s=20 p=10.
  const Files statics = {"statics", {{"pk.sv", statics_p_and_q}, {"tb.sv", use_statics}}};
  const Files statics_here = {"statics_here", {{"tb.sv", statics_p_and_q + use_statics}}};
  // Prints m=3: the module's own class hides the imported one.
  const Files module_class = {
      "module_class",
      {{"pk.sv", p_and_q},
       {"tb.sv",
        "module tb;\nimport q::*;\nclass c;\nint m = 3;\nendclass\ninitial begin\nc o = new;\n"
        "$display(\"m=%0d\", o.m);\n$finish;\nend\nendmodule\n"}}};
  // A class whose base is written with its package: a name it leaves to
  // its base is p's, bare, after `this.` or `super.`, through a handle of
  // it or after its name and `::`. (verilator 5.006 does not parse a base
  // written with its package; the form after an import below prints
  // get=23 m=1 s=10.)
  const auto derived = [](const std::string& base, const std::string& static_call) {
    return "class d extends " + base + ";\nfunction int get(); return m + super.m + this.m + s() + " +
           static_call +
           "(); endfunction\nendclass\nmodule tb;\ninitial begin\nd o = new;\n"
           "$display(\"get=%0d m=%0d s=%0d\", o.get(), o.m, d::s());\n$finish;\nend\nendmodule\n";
  };
  const std::string inherit_use = derived("p::c", "p::c::s");
  const Files inherit_scoped = {"inherit_scoped", {{"pk.sv", statics_p_and_q}, {"tb.sv", inherit_use}}};
  const Files inherit_scoped_here = {"inherit_scoped_here", {{"tb.sv", statics_p_and_q + inherit_use}}};
  // The base a class names after an import of p, where q declares a class
  // of that name too.
  const Files inherit_imported = {
      "inherit_imported", {{"pk.sv", statics_p_and_q}, {"tb.sv", "import p::*;\n" + derived("c", "c::s")}}};
  // A member a header pasted into a package's class declares, named
  // through a handle typed with the package and after `p::c::`, is the
  // class's, not what a header pasted into the package declares of that
  // name. Prints r=1 p=5 s=10 ps=50.
  const Files pasted_members = {
      "pasted_members",
      {{"pk.sv", "package p;\n`include \"pv.svh\"\nclass c;\n`include \"cm.svh\"\nendclass\nendpackage\n"},
       {"pv.svh", "int m = 5;\nfunction automatic int s(); return 50; endfunction\n"},
       {"cm.svh", "int m = 1;\nstatic function int s(); return 10; endfunction\n"},
       {"tb.sv",
        "module tb;\ninitial begin\np::c r = new;\n"
        "$display(\"r=%0d p=%0d s=%0d ps=%0d\", r.m, p::m, p::c::s(), "
        "p::s());\n$finish;\nend\nendmodule\n"}}};
  // The same members declared in the class's base instead. Prints the same.
  const Files pasted_beside_base = {
      "pasted_beside_base",
      {{"pk.sv",
        "package p;\n`include \"pv.svh\"\nclass b;\nint m = 1;\nstatic function int s(); return 10; "
        "endfunction\nendclass\nclass c extends b;\nendclass\nendpackage\n"},
       pasted_members.texts[1],
       pasted_members.texts[3]}};
  const FilesCase cases[] = {
      {&pasted_beside_base, "tb.sv", "def", {"", "r.m", 0, 2}, {"pk.sv 3:4-3:5"}},
      {&pasted_beside_base, "tb.sv", "def", {"", "c::s", 0, 3}, {"pk.sv 4:20-4:21"}},
      {&pasted_beside_base, "tb.sv", "def", {"", "p::s", 0, 3}, {"pv.svh 1:23-1:24"}},
      {&pasted_beside_base,
       "tb.sv",
       "hover",
       {"", "r.m", 0, 2},
       {"**variable** `m` — declared in `pk.sv:4`\n\n```systemverilog\nint m = 1;\n```"}},
      {&pasted_beside_base, "pk.sv", "refs", {"", "m = 1"}, {"pk.sv 3:4-3:5", "tb.sv 3:39-3:40"}},
      {&pasted_beside_base, "pv.svh", "refs", {"", "m = 5"}, {"pv.svh 0:4-0:5", "tb.sv 3:45-3:46"}},
      {&pasted_beside_base, "pv.svh", "refs", {"", "s()"}, {"pv.svh 1:23-1:24", "tb.sv 3:62-3:63"}},
      {&pasted_members, "tb.sv", "def", {"", "r.m", 0, 2}, {"cm.svh 0:4-0:5"}},
      {&pasted_members, "tb.sv", "def", {"", "p::m", 0, 3}, {"pv.svh 0:4-0:5"}},
      {&pasted_members, "tb.sv", "def", {"", "c::s", 0, 3}, {"cm.svh 1:20-1:21"}},
      {&pasted_members, "tb.sv", "def", {"", "p::s", 0, 3}, {"pv.svh 1:23-1:24"}},
      {&pasted_members,
       "tb.sv",
       "hover",
       {"", "r.m", 0, 2},
       {"**variable** `m` — declared in `cm.svh:1`\n\n```systemverilog\nint m = 1;\n```"}},
      {&pasted_members, "tb.sv", "refs", {"", "r.m", 0, 2}, {"cm.svh 0:4-0:5", "tb.sv 3:39-3:40"}},
      {&pasted_members, "cm.svh", "refs", {"", "m = 1"}, {"cm.svh 0:4-0:5", "tb.sv 3:39-3:40"}},
      {&pasted_members, "pv.svh", "refs", {"", "m = 5"}, {"pv.svh 0:4-0:5", "tb.sv 3:45-3:46"}},
      {&pasted_members, "cm.svh", "refs", {"", "s()"}, {"cm.svh 1:20-1:21", "tb.sv 3:54-3:55"}},
      {&pasted_members, "pv.svh", "refs", {"", "s()"}, {"pv.svh 1:23-1:24", "tb.sv 3:62-3:63"}},
      {&inherit_scoped, "tb.sv", "def", {"", "m +", 0}, {"pk.sv 2:4-2:5"}},
      {&inherit_scoped, "tb.sv", "def", {"", "super.m", 0, 6}, {"pk.sv 2:4-2:5"}},
      {&inherit_scoped, "tb.sv", "def", {"", "this.m", 0, 5}, {"pk.sv 2:4-2:5"}},
      {&inherit_scoped, "tb.sv", "def", {"", "s() +", 0}, {"pk.sv 3:20-3:21"}},
      {&inherit_scoped, "tb.sv", "def", {"", "o.m", 0, 2}, {"pk.sv 2:4-2:5"}},
      {&inherit_scoped, "tb.sv", "def", {"", "d::s", 0, 3}, {"pk.sv 3:20-3:21"}},
      {&inherit_scoped, "tb.sv", "hover", {"", "m +", 0}, {"**variable** — declared in `pk.sv:3`"}},
      {&inherit_scoped, "tb.sv", "hover", {"", "o.m", 0, 2}, {"**variable** — declared in `pk.sv:3`"}},
      {&inherit_scoped, "tb.sv", "lights", {"", "m +", 0}, {}},
      {&inherit_scoped,
       "tb.sv",
       "refs",
       {"", "m +", 0},
       {"pk.sv 2:4-2:5", "tb.sv 1:27-1:28", "tb.sv 1:37-1:38", "tb.sv 1:46-1:47", "tb.sv 6:43-6:44"}},
      {&inherit_scoped,
       "pk.sv",
       "refs",
       {"", "m = 1"},
       {"pk.sv 2:4-2:5", "tb.sv 1:27-1:28", "tb.sv 1:37-1:38", "tb.sv 1:46-1:47", "tb.sv 6:43-6:44"}},
      {&inherit_scoped, "pk.sv", "refs", {"", "m = 2"}, {"pk.sv 8:4-8:5"}},
      {&inherit_scoped,
       "pk.sv",
       "refs",
       {"", "s()", 0},
       {"pk.sv 3:20-3:21", "tb.sv 1:50-1:51", "tb.sv 1:62-1:63", "tb.sv 6:49-6:50"}},
      {&inherit_scoped, "pk.sv", "refs", {"", "s()", 1}, {"pk.sv 9:20-9:21"}},
      {&inherit_scoped_here, "tb.sv", "def", {"", "m +", 0}, {"tb.sv 2:4-2:5"}},
      {&inherit_scoped_here, "tb.sv", "def", {"", "o.m", 0, 2}, {"tb.sv 2:4-2:5"}},
      {&inherit_scoped_here, "tb.sv", "refs", {"", "m = 2"}, {"tb.sv 8:4-8:5"}},
      {&inherit_scoped_here,
       "tb.sv",
       "lights",
       {"", "m = 1"},
       {"tb.sv 2:4-2:5", "tb.sv 13:27-13:28", "tb.sv 13:37-13:38", "tb.sv 13:46-13:47", "tb.sv 18:43-18:44"}},
      {&inherit_imported, "tb.sv", "def", {"", "m +", 0}, {"pk.sv 2:4-2:5"}},
      {&inherit_imported, "tb.sv", "def", {"", "super.m", 0, 6}, {"pk.sv 2:4-2:5"}},
      {&inherit_imported, "tb.sv", "def", {"", "s() +", 0}, {"pk.sv 3:20-3:21"}},
      {&inherit_imported, "tb.sv", "def", {"", "c::s", 0, 3}, {"pk.sv 3:20-3:21"}},
      {&inherit_imported, "tb.sv", "def", {"", "o.m", 0, 2}, {"pk.sv 2:4-2:5"}},
      {&inherit_imported, "tb.sv", "def", {"", "d::s", 0, 3}, {"pk.sv 3:20-3:21"}},
      {&inherit_imported, "tb.sv", "hover", {"", "d::s", 0, 3}, {"**function** — declared in `pk.sv:4`"}},
      {&inherit_imported,
       "pk.sv",
       "refs",
       {"", "m = 1"},
       {"pk.sv 2:4-2:5", "tb.sv 2:27-2:28", "tb.sv 2:37-2:38", "tb.sv 2:46-2:47", "tb.sv 7:43-7:44"}},
      {&inherit_imported, "pk.sv", "refs", {"", "m = 2"}, {"pk.sv 8:4-8:5"}},
      {&inherit_imported, "pk.sv", "refs", {"", "s()", 1}, {"pk.sv 9:20-9:21"}},
      {&exact, "tb.sv", "def", {"", "o.m", 0, 2}, {"pk.sv 1:24-1:25"}},
      {&exact, "tb.sv", "hover", {"", "o.m", 0, 2}, {"**variable** — declared in `pk.sv:2`"}},
      {&exact, "tb.sv", "lights", {"", "o.m", 0, 2}, {}},
      {&exact, "tb.sv", "refs", {"", "o.m", 0, 2}, {"pk.sv 1:24-1:25", "tb.sv 0:69-0:70"}},
      {&exact, "tb.sv", "type", {"", "o =", 0}, {"pk.sv 1:17-1:18"}},
      {&exact, "pk.sv", "refs", {"", "m = 2"}, {"pk.sv 1:24-1:25", "tb.sv 0:69-0:70"}},
      {&exact, "pk.sv", "refs", {"", "m = 1"}, {"pk.sv 0:24-0:25"}},
      {&exact_here, "tb.sv", "def", {"", "o.m", 0, 2}, {"tb.sv 1:24-1:25"}},
      {&exact_here, "tb.sv", "lights", {"", "o.m", 0, 2}, {"tb.sv 1:24-1:25", "tb.sv 2:69-2:70"}},
      {&exact_here, "tb.sv", "refs", {"", "m = 1"}, {"tb.sv 0:24-0:25"}},
      {&exact_here, "tb.sv", "refs", {"", "m = 2"}, {"tb.sv 1:24-1:25", "tb.sv 2:69-2:70"}},
      {&scoped, "tb.sv", "def", {"", "r.m", 0, 2}, {"pk.sv 0:24-0:25"}},
      {&scoped, "tb.sv", "def", {"", "t.m", 0, 2}, {"pk.sv 1:24-1:25"}},
      {&scoped, "tb.sv", "hover", {"", "r.m", 0, 2}, {"**variable** — declared in `pk.sv:1`"}},
      {&scoped, "tb.sv", "lights", {"", "r.m", 0, 2}, {}},
      {&scoped, "tb.sv", "refs", {"", "r.m", 0, 2}, {"pk.sv 0:24-0:25", "tb.sv 4:26-4:27"}},
      {&scoped, "tb.sv", "type", {"", "r =", 0}, {"pk.sv 0:17-0:18"}},
      {&scoped, "pk.sv", "refs", {"", "m = 1"}, {"pk.sv 0:24-0:25", "tb.sv 4:26-4:27"}},
      {&scoped, "pk.sv", "refs", {"", "m = 2"}, {"pk.sv 1:24-1:25", "tb.sv 4:31-4:32"}},
      {&scoped_here, "tb.sv", "def", {"", "r.m", 0, 2}, {"tb.sv 0:24-0:25"}},
      {&scoped_here, "tb.sv", "refs", {"", "m = 2"}, {"tb.sv 1:24-1:25", "tb.sv 6:31-6:32"}},
      {&statics, "tb.sv", "def", {"", "s()", 0}, {"pk.sv 9:20-9:21"}},
      {&statics, "tb.sv", "def", {"", "s()", 1}, {"pk.sv 3:20-3:21"}},
      {&statics, "tb.sv", "hover", {"", "s()", 0}, {"**function** — declared in `pk.sv:10`"}},
      {&statics, "tb.sv", "lights", {"", "s()", 0}, {}},
      {&statics, "tb.sv", "refs", {"", "s()", 0}, {"pk.sv 9:20-9:21", "tb.sv 3:27-3:28"}},
      {&statics, "pk.sv", "refs", {"", "s()", 1}, {"pk.sv 9:20-9:21", "tb.sv 3:27-3:28"}},
      {&statics, "pk.sv", "refs", {"", "s()", 0}, {"pk.sv 3:20-3:21", "tb.sv 3:38-3:39"}},
      {&statics_here, "tb.sv", "def", {"", "s()", 2}, {"tb.sv 9:20-9:21"}},
      {&statics_here, "tb.sv", "def", {"", "s()", 3}, {"tb.sv 3:20-3:21"}},
      {&statics_here, "tb.sv", "lights", {"", "s()", 2}, {"tb.sv 9:20-9:21", "tb.sv 15:27-15:28"}},
      {&statics_here, "tb.sv", "refs", {"", "s()", 0}, {"tb.sv 3:20-3:21", "tb.sv 15:38-15:39"}},
      {&module_class, "tb.sv", "def", {"", "o.m", 0, 2}, {"tb.sv 3:4-3:5"}},
      {&module_class, "tb.sv", "refs", {"", "o.m", 0, 2}, {"tb.sv 3:4-3:5", "tb.sv 7:20-7:21"}},
      {&module_class, "pk.sv", "refs", {"", "m = 2"}, {"pk.sv 1:24-1:25"}},
  };
  expect_answers(cases);
}

}  // namespace navigation_test
}  // namespace tarvek_server::server

// A document with a lone "\r" gets no edit: every request that would edit
// it refuses, asked through the server as a client asks, over a project on
// disk; the requests that read it still answer. Neovim and Emacs end its
// lines at "\n" alone (Emacs reads a file whose lines all end in "\r" as
// Mac text and hands the server line feeds), and verilator reads a lone
// "\r" as no character, so any edit lands elsewhere or reads otherwise.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "project_server.h"
#include "tarvek_server/project/lone_crs.h"
#include "tarvek_server/protocol/uri.h"

namespace tarvek_server::server {
namespace lone_cr_test {

using json::Json;

const std::string kTopMx =
    "module top_mx (\n  input  logic clk_i,\n  input  logic en_i,\r  output logic q_o\n);\n  logic a, b;\r  "
    "leaf "
    "u_leaf (.clk_i(clk_i), .en_i(en_i), .q_o(q_o));\r\n  always_comb begin\n    a = en_i;\r    b = a;\n  "
    "end\nendmodule\n";
const std::string kLeaf =
    "module leaf (input logic clk_i, input logic en_i, output logic q_o); always_ff @(posedge clk_i) q_o <= "
    "en_i; "
    "endmodule";
const std::string kGlue =
    "module glue (input logic a, output logic b);\r  always_comb begin b = a; end endmodule\r";
const std::string kMacro =
    "`define M(x) function void x(); endfunction\r\r\nclass c;\r\r\n  `M(f)\r\r\n\r\r\nendclass\r\r\n";

// `text` with every lone "\r" written `end`.
std::string lone_crs_as(const std::string& text, const std::string& end) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool lone = text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n');
    out += lone ? end : std::string(1, text[i]);
  }
  return out;
}

class Project : public ProjectServer {
 public:
  std::string uri(const std::string& rel) const { return *uri::path_to_uri(tree_.path(rel)); }
  // Writes the files and indexes them.
  void write(const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [rel, text] : files) tree_.write(rel, text);
    server_->reindex();
  }
  // Opens `rel` with `text` as the editor holds it.
  std::string open(const std::string& rel, const std::string& text) {
    did_open(uri(rel), text);
    (void)shown();
    return uri(rel);
  }
  // The messages shown since the last call.
  std::vector<std::string> shown() {
    std::vector<std::string> out;
    while (auto m = peer_.from_server->try_receive()) {
      const Json j = message::to_json(*m);
      if (j.value("method", "") == "window/showMessage") out.push_back(j["params"]["message"]);
    }
    return out;
  }
  // The sentence of a refusal of `rel`, whose first lone "\r" is on `line`.
  std::string refusal(const std::string& rel, std::uint32_t line) const {
    return lone_crs::refusal(tree_.path(rel), line);
  }
  Server& server() { return *server_; }
  using ProjectServer::ask;
};

Json at(params::Position p) { return {{"line", p.line}, {"character", p.character}}; }

// How a request refuses: an error reply with the sentence, an empty answer
// with the sentence shown (formatting, as any formatting that fails), or an
// answer with nothing in it and nothing said (typing, completion, and code
// actions the client asks for by itself).
enum class Refusal { Error, Shown, Silent };

struct Request {
  std::string method;
  Json params;
  Refusal how;
};

// Every request that would edit the document `u`, with a name at `name`
// (a port of module `module`) and an instance or other place at `place`.
std::vector<Request> editing_requests(const std::string& u, params::Position name, params::Position place,
                                      const std::string& module) {
  const Json doc = {{"uri", u}};
  const Json options = {{"tabSize", 2}, {"insertSpaces", true}};
  const Json whole = {{"start", at({0, 0})}, {"end", at({100, 0})}};
  const Json lines = Json::array(
      {{{"start", at({0, 0})}, {"end", at({0, 5})}}, {{"start", at({2, 0})}, {"end", at({3, 0})}}});
  const auto command_at = [&](const char* command, params::Position p) {
    return Json{{"command", command}, {"arguments", Json::array({u, at(p)})}};
  };
  return {
      {"textDocument/formatting", {{"textDocument", doc}, {"options", options}}, Refusal::Shown},
      {"textDocument/rangeFormatting",
       {{"textDocument", doc}, {"range", whole}, {"options", options}},
       Refusal::Shown},
      {"textDocument/rangesFormatting",
       {{"textDocument", doc}, {"ranges", lines}, {"options", options}},
       Refusal::Shown},
      {"textDocument/willSaveWaitUntil", {{"textDocument", doc}, {"reason", 1}}, Refusal::Shown},
      {"textDocument/onTypeFormatting",
       {{"textDocument", doc}, {"position", at(name)}, {"ch", ";"}, {"options", options}},
       Refusal::Silent},
      {"textDocument/onTypeFormatting",
       {{"textDocument", doc}, {"position", at({1, 0})}, {"ch", "\n"}, {"options", options}},
       Refusal::Silent},
      {"textDocument/prepareRename", {{"textDocument", doc}, {"position", at(name)}}, Refusal::Error},
      {"textDocument/rename",
       {{"textDocument", doc}, {"position", at(name)}, {"newName", "enable_i"}},
       Refusal::Error},
      {"workspace/executeCommand", command_at("tarvek.removePort", name), Refusal::Error},
      {"workspace/executeCommand", command_at("tarvek.propagatePorts", place), Refusal::Error},
      {"workspace/executeCommand",
       {{"command", "tarvek.addPort"}, {"arguments", Json::array({u, module, "input logic extra_i"})}},
       Refusal::Error},
      {"textDocument/codeAction",
       {{"textDocument", doc},
        {"range", {{"start", at(place)}, {"end", at(place)}}},
        {"context", {{"diagnostics", Json::array()}}}},
       Refusal::Error},
      {"textDocument/codeAction",
       {{"textDocument", doc},
        {"range", {{"start", at(place)}, {"end", at(place)}}},
        {"context", {{"diagnostics", Json::array()}, {"triggerKind", 2}}}},
       Refusal::Silent},
      {"textDocument/completion", {{"textDocument", doc}, {"position", at(name)}}, Refusal::Silent},
      {"textDocument/inlineCompletion",
       {{"textDocument", doc}, {"position", at(name)}, {"context", {{"triggerKind", 1}}}},
       Refusal::Silent},
  };
}

// The texts: a file of mixed line ends, one whose lines all end in a
// lone "\r" (on disk, and as Emacs holds it: line feeds), and one whose lines
// end "\r\r\n". Each request refuses, naming the file and the line.
TEST(LoneCrs, EveryEditOfADocumentWithALoneCrIsRefused) {
  const struct {
    std::string name, file, disk, editor;
    std::uint32_t line;               // of the first lone "\r", 1-based
    params::Position name_at, place;  // a port's name; an instance, or any place
    std::string module;
  } shapes[] = {
      {"mixed line ends", "top_mx.sv", kTopMx, kTopMx, 3, {2, 16}, {6, 4}, "top_mx"},
      {"lone CRs", "glue.sv", kGlue, kGlue, 1, {0, 25}, {0, 25}, "glue"},
      {"lone CRs the editor holds as line feeds",
       "glue.sv",
       kGlue,
       lone_crs_as(kGlue, "\n"),
       1,
       {0, 25},
       {1, 2},
       "glue"},
      {"CR CRLF", "c.sv", kMacro, kMacro, 1, {2, 6}, {4, 2}, "c"},
  };
  for (const auto& s : shapes) {
    SCOPED_TRACE(s.name);
    Project p;
    p.write({{s.file, s.disk}, {"leaf.sv", kLeaf}});
    p.server().workspace.settings.format_on_save = true;
    const std::string u = p.open(s.file, s.editor);
    const std::string sentence = p.refusal(s.file, s.line);
    for (const Request& r : editing_requests(u, s.name_at, s.place, s.module)) {
      SCOPED_TRACE(r.method + " " + r.params.dump());
      const Json reply = p.ask(r.method, r.params);
      const std::vector<std::string> shown = p.shown();
      switch (r.how) {
        case Refusal::Error:
          EXPECT_EQ(reply.value("/error/message"_json_pointer, ""), "tarvek: " + sentence) << reply.dump();
          EXPECT_TRUE(shown.empty());
          break;
        case Refusal::Shown:
          EXPECT_EQ(reply, (Json{{"result", Json::array()}}));
          EXPECT_EQ(shown, std::vector<std::string>{"tarvek: cannot format \u2014 " + sentence});
          break;
        case Refusal::Silent:
          EXPECT_TRUE(reply.contains("result") && (reply["result"].is_null() || reply["result"].empty()))
              << reply.dump();
          EXPECT_TRUE(shown.empty());
          break;
      }
    }
    // Reading it stays.
    const Json doc = {{"uri", u}};
    EXPECT_FALSE(p.ask("textDocument/documentSymbol", {{"textDocument", doc}})["result"].empty());
    EXPECT_FALSE(p.ask("textDocument/hover", {{"textDocument", doc}, {"position", at(s.name_at)}})["result"]
                     .is_null());
  }
}

// The sentence, as a user reads it.
TEST(LoneCrs, TheRefusalNamesTheFileItsLineAndTheMend) {
  EXPECT_EQ(
      lone_crs::refusal("/p/top_mx.sv", 3),
      "/p/top_mx.sv has a carriage return without a line feed on line 3, so editors and tools read its "
      "lines differently and tarvek edits nothing in it; convert its line ends to LF or CRLF and save it.");
  const struct {
    std::string text;
    std::uint32_t line;  // 0: none
  } cases[] = {
      {"a\nb\r\nc\n", 0}, {"", 0}, {"\r", 1}, {"a\r\n\r", 2}, {"a\nb\n\r\r\n", 3}, {kTopMx, 3}, {kMacro, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lone_crs::first_line(c.text).value_or(0), c.line) << testing::PrintToString(c.text);
  }
}

// A refactoring asked in a file without a lone "\r" refuses as a whole where
// it would edit one that has, open or not, and as the editor holds it or
// not; with CRLF there, the same requests edit both files.
TEST(LoneCrs, ARefactoringThatWouldEditADocumentWithALoneCrIsRefusedWhole) {
  const params::Position en_i{0, 44};  // in leaf.sv
  const struct {
    std::string name, disk;
    std::optional<std::string> editor;  // top_mx.sv's open text
    bool refused;
  } cases[] = {
      {"closed", kTopMx, std::nullopt, true},
      {"open", kTopMx, kTopMx, true},
      {"open with line feeds, lone CRs on disk", kTopMx, lone_crs_as(kTopMx, "\n"), true},
      {"CRLF", lone_crs_as(kTopMx, "\r\n"), std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Project p;
    p.write({{"top_mx.sv", c.disk}, {"leaf.sv", kLeaf}});
    if (c.editor) p.open("top_mx.sv", *c.editor);
    const std::string leaf = p.open("leaf.sv", kLeaf);
    const std::string sentence = "tarvek: " + p.refusal("top_mx.sv", 3);
    const Json replies[] = {
        p.ask("textDocument/rename",
              {{"textDocument", {{"uri", leaf}}}, {"position", at(en_i)}, {"newName", "enable_i"}}),
        p.ask("workspace/executeCommand",
              {{"command", "tarvek.addPort"}, {"arguments", Json::array({leaf, "leaf", "input logic x_i"})}}),
    };
    for (const Json& reply : replies) {
      if (c.refused) {
        EXPECT_EQ(reply.value("/error/message"_json_pointer, ""), sentence) << reply.dump();
      } else {
        ASSERT_TRUE(reply.contains("result")) << reply.dump();
        EXPECT_TRUE(reply["result"]["changes"].contains(p.uri("top_mx.sv"))) << reply.dump();
      }
    }
  }
}

// Emacs holds a file of lone "\r"s as line feeds: formatting it is refused
// until the file is saved with other line ends, and then answers.
TEST(LoneCrs, TheFileOnDiskDecidesUntilItIsSavedWithOtherLineEnds) {
  Project p;
  p.write({{"glue.sv", kGlue}});
  const std::string held = lone_crs_as(kGlue, "\n");
  const std::string u = p.open("glue.sv", held);
  const Json format = {{"textDocument", {{"uri", u}}}, {"options", {{"tabSize", 2}, {"insertSpaces", true}}}};
  EXPECT_EQ(p.ask("textDocument/formatting", format), (Json{{"result", Json::array()}}));
  EXPECT_EQ(p.shown(), std::vector<std::string>{"tarvek: cannot format \u2014 " + p.refusal("glue.sv", 1)});
  p.write({{"glue.sv", held}});
  EXPECT_EQ(p.ask("textDocument/formatting", format)["result"].size(), 1u);
  EXPECT_TRUE(p.shown().empty());
}

// Linked editing ranges are edits the editor makes as the user types: none
// in a document with a lone "\r", the same ranges as ever with LF or CRLF.
TEST(LoneCrs, NoLinkedEditingInADocumentWithALoneCr) {
  for (const std::string end : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(end));
    Project p;
    p.write({{"m.sv", "module m;" + end + "  wire w;" + end + "endmodule : m" + end}});
    const std::string u = p.open("m.sv", "module m;" + end + "  wire w;" + end + "endmodule : m" + end);
    const Json reply =
        p.ask("textDocument/linkedEditingRange", {{"textDocument", {{"uri", u}}}, {"position", at({0, 7})}});
    if (end == "\r") {
      EXPECT_TRUE(reply["result"].is_null()) << reply.dump();
    } else {
      EXPECT_EQ(reply["result"]["ranges"].size(), 2u) << reply.dump();
    }
  }
}

// A header's new name is written into the files that include it; one with a
// lone "\r" makes the whole update refuse.
TEST(LoneCrs, AFileRenameThatWouldEditADocumentWithALoneCrIsRefused) {
  for (const std::string end : {"\n", "\r"}) {
    SCOPED_TRACE(end == "\r" ? "lone CR" : "LF");
    Project p;
    p.write({{"rtl/defs.vh", "`define W 1\n"},
             {"rtl/uses.sv", "`include \"defs.vh\"\nmodule uses;" + end + "endmodule\n"}});
    const Json reply = p.ask(
        "workspace/willRenameFiles",
        {{"files", Json::array({{{"oldUri", p.uri("rtl/defs.vh")}, {"newUri", p.uri("rtl/inc/defs.vh")}}})}});
    if (end == "\n") {
      EXPECT_TRUE(reply["result"]["changes"].contains(p.uri("rtl/uses.sv"))) << reply.dump();
    } else {
      EXPECT_EQ(reply.value("/error/message"_json_pointer, ""), "tarvek: " + p.refusal("rtl/uses.sv", 2))
          << reply.dump();
    }
  }
}

// A header included by two files is renamed: one includer ends its lines
// in lone "\r"s, its directive too (or holds one inside it), so the update
// refuses as a whole rather than re-spell the other includer alone; with LF or CRLF both directives
// get the new name. Emacs holding the file as line feeds changes nothing
// while the file on disk keeps its lone "\r"s.
TEST(LoneCrs, AFileRenameRefusesWhereAnIncluderEndsItsDirectiveWithALoneCr) {
  const std::string top = "module top;\r`include \"h.svh\"\rlogic [`W-1:0] x;\rendmodule\r";
  const std::string other = "`include \"h.svh\"\nmodule other; logic [`W-1:0] y; endmodule\n";
  const struct {
    std::string name, disk;
    std::optional<std::string> editor;  // top.sv's open text
    bool refused;
  } cases[] = {
      {"lone CRs", top, std::nullopt, true},
      {"lone CRs, open", top, top, true},
      {"lone CRs on disk, open with line feeds", top, lone_crs_as(top, "\n"), true},
      // A compiler reads the lone "\r" as no character: this includes h.svh too.
      {"a lone CR inside the directive", "module top;\r`include\r\"h.svh\"\rlogic [`W-1:0] x;\rendmodule\r",
       std::nullopt, true},
      {"LF", lone_crs_as(top, "\n"), std::nullopt, false},
      {"CRLF", lone_crs_as(top, "\r\n"), std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Project p;
    p.write({{"top.sv", c.disk}, {"h.svh", "`define W 4\n"}, {"other.sv", other}});
    if (c.editor) p.open("top.sv", *c.editor);
    const Json reply =
        p.ask("workspace/willRenameFiles",
              {{"files", Json::array({{{"oldUri", p.uri("h.svh")}, {"newUri", p.uri("h2.svh")}}})}});
    if (c.refused) {
      EXPECT_EQ(reply.value("/error/message"_json_pointer, ""), "tarvek: " + p.refusal("top.sv", 1))
          << reply.dump();
      continue;
    }
    ASSERT_TRUE(reply.contains("result")) << reply.dump();
    for (const std::string file : {"top.sv", "other.sv"}) {
      const Json& edits = reply["result"]["changes"][p.uri(file)];
      ASSERT_EQ(edits.size(), 1u) << file << ": " << reply.dump();
      EXPECT_EQ(edits[0]["newText"], "h2.svh") << reply.dump();
    }
  }
}

}  // namespace lone_cr_test
}  // namespace tarvek_server::server

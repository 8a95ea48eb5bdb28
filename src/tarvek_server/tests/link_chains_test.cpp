// Long chains of links between texts, asked through the server: macros each
// invoking the one before, 25,000 deep, headers each including the next,
// 4,000 deep, and packages each exporting the one before. A search that
// followed such a chain on the stack, one call per link, would overflow it
// here, under the sanitizers soonest; one that gave up after a fixed number
// of links would answer nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "project_server.h"
#include "tarvek_server/protocol/uri.h"
#include "testing/long_chains.h"

namespace tarvek_server::server {
namespace link_chains_test {

using json::Json;

constexpr std::size_t kMacroLinks = 25000;

class Project : public ProjectServer {
 public:
  using ProjectServer::ask;
  using ProjectServer::did_open;
  void write(const std::string& rel, const std::string& text) { tree_.write(rel, text); }
  std::string uri(const std::string& rel) const { return *uri::path_to_uri(tree_.path(rel)); }
  void index() { server_->reindex(); }

  Json at(const std::string& rel, int line, int character) const {
    return {{"textDocument", {{"uri", uri(rel)}}}, {"position", {{"line", line}, {"character", character}}}};
  }
  Json rename(const std::string& rel, int line, int character, const std::string& new_name) {
    Json params = at(rel, line, character);
    params["newName"] = new_name;
    return ask("textDocument/rename", params);
  }
  Json add_port(const std::string& rel, const std::string& module, const std::string& port) {
    return ask("workspace/executeCommand",
               {{"command", "tarvek.addPort"}, {"arguments", {uri(rel), module, port}}});
  }
  // "file line:col-line:col -> text" per edit of a workspace edit's changes map.
  std::vector<std::string> edits(const Json& edit) const {
    std::vector<std::string> out;
    const std::string prefix = uri("") + "/";
    for (const auto& [u, list] : edit.at("changes").items()) {
      for (const Json& e : list) {
        const Json& r = e["range"];
        out.push_back(u.substr(prefix.size()) + " " + std::to_string(r["start"]["line"].get<int>()) + ":" +
                      std::to_string(r["start"]["character"].get<int>()) + "-" +
                      std::to_string(r["end"]["line"].get<int>()) + ":" +
                      std::to_string(r["end"]["character"].get<int>()) + " -> " +
                      e["newText"].get<std::string>());
      }
    }
    return out;
  }
};

// The message of a refusal, or "" for an answer.
std::string refusal(const Json& answer) {
  return answer.contains("error") ? answer["error"]["message"].get<std::string>() : std::string();
}

// --- Macros -------------------------------------------------------------------------------

// `leaf.sv` includes a header whose macros invoke each other 25,000 deep and
// assigns the last of them to a local: the code action at `clk_i` (editors
// ask for it as the cursor moves), a rename of `q_o` and of `en_i`, and
// addPort on `leaf`, with the chain ending in a name, in a macro without a
// definition, or turning back on itself.
TEST(LinkChains, MacroChainAnswersOrRefuses) {
  const std::string last = "C" + std::to_string(kMacroLinks - 1);
  const std::string leaf =
      "`include \"defs.svh\"\n"
      "module leaf (input logic clk_i, input logic en_i, output logic q_o);\n"
      "  logic l;\n"
      "  assign l = `" +
      last +
      ";\n"
      "  always_ff @(posedge clk_i) q_o <= l;\n"
      "endmodule\n";
  struct Case {
    std::string name;
    std::string first;    // the body of C0
    std::string missing;  // what a refusal names; "" when the refactorings apply
    std::string holds;    // what a refusal to rename `en_i` names; "" when it applies
  };
  const std::vector<Case> cases = {
      {"ends in a name", "en_i", "", "`" + last + "`"},
      {"ends in a macro without a definition", "`NOWHERE", "invokes `NOWHERE`", "invokes `NOWHERE`"},
      {"turns back on itself", "`" + last, "", ""},
  };
  for (const Case& c : cases) {
    Project p;
    p.write("defs.svh", tarvek_testing::macro_chain(kMacroLinks, c.first));
    p.write("leaf.sv", leaf);
    p.index();
    p.did_open(p.uri("leaf.sv"), leaf);

    const Json actions = p.ask(
        "textDocument/codeAction",
        {{"textDocument", {{"uri", p.uri("leaf.sv")}}},
         {"range", {{"start", {{"line", 1}, {"character", 27}}}, {"end", {{"line", 1}, {"character", 27}}}}},
         {"context", {{"diagnostics", Json::array()}}}});
    ASSERT_TRUE(actions.contains("result")) << c.name << " " << actions.dump().substr(0, 400);
    // The last macro's definition, found through the include graph.
    const Json definition = p.ask("textDocument/definition", p.at("leaf.sv", 3, 14));
    const Json& target = definition["result"].is_array() && !definition["result"].empty()
                             ? definition["result"][0]
                             : definition["result"];
    EXPECT_EQ(target.value("uri", ""), p.uri("defs.svh"))
        << c.name << " " << definition.dump().substr(0, 400);
    EXPECT_EQ(target["range"]["start"]["line"], kMacroLinks - 1) << c.name;

    const Json renamed = p.rename("leaf.sv", 1, 63, "q_q");
    const Json added = p.add_port("leaf.sv", "leaf", "input logic mode_i");
    if (c.missing.empty()) {
      EXPECT_EQ(p.edits(renamed.at("result")),
                (std::vector<std::string>{"leaf.sv 1:63-1:66 -> q_q", "leaf.sv 4:29-4:32 -> q_q"}))
          << c.name;
      EXPECT_EQ(p.edits(added.at("result")),
                std::vector<std::string>{"leaf.sv 1:66-1:66 -> , input logic mode_i"})
          << c.name;
    } else {
      EXPECT_NE(refusal(renamed).find(c.missing), std::string::npos) << c.name << " " << renamed.dump();
      EXPECT_NE(refusal(added).find(c.missing), std::string::npos) << c.name << " " << added.dump();
    }
    // The last macro pastes `en_i` at the end of the chain, and may paste
    // anything when a macro of the chain has no definition.
    const Json en = p.rename("leaf.sv", 1, 44, "enable_i");
    if (c.holds.empty()) {
      EXPECT_EQ(p.edits(en.at("result")), std::vector<std::string>{"leaf.sv 1:44-1:48 -> enable_i"})
          << c.name;
    } else {
      EXPECT_NE(refusal(en).find(c.holds), std::string::npos) << c.name << " " << en.dump().substr(0, 400);
    }
  }
}

// --- Headers ------------------------------------------------------------------------------

constexpr std::size_t kHeaderLinks = 4000;

// `top` pastes h0.svh into its body, each header includes the next, and
// the last holds `last`: adding an output to the leaf it instantiates reads
// the chain for a driver of the same-named signal of `top`, and renaming
// that signal reads it for spellings and texts tarvek cannot find.
TEST(LinkChains, HeaderChainAnswersOrRefuses) {
  const std::string top =
      "module top (input logic clk_i, output logic q_o);\n"
      "  logic busy_o;\n"
      "  `include \"h0.svh\"\n"
      "  leaf u_leaf (.clk_i(clk_i), .q_o(q_o));\n"
      "endmodule\n";
  const std::string leaf =
      "module leaf (input logic clk_i, output logic q_o);\n  assign q_o = clk_i;\nendmodule\n";
  struct Case {
    std::string name;
    std::string last;        // the text of the last header
    std::string connection;  // what addPort connects in `top`; "" when it refuses
    std::string refusal;     // what a refusal of the rename (and of addPort) names; "" when it applies
  };
  const std::string placeholder = ", .busy_o(/* TODO: connect */)";
  const std::vector<Case> cases = {
      {"ends", "// the end\n", ", .busy_o(busy_o)", ""},
      {"ends in a driver", "assign busy_o = 1'b0;\n", placeholder,
       "h" + std::to_string(kHeaderLinks - 1) + ".svh"},
      // `top` stands above `leaf`, so a header it cannot read may spell the new port there too.
      {"ends in a header tarvek cannot find", "`include \"nowhere.svh\"\n", "", "nowhere.svh"},
      {"turns back", "`include \"h0.svh\"\n", ", .busy_o(busy_o)", ""},
  };
  for (const Case& c : cases) {
    Project p;
    for (std::size_t i = 0; i + 1 < kHeaderLinks; ++i)
      p.write("h" + std::to_string(i) + ".svh", "`include \"h" + std::to_string(i + 1) + ".svh\"\n");
    p.write("h" + std::to_string(kHeaderLinks - 1) + ".svh", c.last);
    p.write("top.sv", top);
    p.write("leaf.sv", leaf);
    p.index();
    p.did_open(p.uri("top.sv"), top);
    p.did_open(p.uri("leaf.sv"), leaf);

    const Json added = p.add_port("leaf.sv", "leaf", "output logic busy_o");
    if (c.connection.empty()) {
      EXPECT_NE(refusal(added).find(c.refusal), std::string::npos) << c.name << " " << added.dump();
    } else {
      EXPECT_EQ(p.edits(added.at("result")),
                (std::vector<std::string>{"leaf.sv 0:48-0:48 -> , output logic busy_o",
                                          "top.sv 3:39-3:39 -> " + c.connection}))
          << c.name;
    }

    const Json renamed = p.rename("top.sv", 1, 8, "busy_q");
    if (c.refusal.empty()) {
      EXPECT_EQ(p.edits(renamed.at("result")), std::vector<std::string>{"top.sv 1:8-1:14 -> busy_q"})
          << c.name;
    } else {
      EXPECT_NE(refusal(renamed).find(c.refusal), std::string::npos) << c.name << " " << renamed.dump();
    }
  }
}

// --- Package exports ----------------------------------------------------------------------

// "file line:col" of a location.
std::string where(const Project& p, const Json& location) {
  const std::string prefix = p.uri("") + "/";
  const Json& start = location["range"]["start"];
  return location["uri"].get<std::string>().substr(prefix.size()) + " " +
         std::to_string(start["line"].get<int>()) + ":" + std::to_string(start["character"].get<int>());
}

// `p0` declares `X0`; `p1` ... each import the package before and export
// all they import; `leaf` imports the last and uses `X0`. Definition,
// hover, references and rename at the use reach `p0` through every link,
// with the packages in one file or a file each (the index then follows the
// exports), and with `p0` importing and exporting the last package too, so
// that the chain turns back: a name none declares is then looked up round
// the cycle and found nowhere.
TEST(LinkChains, PackageExportChainsAreFollowedToTheEnd) {
  struct Case {
    std::size_t packages;
    bool one_file;
    bool cycle;
  };
  const Case cases[] = {{18, true, false},  {18, false, false}, {40, true, false},
                        {40, false, false}, {40, true, true},   {40, false, true}};
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.packages) + (c.one_file ? " in one file" : " a file each") +
                             (c.cycle ? ", a cycle" : "");
    const std::string last = "p" + std::to_string(c.packages - 1);
    Project p;
    std::string all;
    std::string first;  // the text of the file that declares X0
    for (std::size_t i = 0; i < c.packages; ++i) {
      std::string text = tarvek_testing::export_link(i);
      if (i == 0 && c.cycle)
        text.insert(text.find("endpackage"), "  import " + last + "::*;\n  export *::*;\n");
      if (i == 0) first = text;
      if (c.one_file) {
        all += text;
      } else {
        p.write("p" + std::to_string(i) + ".sv", text);
      }
    }
    if (c.one_file) p.write("pkgs.sv", first = all);
    const std::string leaf = "module leaf (output int q_o, output int r_o);\n  import " + last +
                             "::*;\n  assign q_o = X0;\n  assign r_o = NONE;\nendmodule\n";
    p.write("leaf.sv", leaf);
    p.index();
    p.did_open(p.uri("leaf.sv"), leaf);
    const std::string declared = c.one_file ? "pkgs.sv 1:17" : "p0.sv 1:17";

    const Json definition = p.ask("textDocument/definition", p.at("leaf.sv", 2, 15));
    const Json& found = definition["result"].is_array() && !definition["result"].empty()
                            ? definition["result"][0]
                            : definition["result"];
    EXPECT_EQ(found.is_object() ? where(p, found) : found.dump(), declared) << name;

    const Json hover = p.ask("textDocument/hover", p.at("leaf.sv", 2, 15));
    const std::string file = c.one_file ? "pkgs.sv" : "p0.sv";
    EXPECT_NE(hover.dump().find("declared in `" + file + ":2`"), std::string::npos)
        << name << " " << hover.dump();

    Json references = p.at("leaf.sv", 2, 15);
    references["context"] = {{"includeDeclaration", true}};
    std::vector<std::string> places;
    const Json referenced = p.ask("textDocument/references", references);
    for (const Json& l : referenced["result"]) places.push_back(where(p, l));
    std::sort(places.begin(), places.end());
    EXPECT_EQ(places, (std::vector<std::string>{"leaf.sv 2:15", declared})) << name;

    const std::vector<std::string> renamed = {"leaf.sv 2:15-2:17 -> Y0", file + " 1:17-1:19 -> Y0"};
    for (const auto& [rel, line, character] :
         {std::tuple{std::string("leaf.sv"), 2, 15}, std::tuple{file, 1, 17}}) {
      if (rel == file) p.did_open(p.uri(file), first);
      const Json answer = p.rename(rel, line, character, "Y0");
      std::vector<std::string> edits = answer.contains("result") && answer["result"].is_object()
                                           ? p.edits(answer["result"])
                                           : std::vector<std::string>{answer.dump()};
      std::sort(edits.begin(), edits.end());
      EXPECT_EQ(edits, renamed) << name << ", asked in " << rel;
    }

    EXPECT_TRUE(p.ask("textDocument/definition", p.at("leaf.sv", 3, 15))["result"].empty()) << name;
  }
}

}  // namespace link_chains_test
}  // namespace tarvek_server::server

// Large documents are parsed and bound in parts, analysed, linted and
// converted on the workspace's pool: the document and the diagnostics it
// publishes are those one thread makes.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "memory_client.h"
#include "tarvek_server/session/server.h"
#include "vlog_parser/lexer/defines.h"
#include "vlog_semantic/dump.h"

namespace tarvek_server::server {
namespace diagnostics_pool_test {

using namespace tarvek_server::memory_client;

// Modules with something for every kind of diagnostic: a syntax error (so the
// keyword pairing runs), findings of several rules, waivers used, unused and
// malformed, macros, and a non-ASCII comment for the UTF-16 columns.
std::string pooled_source(int modules) {
  std::string out;
  for (int m = 0; m < modules; ++m) {
    const std::string n = std::to_string(m);
    out += "`define W_" + n + " 8\n// Modul \xc3\xbc" + n + "\n";
    out += "module Top_" + n + " (input logic clk, output logic [`W_" + n + "-1:0] q);  \n";
    out += "\tparameter P = 1;\n  reg [3:0] r;\n";
    out += "  always_ff @(posedge clk) q = r;  // tarvek: waive always-ff-non-blocking\n";
    out += "  always_comb begin\n    case (r)\n      1: r <= 2;\n    endcase\n  end\n";
    out += "  // tarvek: waive no-tabs\n  // tarvek: waive nothing-known\n  // tarvek: bogus\n";
    if (m % 7 == 3) out += "  wire w = ;\n  begin\n";
    out += "endmodule\n\n";
  }
  return out;
}

struct Session {
  connection::MemoryPeer peer;
  std::unique_ptr<Server> server;

  explicit Session(std::size_t pool_from_bytes) {
    auto [connection, p] = connection::Connection::memory();
    peer = p;
    server = std::make_unique<Server>(state::Workspace{}, connection, protocol::ClientCapabilities{});
    server->workspace.roots = {"/root"};  // no reindex on open
    server->workspace.pool_from_bytes = pool_from_bytes;
  }

  // Opens `first`, changes it to `second` (so a document is replaced) and
  // returns every published diagnostics list.
  std::vector<Json> publish(const std::string& uri, const std::string& first, const std::string& second) {
    EXPECT_TRUE(server->process_batch({notification(
        "textDocument/didOpen",
        {{"textDocument",
          {{"uri", uri}, {"languageId", "systemverilog"}, {"version", 1}, {"text", first}}}})}));
    EXPECT_TRUE(server->process_batch(
        {notification("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                                 {"contentChanges", {{{"text", second}}}}})}));
    std::vector<Json> out;
    for (Json& message : sent_json(peer)) out.push_back(std::move(message["params"]["diagnostics"]));
    return out;
  }
};

// What of a document its answers depend on, as text.
std::string describe(const state::Document& d) {
  std::string out = *d.text + "\n--\n";
  out += std::to_string(d.tokens.tokens().size()) + " tokens, " + std::to_string(d.defines.size()) +
         " defines, " + std::to_string(d.line_index.line_starts().size()) + " lines\n";
  for (const auto& problem : d.diagnostics) {
    out += std::to_string(problem.range.start) + "-" + std::to_string(problem.range.end) + " " +
           problem.message + "\n";
  }
  out += vlog_semantic::dump::semantics(d.semantics);
  const convert::Positions positions = d.positions();
  for (std::uint32_t offset = 0; offset <= d.text->size(); offset += 97) {
    const convert::Position p = positions.position(offset);
    out += std::to_string(p.line) + ":" + std::to_string(p.character) + " ";
  }
  return out;
}

TEST(DiagnosticsOnPool, SameDocumentAndDiagnosticsAsOnOneThread) {
  struct Case {
    std::string name;
    std::string first, second;
  };
  const std::string large = pooled_source(1200);
  const std::vector<Case> cases = {
      {"large, then changed", large, large + "module tail; wire x = ; endmodule\n"},
      {"small", pooled_source(1), pooled_source(2)},
      {"not lexing", large + "/* open", "\"open string\n" + large},
      {"emptied", large, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string uri = "file:///root/top.sv";
    Session alone(std::numeric_limits<std::size_t>::max());
    Session pooled(0);
    const std::vector<Json> expected = alone.publish(uri, c.first, c.second);
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_EQ(pooled.publish(uri, c.first, c.second), expected);
    EXPECT_EQ(describe(*pooled.server->workspace.document(uri)),
              describe(*alone.server->workspace.document(uri)));
  }
  // The large text has findings of every kind to compare.
  Session alone(std::numeric_limits<std::size_t>::max());
  const Json list = alone.publish("file:///root/a.sv", large, large).back();
  EXPECT_GT(list.size(), 1000u);
  std::vector<int> severities;
  for (const Json& item : list) severities.push_back(item["severity"].get<int>());
  EXPECT_NE(std::find(severities.begin(), severities.end(), 1), severities.end());
  EXPECT_NE(list.dump().find("unused waiver"), std::string::npos);
}

}  // namespace diagnostics_pool_test
}  // namespace tarvek_server::server

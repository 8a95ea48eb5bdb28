// Open documents over the pipes: document notifications, diagnostics in
// UTF-16 positions, and the replies of the request table.

#include <gtest/gtest.h>

#include "server_process.h"

namespace tarvek_e2e {
namespace documents_test {

// Only a name for the open document, whose text travels in the messages. The expected replies
// spell it out again, so both must change together.
const std::string kUri = "file:///work/top.sv";

Json request(Json id, const std::string& method, Json params) {
  return {{"id", std::move(id)}, {"method", method}, {"params", std::move(params)}};
}
Json notification(const std::string& method, Json params) {
  return {{"method", method}, {"params", std::move(params)}};
}
Json range(int l1, int c1, int l2, int c2) {
  return {{"start", {{"line", l1}, {"character", c1}}}, {"end", {{"line", l2}, {"character", c2}}}};
}

// Sends the whole session before reading anything, then checks the replies by position. Reordering
// the messages shifts the frame numbers below.
TEST(E2eDocuments, EditsRequestsAndReplies) {
  ServerProcess server;
  server.send(request(1, "initialize",
                      {{"rootUri", "file:///tarvek-e2e-no-such-root"}, {"capabilities", Json::object()}}));
  server.send(notification("initialized", Json::object()));
  // Line 1 holds a character above U+FFFF (two UTF-16 units) before the error.
  server.send(
      notification("textDocument/didOpen",
                   {{"textDocument",
                     {{"uri", kUri},
                      {"languageId", "systemverilog"},
                      {"version", 1},
                      {"text", "module top;\r\n  // \xF0\x9F\x98\x80\n  wire w = ;\nendmodule\n"}}}}));
  server.send(notification("textDocument/didChange",
                           {{"textDocument", {{"uri", kUri}, {"version", 2}}},
                            {"contentChanges", {{{"range", range(2, 11, 2, 11)}, {"text", "1"}}}}}));
  // The helper builds a whole range; its start alone serves as the position.
  server.send(request(2, "textDocument/hover",
                      {{"textDocument", {{"uri", kUri}}}, {"position", range(0, 0, 0, 0)["start"]}}));
  // Method names are case-sensitive, so the capital T makes this an unknown method.
  server.send(request(3, "TextDocument/hover", Json::object()));
  server.send(request(4, "textDocument/rangesFormatting", nullptr));
  server.send(request(5, "workspace/executeCommand", {{"command", "foo"}}));
  server.send(request(6, "workspace/diagnostic", {{"previousResultIds", Json::array()}}));
  server.send(notification("textDocument/didClose", {{"textDocument", {{"uri", kUri}}}}));
  server.send(request(7, "shutdown", nullptr));
  // Built by hand because `notification` always adds a params member.
  server.send({{"method", "exit"}});
  server.close_input();
  // Output is drained before the wait, so the server cannot block on a full pipe.
  std::vector<Json> out = server.read_to_end();
  EXPECT_EQ(server.wait(), 0) << server.error_output();

  std::vector<Json> frames;
  for (Json& m : out) {
    // Notifications have no id; the null default lets them through the comparison.
    if (m.value("id", Json()) == 1) continue;  // the initialize result
    // Dropped so that whole frames can be compared with the short literals below.
    m.erase("jsonrpc");
    frames.push_back(std::move(m));
  }
  // Three publications, for open, change and close, and six replies, for ids 2 to 7. The checks
  // below index the frames, so a wrong count must stop the test.
  ASSERT_EQ(frames.size(), 9u);
  EXPECT_EQ(frames[0]["method"], "textDocument/publishDiagnostics");
  const Json& opened = frames[0]["params"]["diagnostics"];
  ASSERT_EQ(opened.size(), 1u) << opened.dump();
  EXPECT_EQ(opened[0]["severity"], 1);
  EXPECT_EQ(opened[0]["source"], "tarvek");
  // Lines count from 0, so this is the wire declaration.
  EXPECT_EQ(opened[0]["range"]["start"]["line"], 2);
  EXPECT_EQ(frames[1], Json::parse(R"({"method": "textDocument/publishDiagnostics",
                                        "params": {"uri": "file:///work/top.sv", "diagnostics": []}})"));
  EXPECT_EQ(frames[2], Json::parse(R"({"id": 2, "result": null})"));
  // -32601 is JSON-RPC's code for a method not found, and -32602 below its code for invalid
  // params.
  EXPECT_EQ(
      frames[3],
      Json::parse(
          R"({"id": 3, "error": {"code": -32601, "message": "unhandled method: TextDocument/hover"}})"));
  EXPECT_EQ(frames[4], Json::parse(R"({"id": 4, "error": {"code": -32602,
      "message": "invalid type: null, expected struct RangesFormattingParams"}})"));
  EXPECT_EQ(
      frames[5],
      Json::parse(
          R"({"id": 5, "error": {"code": -32803, "message": "tarvek: `foo` is not a tarvek command."}})"));
  // Asked after the edit and before the close, so the document is still listed, with no findings.
  EXPECT_EQ(frames[6],
            Json::parse(R"({"id": 6, "result": {"items": [{"kind": "full", "uri": "file:///work/top.sv",
      "version": null, "resultId": "2", "items": []}]}})"));
  EXPECT_EQ(frames[7], frames[1]);  // closing clears the editor's diagnostics
  EXPECT_EQ(frames[8], Json::parse(R"({"id": 7, "result": null})"));
}

}  // namespace documents_test
}  // namespace tarvek_e2e

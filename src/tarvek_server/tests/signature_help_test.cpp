// Signature help inside instantiations, asked through the handler over a
// small project on disk.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "project_server.h"
#include "tarvek_server/protocol/uri.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "testing/temp_tree.h"

namespace tarvek_server::server {
namespace signature_help_test {

using json::Json;

class Project : public ProjectServer {
 public:
  Project() {
    tree_.write("fifo.sv",
                "module fifo #(parameter W = 8, parameter string S = \"é😀\", parameter N)\n"
                "  (input logic clk, input logic [W-1:0] din, output logic [W-1:0] dout, q);\nendmodule\n");
    tree_.write("bare.sv", "module bare;\nendmodule\n");
    tree_.write("guarded.sv", "module guarded(\n`ifdef X\n  input a,\n`endif\n  input b);\nendmodule\n");
    tree_.write("dup1.sv", "module dup;\nendmodule\n");
    tree_.write("dup2.sv", "module dup;\nendmodule\n");
    server_->workspace.rebuild_index();
  }

  // Signature help at the "|" of `text`, opened as top.sv.
  Json help(std::string text) {
    const std::size_t at = text.find('|');
    text.erase(at, 1);
    const std::string u = *uri::path_to_uri(tree_.path("top.sv"));
    server_->workspace.set_document(u, text);
    const state::Document* d = server_->workspace.document(u);
    auto outcome = handle_signature_help(server_->workspace,
                                         {{u}, d->positions().position(static_cast<std::uint32_t>(at))});
    EXPECT_TRUE(static_cast<bool>(outcome));
    return outcome ? *outcome : Json();
  }
};

// The active entry: -1 when absent, -2 when the answer is null.
int active(const Json& answer) {
  if (answer.is_null()) return -2;
  return answer.contains("activeParameter") ? answer["activeParameter"].get<int>() : -1;
}

TEST(SignatureHelp, ActiveEntryByPositionAndByName) {
  Project p;
  const struct {
    std::string text;
    int want;
  } cases[] = {
      {"module top; fifo u(|", 0},
      {"module top; fifo u(a, |", 1},
      {"module top; fifo u(a, b, c, d, |", -1},      // more commas than ports
      {"module top; fifo u(a[1, 2], {x, y}, |", 2},  // commas inside brackets do not count
      {"module top; fifo u(s.field, |", 1},          // a positional member select stays positional
      {"module top; fifo u(.din(x|", 1},             // inside a named connection
      {"module top; fifo u(.din(x), |", 1},          // the last name seen
      {"module top; fifo u(.din(x), .*|", -1},       // the wildcard names nothing
      {"module top; fifo u(.DIN(x|", -1},            // names match exactly
      {"module top; fifo u(.q(f(a, b|", 3},          // a call inside a connection
      {"module top; fifo #(.W(4)) u(.dout(|", 2},    // parameterised instantiation, port list
      {"module top; fifo #(1, |", 1},                // parameter list
      {"module top; fifo #(.N(|", 2},
      {"module top; `fifo u(|", -2},       // a macro use names no module
      {"module top; nomod u(|", -2},       // unknown module
      {"module top; dup u(|", -2},         // declared twice
      {"module top; bare u(|", -2},        // no ports
      {"module top; bare #(|", -2},        // no parameters
      {"module top; assign x = f(|", -2},  // not an instantiation
      {"module top; fifo u(a); |", -2},    // the list is closed
  };
  for (const auto& c : cases) EXPECT_EQ(active(p.help(c.text)), c.want) << c.text;
}

TEST(SignatureHelp, LabelsAndUtf16Offsets) {
  Project p;
  const Json ports = p.help("module top; fifo u(|");
  const Json want_ports = Json::parse(R"json({"signatures":[{"label":
      "fifo (input logic clk, input logic [W-1:0] din, output logic [W-1:0] dout, output logic [W-1:0] q)",
      "parameters":[{"label":[6,21]},{"label":[23,46]},{"label":[48,73]},{"label":[75,97]}],
      "activeParameter":0
}],"activeSignature":0,"activeParameter":0
})json");
  EXPECT_EQ(ports, want_ports);
  // "é" takes two bytes and one UTF-16 unit, the emoji four bytes and two units.
  const Json params = p.help("module top; fifo #(|");
  EXPECT_EQ(params["signatures"][0]["label"], "fifo #(W = 8, S = \"é😀\", N)");
  EXPECT_EQ(params["signatures"][0]["parameters"],
            Json::parse(R"([{"label":[7,12]},{"label":[14,23]},{"label":[25,26]}])"));
}

TEST(SignatureHelp, NotesBecomeTheDocumentation) {
  Project p;
  const Json answer = p.help("module top; guarded g(|");
  ASSERT_FALSE(answer.is_null());
  EXPECT_EQ(answer["signatures"][0]["label"], "guarded (input a, input b)");
  EXPECT_TRUE(
      answer["signatures"][0]["documentation"].get<std::string>().starts_with("`guarded`'s port list"));
  EXPECT_FALSE(p.help("module top; fifo u(|")["signatures"][0].contains("documentation"));
}

}  // namespace signature_help_test
}  // namespace tarvek_server::server

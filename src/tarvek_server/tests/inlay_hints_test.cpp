// Inlay hints over positional connections, asked through the handler over a
// small project on disk.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "project_server.h"
#include "tarvek_server/protocol/uri.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "testing/corpus.h"
#include "testing/temp_tree.h"

namespace tarvek_server::server {
namespace inlay_hints_test {

using json::Json;

class Project : public ProjectServer {
 public:
  Project() {
    tree_.write("fifo.sv",
                "module fifo #(parameter W = 8, localparam L = 2, parameter N)\n"
                "  (input logic clk, input logic [W-1:0] din, output logic [W-1:0] dout, q);\nendmodule\n");
    tree_.write("old.v", "module old(a, b);\n  input a;\n  output b;\nendmodule\n");
    tree_.write("guarded.sv", "module guarded(\n`ifdef X\n  input a,\n`endif\n  input b);\nendmodule\n");
    tree_.write("dup1.sv", "module dup(input x);\nendmodule\n");
    tree_.write("dup2.sv", "module dup(input y);\nendmodule\n");
    tree_.write("pkg.sv", "package p;\nendpackage\n");
    tree_.write("macroed.sv",
                "`define TWO input logic a, input logic b\n`define W2 parameter V = 1, parameter X = 2\n"
                "module macroed #(parameter U = 0, `W2, parameter Y = 3)\n"
                "  (input logic c, `TWO, output logic q);\nendmodule\n");
    tree_.write("macroed_old.v", "module macroed_old(c, `AB, q);\n  input c;\n  output q;\nendmodule\n");
    server_->workspace.rebuild_index();
  }

  std::string uri(std::string_view rel) const { return *uri::path_to_uri(tree_.path(rel)); }
  void open(std::string_view rel, std::string text) {
    server_->workspace.set_document(uri(rel), std::move(text));
  }

  // The hints of `text`, opened as top.sv, over the range between its two
  // "|" marks (erased first), or over the whole text without marks; each
  // hint as "line:character label".
  std::string hints(std::string text) {
    const std::size_t from = text.find('|');
    std::size_t to = text.size();
    if (from != std::string::npos) {
      text.erase(from, 1);
      to = text.find('|');
      text.erase(to, 1);
    }
    open("top.sv", text);
    const state::Document* d = server_->workspace.document(uri("top.sv"));
    const convert::Positions positions = d->positions();
    const std::uint32_t start = from == std::string::npos ? 0 : static_cast<std::uint32_t>(from);
    return summary(
        request("top.sv", {positions.position(start), positions.position(static_cast<std::uint32_t>(to))}));
  }

  Json request(std::string_view rel, convert::Range range) {
    auto outcome = handle_inlay_hint(server_->workspace, {{uri(rel)}, range});
    EXPECT_TRUE(static_cast<bool>(outcome));
    return outcome ? *outcome : Json();
  }

  static std::string summary(const Json& answer) {
    std::string out;
    for (const Json& h : answer) {
      out += fmt::format("{}{}:{} {}", out.empty() ? "" : " ", h["position"]["line"].get<int>(),
                         h["position"]["character"].get<int>(), h["label"].get<std::string>());
    }
    return out;
  }
};

TEST(InlayHints, NamePositionalValuesOnly) {
  Project p;
  const struct {
    std::string text;
    std::string want;
  } cases[] = {
      {"module top; fifo u(a, b, c, d); endmodule", "0:19 clk: 0:22 din: 0:25 dout: 0:28 q:"},
      // An empty slot counts but gets no hint.
      {"module top; fifo u(a, , c); endmodule", "0:19 clk: 0:24 dout:"},
      // Values beyond the ports get none.
      {"module top; fifo u(a, b, c, d, e, f); endmodule", "0:19 clk: 0:22 din: 0:25 dout: 0:28 q:"},
      // A value's hint sits at its first token, whatever the value spans.
      {"module top; fifo u({x, y}, s.f[1:0], (z)); endmodule", "0:19 clk: 0:27 din: 0:37 dout:"},
      // Parameters: localparams are not slots; a mixed or `.*`-bearing list gets none.
      {"module top; fifo #(4, 5) u(); endmodule", "0:19 W: 0:22 N:"},
      {"module top; fifo #(4, .N(5)) u(); endmodule", ""},
      {"module top; fifo #(.W(4)) u(a); endmodule", "0:28 clk:"},
      // Named and `.*` instances get none; a positional sibling does.
      {"module top; fifo u1(.clk(a)), u2(b, c), u3(.*); endmodule", "0:33 clk: 0:36 din:"},
      // Non-ANSI headers name their ports in header order.
      {"module top; old u(x, y); endmodule", "0:18 a: 0:21 b:"},
      // Instantiations at file level, in generate blocks and in binds count.
      {"fifo u(a);\nmodule top;\n if (1) begin : g old v(x); end\n bind top old w(y);\nendmodule",
       "0:7 clk: 2:24 a: 3:16 a:"},
      // No single plain definition: twice, never, package-scoped, a macro, or a
      // port list shaped by conditional compilation.
      {"module top; dup u(a); nope v(b); p::fifo w(c); `fifo x(d); guarded y(e); endmodule", ""},
      // A macro standing as an entry of a port or parameter list may declare
      // any number of them: the values from its slot on get none.
      {"module top; macroed #(4, 5, 6, 7) u(x, y, z, w); endmodule", "0:22 U: 0:36 c:"},
      {"module top; macroed_old u(x, y, z); endmodule", "0:26 c:"},
      // Positions count UTF-16 units: "é" is one, "😀" two.
      {"module top; /* é😀 */ fifo u(a); endmodule", "0:29 clk:"},
  };
  for (const auto& c : cases) EXPECT_EQ(p.hints(c.text), c.want) << c.text;
}

TEST(InlayHints, RangeHoldsBothEnds) {
  Project p;
  const struct {
    std::string text;
    std::string want;
  } cases[] = {
      {"module top; fifo u(a, |b, c, |d); endmodule", "0:22 din: 0:25 dout: 0:28 q:"},
      {"module top; fifo u(a, |b, c,| d); endmodule", "0:22 din: 0:25 dout:"},  // d starts one byte after
      {"module top; fifo u(a, b|, c,| d); endmodule", "0:25 dout:"},
      {"module top; fifo u(a, b, c, d|); endmodule|", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(p.hints(c.text), c.want) << c.text;

  // Reversed: the end lies before the start, so the range is its start alone.
  p.open("top.sv", "module top; fifo u(a, b); endmodule");
  EXPECT_EQ(Project::summary(p.request("top.sv", {{0, 22}, {0, 0}})), "0:22 din:");
}

TEST(InlayHints, HintShapeAndSources) {
  Project p;
  p.open("top.sv", "module top; fifo u(a); endmodule");
  const Json answer = p.request("top.sv", {{0, 0}, {1, 0}});
  EXPECT_EQ(
      answer,
      Json::parse(R"([{"position":{"line":0,"character":19},"label":"clk:","kind":2,"paddingRight":true}])"));

  // The defining file's unsaved text names the ports, not the disk's.
  p.open("fifo.sv", "module fifo(input fast, slow);\nendmodule\n");
  EXPECT_EQ(Project::summary(p.request("top.sv", {{0, 0}, {1, 0}})), "0:19 fast:");

  // A document that is not open answers an empty list.
  EXPECT_EQ(p.request("closed.sv", {{0, 0}, {1, 0}}), Json::array());
}

// Over the real-world corpus (scripts/corpus, TARVEK_CORPUS_DIR), indexed as
// one project: every hint of a whole file sits at the start of a token, later
// than the hint before it (each value is painted once, in text order), and
// names something.
TEST(InlayHintsCorpus, HintsSitOnValuesInTextOrder) {
  const auto files = tarvek_testing::corpus_files();
  if (files.empty()) GTEST_SKIP() << "TARVEK_CORPUS_DIR is not set";
  auto [connection, peer] = connection::Connection::memory();
  Server s(state::Workspace{}, connection, protocol::ClientCapabilities{});
  s.workspace.roots = {std::getenv("TARVEK_CORPUS_DIR")};
  s.workspace.rebuild_index();
  long painted = 0;
  for (const auto& file : files) {
    const std::optional<std::string> u = uri::path_to_uri(file.string());
    if (!u) continue;
    s.workspace.set_document(*u, tarvek_testing::read(file));
    const state::Document& d = *s.workspace.document(*u);
    const convert::Positions positions = d.positions();
    std::vector<std::uint32_t> starts;
    for (const auto& token : d.tokens) starts.push_back(token.start);
    const Outcome answer = handle_inlay_hint(s.workspace, {{*u}, {{0, 0}, positions.position(UINT32_MAX)}});
    ASSERT_TRUE(static_cast<bool>(answer)) << file;
    std::optional<std::uint32_t> previous;
    for (const Json& h : *answer) {
      ++painted;
      const convert::Position at{h["position"]["line"].get<std::uint32_t>(),
                                 h["position"]["character"].get<std::uint32_t>()};
      const std::uint32_t offset = positions.offset(at);
      EXPECT_TRUE(std::binary_search(starts.begin(), starts.end(), offset)) << file << " at " << offset;
      EXPECT_TRUE(!previous || *previous < offset) << file << " at " << offset;
      previous = offset;
      const std::string label = h["label"].get<std::string>();
      EXPECT_TRUE(label.size() > 1 && label.back() == ':') << file << " at " << offset;
    }
    s.workspace.close(*u);
  }
  std::cout << "inlay hints: " << painted << " over " << files.size() << " files\n";
}

}  // namespace inlay_hints_test
}  // namespace tarvek_server::server

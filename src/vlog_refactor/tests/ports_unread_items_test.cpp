// Items the parser could not read that may instantiate a module: where port
// operations look for them and how they tell one by its first word.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vlog_refactor/ports/trees.h"
#include "vlog_refactor/ports/unread_items.h"

namespace vlog_refactor::ports {
namespace ports_unread_items_test {

TEST(UnreadItems, ItemFirstWordSkipsAttributesAndComments) {
  const std::pair<std::string, std::string> cases[] = {
      {"cnt u_cnt (.a($clog2(2)'(d)));", "cnt"},
      {"  (* keep *) /* c */ cnt u (", "cnt"},
      {"// c\n  cnt\n  u (", "cnt"},
      {"\\cnt  u (", "cnt"},
      {"pkg::cnt u (", "pkg"},
      // A label starts an assertion or a block, never an instantiation.
      {"cnt: assert property (@(posedge clk) d);", ""},
      {"cnt : assert property (@(posedge clk) d);", ""},
      {"(* keep *)", ""},
      {"(* keep *) cnt u (.a($clog2(2)'(d)));", "cnt"},
      {"", ""},
  };
  for (const auto& [text, word] : cases) EXPECT_EQ(item_first_word(text), word) << text;
}

// The refusal for the unread items of `text` (f.sv) that start with `cnt`;
// empty when there is none.
std::string refusal(const std::string& text) {
  const std::vector<scope::Source> sources = {{"f.sv", text}};
  scope::Scope scope = scope::Scope::build(sources);
  Trees trees;
  const std::vector<std::uint32_t> hosts = {0};
  auto checked = check_unread_instances(scope, hosts, trees, "cnt");
  return checked ? std::string() : checked.error();
}

TEST(UnreadItems, FoundWhereverAnInstantiationMayStand) {
  const std::string bad = "cnt u (.a($clog2(2)'(d)));";
  const std::pair<std::string, std::string> cases[] = {
      {"module top;\n  " + bad + "\nendmodule\n", "f.sv:2"},
      {"module top;\n  (* keep *) " + bad + "\nendmodule\n", "f.sv:2"},
      {"interface top;\n  logic d;\n  " + bad + "\nendinterface\n", "f.sv:3"},
      {"module top;\n  generate\n    " + bad + "\n  endgenerate\nendmodule\n", "f.sv:3"},
      {"module top;\n  if (1) begin : g\n    " + bad + "\n  end\nendmodule\n", "f.sv:3"},
      {"module top;\n  if (0) begin : g\n  end else begin : h\n    " + bad + "\n  end\nendmodule\n",
       "f.sv:4"},
      {"module top;\n  for (genvar i = 0; i < 2; i++) begin : g\n    " + bad + "\n  end\nendmodule\n",
       "f.sv:3"},
      {"module top;\n  case (1)\n    1: begin : g\n      " + bad + "\n    end\n  endcase\nendmodule\n",
       "f.sv:4"},
      // Arms that open the instance twice and close it once.
      {"module top;\n`ifdef A\n  cnt u (.a(x),\n`else\n  cnt u (.a(y),\n`endif\n    .b(z));\nendmodule\n",
       "f.sv:3"},
      // Another module's unread instance, and text that starts otherwise.
      {"module top;\n  cntx u (.a($clog2(2)'(d)));\nendmodule\n", ""},
      {"module top;\n  logic d;\n  assign d = $clog2(2)'(d);\nendmodule\n", ""},
      {"module top;\n  cnt u (.a(d));\nendmodule\n", ""},
  };
  for (const auto& [text, place] : cases) {
    const std::string refused = refusal(text);
    if (place.empty()) {
      EXPECT_EQ(refused, "") << text;
    } else {
      EXPECT_NE(refused.find("at " + place + ", which starts with `cnt`"), std::string::npos) << text << "\n"
                                                                                              << refused;
    }
  }
}

}  // namespace ports_unread_items_test
}  // namespace vlog_refactor::ports

// Headers outside the workspace folder that a project file includes
// (`../inc/x.svh`) are pasted into that file but belong to no project of
// tarvek's: no refactoring edits one, open in the editor or not, and a port
// command whose port or module one spells refuses, naming its line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project_server.h"
#include "tarvek_server/features/port_commands.h"
#include "tarvek_server/protocol/uri.h"
#include "tarvek_server/session/feature_services.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {
namespace outside_headers_test {

using json::Json;

class Project : public ProjectServer {
 public:
  Project() {
    tree_.write("rtl/leaf.sv",
                "module leaf(input logic clk_i, input logic en_i, input logic spare_i, output logic q_o);\n"
                "`include \"../inc/leaf_body.svh\"\n"
                "endmodule\n");
    tree_.write("inc/leaf_body.svh", "always_ff @(posedge clk_i) q_o <= en_i;\n");
    tree_.write("rtl/top.sv",
                "module top(input logic clk, input logic en, output logic q);\n"
                "  leaf u_leaf(.clk_i(clk), .en_i(en), .spare_i(1'b0), .q_o(q));\n"
                "`include \"../inc/extra.svh\"\n"
                "endmodule\n");
    tree_.write("inc/extra.svh", "leaf u_extra(.*);\n");
    server_->workspace.roots = {tree_.path("rtl")};
    server_->workspace.rebuild_index();
  }
  std::string uri(const std::string& rel) const { return *uri::path_to_uri(tree_.path(rel)); }
  std::string open(const std::string& rel) {
    const std::string u = uri(rel);
    server_->workspace.set_document(u, *state::read_file(tree_.path(rel)));
    return u;
  }
  Server& server() { return *server_; }
  // The protocol position of the first `needle` of the one-line-header file `rel`.
  Json position(const std::string& rel, std::string_view needle) const {
    const std::string text = *state::read_file(tree_.path(rel));
    return {{"line", 0}, {"character", static_cast<int>(text.find(needle))}};
  }
  // What a port command answered: "applied", or its refusal.
  std::string command(std::string_view name, const std::vector<Json>& arguments) {
    auto done = ports::execute(*server_, name, arguments);
    return done ? std::string("applied") : done.error();
  }
};

TEST(OutsideHeaders, PortCommandsRefuseWhereAHeaderOutsideTheProjectSpellsThePortOrItsModule) {
  for (const bool header_open : {false, true}) {
    Project p;
    const std::string leaf = p.open("rtl/leaf.sv");
    if (header_open) {
      p.open("inc/leaf_body.svh");
      p.open("inc/extra.svh");
      p.server().workspace.rebuild_index();
    }
    const std::string when = header_open ? "headers open" : "headers closed";
    EXPECT_EQ(
        p.command("tarvek.removePort", {leaf, p.position("rtl/leaf.sv", "en_i")}),
        "`leaf` is written at extra.svh:1, a header outside the files tarvek indexes, which tarvek never "
        "edits; removing port `en_i` from `leaf` was abandoned.")
        << when;
    EXPECT_EQ(
        p.command("tarvek.addPort", {leaf, "leaf", "input logic rst_ni"}),
        "`leaf` is written at extra.svh:1, a header outside the files tarvek indexes, which tarvek never "
        "edits; adding port `rst_ni` to `leaf` was abandoned.")
        << when;
    // No "remove port" action is offered where the command refuses.
    params::CodeActionParams params;
    params.text_document.uri = leaf;
    const Json at = p.position("rtl/leaf.sv", "spare_i");
    params.range.start = params.range.end = {0, at["character"].get<std::uint32_t>()};
    params.only = std::vector<std::string>{"refactor"};
    const Outcome actions = handle_code_action(p.server(), params);
    ASSERT_TRUE(static_cast<bool>(actions)) << when;
    EXPECT_EQ(actions->size(), 0U) << actions->dump() << " " << when;
  }
}

// With only the body header outside, the port it reads still cannot go,
// while a port nothing outside spells can.
TEST(OutsideHeaders, RemovalRefusesAPortThatTheBodyHeaderReads) {
  Project p;
  const std::string leaf = p.open("rtl/leaf.sv");
  const std::string top = p.open("rtl/top.sv");
  // Take the instance header out of the picture.
  p.server().workspace.set_document(top,
                                    "module top(input logic clk, input logic en, output logic q);\n"
                                    "  leaf u_leaf(.clk_i(clk), .en_i(en), .spare_i(1'b0), .q_o(q));\n"
                                    "endmodule\n");
  p.server().workspace.rebuild_index();
  EXPECT_EQ(p.command("tarvek.removePort", {leaf, p.position("rtl/leaf.sv", "en_i")}),
            "`en_i` is still written at leaf_body.svh:1, where tarvek cannot tell that it names something "
            "else; tarvek made no edits.");
  EXPECT_EQ(p.command("tarvek.removePort", {leaf, p.position("rtl/leaf.sv", "spare_i")}), "applied");
}

// A header outside the project that the editor has open is read as an open
// document, yet a rename never edits it: a name it spells is refused.
TEST(OutsideHeaders, RenameNeverEditsAnOpenHeaderOutsideTheProject) {
  Project p;
  p.open("inc/leaf_body.svh");
  p.server().workspace.rebuild_index();
  const std::string leaf = p.open("rtl/leaf.sv");
  const std::string text = *state::read_file(p.server().workspace.roots.front() + "/leaf.sv");
  const auto renamed =
      rename::rename(p.server(), leaf, static_cast<std::uint32_t>(text.find("en_i")), "enable_i");
  ASSERT_FALSE(renamed);
  EXPECT_EQ(
      renamed.error(),
      "`en_i` is also written at leaf_body.svh:1, where tarvek cannot tell that it names something else; "
      "the rename was abandoned.");
}

}  // namespace outside_headers_test
}  // namespace tarvek_server::server

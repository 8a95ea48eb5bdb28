// A hundred thousand nesting levels on one line, opened and diagnosed through
// the server. Each conversion once walked the line from its start, so these
// never answered; CTest's time-out is the only clock here.

#include <gtest/gtest.h>

#include <string>

#include "memory_client.h"
#include "tarvek_server/session/server.h"
#include "testing/nesting.h"

namespace tarvek_server {
namespace deep_nesting_test {

using namespace tarvek_server::memory_client;

class DeepNesting : public ::testing::TestWithParam<std::size_t> {};

TEST_P(DeepNesting, OpensAndPublishesItsDiagnostics) {
  const tarvek_testing::NestedSource source = tarvek_testing::nested_sources(100000)[GetParam()];
  auto [connection, peer] = connection::Connection::memory();
  server::Server server({}, connection, {});
  server.workspace.roots = {"/deep"};
  const std::string uri = "file:///deep/nested.sv";
  ASSERT_TRUE(server.process_batch({notification(
      "textDocument/didOpen",
      {{"textDocument",
        {{"uri", uri}, {"languageId", "systemverilog"}, {"version", 1}, {"text", source.text}}}})}));
  const std::vector<Json> out = sent_json(peer);
  ASSERT_EQ(out.size(), 1u) << source.name;
  EXPECT_EQ(out[0]["method"], "textDocument/publishDiagnostics") << source.name;
  const Json& diagnostics = out[0]["params"]["diagnostics"];
  EXPECT_FALSE(diagnostics.empty()) << source.name;
  // One ASCII line: every position is on line 0, its character a byte offset.
  for (const Json& d : diagnostics) {
    for (const char* end : {"start", "end"}) {
      ASSERT_EQ(d["range"][end]["line"], 0) << source.name << " " << d.dump();
      ASSERT_LE(d["range"][end]["character"].get<std::size_t>(), source.text.size()) << source.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, DeepNesting,
                         ::testing::Range<std::size_t>(0, tarvek_testing::nested_sources(0).size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           std::string name(tarvek_testing::nested_sources(0)[info.param].name);
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace deep_nesting_test
}  // namespace tarvek_server

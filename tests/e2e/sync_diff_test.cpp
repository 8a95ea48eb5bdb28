// Replays long random editing sessions through the server's document
// synchronisation and compares the texts, and the conversions between offsets
// and positions in them, with those of the protocol's reference text-document
// implementation (edit_session.mjs, run by Node). Sessions run with each kind
// of line ends: "\n" and "\r\n"; a lone "\r"; all three mixed.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "tarvek_server/session/server.h"

namespace sync_diff_test {

using tarvek_server::json::Json;
namespace msg = tarvek_server::message;

// Standard output of a command, or none when it fails.
std::optional<std::string> output_of(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return std::nullopt;
  std::string out;
  std::array<char, 1 << 16> buffer;
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
    out.append(buffer.data(), n);
  if (::pclose(pipe.release()) != 0) return std::nullopt;
  return out;
}

msg::Message notification(const std::string& method, Json params) {
  return msg::Notification{method, std::move(params)};
}

// The reference's conversions at one checkpoint, each redone by the server's
// own view of the open document.
void expect_conversions(const tarvek_server::state::Document& d, const Json& samples,
                        const std::string& where) {
  const tarvek_server::convert::Positions positions = d.positions();
  for (const Json& s : samples) {
    const std::uint32_t byte = s["byte"];
    const tarvek_server::convert::Position pos{s["line"], s["character"]};
    const std::string sample = where + ", " + s.dump();
    if (s["way"] == "position") {
      const tarvek_server::convert::Position got = positions.position(byte);
      EXPECT_EQ(got.line, pos.line) << sample;
      EXPECT_EQ(got.character, pos.character) << sample;
    } else {
      EXPECT_EQ(positions.offset(pos), byte) << sample;
    }
  }
}

TEST(E2eSync, MatchesTheReferenceOverLongEditingSessions) {
#ifndef TARVEK_NODE
  GTEST_SKIP() << "node was not found when the tests were configured";
#else
  const std::pair<int, std::string> sessions[] = {{1, "lf"}, {2, "lf"},    {3, "lf"},    {4, "cr"},
                                                  {5, "cr"}, {6, "mixed"}, {7, "mixed"}, {8, "mixed"}};
  for (const auto& [seed, line_ends] : sessions) {
    const std::string command = std::string(TARVEK_NODE) + " '" + TARVEK_E2E_DIR + "/edit_session.mjs' " +
                                std::to_string(seed) + " 3000 " + line_ends;
    auto out = output_of(command);
    ASSERT_TRUE(out) << "failed: " << command;
    const Json session = Json::parse(*out);
    const std::string uri = session["uri"];

    auto [connection, peer] = tarvek_server::connection::Connection::memory();
    tarvek_server::server::Server server({}, connection, {});
    server.workspace.roots = {"/session"};
    auto run = [&](msg::Message m) { ASSERT_TRUE(server.process_batch({std::move(m)})); };
    run(notification(
        "textDocument/didOpen",
        {{"textDocument",
          {{"uri", uri}, {"languageId", "systemverilog"}, {"version", 0}, {"text", session["initial"]}}}}));
    const Json& changes = session["changes"];
    for (std::size_t i = 0; i < changes.size(); ++i) {
      run(notification("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", i + 1}}},
                                                  {"contentChanges", changes[i]}}));
      while (peer.from_server->try_receive()) {
      }
      const std::string key = std::to_string(i + 1);
      if (session["checkpoints"].contains(key)) {
        ASSERT_EQ(*server.workspace.document(uri)->text, session["checkpoints"][key].get<std::string>())
            << "seed " << seed << " (" << line_ends << "): the texts differ after notification " << i + 1
            << " (the previous checkpoint matched)";
        expect_conversions(*server.workspace.document(uri), session["samples"][key],
                           "seed " + std::to_string(seed) + " (" + line_ends + "), notification " + key);
      }
    }
    EXPECT_EQ(*server.workspace.document(uri)->text, session["final"].get<std::string>())
        << "seed " << seed << " (" << line_ends << ")";
    EXPECT_EQ(server.generation, changes.size() + 1);
  }
#endif
}

}  // namespace sync_diff_test

// An editor may close the server's pipes at any moment: Neovim, when the
// server is slow to answer "shutdown" (still indexing), closes its standard
// input, output and error without sending "exit". The server then ends with a
// status, never by a signal, whatever it is doing: waiting for "exit",
// indexing, or reporting an error after "exit".
//
// Each case closes the server's standard error before its input, so the
// server, which cannot end before its input does, reports its error to a
// closed standard error every time; no result depends on timing. A twin case
// with standard error open shows which error that is.

#include <gtest/gtest.h>

#include <string>

#include "server_process.h"
#include "testing/synthetic.h"
#include "testing/temp_tree.h"

namespace tarvek_e2e {
namespace closed_pipes_test {

Json request(Json id, const std::string& method, Json params = nullptr) {
  Json m = {{"id", std::move(id)}, {"method", method}};
  if (!params.is_null()) m["params"] = std::move(params);
  return m;
}
Json notification(const std::string& method, Json params = nullptr) {
  Json m = {{"method", method}};
  if (!params.is_null()) m["params"] = std::move(params);
  return m;
}

const Json kInitialize = request(1, "initialize", Json::object());
const Json kInitialized = notification("initialized", Json::object());
const Json kShutdown = request(90, "shutdown");
const Json kExit = notification("exit");

constexpr const char* kNoExit = "Error: channel disconnected waiting for exit notification\n";

// Standard error closed by the test, or left open as the control.
enum class Errors { Open, Closed };

std::string name(Errors errors) { return errors == Errors::Open ? "stderr open" : "stderr closed"; }

// Closes the server's standard error (unless it stays open) and output, then
// its input, and waits for the server's end.
int close_all_and_wait(ServerProcess& server, Errors errors, std::chrono::seconds deadline = kDeadline) {
  if (errors == Errors::Closed) server.close_errors();
  server.close_output();
  server.close_input();
  return server.wait(deadline);
}

// Neovim's way out: "shutdown", then every pipe closed, no "exit".
TEST(E2eClosedPipes, ShutdownThenEveryPipeClosedWithoutExit) {
  for (Errors errors : {Errors::Open, Errors::Closed}) {
    SCOPED_TRACE(name(errors));
    ServerProcess server;
    server.send(kInitialize);
    server.send(kInitialized);
    server.send(kShutdown);
    EXPECT_EQ(close_all_and_wait(server, errors), 1);
    EXPECT_EQ(server.error_output(), errors == Errors::Open ? kNoExit : "");
  }
}

// The same while the first indexing of a large workspace is under way: the
// pipes close right after the indexing began. (Whether it is still running
// then does not decide the outcome, which is the same either way; with
// hundreds of files to read, parse and analyse it is.)
TEST(E2eClosedPipes, ShutdownThenEveryPipeClosedWhileIndexing) {
  tarvek_testing::ProjectTree tree;
  for (const auto& file : tarvek_testing::synthetic_workspace(600, 4096)) tree.write(file.path, file.text);
  const Json initialize = request(
      1, "initialize",
      {{"rootUri", "file://" + tree.root()}, {"capabilities", {{"window", {{"workDoneProgress", true}}}}}});
  for (Errors errors : {Errors::Open, Errors::Closed}) {
    SCOPED_TRACE(name(errors));
    ServerProcess server;
    server.send(initialize);
    server.send(kInitialized);
    bool began = false;
    while (auto m = server.read()) {
      if (m->value("method", "") == "$/progress" && (*m)["params"]["value"]["kind"] == "begin") {
        began = true;
        break;
      }
    }
    ASSERT_TRUE(began) << "no indexing progress began";
    server.send(kShutdown);
    // The server ends only once the indexing is done: room for a slow machine.
    EXPECT_EQ(close_all_and_wait(server, errors, std::chrono::seconds(300)), 1);
    EXPECT_EQ(server.error_output(), errors == Errors::Open ? kNoExit : "");
  }
}

// After "exit" the server reports that its output failed: the client closed
// the output before the server answered "initialize".
TEST(E2eClosedPipes, OutputErrorReportedAfterExit) {
  for (Errors errors : {Errors::Open, Errors::Closed}) {
    SCOPED_TRACE(name(errors));
    ServerProcess server;
    if (errors == Errors::Closed) server.close_errors();
    server.close_output();
    server.send(kInitialize);
    server.send(kInitialized);
    server.send(kExit);
    server.close_input();
    EXPECT_EQ(server.wait(), 1);
    EXPECT_EQ(server.error_output(), errors == Errors::Open ? "Error: output error: Broken pipe\n" : "");
  }
}

// With nothing to report, a closed standard error changes no status.
TEST(E2eClosedPipes, StandardErrorClosedBeforeExit) {
  const struct {
    std::string name;
    std::vector<Json> client;
  } cases[] = {
      {"shutdown then exit", {kInitialize, kInitialized, kShutdown, kExit}},
      {"exit without shutdown", {kInitialize, kInitialized, kExit}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServerProcess server;
    server.close_errors();
    for (const Json& m : c.client) server.send(m);
    server.close_input();
    server.read_to_end();
    EXPECT_EQ(server.wait(), 0);
  }
}

}  // namespace closed_pipes_test
}  // namespace tarvek_e2e

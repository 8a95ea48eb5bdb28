// The server process from the outside: handshake, exit statuses, the fixed
// texts and the order of frames.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server_process.h"

namespace tarvek_e2e {
namespace lifecycle_test {

// Runs whole sessions against freshly started server processes and compares the frames written,
// the exit status and the standard error with what is expected. Table cases send all their
// messages, close the input and only then read; run_case reduces each frame to a short string so
// that the sequence is compared as one list. Two later tests read between their writes, because
// what they send next, or when, depends on what the server has already written.
Json request(Json id, const std::string& method, Json params = nullptr) {
  Json m = {{"id", std::move(id)}, {"method", method}};
  if (!params.is_null()) m["params"] = std::move(params);
  return m;
}
// Puts "params": null on the wire, which request() cannot do because it takes null to mean no
// params member.
Json request_with_null_params(Json id, const std::string& method) {
  return {{"id", std::move(id)}, {"method", method}, {"params", nullptr}};
}
Json notification(const std::string& method, Json params = nullptr) {
  Json m = {{"method", method}};
  if (!params.is_null()) m["params"] = std::move(params);
  return m;
}

// These messages are shared by many cases. Id 90 is used by no other request here, so "answer 90"
// in a list of shapes always stands for the answer to "shutdown".
const Json kInitialized = notification("initialized", Json::object());
const Json kShutdown = request(90, "shutdown");
const Json kExit = notification("exit");

// The method is tested first because the server's own requests carry an id too and would otherwise
// pass for answers. An error with id 1 and code -32002 becomes "error 1 -32002"; ids are dumped as
// JSON, so a string id keeps its quotes. A message without a method must have an id, as operator[]
// on a const Json adds no missing key.
std::string shape(const Json& m) {
  if (m.contains("method")) return m["method"].get<std::string>();
  if (m.contains("error")) return "error " + m["id"].dump() + " " + m["error"]["code"].dump();
  return "answer " + m["id"].dump();
}

struct Case {
  std::string name;
  std::vector<Json> client;  // sent in order, then input is closed
  int status;
  int error_lines;
  std::vector<std::string> frames;  // shapes of everything the server wrote
  // Gets the parsed frames and the standard error text, for details that shapes and line counts
  // leave out; a case without it is judged by those alone.
  std::function<void(const std::vector<Json>&, const std::string&)> check = nullptr;
};

// The order matters: output is read to its end first, so the server cannot block on a full pipe
// while being waited for, and wait() comes before error_output() because it is what collects that
// text.
void run_case(const Case& c) {
  SCOPED_TRACE(c.name);
  ServerProcess server;
  for (const Json& m : c.client) server.send(m);
  server.close_input();
  const std::vector<Json> out = server.read_to_end();
  EXPECT_EQ(server.wait(), c.status);
  EXPECT_EQ(count_error_lines(server.error_output()), c.error_lines) << server.error_output();
  std::vector<std::string> shapes;
  for (const Json& m : out) shapes.push_back(shape(m));
  EXPECT_EQ(shapes, c.frames);
  if (c.check) c.check(out, server.error_output());
}

TEST(E2eLifecycle, Table) {
  // In these braces a list of pairs that start with a string becomes an object, giving
  // {"capabilities":{"window":{"workDoneProgress":true}}}.
  const Json progress_params = {{"capabilities", {{"window", {{"workDoneProgress", true}}}}}};
  // Only processId has a wrong type. The two capabilities beside it are well formed, so the case
  // can tell which of them still counts: rangesSupport does, workDoneProgress does not.
  const Json odd_params = Json::parse(R"({"processId": "not a number",
      "capabilities": {"window": {"workDoneProgress": true},
                       "textDocument": {"rangeFormatting": {"rangesSupport": true}}}})");
  const Case cases[] = {
      {"a request before initialize gets -32002, then initialize succeeds",
       {request(1, "textDocument/hover", Json::object()), request(2, "initialize", Json::object()),
        kInitialized, kShutdown, kExit},
       0,
       0,
       {"error 1 -32002", "answer 2", "answer 90"},
       [](const std::vector<Json>& out, const std::string&) {
         const std::string text = out[0]["error"]["message"];
         // rfind with position 0 can match only at the very start, so this is a prefix test; the
         // same idiom is used on the error texts below.
         EXPECT_EQ(text.rfind("expected initialize request, got ", 0), 0u) << text;
         EXPECT_NE(text.find("textDocument/hover"), std::string::npos) << text;
       }},
      {"an early initialized is dropped",
       {kInitialized, request(1, "initialize", Json::object()), kInitialized, kShutdown, kExit},
       0,
       0,
       {"answer 1", "answer 90"}},
      {"exit before initialize",
       {kExit},
       1,
       1,
       {},
       [](const std::vector<Json>&, const std::string& err) {
         EXPECT_EQ(err.rfind("Error: expected initialize request, got ", 0), 0u) << err;
       }},
      {"end of input before initialize",
       {},
       1,
       1,
       {},
       [](const std::vector<Json>&, const std::string& err) {
         // Compared whole, newline included, so any further output on standard error fails the
         // case.
         EXPECT_EQ(err, "Error: disconnected channel\n");
       }},
      {"initialize with null parameters: the whole result, nothing else",
       {request_with_null_params(1, "initialize"), kInitialized, kShutdown, kExit},
       0,
       0,
       {"answer 1", "answer 90"},
       [](const std::vector<Json>& out, const std::string&) {
         const Json& result = out[0]["result"];
         // The sizes catch members that the checks below do not name: a capability added to or
         // removed from the server changes the 29 and has to be reflected here.
         EXPECT_EQ(result.size(), 3u);
         EXPECT_EQ(result["capabilities"].size(), 29u);
         EXPECT_EQ(result["serverInfo"], Json::parse(R"({"name": "tarvek-server", "version": "0.10.0"})"));
         EXPECT_EQ(result["offsetEncoding"], "utf-16");
         // A client that does not announce rangesSupport gets a plain true; the next case gets an
         // object in the same place.
         EXPECT_EQ(result["capabilities"]["documentRangeFormattingProvider"], true);
         EXPECT_EQ(result["capabilities"]["typeHierarchyProvider"], true);
       }},
      {"processId as a string: flags all false, yet rangesSupport",
       {request(1, "initialize", odd_params), kInitialized, kShutdown, kExit},
       0,
       0,
       {"answer 1", "answer 90"},  // workDoneProgress was in the undecodable parameters: no progress
       [](const std::vector<Json>& out, const std::string&) {
         EXPECT_EQ(out[0]["result"]["capabilities"]["documentRangeFormattingProvider"],
                   Json::parse(R"({"rangesSupport": true})"));
       }},
      {"a request instead of initialized ends with status 1 and no answer to it",
       {request(1, "initialize", Json::object()), request(2, "textDocument/hover", Json::object())},
       1,
       1,
       {"answer 1"},
       [](const std::vector<Json>&, const std::string& err) {
         // Only the fixed start is compared, leaving the description of the received message after
         // it free to vary.
         EXPECT_EQ(err.rfind("Error: expected initialized notification, got: ", 0), 0u) << err;
       }},
      {"end of input after initialized: everything read is answered, status 0",
       {request(1, "initialize", Json::object()), kInitialized,
        request(2, "textDocument/hover", Json::object())},
       0,
       0,
       {"answer 1", "error 2 -32602"}},
      {"exit without shutdown",
       {request(1, "initialize", Json::object()), kInitialized, kExit},
       0,
       0,
       {"answer 1"}},
      {"shutdown then exit",
       {request(1, "initialize", Json::object()), kInitialized, kShutdown, kExit},
       0,
       0,
       {"answer 1", "answer 90"},
       [](const std::vector<Json>& out, const std::string&) { EXPECT_TRUE(out[1]["result"].is_null()); }},
      {"shutdown then a request",
       {request(1, "initialize", Json::object()), kInitialized, kShutdown, request(3, "x")},
       1,
       1,
       {"answer 1", "answer 90"},
       [](const std::vector<Json>&, const std::string& err) {
         EXPECT_EQ(err.rfind("Error: unexpected message during shutdown: ", 0), 0u) << err;
       }},
      {"shutdown then end of input",
       {request(1, "initialize", Json::object()), kInitialized, kShutdown},
       1,
       1,
       {"answer 1", "answer 90"},
       [](const std::vector<Json>&, const std::string& err) {
         EXPECT_EQ(err, "Error: channel disconnected waiting for exit notification\n");
       }},
      {"with progress support the first progress ends with 0 files indexed",
       {request(1, "initialize", progress_params), kInitialized, kShutdown, kExit},
       0,
       0,
       {"answer 1", "window/workDoneProgress/create", "$/progress", "$/progress", "answer 90"},
       [](const std::vector<Json>& out, const std::string&) {
         // Frame 0 is the answer to initialize, so the creation request is frame 1, and the begin
         // and end reports are 2 and 3. All three have to carry the same token for a client to tie
         // them together.
         EXPECT_EQ(out[1]["id"], "tarvek-0");
         EXPECT_EQ(out[1]["params"], Json::parse(R"({"token": "tarvek-index-0"})"));
         EXPECT_EQ(out[2]["params"], Json::parse(R"({"token": "tarvek-index-0",
             "value": {"kind": "begin", "title": "Indexing Verilog workspace"}})"));
         EXPECT_EQ(out[3]["params"], Json::parse(R"({"token": "tarvek-index-0",
             "value": {"kind": "end", "message": "0 files indexed"}})"));
       }},
  };
  for (const Case& c : cases) run_case(c);
}

// Neovim answers the progress creation the server sent at start-up (or after a
// save) only once it has sent "shutdown"; the session still ends cleanly.
TEST(E2eLifecycle, AnAnswerAfterShutdownIsDropped) {
  // Steps through the session by hand, since the late answer needs the id from a request the
  // server sends by itself.
  ServerProcess server;
  server.send(request(1, "initialize", {{"capabilities", {{"window", {{"workDoneProgress", true}}}}}}));
  server.send(kInitialized);
  std::optional<Json> create;
  // Reads up to the end report, so that no progress frame is left to arrive in front of the answer
  // to "shutdown". The initialize answer has no method, for which value() yields "", and is passed
  // over. The loop also stops when read() returns none.
  while (auto m = server.read()) {
    if (m->value("method", "") == "window/workDoneProgress/create") create = m;
    if (m->value("method", "") == "$/progress" && (*m)["params"]["value"]["kind"] == "end") break;
  }
  ASSERT_TRUE(create.has_value());
  server.send(kShutdown);
  // With the start-up progress consumed, the very next frame has to be the answer to "shutdown".
  const std::optional<Json> answer = server.read();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(shape(*answer), "answer 90");
  // Answers the creation request under the id the server chose, after "shutdown" and before
  // "exit", the only point at which this test differs from an ordinary ending.
  server.send({{"id", (*create)["id"]}, {"result", nullptr}});
  server.send(kExit);
  server.close_input();
  EXPECT_TRUE(server.read_to_end().empty());
  EXPECT_EQ(server.wait(), 0);
  EXPECT_EQ(server.error_output(), "");
}

// Whether the cancel shares its request's batch depends on arrival timing, so
// only what holds either way is checked: exactly one answer, -32800 or -32601.
TEST(E2eLifecycle, CancelInTheSameOrALaterBatch) {
  ServerProcess server;
  server.send(request(1, "initialize", Json::object()));
  server.send(kInitialized);
  // Method "x" is unknown to the server, so if the cancel comes too late the request ends as
  // -32601, method not found.
  server.send(request(5, "x"));
  server.send(notification("$/cancelRequest", {{"id", 5}}));
  server.send(kExit);
  server.close_input();
  const auto out = server.read_to_end();
  EXPECT_EQ(server.wait(), 0);
  // One frame answers initialize and one answers request 5; a third would mean that the request
  // was answered twice. The assertion also guards the indexing below.
  ASSERT_EQ(out.size(), 2u);
  const auto code = out[1]["error"]["code"];
  EXPECT_TRUE(code == -32800 || code == -32601) << out[1];
  if (code == -32800) {
    EXPECT_EQ(out[1]["error"]["message"], "tarvek: request cancelled by the client");
  }
}

// A "shutdown" behind a request that runs long (the test makes every hover
// stall for a minute) is answered within seconds: the request answered before
// keeps its answer, the long one and the one queued behind it get the server's
// cancel, in order, then "shutdown" its answer, and nothing after it. What
// follows ends the process as it ends a session whose last request was quick.
TEST(E2eLifecycle, ShutdownDuringALongRequest) {
  struct Case {
    std::string name;
    std::optional<Json> after;  // none: the input ends
    int status;
    std::string error_output_start;
  };
  const Case cases[] = {
      {"exit", kExit, 0, ""},
      {"end of input", std::nullopt, 1, "Error: channel disconnected waiting for exit notification\n"},
      {"a request", request(7, "x"), 1, "Error: unexpected message during shutdown: "},
  };
  // The child copies the environment when it is spawned, so the variable has to be set before a
  // ServerProcess is constructed. Clearing it in the destructor covers the early return of a
  // failed ASSERT as well, and keeps the stall out of later tests.
  struct StallHovers {  // for the servers this test starts, and no other
    StallHovers() { ::setenv("TARVEK_TEST_STALL_METHOD", "textDocument/hover", 1); }
    ~StallHovers() { ::unsetenv("TARVEK_TEST_STALL_METHOD"); }
  } stall;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerProcess server;
    server.send(request(1, "initialize", Json::object()));
    server.send(kInitialized);
    // Request 2 is answered at once, 3 stalls, and 4 waits behind it, which gives one request in
    // each state when "shutdown" arrives.
    server.send(request(2, "x"));
    server.send(request(3, "textDocument/hover", Json::object()));
    server.send(request(4, "x"));
    const auto sent = std::chrono::steady_clock::now();
    server.send(kShutdown);
    std::vector<Json> answers;
    // Collects answers until the one with id 90, leaving out the server's own requests and
    // notifications. A missing id reads as null, which differs from 90. At end of output or a
    // missed deadline the assertion leaves the test, so the loop cannot spin.
    while (answers.empty() || answers.back().value("id", Json()) != 90) {
      const std::optional<Json> m = server.read();
      ASSERT_TRUE(m.has_value()) << "answers so far: " << answers.size();
      if (!m->contains("method")) answers.push_back(*m);
    }
    // The hover stalls for a minute; the answer comes after the grace.
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(15));
    std::vector<std::string> shapes;
    for (const Json& m : answers) shapes.push_back(shape(m));
    // Request 2 keeps its own -32601, while 3 and 4 get -32802, the protocol's code for a request
    // cancelled by the server.
    EXPECT_EQ(shapes, (std::vector<std::string>{"answer 1", "error 2 -32601", "error 3 -32802",
                                                "error 4 -32802", "answer 90"}));
    EXPECT_EQ(answers[2]["error"]["message"], "tarvek: the server is shutting down");
    if (c.after) server.send(*c.after);
    server.close_input();
    EXPECT_TRUE(server.read_to_end().empty());
    // The limit is well below the minute the hover stalls, so the process has to end without
    // waiting for that request to finish.
    EXPECT_EQ(server.wait(std::chrono::seconds(15)), c.status);
    if (c.status == 0) {
      EXPECT_EQ(server.error_output(), "");
    } else {
      EXPECT_EQ(server.error_output().rfind(c.error_output_start, 0), 0u) << server.error_output();
    }
  }
}

}  // namespace lifecycle_test
}  // namespace tarvek_e2e

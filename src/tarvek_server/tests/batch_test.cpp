/*
 * Drives a Server over an in-memory connection and compares its replies, outcomes and state with
 * exact expected values. Most tests build a new server with make_server, call process_batch or a
 * sending method directly, and then read what reached the peer. Input goes in by two routes:
 * messages passed to process_batch form the batch itself, while messages put in to_server are read
 * only if the server waits on the connection, as it does after a shutdown request. Both the queue
 * and any closed channel must therefore be set up before the call under test.
 */
#include <gtest/gtest.h>

#include "memory_client.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {
namespace batch_test {

using namespace tarvek_server::memory_client;
using std::chrono::seconds;

// The test's end of the connection together with the server that holds the other end, so a test
// can feed, close and inspect both sides.
struct Fixture {
  connection::MemoryPeer peer;
  std::unique_ptr<Server> server;
};

// Starts from an empty workspace. The default capabilities leave out work-done progress, so tests
// that need it must pass their own.
Fixture make_server(protocol::ClientCapabilities client = {}) {
  auto [connection, peer] = connection::Connection::memory();
  return {peer, std::make_unique<Server>(state::Workspace{}, connection, client)};
}

// Flattens the three possible outcomes into one string so that tables can hold them side by side:
// an error keeps its text, true becomes "stop" and false "go on". The error check comes first
// because the value may be read only on success.
std::string outcome_of(const support::Result<bool, std::string>& r) {
  if (!r) return "error: " + r.error();
  return *r ? "stop" : "go on";
}

// Only the error member, without outer braces, so that cancelled() can put the id after it. The
// keys stay in alphabetical order because replies are compared as text.
const std::string kCancelled =
    R"("error":{"code":-32800,"message":"tarvek: request cancelled by the client"})";

// The id is pasted in as raw JSON: 7 gives a number id, while a string id must bring its own
// quotes, as in "7" with the quotes included.
std::string cancelled(const std::string& id) {
  return "{" + kCancelled + R"(,"id":)" + id + R"(,"jsonrpc":"2.0"})";
}
// The answer to a method the server does not know, with the JSON-RPC code for method not found.
// The id is raw JSON here too, but the method name is placed inside quotes.
std::string unhandled(const std::string& id, const std::string& method) {
  return R"({"error":{"code":-32601,"message":"unhandled method: )" + method + R"("},"id":)" + id +
         R"(,"jsonrpc":"2.0"})";
}

// A cancel takes effect only on a request in the same batch, whether it comes before or after it.
// Ids must match in type as well as value: the string "7" leaves request 7 alone, and a null
// parameter or the id 7.0 is ignored.
TEST(Batch, Cancellation) {
  struct Case {
    std::string name;
    // Each inner list is one process_batch call, and all the calls of a case go to the same
    // server, so a cancel could carry over if the server remembered it.
    std::vector<std::vector<Message>> batches;
    std::vector<std::string> sent;
  };
  const Json cancel7 = {{"id", 7}};
  // No document is open, so a hover that really runs answers null. That tells it apart from a
  // cancelled one, which answers with an error.
  const Json hover = {{"textDocument", {{"uri", "file:///a.sv"}}},
                      {"position", {{"line", 0}, {"character", 0}}}};
  const std::string hover_ran = R"({"id":7,"jsonrpc":"2.0","result":null})";
  const Case cases[] = {
      {"cancel after its request in the same batch",
       {{request(7, "textDocument/hover", hover), notification("$/cancelRequest", cancel7)}},
       {cancelled("7")}},
      {"cancel before its request in the same batch",
       {{notification("$/cancelRequest", cancel7), request(7, "textDocument/hover", hover)}},
       {cancelled("7")}},
      {"cancel of a request of another batch",
       {{notification("$/cancelRequest", cancel7)}, {request(7, "textDocument/hover", hover)}},
       {hover_ran}},
      {"cancel of an earlier batch's request",
       {{request(7, "textDocument/hover", hover)}, {notification("$/cancelRequest", cancel7)}},
       {hover_ran}},
      {"two cancels, one cancelled answer",
       {{request(7, "a"), notification("$/cancelRequest", cancel7), notification("$/cancelRequest", cancel7),
         request(8, "b")}},
       {cancelled("7"), unhandled("8", "b")}},
      {"string id does not cancel a number id",
       {{request(7, "a"), notification("$/cancelRequest", {{"id", "7"}})}},
       {unhandled("7", "a")}},
      {"string id cancels the same string id",
       {{request("7", "a"), notification("$/cancelRequest", {{"id", "7"}})}},
       {cancelled(R"("7")")}},
      {"unreadable cancel parameters ignored",
       {{request(7, "a"), notification("$/cancelRequest", Json()),
         notification("$/cancelRequest", {{"id", 7.0}})}},
       {unhandled("7", "a")}},
      {"requests answered in arrival order",
       {{request(1, "x"), notification("textDocument/didOpen", Json::object()), request(2, "y"),
         notification("exit")}},
       {unhandled("1", "x"), unhandled("2", "y")}},
  };
  for (const Case& c : cases) {
    auto f = make_server();
    for (const auto& batch : c.batches)
      EXPECT_EQ(outcome_of(f.server->process_batch(batch)), "go on") << c.name;
    // Compares the whole list after the last batch, so a missing, extra or reordered reply fails
    // the case. Two cancels for request 7 must still give one reply.
    EXPECT_EQ(sent(f.peer), c.sent) << c.name;
  }
}

// After answering shutdown, process_batch itself goes on reading the connection until exit
// arrives. Late responses are skipped, while any other request or notification, a timeout or a
// closed channel ends it with an error.
TEST(Batch, Shutdown) {
  struct Case {
    std::string name;
    std::vector<Message> batch;
    std::vector<Message> after;  // waiting in the connection
    bool close_input;
    std::string outcome;
    std::size_t waits = 1;  // the first for 30 seconds, the others for what is left of them
  };
  // Each read is one recorded wait. In the late answers case the result, the error and the exit
  // take one read each, hence 3; a request after one late answer fails on the second read, hence
  // 2.
  const Case cases[] = {
      {"then exit", {request(1, "shutdown")}, {notification("exit")}, false, "stop"},
      {"late answers to the server's requests are dropped",
       {request(1, "shutdown")},
       {result("tarvek-0", Json()), error("tarvek-1", -32603, "late"), notification("exit")},
       false,
       "stop",
       3},
      {"a request after a late answer",
       {request(1, "shutdown")},
       {result("tarvek-0", Json()), request(2, "textDocument/hover")},
       false,
       R"(error: unexpected message during shutdown: {"id":2,"jsonrpc":"2.0","method":"textDocument/hover"})",
       2},
      {"then another notification",
       {request(1, "shutdown")},
       {notification("textDocument/didSave")},
       false,
       R"(error: unexpected message during shutdown: {"jsonrpc":"2.0","method":"textDocument/didSave"})"},
      {"cancelled shutdown is still a shutdown",
       {request(1, "shutdown"), notification("$/cancelRequest", {{"id", 1}})},
       {notification("exit")},
       false,
       "stop"},
      {"then another request",
       {request(1, "shutdown")},
       {request(2, "textDocument/hover")},
       false,
       R"(error: unexpected message during shutdown: {"id":2,"jsonrpc":"2.0","method":"textDocument/hover"})"},
      {"then nothing", {request(1, "shutdown")}, {}, false, "error: timed out waiting for exit notification"},
      {"then closed input",
       {request(1, "shutdown")},
       {},
       true,
       "error: channel disconnected waiting for exit notification"},
  };
  for (const Case& c : cases) {
    auto f = make_server();
    // Must be queued before process_batch, which does its waiting inside the call; nothing else
    // would deliver these messages.
    for (const auto& m : c.after) f.peer.to_server->send(m);
    if (c.close_input) f.peer.to_server->close();
    EXPECT_EQ(outcome_of(f.server->process_batch(c.batch)), c.outcome) << c.name;
    // The null result is expected in every case, even when the wait then fails or the shutdown was
    // itself cancelled.
    EXPECT_EQ(sent(f.peer), std::vector<std::string>{R"({"id":1,"jsonrpc":"2.0","result":null})"}) << c.name;
    // An assertion rather than an expectation, because front() below must not run on an empty
    // list.
    ASSERT_EQ(f.peer.waits->size(), c.waits) << c.name;
    EXPECT_EQ(f.peer.waits->front(), seconds(30)) << c.name;
    // Later waits get only the time that remains, which depends on the clock, so just the upper
    // bound can be checked.
    for (const auto& wait : *f.peer.waits) EXPECT_LE(wait, seconds(30)) << c.name;
  }
}

TEST(Batch, FailedResponseSendEndsTheBatch) {
  auto f = make_server();
  // Closes the server's outgoing side, so the reply to request 1 already fails and its error ends
  // the batch.
  f.peer.from_server->close();
  auto outcome = f.server->process_batch({request(1, "a"), request(2, "shutdown")});
  EXPECT_EQ(outcome_of(outcome), "error: cannot send a message: the connection to the client is closed");
  EXPECT_TRUE(f.peer.waits->empty());  // the shutdown after it was never handled
}

// Unlike other responses, a shutdown answer that cannot be sent does not end the batch with an
// error: the server still waits, reads exit from the open incoming side and stops.
TEST(Batch, AFailedShutdownAnswerIsIgnored) {
  auto f = make_server();
  f.peer.from_server->close();
  f.peer.to_server->send(notification("exit"));
  EXPECT_EQ(outcome_of(f.server->process_batch({request(1, "shutdown")})), "stop");
}

TEST(Batch, AnswersWithUnknownIdsAreIgnored) {
  auto f = make_server();
  // Planted directly, as if the server had sent a request with this id and were waiting for the
  // answer.
  f.server->pending[RequestId("tarvek-0")] = Pending{Pending::ApplyEdit{"tarvek.addPort"}};
  // tarvek-9 was never asked, and the number 0 is not the string tarvek-0. The first tarvek-0
  // answer removes the pending entry, so the second finds nothing.
  auto outcome = f.server->process_batch({result("tarvek-9", Json()), result(0, Json()),
                                          result("tarvek-0", {{"applied", false}}),
                                          result("tarvek-0", {{"applied", false}})});
  EXPECT_EQ(outcome_of(outcome), "go on");
  EXPECT_TRUE(f.server->pending.empty());
  // Only the first answer to tarvek-0 counts: one shown and one logged message.
  EXPECT_EQ(sent(f.peer).size(), 2u);
}

// An applied edit is silent. A refusal, an error answer or an unreadable result is reported twice
// with the same text, first shown and then logged, and the pending entry is removed either way.
TEST(Batch, ApplyEditAnswers) {
  struct Case {
    std::string name;
    Message answer;
    std::string text;  // empty: nothing sent
  };
  const std::string prefix = "tarvek: tarvek.addPort — the editor did not apply the edit";
  const Case cases[] = {
      {"applied", result("tarvek-3", {{"applied", true}}), ""},
      {"not applied, no reason", result("tarvek-3", {{"applied", false}}), prefix + "."},
      {"not applied with a reason", result("tarvek-3", {{"applied", false}, {"failureReason", "read-only"}}),
       prefix + ": read-only"},
      {"error answer", error("tarvek-3", -32603, "boom"), prefix + ": boom"},
      {"unreadable result", result("tarvek-3", Json::object()), prefix + ": missing field `applied`"},
      {"null result", result("tarvek-3", Json()),
       prefix + ": invalid type: null, expected struct ApplyWorkspaceEditResponse"},
  };
  for (const Case& c : cases) {
    auto f = make_server();
    f.server->pending[RequestId("tarvek-3")] = Pending{Pending::ApplyEdit{"tarvek.addPort"}};
    EXPECT_EQ(outcome_of(f.server->process_batch({c.answer})), "go on") << c.name;
    // Stays empty when text is empty, so the comparison below also proves that nothing was sent.
    std::vector<Json> expected;
    if (!c.text.empty()) {
      expected.push_back({{"jsonrpc", "2.0"},
                          {"method", "window/showMessage"},
                          {"params", {{"type", 1}, {"message", c.text}}}});
      expected.push_back({{"jsonrpc", "2.0"},
                          {"method", "window/logMessage"},
                          {"params", {{"type", 1}, {"message", c.text}}}});
    }
    EXPECT_EQ(sent_json(f.peer), expected) << c.name;
    EXPECT_TRUE(f.server->pending.empty()) << c.name;
  }
}

// Only the first element of an array result is used, wrapped under "tarvek". An empty array, a
// result that is no array and an error answer all give null there.
TEST(Batch, ConfigurationAnswers) {
  struct Case {
    Message answer;
    std::string payload;
  };
  const Case cases[] = {
      {result("c", Json::parse(R"([{"lineLength": 80}, {"x": 1}])")), R"({"tarvek":{"lineLength":80}})"},
      {result("c", Json::array()), R"({"tarvek":null})"},
      {result("c", Json::object()), R"({"tarvek":null})"},
      {result("c", Json()), R"({"tarvek":null})"},
      {error("c", -32601, "no"), R"({"tarvek":null})"},
  };
  for (const Case& c : cases) {
    // The answer must hold a Response, or std::get throws; result and error both build one.
    const auto& response = std::get<Response>(c.answer);
    EXPECT_EQ(configuration_payload(response).dump(), c.payload) << message::describe(c.answer);
    auto f = make_server();
    f.server->pending[RequestId("c")] = Pending{Pending::Configuration{}};
    EXPECT_EQ(outcome_of(f.server->process_batch({c.answer})), "go on");
    EXPECT_TRUE(f.server->pending.empty());
    EXPECT_TRUE(sent(f.peer).empty());
  }
}

TEST(Batch, AThrowingHandlerIsAnsweredInternalError) {
  // The explicit return type is needed because the body only throws and would otherwise be deduced
  // as void. The reply takes its id from the first argument and its message from the exception.
  auto answer = guarded(RequestId(5), []() -> Response { throw std::runtime_error("handler bug"); });
  EXPECT_EQ(message::describe(answer),
            R"({"error":{"code":-32603,"message":"handler bug"},"id":5,"jsonrpc":"2.0"})");
  auto fine = guarded(RequestId(6), [] { return Response::ok(RequestId(6), 1); });
  EXPECT_EQ(message::describe(fine), R"({"id":6,"jsonrpc":"2.0","result":1})");
}

TEST(Sending, BeginIndexingUsesItsOwnCounters) {
  protocol::ClientCapabilities client;
  client.work_done_progress = true;
  auto f = make_server(client);
  // Starts the two counters apart, so that mixing them up would show: request ids run tarvek-4,
  // tarvek-5 while tokens run from tarvek-index-0.
  f.server->request_counter = 4;
  EXPECT_EQ(f.server->begin_indexing(), "tarvek-index-0");
  EXPECT_EQ(f.server->begin_indexing(), "tarvek-index-1");
  EXPECT_EQ(f.server->request_counter, 6u);
  EXPECT_EQ(f.server->progress_counter, 2u);
  // The create requests are not recorded as pending, so the client's answers to them count as
  // unknown ids and are ignored. The begin notification follows at once, without waiting for an
  // answer.
  EXPECT_TRUE(f.server->pending.empty());
  const std::vector<std::string> expected = {
      R"({"id":"tarvek-4","jsonrpc":"2.0","method":"window/workDoneProgress/create","params":{"token":"tarvek-index-0"}})",
      R"({"jsonrpc":"2.0","method":"$/progress","params":{"token":"tarvek-index-0","value":{"kind":"begin","title":"Indexing Verilog workspace"}}})",
      R"({"id":"tarvek-5","jsonrpc":"2.0","method":"window/workDoneProgress/create","params":{"token":"tarvek-index-1"}})",
      R"({"jsonrpc":"2.0","method":"$/progress","params":{"token":"tarvek-index-1","value":{"kind":"begin","title":"Indexing Verilog workspace"}}})",
  };
  EXPECT_EQ(sent(f.peer), expected);
}

TEST(Sending, NothingWithoutProgressSupport) {
  auto f = make_server();
  EXPECT_EQ(f.server->begin_indexing(), std::nullopt);
  // No id may be used up when nothing is sent.
  EXPECT_EQ(f.server->request_counter, 0u);
  EXPECT_TRUE(sent(f.peer).empty());
}

TEST(Sending, NotificationsAreFireAndForget) {
  auto f = make_server();
  Server::notify(f.server->connection, protocol::LogMessage{protocol::MessageType::Warning, "w"});
  Server::notify(f.server->connection, protocol::ShowMessage{protocol::MessageType::Error, "e"});
  Server::progress(f.server->connection, "t", protocol::ProgressEnd{"1 file indexed"});
  // What was sent before the close can still be read, while the later notification vanishes
  // without an error reaching the caller.
  f.peer.from_server->close();
  Server::notify(f.server->connection, protocol::LogMessage{protocol::MessageType::Log, "dropped"});
  const std::vector<std::string> expected = {
      R"({"jsonrpc":"2.0","method":"window/logMessage","params":{"message":"w","type":2}})",
      R"({"jsonrpc":"2.0","method":"window/showMessage","params":{"message":"e","type":1}})",
      R"({"jsonrpc":"2.0","method":"$/progress","params":{"token":"t","value":{"kind":"end","message":"1 file indexed"}}})",
  };
  EXPECT_EQ(sent(f.peer), expected);
}

}  // namespace batch_test
}  // namespace tarvek_server::server

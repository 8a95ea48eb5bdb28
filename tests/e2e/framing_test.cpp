// The byte stream from the outside: frames split across writes, and malformed
// input, which ends the server with status 1 after what came before it.

#include <gtest/gtest.h>

#include "server_process.h"

namespace tarvek_e2e {
namespace framing_test {

std::string frame(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

const std::string kInitialize = frame(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})");
const std::string kInitialized = frame(R"({"jsonrpc":"2.0","method":"initialized","params":{}})");
const std::string kHover = frame(R"({"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":{}})");

TEST(E2eFraming, SplitWritesAndMalformedInput) {
  struct Case {
    std::string name;
    std::vector<std::string> writes;  // after initialize, initialized and a request with id 2
    int status;
    std::string error_start;  // of the one "Error: " line, when status is 1
  };
  const std::string exit = frame(R"({"jsonrpc":"2.0","method":"exit"})");
  const Case cases[] = {
      {"headers and body split across writes",
       {exit.substr(0, 7), exit.substr(7, 12), exit.substr(19, 10), exit.substr(29)},
       0,
       ""},
      {"missing Content-Length",
       {"Content-Type: x\r\n\r\n{}"},
       1,
       "Error: malformed input: message header without"},
      {"garbage header", {"hello\r\n\r\n"}, 1, "Error: malformed input: malformed header line"},
      {"garbled length",
       {"Content-Length: 12ab\r\n\r\n"},
       1,
       "Error: malformed input: invalid Content-Length"},
      {"absurd length",
       {"Content-Length: 4000000000\r\n\r\n"},
       1,
       "Error: malformed input: Content-Length 4000000000"},
      {"body not UTF-8",
       {frame("{\"method\":\"\xC3\x28\"}")},
       1,
       "Error: malformed message: the message is not UTF-8"},
      {"body not JSON", {frame("{\"method\":")}, 1, "Error: malformed message: "},
      {"body not a JSON-RPC message", {frame("[1]")}, 1, "Error: malformed message: invalid type: sequence"},
      {"id of another type",
       {frame(R"({"id":true,"method":"x"})")},
       1,
       "Error: malformed message: invalid type"},
      {"end of input inside a body",
       {"Content-Length: 50\r\n\r\n{\"jsonrpc\""},
       1,
       "Error: malformed input: unexpected end of input inside a message body"},
      {"header block over the limit in lines each well under it",
       {[] {
         std::string lines;
         for (int i = 0; i < 65; ++i) lines += "X-Pad: " + std::string(991, 'p') + "\r\n";
         return lines + "X-End: " + std::string(528, 'e') + "\r\n";  // 65537 bytes in all
       }()},
       1,
       "Error: malformed input: message header exceeds the limit of 65536 bytes"},
      {"end of input inside a header",
       {"Content-Len"},
       1,
       "Error: malformed input: unexpected end of input inside a message header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerProcess server;
    server.write_raw(kInitialize + kInitialized + kHover);
    for (const std::string& w : c.writes) server.write_raw(w);
    server.close_input();
    const auto out = server.read_to_end();
    EXPECT_EQ(server.wait(), c.status);
    // What came before the bad input is still answered (hover without a position).
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1]["id"], 2);
    EXPECT_EQ(out[1]["error"]["code"], -32602);
    const std::string& err = server.error_output();
    if (c.status == 0) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_EQ(count_error_lines(err), 1) << err;
      EXPECT_EQ(err.rfind(c.error_start, 0), 0u) << err;
    }
  }
}

std::string shape(const Json& m) {
  if (m.contains("error")) return "error " + m["id"].dump() + " " + m["error"]["code"].dump();
  if (m.contains("method")) return m["method"].get<std::string>();
  return "answer " + m["id"].dump();
}

// A message whose arrays nest `depth` levels deep, the message itself counted.
std::string deep(const std::string& head, std::size_t depth) {
  return frame(head + R"(,"params":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}");
}

// Copying, describing and writing a JSON value recurse once per level, so a
// message nesting too deep is malformed input wherever it arrives.
TEST(E2eFraming, NestingDeeperThanTheLimitIsMalformedInput) {
  const std::string init =
      frame(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})") + kInitialized;
  const std::string early = frame(R"({"jsonrpc":"2.0","id":7,"method":"textDocument/hover","params":{}})");
  const std::string shutdown = frame(R"({"jsonrpc":"2.0","id":90,"method":"shutdown"})");
  const std::string exit = frame(R"({"jsonrpc":"2.0","method":"exit"})");
  struct Kind {
    std::string name;
    std::string before;                 // written before the deep message
    std::string head;                   // the deep message without its params and closing brace
    std::string after;                  // written after it
    std::vector<std::string> answered;  // before the deep message
    std::vector<std::string> accepted;  // the rest when the depth is allowed
  };
  const Kind kinds[] = {
      {"request before initialize",
       early,
       R"({"jsonrpc":"2.0","id":8,"method":"textDocument/hover")",
       init + shutdown + exit,
       {"error 7 -32002"},
       {"error 8 -32002", "answer 1", "answer 90"}},
      {"notification before initialize",
       early,
       R"({"jsonrpc":"2.0","method":"textDocument/didOpen")",
       init + shutdown + exit,
       {"error 7 -32002"},
       {"answer 1", "answer 90"}},
      {"request after the handshake",
       init + kHover,
       R"({"jsonrpc":"2.0","id":8,"method":"textDocument/hover")",
       shutdown + exit,
       {"answer 1", "error 2 -32602"},
       {"error 8 -32602", "answer 90"}},
      {"notification after the handshake",
       init + kHover,
       R"({"jsonrpc":"2.0","method":"textDocument/didOpen")",
       shutdown + exit,
       {"answer 1", "error 2 -32602"},
       {"answer 90"}},
      {"exit after shutdown",
       init + kHover + shutdown,
       R"({"jsonrpc":"2.0","method":"exit")",
       "",
       {"answer 1", "error 2 -32602", "answer 90"},
       {}},
  };
  for (const Kind& k : kinds) {
    for (const std::size_t depth : {std::size_t{512}, std::size_t{513}, std::size_t{100000}}) {
      SCOPED_TRACE(k.name + " at depth " + std::to_string(depth));
      const bool allowed = depth <= 512;
      ServerProcess server;
      // What follows a refused message must go unread. It is sent in the same
      // write only while that write is small enough to reach the pipe whole;
      // after a large one the server may be gone already.
      const std::string message = deep(k.head, depth);
      server.write_raw(k.before + message + (message.size() < 2048 ? k.after : ""));
      server.close_input();
      const auto out = server.read_to_end();
      std::vector<std::string> shapes;
      for (const Json& m : out) shapes.push_back(shape(m));
      std::vector<std::string> expected = k.answered;
      if (allowed) expected.insert(expected.end(), k.accepted.begin(), k.accepted.end());
      EXPECT_EQ(server.wait(), allowed ? 0 : 1);
      EXPECT_EQ(shapes, expected);
      EXPECT_EQ(
          server.error_output(),
          allowed
              ? ""
              : "Error: malformed message: the message nests arrays and objects deeper than 512 levels\n");
    }
  }
}

TEST(E2eFraming, UnpairedSurrogateEscapeIsReadAsReplacementCharacter) {
  ServerProcess server;
  server.write_raw(kInitialize + kInitialized);
  server.write_raw(frame(R"({"jsonrpc":"2.0","id":3,"method":"x\ud800y"})"));
  server.close_input();
  const auto out = server.read_to_end();
  EXPECT_EQ(server.wait(), 0);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1]["error"]["message"], "unhandled method: x\xEF\xBF\xBDy");
}

TEST(E2eFraming, IdsAreEchoedExactly) {
  ServerProcess server;
  server.write_raw(kInitialize + kInitialized);
  const std::vector<std::string> ids = {"18446744073709551615", "-9223372036854775808", "0", R"("7")",
                                        R"("")"};
  for (const std::string& id : ids)
    server.write_raw(frame(R"({"jsonrpc":"2.0","method":"x","id":)" + id + "}"));
  server.close_input();
  const auto out = server.read_to_end();
  EXPECT_EQ(server.wait(), 0);
  ASSERT_EQ(out.size(), ids.size() + 1);
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(out[i + 1]["id"].dump(), ids[i]);
}

TEST(E2eFraming, ClosedStandardOutputIsAnOutputError) {
  ServerProcess server;
  server.close_output();
  server.write_raw(kInitialize + kInitialized + frame(R"({"jsonrpc":"2.0","method":"exit"})"));
  server.close_input();
  EXPECT_EQ(server.wait(), 1);  // not death by SIGPIPE
  EXPECT_EQ(count_error_lines(server.error_output()), 1) << server.error_output();
  EXPECT_NE(server.error_output().find("Broken pipe"), std::string::npos) << server.error_output();
}

}  // namespace framing_test
}  // namespace tarvek_e2e

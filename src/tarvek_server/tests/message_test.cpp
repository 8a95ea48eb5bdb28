/*
 * Checks how JSON-RPC messages are read from JSON and written out again. Bodies go through
 * `from_json` and back through `to_json`, so one table covers both the accepted messages and the
 * wording of each refusal. The direct writer, `write_text`, is held against literal texts and
 * against the route through a JSON value. Texts are compared whole, so key order, escapes and
 * left-out members all count.
 */
#include "tarvek_server/transport/message.h"

#include <gtest/gtest.h>

#include "tarvek_server/transport/json_text.h"

namespace tarvek_server::message {
namespace message_test {

// Reads a body and writes it back; "error: ..." when it is not a message.
std::string round_trip(const std::string& body) {
  // `from_json` gets JSON that is already parsed, so the refusals in the table concern the shape
  // of a message, not its syntax.
  auto read = from_json(Json::parse(body));
  if (!read) return "error: " + read.error();
  return to_json(*read).dump();
}

TEST(Message, ReadAndEchoTable) {
  struct Case {
    std::string body;
    std::string expected;
  };
  // The ids probe the 64-bit limits: 18446744073709551615 is the largest unsigned value and is
  // kept exactly, while one more is read as floating point and refused, as is 1.0. A null result
  // still counts as a result, but an id alone does not make a response. Output always carries
  // "jsonrpc", even where the body lacks it.
  const Case cases[] = {
      {R"({"jsonrpc":"2.0","id":1,"method":"m","params":{"a":1}})",
       R"({"id":1,"jsonrpc":"2.0","method":"m","params":{"a":1}})"},
      {R"({"jsonrpc":"2.0","id":"x","method":"m"})", R"({"id":"x","jsonrpc":"2.0","method":"m"})"},
      {R"({"id":18446744073709551615,"method":"m"})",
       R"({"id":18446744073709551615,"jsonrpc":"2.0","method":"m"})"},
      {R"({"id":-9223372036854775808,"method":"m"})",
       R"({"id":-9223372036854775808,"jsonrpc":"2.0","method":"m"})"},
      {R"({"id":18446744073709551616,"method":"m"})",
       "error: invalid type: floating point `1.8446744073709552e+19`, expected a request id (integer or "
       "string)"},
      {R"({"id":1.0,"method":"m"})",
       "error: invalid type: floating point `1.0`, expected a request id (integer or string)"},
      {R"({"id":null,"method":"m"})", "error: invalid type: null, expected a request id (integer or string)"},
      {R"({"id":true,"result":1})",
       "error: invalid type: boolean `true`, expected a request id (integer or string)"},
      {R"({"method":"exit"})", R"({"jsonrpc":"2.0","method":"exit"})"},
      {R"({"method":5})", "error: invalid type: integer `5`, expected a method name"},
      {R"({"id":3,"result":null})", R"({"id":3,"jsonrpc":"2.0","result":null})"},
      {R"({"id":3,"error":{"code":-1,"message":"no","data":[1]}})",
       R"({"error":{"code":-1,"data":[1],"message":"no"},"id":3,"jsonrpc":"2.0"})"},
      {R"({"id":3,"error":{"code":"x","message":"no"}})", R"(error: invalid type: string "x", expected i64)"},
      {R"({"id":3})", "error: a response without result or error"},
      {R"({"jsonrpc":"2.0"})", "error: not a JSON-RPC message: no method and no id"},
      {R"([1,2])", "error: invalid type: sequence, expected a JSON-RPC message"},
  };
  for (const Case& c : cases) EXPECT_EQ(round_trip(c.body), c.expected) << c.body;
}

TEST(Message, IdsOfDifferentKindsDiffer) {
  // The number 7 and the string "7" are different ids, so an answer to one must not match the
  // other.
  EXPECT_NE(RequestId(7), RequestId("7"));
  EXPECT_EQ(RequestId(7), *RequestId::from_json(Json::parse("7")));
  EXPECT_EQ(RequestId(-1), *RequestId::from_json(Json::parse("-1")));
  // The largest unsigned value has the same 64 bits as -1, so comparing bits without the sign
  // would wrongly make these equal.
  EXPECT_NE(*RequestId::from_json(Json::parse("18446744073709551615")), RequestId(-1));
}

TEST(Message, DescribeIsOneLineOfJson) {
  // The line break inside the string has to stay escaped, or the description would span two lines.
  const Message m = Request{RequestId(1), "textDocument/hover", Json::parse(R"({"t":"a\nb"})")};
  EXPECT_EQ(describe(m), R"({"id":1,"jsonrpc":"2.0","method":"textDocument/hover","params":{"t":"a\nb"}})");
}

// Messages go out without building their envelope as a JSON value; the text
// is the one the value would write, and a result written as text is spliced
// in unchanged.
TEST(Message, WriteTextOfAnswers) {
  struct Case {
    Message message;
    std::string expected;
  };
  // Keys are given out of order and the accent as an escape: the writer sorts the keys and emits é
  // itself, but keeps the line break escaped.
  const Json result = Json::parse(R"({"z":[1,"\u00e9\n"],"a":null})");
  // The `Written` result keeps "b" before "a", which shows it is not parsed and sorted on the way
  // out. Null params are left out, while an empty array is written.
  const Case cases[] = {
      {Response::ok(RequestId(7), result), R"({"id":7,"jsonrpc":"2.0","result":{"a":null,"z":[1,"é\n"]}})"},
      {Response::ok(RequestId("x\"y"), nullptr), R"({"id":"x\"y","jsonrpc":"2.0","result":null})"},
      {Response{RequestId(2), json::Written{R"([{"b":1,"a":2}])"}},
       R"({"id":2,"jsonrpc":"2.0","result":[{"b":1,"a":2}]})"},
      {Response::error(RequestId(3), -32601, "no\n"),
       R"({"error":{"code":-32601,"message":"no\n"},"id":3,"jsonrpc":"2.0"})"},
      {Notification{"exit", Json()}, R"({"jsonrpc":"2.0","method":"exit"})"},
      {Notification{"m\"", Json::parse(R"({"b":[1],"a":"\u00ff"})")},
       R"({"jsonrpc":"2.0","method":"m\"","params":{"a":"ÿ","b":[1]}})"},
      {Request{RequestId(-4), "r", Json::array()}, R"({"id":-4,"jsonrpc":"2.0","method":"r","params":[]})"},
      {Request{RequestId("i"), "r", Json()}, R"({"id":"i","jsonrpc":"2.0","method":"r"})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(write_text(c.message), c.expected) << c.expected;
    // Responses are skipped because a `Written` one keeps its own key order, while `to_json` turns
    // it into a value whose keys come out sorted. The last check of this test covers a response
    // that holds a plain value.
    if (!std::holds_alternative<Response>(c.message)) {
      EXPECT_EQ(write_text(c.message), json::write_text(to_json(c.message))) << c.expected;
    }
  }
  // Read back, a written result is the value its text holds.
  const Json back = to_json(Response{RequestId(2), json::Written{R"([{"b":1,"a":2}])"}});
  // Compared as values, so the order of the keys does not matter here.
  EXPECT_EQ(back["result"], Json::parse(R"([{"a":2,"b":1}])"));
  EXPECT_EQ(write_text(Response::ok(RequestId(7), result)),
            json::write_text(to_json(Response::ok(RequestId(7), result))));
}

}  // namespace message_test
}  // namespace tarvek_server::message

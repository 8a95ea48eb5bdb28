// Inline completions that close a just-typed construct, asked through the
// handler, and the parenthesis test on its own.

#include "tarvek_server/features/inline_completion.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "vlog_parser/lexer/lexer.h"

namespace tarvek_server::server {
namespace inline_completion_test {

using json::Json;

// Holds one server for a whole test and calls the handler straight on its workspace, so no request
// travels through the in-memory connection.
class Inline {
 public:
  Inline() {
    auto [connection, peer] = connection::Connection::memory();
    server_ = std::make_unique<Server>(state::Workspace{}, connection, protocol::ClientCapabilities{});
  }
  Server& server() { return *server_; }

  // The proposals' texts at the "|" of `text`, opened under `uri`; null: {"null"}.
  std::vector<std::string> at(const std::string& uri, std::string text) {
    const std::size_t cursor = text.find('|');
    text.erase(cursor, 1);
    server_->workspace.set_document(uri, text);
    const state::Document* d = server_->workspace.document(uri);
    const auto pos = d->positions().position(static_cast<std::uint32_t>(cursor));
    auto outcome = handle_inline_completion(server_->workspace, {{uri}, pos});
    EXPECT_TRUE(static_cast<bool>(outcome));
    // A failed outcome also ends here, after the expectation above has recorded it. An answer with
    // no items would give an empty vector instead, so the two stay distinct.
    if (!outcome || outcome->is_null()) return {"null"};
    std::vector<std::string> out;
    for (const Json& item : (*outcome)["items"]) {
      EXPECT_EQ(item["insertText"]["kind"], "snippet");
      // An empty range at the cursor means a proposal only inserts; it replaces none of the typed
      // text.
      EXPECT_EQ(item["range"]["start"], item["range"]["end"]);
      EXPECT_EQ(item["range"]["start"]["line"], pos.line);
      EXPECT_EQ(item["range"]["start"]["character"], pos.character);
      out.push_back(item["insertText"]["value"]);
    }
    return out;
  }

 private:
  std::unique_ptr<Server> server_;
};

// The URI picks the dialect: the `for` proposal declares its index with `int` under .sv but not
// under .v, and the untitled document, which has no extension, gets the .v form.
constexpr const char* kSv = "file:///p/a.sv";
constexpr const char* kV = "file:///p/a.v";
constexpr const char* kUnsaved = "untitled:Untitled-1";

TEST(InlineCompletion, ProposalsPerDialectAndOpenness) {
  Inline t;
  using V = std::vector<std::string>;
  // Begins right after the "(" already typed, so it supplies the condition, the ")" and the block.
  // The `if` and `while` rows share it.
  const std::string cond = "${1:cond}) begin\n\t$0\nend";
  const struct {
    const char* uri;
    std::string text;
    V want;
  } cases[] = {
      {kSv, "module m; always begin if (|\n", V{cond}},
      // Blanks after the cursor; the proposal takes the document's line ends.
      {kSv, "module m; always begin if (|  \r\n", V{"${1:cond}) begin\r\n\t$0\r\nend"}},
      // None in a document with a lone "\r": a proposal's range would land on another line in Neovim.
      {kSv, "module m; always begin if (| \rx = 1;\r", V{"null"}},
      {kSv, "module m; always begin if (| x\n", V{"null"}},  // text after the cursor
      {kSv, "module m; always begin if (a|\n", V{"null"}},   // the condition was begun
      {kSv, "module m; initial while (|\n", V{cond}},
      {kSv, "module m; initial for (|\n", V{"int ${1:i} = 0; $1 < ${2:N}; $1++) begin\n\t$0\nend"}},
      {kV, "module m; initial for (|\n", V{"${1:i} = 0; $1 < ${2:N}; $1 = $1 + 1) begin\n\t$0\nend"}},
      {kUnsaved, "module m; initial for (|\n", V{"${1:i} = 0; $1 < ${2:N}; $1 = $1 + 1) begin\n\t$0\nend"}},
      {kV, "module m; always @(|\n", V{"posedge ${1:clk}) begin\n\t$0\nend", "*) begin\n\t$0\nend"}},
      {kSv, "module m; always_ff @(|\n", V{"posedge ${1:clk}) begin\n\t$0\nend"}},
      {kV, "module m; always_ff @(|\n", V{"null"}},
      {kSv, "module m; initial begin|\nendmodule\n", V{"\n\t$0\nend"}},
      {kSv, "module m; initial begin|\nend\nendmodule\n", V{"null"}},  // already closed
      {kSv, "module m; initial fork|\n", V{"\n\t$0\njoin"}},
      {kSv, "generate|\n", V{"\n\t$0\nendgenerate"}},
      {kSv, "module|\n", V{" ${1:name};\n\t$0\nendmodule"}},
      {kSv, "module m; initial case (|\n", V{"${1:sel})\n\t${2:value}: $0;\n\tdefault: ;\nendcase"}},
      {kSv, "module m; initial casez (|\nendcase\n", V{"null"}},  // the case is closed
      {kSv, "module m; initial case (|\nx = a);\n", V{"null"}},   // a later ")" closes it
      {kSv, "module m; initial if (a) x = (|\n", V{"null"}},      // no keyword before "("
  };
  // The rows share one server, so each text takes the place of the previous one under the same
  // URI. Vectors are compared whole, which makes the order of proposals count: for `always @(` the
  // clocked one comes before "*".
  for (const auto& c : cases) EXPECT_EQ(t.at(c.uri, c.text), c.want) << c.uri << " " << c.text;
}

TEST(InlineCompletion, SettingTurnsItOff) {
  Inline t;
  const std::string text = "module m; initial begin|\n";
  // Set explicitly so the test does not depend on the default. The same text is then asked again
  // on the same server, leaving the setting as the only difference.
  t.server().workspace.settings.inline_templates = true;
  EXPECT_NE(t.at(kSv, text), std::vector<std::string>{"null"});
  t.server().workspace.settings.inline_templates = false;
  EXPECT_EQ(t.at(kSv, text), std::vector<std::string>{"null"});
}

TEST(ParenIsClosed, MatchesParenthesesInOrder) {
  // By byte offset, "(" at 2 pairs with ")" at 12, 6 with 10, and 14 with 16. The ")" at 18 has no
  // partner and must not count for the "(" at 20, which stays open.
  const std::string text = "a ( b ( c ) ) ( ) ) (";
  const auto tokens = vlog_parser::lexer::tokenize(text);
  ASSERT_TRUE(static_cast<bool>(tokens));
  const struct {
    std::uint32_t start;
    bool want;
  } cases[] = {{2, true}, {6, true}, {14, true}, {20, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(inline_templates::paren_is_closed(tokens->tokens(), c.start, c.start + 1), c.want) << c.start;
  }
}

}  // namespace inline_completion_test
}  // namespace tarvek_server::server

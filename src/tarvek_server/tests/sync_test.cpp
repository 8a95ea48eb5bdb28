/*
 * Tests how editor notifications change the stored text and what the server sends back. Edits are
 * first checked on plain strings through apply_changes, then as whole open, change, save and close
 * notifications sent through a server with an in-memory peer. A generation counter on the server
 * steps when a text is stored and again when the workspace is reindexed, and the tests read it to
 * see which of the two took place.
 */
#include "tarvek_server/project/sync.h"

#include <gtest/gtest.h>

#include "memory_client.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server {
namespace sync_test {

using namespace tarvek_server::memory_client;
using params::ContentChange;

// A change without a range replaces the whole text.
ContentChange whole(std::string text) { return {std::nullopt, std::move(text)}; }
ContentChange at(std::uint32_t l1, std::uint32_t c1, std::uint32_t l2, std::uint32_t c2, std::string text) {
  return {convert::Range{{l1, c1}, {l2, c2}}, std::move(text)};
}

TEST(Sync, ApplyChanges) {
  struct Case {
    std::string name;
    std::string text;
    std::vector<ContentChange> changes;
    std::string want;
  };
  // Columns count UTF-16 units and have to be turned into byte offsets. In "a", emoji, "b", column
  // 3 is 1 + 2 units, which is byte 5. Positions beyond a line or the text are clamped: column 5
  // of "a\r\nb" becomes offset 1, before the CR. Some literals are split because a hex escape
  // takes in every hex digit after it, so a "b" written directly behind \x80 would become part of
  // the escape.
  const Case cases[] = {
      {"whole text", "abc", {whole("xyz")}, "xyz"},
      {"insert", "abc", {at(0, 1, 0, 1, "X")}, "aXbc"},
      {"replace across lines", "ab\ncd\nef", {at(0, 1, 2, 1, "-")}, "a-f"},
      {"end before start inserts at start", "abcdef", {at(0, 4, 0, 1, "X")}, "abcdXef"},
      {"end past the last line", "ab\ncd", {at(1, 1, 9, 0, "X")}, "ab\ncX"},
      {"character past the line stops before CRLF", "a\r\nb", {at(0, 5, 0, 5, "X")}, "aX\r\nb"},
      {"delete a CRLF line break", "a\r\nb", {at(0, 1, 1, 0, "")}, "ab"},
      {"a lone CR ends a line", "a\rb\nc", {at(1, 0, 2, 0, "X")}, "a\rXc"},
      {"after a two-byte character", "a\xC3\xA9", {at(0, 1, 0, 1, "X")}, "aX\xC3\xA9"},
      {"surrogate pair counts two",
       "a\xF0\x9F\x98\x80"
       "b",
       {at(0, 3, 0, 4, "X")},
       "a\xF0\x9F\x98\x80X"},
      {"between the halves of a pair: after it",
       "\xF0\x9F\x98\x80"
       "b",
       {at(0, 1, 0, 1, "X")},
       "\xF0\x9F\x98\x80X"
       "b"},
      {"euro sign is one unit",
       "\xE2\x82\xAC"
       "ab",
       {at(0, 1, 0, 2, "")},
       "\xE2\x82\xAC"
       "b"},
      {"offset inside a character is skipped",
       "a\x80"
       "b",
       {at(0, 1, 0, 2, "X")},
       "a\x80"
       "b"},
      {"a skipped event leaves the others",
       "a\x80"
       "b",
       {at(0, 1, 0, 1, "X"), at(0, 0, 0, 0, "Y")},
       "Ya\x80"
       "b"},
      {"second event sees the first's text", "abc", {at(0, 0, 0, 0, "1\n"), at(1, 1, 1, 2, "")}, "1\nac"},
      {"whole text then a range", "abc", {whole("x\ny"), at(1, 0, 1, 1, "z")}, "x\nz"},
      {"non-ASCII insert",
       "ab",
       {at(0, 1, 0, 1, "\xC3\xA9\xF0\x9F\x98\x80"), at(0, 4, 0, 4, "|")},
       "a\xC3\xA9\xF0\x9F\x98\x80|b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sync::apply_changes(c.text, c.changes), c.want) << c.name;
    // Over the line tables an open document keeps for its text.
    const vlog_parser::line_index::LineIndex index(c.text);
    const convert::LineTable table(c.text);
    EXPECT_EQ(sync::apply_changes(c.text, convert::Positions(c.text, index, table), c.changes), c.want)
        << c.name << " (over the document's line tables)";
  }
}

struct Fixture {
  connection::MemoryPeer peer;
  std::unique_ptr<server::Server> server;

  // The batch is processed before this returns, so the effects can be checked on the next line. A
  // failed ASSERT leaves just this helper, not the test that called it.
  void notify(const std::string& method, Json params) {
    auto outcome = server->process_batch({notification(method, std::move(params))});
    ASSERT_TRUE(outcome);
  }
  std::string text(const std::string& uri) {
    const state::Document* d = server->workspace.document(uri);
    return d == nullptr ? "<closed>" : *d->text;
  }
  // The methods of the messages sent since the last call.
  std::vector<std::string> methods() {
    std::vector<std::string> out;
    // Reading empties the peer, so a direct call to sent_json elsewhere also uses up messages that
    // this would have returned. A message without a method is a response.
    for (const Json& m : sent_json(peer)) out.push_back(m.value("method", std::string("<response>")));
    return out;
  }
};

Fixture make_server(protocol::ClientCapabilities client = {}, bool roots = true) {
  auto [connection, peer] = connection::Connection::memory();
  Fixture f{peer, std::make_unique<server::Server>(state::Workspace{}, connection, client)};
  // Having a root decides what opening a file does: with one, opening just stores the text;
  // without, it also triggers a reindex. The folder need not exist for these tests.
  if (roots) f.server->workspace.roots = {"/root"};
  return f;
}

Json opened(const std::string& uri, const std::string& text) {
  return {{"textDocument", {{"uri", uri}, {"languageId", "systemverilog"}, {"version", 1}, {"text", text}}}};
}
// The version is needed even though its value is not checked here: a change sent without one is
// ignored as unreadable.
Json changed(const std::string& uri, Json changes) {
  return {{"textDocument", {{"uri", uri}, {"version", 2}}}, {"contentChanges", std::move(changes)}};
}
Json range(int l1, int c1, int l2, int c2) {
  return {{"start", {{"line", l1}, {"character", c1}}}, {"end", {{"line", l2}, {"character", c2}}}};
}

const std::string kA = "file:///root/a.sv";

TEST(Sync, OpenChangeSaveClose) {
  auto f = make_server();
  f.notify("textDocument/didOpen", opened(kA, "module a;\r\nendmodule\n"));
  EXPECT_EQ(f.server->generation, 1u);
  EXPECT_EQ(f.methods(), std::vector<std::string>{"textDocument/publishDiagnostics"});
  ASSERT_TRUE(f.server->workspace.document(kA)->path);
  EXPECT_EQ(*f.server->workspace.document(kA)->path, "/root/a.sv");

  f.notify("textDocument/didChange", changed(kA, Json::array()));  // nothing changes
  EXPECT_EQ(f.server->generation, 1u);
  EXPECT_TRUE(f.methods().empty());

  // Put in by hand, so that the next change can be seen to clear it.
  f.server->warned.insert(kA);
  // The second range is measured after the first edit. The inserted letter is two bytes but one
  // unit, so column 8 lies right behind it and the "x" lands before the semicolon.
  f.notify("textDocument/didChange", changed(kA, {{{"range", range(0, 7, 0, 8)}, {"text", "\xC3\xA9"}},
                                                  {{"range", range(0, 8, 0, 8)}, {"text", "x"}}}));
  EXPECT_EQ(f.text(kA), "module \xC3\xA9x;\r\nendmodule\n");
  EXPECT_EQ(f.server->generation, 2u);
  EXPECT_FALSE(f.server->warned.count(kA));
  EXPECT_EQ(f.methods(), std::vector<std::string>{"textDocument/publishDiagnostics"});

  f.notify("textDocument/didChange",
           {{"textDocument", {{"uri", kA}}}, {"contentChanges", {{{"text", "x"}}}}});
  EXPECT_EQ(f.text(kA), "module \xC3\xA9x;\r\nendmodule\n") << "unreadable parameters are ignored";

  // Two steps of the generation but a single publication: diagnostics go out once for the save,
  // not once for the text and again for the reindex.
  f.notify("textDocument/didSave", {{"textDocument", {{"uri", kA}}}, {"text", "module s; endmodule\n"}});
  EXPECT_EQ(f.text(kA), "module s; endmodule\n");
  EXPECT_EQ(f.server->generation, 4u);  // the stored text, then the reindex
  EXPECT_EQ(f.methods(), std::vector<std::string>{"textDocument/publishDiagnostics"});

  // Without a text there is nothing to store, so just the reindex steps the generation, from 4 to
  // 5.
  f.notify("textDocument/didSave", {{"textDocument", {{"uri", kA}}}});
  EXPECT_EQ(f.server->generation, 5u);

  // Seeds the token memory so that closing can be seen to drop it.
  f.server->remember_tokens(kA, {{0, 0, 6, 9, 0}});
  f.notify("textDocument/didClose", {{"textDocument", {{"uri", kA}}}});
  EXPECT_EQ(f.text(kA), "<closed>");
  EXPECT_TRUE(f.server->tokens.empty());
  EXPECT_EQ(f.server->generation, 5u);
  const std::vector<Json> frames = sent_json(f.peer);
  ASSERT_EQ(frames.size(), 2u);  // the save's republish, then the close
  // An empty list makes the editor remove the problems it still shows for the closed file.
  EXPECT_EQ(frames[1]["params"], Json::parse(R"({"uri": "file:///root/a.sv", "diagnostics": []})"));
}

TEST(Sync, ChangeOfAnUnopenedDocumentOpensIt) {
  auto f = make_server();
  f.notify("textDocument/didChange", changed("untitled:1", {{{"text", "module m;"}}}));
  EXPECT_EQ(f.text("untitled:1"), "module m;");
  EXPECT_FALSE(f.server->workspace.document("untitled:1")->path);
  const std::vector<Json> frames = sent_json(f.peer);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0]["params"]["uri"], "untitled:1");
  EXPECT_FALSE(frames[0]["params"]["diagnostics"].empty());  // "endmodule" is missing

  f.notify("textDocument/didChange", changed("untitled:2", {{{"range", range(3, 0, 3, 0)}, {"text", "x"}}}));
  EXPECT_EQ(f.text("untitled:2"), "x");
}

TEST(Sync, OpeningWithoutRootsRepublishesEveryDocument) {
  auto f = make_server({}, /*roots=*/false);
  f.notify("textDocument/didOpen", opened("file:///b.sv", ""));
  f.notify("textDocument/didOpen", opened("file:///a.sv", ""));
  EXPECT_EQ(f.server->generation, 4u);  // each open steps it, and so does each reindex
  std::vector<std::string> uris;
  for (const Json& m : sent_json(f.peer)) uris.push_back(m["params"]["uri"]);
  // The first open publishes b. The second publishes both documents in URI order, a before b,
  // since a reindex can change the diagnostics of files that were not touched.
  EXPECT_EQ(uris, (std::vector<std::string>{"file:///b.sv", "file:///a.sv", "file:///b.sv"}));
}

TEST(Sync, PullingClientsAreNeverPushedTo) {
  auto f = make_server({.pull_diagnostics = true});
  f.notify("textDocument/didOpen", opened(kA, "module"));
  f.notify("textDocument/didChange", changed(kA, {{{"text", "x"}}}));
  f.notify("textDocument/didClose", {{"textDocument", {{"uri", kA}}}});
  // This URI was never opened. A client that pulls diagnostics hears nothing about it, while the
  // pushing client below still gets an empty list.
  f.notify("textDocument/didClose", {{"textDocument", {{"uri", "file:///never.sv"}}}});
  EXPECT_TRUE(sent(f.peer).empty());

  auto g = make_server();
  g.notify("textDocument/didClose", {{"textDocument", {{"uri", "file:///never.sv"}}}});
  const std::vector<Json> frames = sent_json(g.peer);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0]["params"], Json::parse(R"({"uri": "file:///never.sv", "diagnostics": []})"));
}

TEST(Sync, TokenMemory) {
  struct Step {
    std::string uri;
    std::string want_id;
  };
  auto f = make_server();
  // One counter serves all documents, so b gets "3" and the next result for a is "4", not a
  // continuation of its own numbering.
  const Step steps[] = {
      {"file:///a.sv", "1"}, {"file:///a.sv", "2"}, {"file:///b.sv", "3"}, {"file:///a.sv", "4"}};
  std::uint32_t n = 0;
  for (const Step& s : steps) {
    // The changing first number makes each step's data distinct, so the checks below prove that
    // the latest result replaced the one before it.
    EXPECT_EQ(f.server->remember_tokens(s.uri, {{n, 0, 1, 2, 0}}), s.want_id) << s.uri;
    ASSERT_TRUE(f.server->tokens.count(s.uri));
    EXPECT_EQ(f.server->tokens.at(s.uri).result_id, s.want_id);
    EXPECT_EQ(f.server->tokens.at(s.uri).data, (std::vector<server::SemanticToken>{{n, 0, 1, 2, 0}}));
    ++n;
  }
  EXPECT_EQ(f.server->tokens.size(), 2u);
  f.notify("textDocument/didOpen", opened("file:///a.sv", "x"));
  f.notify("textDocument/didChange", changed("file:///a.sv", {{{"text", "y"}}}));
  EXPECT_EQ(f.server->tokens.at("file:///a.sv").result_id, "4") << "changes keep the memory";
  f.notify("textDocument/didClose", {{"textDocument", {{"uri", "file:///a.sv"}}}});
  EXPECT_FALSE(f.server->tokens.count("file:///a.sv"));
  EXPECT_TRUE(f.server->tokens.count("file:///b.sv"));
  // Closing forgets the stored tokens but does not reset the counter, so an id handed out earlier
  // is not given to a different result. Empty data is numbered as well.
  EXPECT_EQ(f.server->remember_tokens("file:///a.sv", {}), "5");
}

}  // namespace sync_test
}  // namespace tarvek_server

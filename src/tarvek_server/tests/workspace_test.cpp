// Settings, watchers, workspace notifications and reindexing, played on an
// in-memory connection against a project in a temporary folder.

#include <gtest/gtest.h>

#include "memory_client.h"
#include "tarvek_server/session/server.h"
#include "testing/temp_tree.h"

namespace tarvek_server::server {
namespace workspace_test {

using namespace tarvek_server::memory_client;
using TempTree = tarvek_testing::ProjectTree;

// A server together with the client's end of its connection. The server is declared last and so
// destroyed first, while the tree and the peer still exist.
struct Fixture {
  TempTree tree;
  connection::MemoryPeer peer;
  std::unique_ptr<Server> server;

  void notify(const std::string& method, Json params) {
    // Hands the notification straight to the server instead of going through process_batch, so a
    // test can check the outcome on the next line.
    server->notification(message::Notification{method, std::move(params)});
  }
  // "method id" of each message sent since the last call ("method" alone for
  // notifications).
  std::vector<std::string> sent_lines() {
    std::vector<std::string> out;
    for (const Json& m : sent_json(peer)) {
      // A response carries no method, hence the placeholder. Ids are read as strings, which fits
      // the server's own requests, such as `tarvek-0`.
      std::string line = m.value("method", std::string("<response>"));
      if (m.contains("id")) line += " " + m["id"].get<std::string>();
      out.push_back(line);
    }
    return out;
  }
  // Nothing is percent-encoded, so `relative` has to be a plain name without spaces or other
  // characters that need escaping.
  std::string uri(const std::string& relative) const { return "file://" + tree.path(relative); }
};

// Builds a server over two sources and a file list that names just one of them, so the number of
// indexed files tells whether the list is in force: 1 with it, 2 without. By default the client
// supports no optional feature.
std::unique_ptr<Fixture> make(protocol::ClientCapabilities client = {}) {
  auto f = std::make_unique<Fixture>();
  auto [connection, peer] = connection::Connection::memory();
  f->peer = peer;
  f->server = std::make_unique<Server>(state::Workspace{}, connection, client);
  f->tree.write("rtl/a.sv", "module a; endmodule\n");
  f->tree.write("rtl/b.sv", "module b; endmodule\n");
  // The entry is relative to the folder of the list, not to the root: from lists/ it leads to
  // rtl/a.sv.
  f->tree.write("lists/files.f", "../rtl/a.sv\n");
  // Assigned directly, which does not reindex, so a test starts at generation 0 and can read the
  // generation as a count.
  f->server->workspace.roots = {f->tree.root()};
  return f;
}

TEST(Watchers, Registration) {
  auto none = make();
  // A client without dynamic watchers must get no request, and no registration may be remembered,
  // or a later change would try to withdraw it.
  none->server->register_watchers();
  EXPECT_TRUE(none->sent_lines().empty());
  EXPECT_EQ(none->server->watcher_registration, std::nullopt);

  auto f = make({.dynamic_watchers = true});
  // Starting at 3 shows that the request id comes from the shared counter, while the registration
  // id has a number of its own that starts at 0.
  f->server->request_counter = 3;
  f->server->register_watchers();
  std::vector<Json> frames = sent_json(f->peer);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0]["id"], "tarvek-3");
  EXPECT_EQ(frames[0]["method"], "client/registerCapability");
  EXPECT_EQ(frames[0]["params"], Json::parse(R"({"registrations": [{"id": "tarvek-watched-files-0",
      "method": "workspace/didChangeWatchedFiles",
      "registerOptions": {"watchers": [{"globPattern": "**/*.{v,vh,sv,svh}"}]}}]})"));

  // Setting a file list: reindex, then withdraw and register again with it.
  settings::ClientSettings with_list;
  with_list.filelist = "lists/files.f";
  f->server->apply_settings(with_list);
  EXPECT_EQ(f->server->generation, 1u);
  frames = sent_json(f->peer);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0]["id"], "tarvek-4");
  // `unregisterations` is the protocol's own spelling; correcting it would break the match with
  // clients. The id must be the one registered above, since the client finds the watcher to drop
  // by it.
  EXPECT_EQ(frames[0]["params"], Json::parse(R"({"unregisterations": [{"id": "tarvek-watched-files-0",
      "method": "workspace/didChangeWatchedFiles"}]})"));
  EXPECT_EQ(frames[1]["id"], "tarvek-5");
  const Json watchers = frames[1]["params"]["registrations"][0]["registerOptions"]["watchers"];
  EXPECT_EQ(frames[1]["params"]["registrations"][0]["id"], "tarvek-watched-files-1");
  // The list's glob is the absolute path although the setting is relative. The path is pasted into
  // JSON text, which works only while it holds no quote or backslash.
  EXPECT_EQ(watchers, Json::parse(R"([{"globPattern": "**/*.{v,vh,sv,svh}"}, {"globPattern": ")" +
                                  f->tree.path("lists/files.f") + R"("}])"));
  EXPECT_EQ(f->server->watcher_registration, "tarvek-watched-files-1");
  // Only rtl/a.sv is on the list; rtl/b.sv drops out.
  EXPECT_EQ(f->server->workspace.indexed_files(), 1u);

  // Only the line length changes: nothing happens.
  settings::ClientSettings wider = with_list;
  wider.line_length = 120;
  f->server->apply_settings(wider);
  EXPECT_EQ(f->server->generation, 1u);
  EXPECT_TRUE(f->sent_lines().empty());
  // The new length is in force even though it caused neither a reindex nor a message.
  EXPECT_EQ(f->server->workspace.settings.line_length, 120u);
}

TEST(Watchers, GlobMetacharactersOfTheListAreEscaped) {
  auto f = make({.dynamic_watchers = true});
  f->tree.write("odd[1]/f*.f", "");
  settings::ClientSettings s;
  s.filelist = "odd[1]/f*.f";
  f->server->apply_settings(s);
  const std::vector<Json> frames = sent_json(f->peer);
  ASSERT_FALSE(frames.empty());
  // Entry 0 is the general source pattern, entry 1 the file list. Each `\\` is one backslash, so
  // the wanted end is `odd\[1\]/f\*.f`. The root is expected as it stands, which holds because it
  // has no glob characters.
  EXPECT_EQ(frames.back()["params"]["registrations"][0]["registerOptions"]["watchers"][1]["globPattern"],
            f->tree.root() + "/odd\\[1\\]/f\\*.f");
}

TEST(Configuration, Pull) {
  auto none = make();
  none->server->request_configuration();
  EXPECT_TRUE(none->sent_lines().empty());
  // A request that is not sent must not use up an id either.
  EXPECT_EQ(none->server->request_counter, 0u);

  auto f = make({.configuration_pull = true});
  f->server->request_configuration();
  const std::vector<Json> frames = sent_json(f->peer);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0],
            Json::parse(R"({"jsonrpc": "2.0", "id": "tarvek-0", "method": "workspace/configuration",
      "params": {"items": [{"section": "tarvek"}]}})"));
  // The request stays pending until its answer arrives, because the answer carries only the id and
  // not what was asked.
  ASSERT_EQ(f->server->pending.count(RequestId("tarvek-0")), 1u);

  // The answer puts the settings in force and reindexes for the exclude list.
  auto done =
      f->server->process_batch({result("tarvek-0", Json::parse(R"([{"exclude": ["b.sv"], "indent": 2}])"))});
  ASSERT_TRUE(done.ok());
  EXPECT_TRUE(f->server->pending.empty());
  EXPECT_EQ(f->server->workspace.settings.indent, 2u);
  EXPECT_EQ(f->server->generation, 1u);
  // With b.sv excluded, rtl/a.sv is the one source left.
  EXPECT_EQ(f->server->workspace.indexed_files(), 1u);
}

TEST(Notifications, WhatReindexes) {
  struct Case {
    std::string name;
    std::string method;
    std::string params;  // {tree} stands for the tree's root
    bool list;           // the file list lists/files.f is in force
    int reindexes;
  };
  // A notification reindexes at most once however many of its files matter. A rename counts if
  // either side is watched, so txt to sv reindexes and txt to txt does not. Paths are normalized
  // before they are compared, as `lists/./files.f` shows. Deleting a folder alone does not count,
  // and a change without its type makes the parameters unreadable, so nothing happens.
  const Case cases[] = {
      {"a txt then an sv change: once", "workspace/didChangeWatchedFiles",
       R"({"changes": [{"uri": "file://{tree}/n.txt", "type": 2}, {"uri": "file://{tree}/x.sv", "type": 1},
           {"uri": "file://{tree}/y.sv", "type": 3}]})",
       false, 1},
      {"only a txt change", "workspace/didChangeWatchedFiles",
       R"({"changes": [{"uri": "file://{tree}/n.txt", "type": 2}]})", false, 0},
      {"the file list itself", "workspace/didChangeWatchedFiles",
       R"({"changes": [{"uri": "file://{tree}/lists/files.f", "type": 2}]})", true, 1},
      {"a non-file URI", "workspace/didChangeWatchedFiles",
       R"({"changes": [{"uri": "untitled:x.sv", "type": 2}]})", false, 0},
      {"unreadable parameters", "workspace/didChangeWatchedFiles",
       R"({"changes": [{"uri": "file:///x.sv"}]})", false, 0},
      {"rename txt to sv", "workspace/didRenameFiles",
       R"({"files": [{"oldUri": "file://{tree}/n.txt", "newUri": "file://{tree}/n.sv"}]})", false, 1},
      {"rename txt to txt", "workspace/didRenameFiles",
       R"({"files": [{"oldUri": "file://{tree}/n.txt", "newUri": "file://{tree}/m.txt"}]})", false, 0},
      {"rename of the file list", "workspace/didRenameFiles",
       R"({"files": [{"oldUri": "file://{tree}/lists/./files.f", "newUri": "file://{tree}/l.txt"}]})", true,
       1},
      {"delete an sv file and a folder", "workspace/didDeleteFiles",
       R"({"files": [{"uri": "file://{tree}/rtl"}, {"uri": "file://{tree}/rtl/b.sv"}]})", false, 1},
      {"delete a folder only", "workspace/didDeleteFiles", R"({"files": [{"uri": "file://{tree}/rtl"}]})",
       false, 0},
      {"delete through a non-file URI", "workspace/didDeleteFiles", R"({"files": [{"uri": "vscode:x.sv"}]})",
       false, 0},
  };
  for (const Case& c : cases) {
    auto f = make();
    // Set directly rather than through apply_settings, which would reindex and spoil the count.
    if (c.list) f->server->workspace.settings.filelist = "lists/files.f";
    std::string params = c.params;
    // Replaces every placeholder; 6 is the length of `{tree}`. The search starts from the front
    // each time, so it ends only because the root does not contain the placeholder itself.
    for (std::size_t at; (at = params.find("{tree}")) != std::string::npos;)
      params.replace(at, 6, f->tree.root());
    f->notify(c.method, Json::parse(params));
    EXPECT_EQ(f->server->generation, static_cast<std::uint64_t>(c.reindexes)) << c.name;
  }
}

TEST(Notifications, ConfigurationChanges) {
  struct Case {
    std::string name;
    std::string settings;
    bool pull;
    std::vector<std::string> want_sent;
    std::optional<std::uint32_t> want_line_length;
    int reindexes;
  };
  // Null and an empty object say only that something changed: a client that supports pulling is
  // asked, and the old length of 80 stays until it answers. Any other value is taken as the
  // settings themselves, and what it does not name falls back to the default, written here as no
  // value.
  const Case cases[] = {
      {"null without pull support resets", "null", false, {}, std::nullopt, 1},
      {"null with pull support asks", "null", true, {"workspace/configuration tarvek-0"}, 80, 0},
      {"an empty object with pull support asks", "{}", true, {"workspace/configuration tarvek-0"}, 80, 0},
      {"a pushed value replaces every setting", R"({"tarvek": {"lineLength": 120}})", true, {}, 120, 1},
      {"anything else gives the defaults", R"([1])", true, {}, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    auto f = make({.configuration_pull = c.pull});
    f->server->workspace.settings.line_length = 80;
    // The exclude list is what makes a reset visible as a reindex: dropping it changes which files
    // belong to the project, while a new line length alone reindexes nothing.
    f->server->workspace.settings.exclude = {"x"};
    f->notify("workspace/didChangeConfiguration", {{"settings", Json::parse(c.settings)}});
    EXPECT_EQ(f->sent_lines(), c.want_sent) << c.name;
    EXPECT_EQ(f->server->workspace.settings.line_length, c.want_line_length) << c.name;
    EXPECT_EQ(f->server->generation, static_cast<std::uint64_t>(c.reindexes)) << c.name;
  }
}

TEST(Notifications, WorkspaceFolders) {
  struct Case {
    std::string name;
    std::vector<std::string> added;
    std::vector<std::string> removed;
    std::vector<std::string> want_roots;
    int reindexes;
  };
  // Removals apply before additions, and the result is compared with the roots before. From one,
  // two: removing and adding `one` gives two, one, which differs and reindexes; doing the same
  // with `two` gives one, two again, so nothing happens. A folder that is already a root is not
  // added a second time.
  const Case cases[] = {
      {"adding a root already there", {"one"}, {}, {"one", "two"}, 0},
      {"removing a folder that is no root", {}, {"three"}, {"one", "two"}, 0},
      {"added and removed at once moves it to the end", {"one"}, {"one"}, {"two", "one"}, 1},
      {"the last root added and removed stays", {"two"}, {"two"}, {"one", "two"}, 0},
      {"a new folder, twice", {"three", "three"}, {}, {"one", "two", "three"}, 1},
      {"removal of the first", {}, {"one"}, {"two"}, 1},
  };
  for (const Case& c : cases) {
    auto f = make();
    f->server->workspace.roots = {f->tree.path("one"), f->tree.path("two")};
    // Made arrays explicitly, since a default Json is null and a case without folders must still
    // send an empty list.
    Json added = Json::array();
    Json removed = Json::array();
    for (const auto& a : c.added) added.push_back({{"uri", f->uri(a)}, {"name", a}});
    for (const auto& r : c.removed) removed.push_back({{"uri", f->uri(r)}, {"name", r}});
    // Each case also removes a folder that is not on disk, with the same last name as a root. It
    // must be ignored, or `one` would vanish from the cases that keep it.
    removed.push_back({{"uri", "https://example.com/one"}, {"name", "web"}});
    f->notify("workspace/didChangeWorkspaceFolders", {{"event", {{"added", added}, {"removed", removed}}}});
    std::vector<std::string> want;
    for (const auto& r : c.want_roots) want.push_back(f->tree.path(r));
    EXPECT_EQ(f->server->workspace.roots, want) << c.name;
    EXPECT_EQ(f->server->generation, static_cast<std::uint64_t>(c.reindexes)) << c.name;
  }
}

TEST(Notifications, FolderChangesFollowTheFileList) {
  auto f = make({.dynamic_watchers = true});
  f->tree.write("two/tarvek.toml", "filelist = \"files.f\"\n");
  f->tree.write("two/files.f", "");
  f->server->workspace.roots = {f->tree.path("one")};
  // The added folder brings a configuration that names a file list, so the watchers must follow.
  // Nothing was registered before, hence a single register request with no withdrawal ahead of it.
  f->notify(
      "workspace/didChangeWorkspaceFolders",
      {{"event", {{"added", {{{"uri", f->uri("two")}, {"name", "two"}}}}, {"removed", Json::array()}}}});
  EXPECT_EQ(f->server->generation, 1u);
  EXPECT_EQ(f->sent_lines(), std::vector<std::string>{"client/registerCapability tarvek-0"});
}

TEST(Reindex, ProgressRefreshScopeAndRepublish) {
  auto f = make({.work_done_progress = true, .code_lens_refresh = true});
  // The list does not exist, which forces the fallback to the whole workspace and the note about
  // it.
  f->server->workspace.settings.filelist = "lists/missing.f";
  f->notify("textDocument/didOpen", {{"textDocument",
                                      {{"uri", f->uri("rtl/a.sv")},
                                       {"languageId", "systemverilog"},
                                       {"version", 1},
                                       {"text", "module a; endmodule\n"}}}});
  (void)sent_json(f->peer);
  f->server->reindex();
  const std::vector<Json> frames = sent_json(f->peer);
  // The order is part of the check: the progress token is created before it is used, the lenses
  // are refreshed after indexing ends, then come the notes and last the diagnostics of the open
  // document. The peer answers nothing here, so the server must not wait for a reply to the create
  // request.
  ASSERT_EQ(frames.size(), 7u);
  EXPECT_EQ(frames[0]["method"], "window/workDoneProgress/create");
  EXPECT_EQ(frames[0]["id"], "tarvek-0");
  EXPECT_EQ(frames[1]["params"]["value"],
            Json::parse(R"({"kind": "begin", "title": "Indexing Verilog workspace"})"));
  // Both sources are counted because the missing list was not applied.
  EXPECT_EQ(frames[2]["params"], Json::parse(R"({"token": "tarvek-index-0",
      "value": {"kind": "end", "message": "2 files indexed"}})"));
  EXPECT_EQ(frames[3],
            Json::parse(R"({"jsonrpc": "2.0", "id": "tarvek-1", "method": "workspace/codeLens/refresh"})"));
  const std::string note = "tarvek: " + f->tree.path("lists/missing.f") +
                           ": No such file or directory \u2014 indexing the workspace instead";
  EXPECT_EQ(frames[4]["params"], (Json{{"type", 2}, {"message", note}}));
  EXPECT_EQ(frames[4]["method"], "window/logMessage");
  EXPECT_EQ(frames[5]["params"], (Json{{"type", 2}, {"message", note}}));
  EXPECT_EQ(frames[5]["method"], "window/showMessage");
  EXPECT_EQ(frames[6]["method"], "textDocument/publishDiagnostics");
  // The generation is not a pure count of reindexes: it stands at 2 after one opened document and
  // one reindex.
  EXPECT_EQ(f->server->generation, 2u);
  // Two ids are used, by the create and the refresh requests; the notifications between them take
  // none.
  EXPECT_EQ(f->server->request_counter, 2u);
}

TEST(Messages, ScopeConfigAndFormatting) {
  auto f = make();
  // Each note goes to the log, but only one popup is shown: the first note, with the number of the
  // others when there are more. Three notes give four messages, none gives none, and a single one
  // gives two.
  Server::report_scope(f->server->connection, {"one", "two", "three"});
  Server::report_scope(f->server->connection, {});
  Server::report_scope(f->server->connection, {"only"});
  std::vector<Json> frames = sent_json(f->peer);
  std::vector<std::string> lines;
  for (const Json& m : frames) {
    lines.push_back(m["method"].get<std::string>() + " " + std::to_string(m["params"]["type"].get<int>()) +
                    " " + m["params"]["message"].get<std::string>());
  }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "window/logMessage 2 tarvek: one",
                       "window/logMessage 2 tarvek: two",
                       "window/logMessage 2 tarvek: three",
                       "window/showMessage 2 tarvek: one (and 2 more \u2014 see the tarvek log)",
                       "window/logMessage 2 tarvek: only",
                       "window/showMessage 2 tarvek: only",
                   }));

  // No problem means no message, and the same problem for the same document is told once, so three
  // calls leave two frames.
  f->server->warn_about_config("file:///a.sv", std::nullopt);
  f->server->warn_about_config("file:///a.sv", "tarvek.toml:1: bad");
  f->server->warn_about_config("file:///a.sv", "tarvek.toml:1: bad");
  frames = sent_json(f->peer);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0]["method"], "window/showMessage");
  EXPECT_EQ(frames[1]["method"], "window/logMessage");
  EXPECT_EQ(frames[1]["params"]["message"],
            "tarvek: tarvek.toml:1: bad \u2014 formatting with default settings");
  EXPECT_EQ(frames[1]["params"]["type"], 2);

  // No change and failure both answer with an empty array, which leaves the client's text alone. A
  // failure can be told apart only by the messages it sends, which is why the first two calls must
  // add no frames.
  auto none = Server::edits(f->server->connection, {FormattingOutcome::NoChange{}});
  EXPECT_EQ(*none, Json::array());
  auto one = Server::edits(f->server->connection, {protocol::TextEdit{{{0, 0}, {1, 0}}, "x"}});
  EXPECT_EQ(one->size(), 1u);
  auto failed = Server::edits(f->server->connection, {FormattingOutcome::Failed{"lex error: 1:1: bad"}});
  EXPECT_EQ(*failed, Json::array());
  frames = sent_json(f->peer);
  ASSERT_EQ(frames.size(), 2u);
  // Type 1 is an error in the protocol and type 2, used for the notes above, a warning.
  EXPECT_EQ(frames[0]["params"],
            (Json{{"type", 1}, {"message", "tarvek: cannot format \u2014 lex error: 1:1: bad"}}));
  EXPECT_EQ(frames[0]["method"], "window/showMessage");
  EXPECT_EQ(frames[1]["method"], "window/logMessage");
}

}  // namespace workspace_test
}  // namespace tarvek_server::server

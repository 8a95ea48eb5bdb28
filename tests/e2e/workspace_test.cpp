// A small project on disk (a configuration file naming a file list with an
// include directory) indexed by the server over the pipes: progress, scope
// notes, watcher registration, the configuration pull, reindexing on save,
// on setting changes and on watched files, and "workspace/symbol".

#include <gtest/gtest.h>

#include "server_process.h"
#include "testing/temp_tree.h"

namespace tarvek_e2e {
namespace workspace_test {

using TempTree = tarvek_testing::ProjectTree;

// The id is taken as Json, so a caller can pass a number or a string; a null `params` stays in the
// message as JSON null, as the shutdown request below uses it.
Json request(Json id, const std::string& method, Json params) {
  return {{"id", std::move(id)}, {"method", method}, {"params", std::move(params)}};
}
Json notification(const std::string& method, Json params) {
  return {{"method", method}, {"params", std::move(params)}};
}
// The id is a string here because the requests the server makes itself carry ids such as
// "tarvek-0", while the test numbers its own 1 to 7.
Json answer(const std::string& id, Json result) { return {{"id", id}, {"result", std::move(result)}}; }

// "method id" for requests, "method" for notifications, "answer id" for responses.
std::string shape(const Json& m) {
  std::string out = m.contains("method") ? m["method"].get<std::string>() : "answer";
  // A string id is taken raw, since dump() would put quotes around it: "tarvek-0" gives `...
  // tarvek-0`, the number 2 gives `answer 2`.
  if (m.contains("id")) out += " " + (m["id"].is_string() ? m["id"].get<std::string>() : m["id"].dump());
  return out;
}

// Every frame up to and including the answer to request `id`.
std::vector<Json> until_answer(ServerProcess& server, int id) {
  std::vector<Json> out;
  while (auto m = server.read()) {
    // Dropped so that frames hold just the members the expectations are about.
    m->erase("jsonrpc");
    out.push_back(*m);
    // The server's own requests have an id too, so a frame counts as the answer only without a
    // "method". Frames after the answer stay unread for the next call.
    if (!m->contains("method") && m->value("id", Json()) == id) return out;
  }
  // This failure does not stop the test by itself; the caller's ASSERT_EQ on the shapes does,
  // before it indexes into a list that is too short.
  ADD_FAILURE() << "no answer to request " << id;
  return out;
}

std::vector<std::string> shapes(const std::vector<Json>& frames) {
  std::vector<std::string> out;
  for (const Json& m : frames) out.push_back(shape(m));
  return out;
}

// The names and files of a "workspace/symbol" answer.
std::vector<std::string> symbols(const Json& answer, const TempTree& tree) {
  std::vector<std::string> out;
  for (const Json& s : answer["result"]) {
    std::string uri = s["location"]["uri"];
    out.push_back(s["name"].get<std::string>() + " " + uri.substr(("file://" + tree.root() + "/").size()));
  }
  return out;
}

// One server session in which each step builds on the one before: the files on disk, the settings
// and the server's request counter carry over. The counter runs from tarvek-0 to tarvek-7 over all
// kinds of server requests, so a request added or dropped in one step shifts the ids expected in
// later ones.
TEST(E2eWorkspace, IndexWatchAndReindex) {
  TempTree tree;
  tree.write("tarvek.toml", "filelist = \"sources.f\"\n");
  tree.write("sources.f", "+incdir+include\nrtl/top.sv\nrtl/child.sv\nrtl/gone.sv\n");
  tree.write("include/defs.svh", "`define WIDTH 8\n");
  tree.write("rtl/top.sv", "`include \"defs.svh\"\nmodule top;\n  child u();\nendmodule\n");
  tree.write("rtl/child.sv", "module child;\nendmodule\n");
  tree.write("rtl/extra.sv", "module extra;\nendmodule\n");
  tree.write("other.f", "rtl/extra.sv\n");
  const std::string root_uri = "file://" + tree.root();

  ServerProcess server;
  // Under the protocol a server may send progress creation, configuration and registration
  // requests only to a client that announces them, so the frames expected below depend on these
  // capabilities.
  server.send(
      request(1, "initialize",
              {{"workspaceFolders", {{{"uri", root_uri}, {"name", "project"}}}},
               {"capabilities",
                {{"window", {{"workDoneProgress", true}}},
                 {"workspace",
                  {{"configuration", true}, {"didChangeWatchedFiles", {{"dynamicRegistration", true}}}}}}}}));
  server.send(notification("initialized", Json::object()));
  // The query also marks the end of the step: its answer comes after the frames of the indexing,
  // so reading up to it collects them all. Upper case "CHI" finds `child`, so matching ignores
  // case.
  server.send(request(2, "workspace/symbol", {{"query", "CHI"}}));
  std::vector<Json> frames = until_answer(server, 2);
  // ASSERT, because the checks that follow pick frames by position.
  ASSERT_EQ(shapes(frames),
            (std::vector<std::string>{"answer 1", "window/workDoneProgress/create tarvek-0", "$/progress",
                                      "$/progress", "window/logMessage", "window/showMessage",
                                      "client/registerCapability tarvek-1",
                                      "workspace/configuration tarvek-2", "answer 2"}));
  EXPECT_EQ(frames[1]["params"], Json::parse(R"({"token": "tarvek-index-0"})"));
  EXPECT_EQ(frames[2]["params"], Json::parse(R"({"token": "tarvek-index-0",
      "value": {"kind": "begin", "title": "Indexing Verilog workspace"}})"));
  EXPECT_EQ(frames[3]["params"], Json::parse(R"({"token": "tarvek-index-0",
      "value": {"kind": "end", "message": "2 files indexed"}})"));
  const std::string note =
      "tarvek: " + tree.path("sources.f") + ":4: no such file `rtl/gone.sv`, skipping it";
  // Type 2 is a warning; the same note goes to the log and to the user.
  EXPECT_EQ(frames[4]["params"], (Json{{"type", 2}, {"message", note}}));
  EXPECT_EQ(frames[5]["params"], (Json{{"type", 2}, {"message", note}}));
  EXPECT_EQ(frames[6]["params"]["registrations"][0]["id"], "tarvek-watched-files-0");
  // The list needs a watcher of its own because the source pattern does not cover `.f`.
  EXPECT_EQ(frames[6]["params"]["registrations"][0]["registerOptions"]["watchers"],
            (Json{{{"globPattern", "**/*.{v,vh,sv,svh}"}}, {{"globPattern", tree.path("sources.f")}}}));
  EXPECT_EQ(frames[7]["params"], Json::parse(R"({"items": [{"section": "tarvek"}]})"));
  EXPECT_EQ(symbols(frames[8], tree), std::vector<std::string>{"child rtl/child.sv"});
  // Kind 5 is Class in the protocol. In `module child;` the name starts after the seven characters
  // of "module " and ends before character 12.
  EXPECT_EQ(frames[8]["result"][0]["kind"], 5);
  EXPECT_EQ(frames[8]["result"][0]["location"]["range"], Json::parse(R"({"start": {"line": 0, "character": 7},
      "end": {"line": 0, "character": 12}})"));

  // The client's answers; settings that equal the defaults change nothing.
  server.send(answer("tarvek-0", nullptr));
  server.send(answer("tarvek-1", nullptr));
  // A configuration answer is an array with one entry for each item asked for, here one empty
  // object.
  server.send(answer("tarvek-2", Json::array({Json::object()})));
  server.send(request(3, "workspace/symbol", {{"query", ""}}));
  frames = until_answer(server, 3);
  // No progress frames before the answer, so the pulled settings started no reindexing.
  ASSERT_EQ(shapes(frames), std::vector<std::string>{"answer 3"});
  EXPECT_EQ(symbols(frames[0], tree), (std::vector<std::string>{"child rtl/child.sv", "top rtl/top.sv"}));

  // A module renamed on disk reaches the index with the save.
  tree.write("rtl/child.sv", "module kid;\nendmodule\n");
  // The notification carries no text, so the new module name can only come from disk.
  server.send(
      notification("textDocument/didSave", {{"textDocument", {{"uri", root_uri + "/rtl/child.sv"}}}}));
  // "i" would match the old `child` as well as `kid`, so the single result also shows that the old
  // name is gone.
  server.send(request(4, "workspace/symbol", {{"query", "i"}}));
  frames = until_answer(server, 4);
  ASSERT_EQ(shapes(frames),
            (std::vector<std::string>{"window/workDoneProgress/create tarvek-3", "$/progress", "$/progress",
                                      "window/logMessage", "window/showMessage", "answer 4"}));
  EXPECT_EQ(frames[2]["params"]["value"]["message"], "2 files indexed");
  EXPECT_EQ(symbols(frames[5], tree), std::vector<std::string>{"kid rtl/child.sv"});

  // A changed file-list setting reindexes and moves the watchers to the new list.
  server.send(notification("workspace/didChangeConfiguration",
                           {{"settings", {{"tarvek", {{"filelist", "other.f"}}}}}}));
  server.send(request(5, "workspace/symbol", {{"query", ""}}));
  frames = until_answer(server, 5);
  ASSERT_EQ(shapes(frames), (std::vector<std::string>{"window/workDoneProgress/create tarvek-4", "$/progress",
                                                      "$/progress", "client/unregisterCapability tarvek-5",
                                                      "client/registerCapability tarvek-6", "answer 5"}));
  // `other.f` lists just `rtl/extra.sv`, hence the singular, and with no missing file there is no
  // note.
  EXPECT_EQ(frames[2]["params"]["value"]["message"], "1 file indexed");
  EXPECT_EQ(frames[3]["params"]["unregisterations"][0]["id"], "tarvek-watched-files-0");
  EXPECT_EQ(frames[4]["params"]["registrations"][0]["id"], "tarvek-watched-files-1");
  EXPECT_EQ(frames[4]["params"]["registrations"][0]["registerOptions"]["watchers"][1]["globPattern"],
            tree.path("other.f"));
  EXPECT_EQ(symbols(frames[5], tree), std::vector<std::string>{"extra rtl/extra.sv"});

  // A watched change of the list (not a source extension) reindexes; a text file does not.
  tree.write("other.f", "rtl/extra.sv\nrtl/child.sv\n");
  // The list shares this notification with a text file, and the two together give one pass.
  server.send(notification(
      "workspace/didChangeWatchedFiles",
      {{"changes",
        {{{"uri", root_uri + "/notes.txt"}, {"type", 2}}, {{"uri", root_uri + "/other.f"}, {"type", 2}}}}}));
  server.send(notification("workspace/didChangeWatchedFiles",
                           {{"changes", {{{"uri", root_uri + "/notes.txt"}, {"type", 1}}}}}));
  server.send(request(6, "workspace/symbol", {{"query", ""}}));
  frames = until_answer(server, 6);
  // A single progress run for both notifications: the second one, with only `notes.txt`, adds
  // none.
  ASSERT_EQ(shapes(frames), (std::vector<std::string>{"window/workDoneProgress/create tarvek-7", "$/progress",
                                                      "$/progress", "answer 6"}));
  EXPECT_EQ(frames[2]["params"]["value"]["message"], "2 files indexed");
  // `child.sv` still holds the module renamed above, and `top` is absent because `other.f` does
  // not list it.
  EXPECT_EQ(symbols(frames[3], tree), (std::vector<std::string>{"extra rtl/extra.sv", "kid rtl/child.sv"}));

  server.send(request(7, "shutdown", nullptr));
  // The protocol asks for exit code 0 only when shutdown came before exit, which the check on
  // wait() relies on.
  server.send({{"method", "exit"}});
  server.close_input();
  server.read_to_end();
  EXPECT_EQ(server.wait(), 0) << server.error_output();
}

}  // namespace workspace_test
}  // namespace tarvek_e2e

// What the requests that read the project through a refactoring scope keep
// between them: while nothing changed, a request builds no index of words,
// lists no file's pastes, looks for no macro that pastes and reads no unit
// again; a change of a document, of a file on disk, of the file list or of a
// setting drops what was read, and the next answer reads the change.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "project_server.h"
#include "tarvek_server/features/port_commands.h"
#include "tarvek_server/protocol/uri.h"
#include "tarvek_server/session/feature_services.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {
namespace kept_reading_test {

using json::Json;
using Built = vlog_refactor::scope::Cache::Built;

// A class that invokes a header's macros and pastes another header through
// one, the field the paste declares used after it; a module with ports
// instantiated by another, which includes a header outside the project.
class Project : public ProjectServer {
 public:
  using ProjectServer::ask;
  using ProjectServer::did_change;
  using ProjectServer::did_open;

  Project() {
    tree_.write("rtl/macros.svh",
                "`define LOG(m) $display(m);\n"
                "`define PASTE_FIELDS `include \"fields.svh\"\n");
    tree_.write("rtl/fields.svh", kFields);
    tree_.write("rtl/c.sv", kClass);
    tree_.write("rtl/leaf.sv", "module leaf(input logic a, input logic b);\nendmodule\n");
    tree_.write(
        "rtl/top.sv",
        "module top;\n  logic x, y;\n  leaf u(.a(x), .b(y));\n`include \"../inc/extra.svh\"\nendmodule\n");
    tree_.write("inc/extra.svh", "logic z;\n");
    server_->workspace.roots = {tree_.path("rtl")};
    server_->workspace.rebuild_index();
    did_open(uri("rtl/c.sv"), kClass);
  }

  static constexpr const char* kFields = "int pasted_a;\n";
  static constexpr const char* kClass =
      "`include \"macros.svh\"\n"
      "class c;\n"
      "  int counter;\n"
      "  function void f(); `LOG(\"x\") counter = counter + 1; endfunction\n"
      "  `PASTE_FIELDS\n"
      "  function void g(); pasted_a = counter; endfunction\n"
      "endclass\n";

  std::string uri(const std::string& rel) const { return *uri::path_to_uri(tree_.path(rel)); }
  // The request's position: the first `needle` of the class, on its line.
  Json at(std::string_view needle) const {
    const std::string_view text = kClass;
    const std::size_t offset = text.find(needle);
    const std::size_t line_start = text.rfind('\n', offset) + 1;
    const auto line = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n');
    return {{"textDocument", {{"uri", uri("rtl/c.sv")}}},
            {"position", {{"line", line}, {"character", offset - line_start}}}};
  }
  Json hover_pasted() { return ask("textDocument/hover", at("pasted_a = counter")); }
  const Built& built() const { return server_->workspace.engine_cache().built(); }
  Server& server() { return *server_; }
  tarvek_testing::ProjectTree& tree() { return tree_; }
  void notify(const std::string& method, Json params) {
    server_->notification(message::Notification{method, std::move(params)});
  }
  // The client's file list setting set to `name`, a list beside the sources.
  void use_file_list(const std::string& name) {
    notify("workspace/didChangeConfiguration", {{"settings", {{"tarvek", {{"filelist", name}}}}}});
  }
};

bool same(const Built& a, const Built& b) {
  return a.readings == b.readings && a.indexes == b.indexes && a.word_indexes == b.word_indexes &&
         a.macro_indexes == b.macro_indexes && a.paste_listings == b.paste_listings &&
         a.pasting_searches == b.pasting_searches && a.units == b.units && a.analyses == b.analyses;
}

std::string dump(const Built& b) {
  return fmt::format("readings {} indexes {} words {} macros {} pastes {} pasting {} units {} analyses {}",
                     b.readings, b.indexes, b.word_indexes, b.macro_indexes, b.paste_listings,
                     b.pasting_searches, b.units, b.analyses);
}

struct Request {
  std::string name;
  std::function<std::string(Project&)> ask;  // what it answered, for the failure message
};

std::vector<Request> requests() {
  const auto asked = [](std::string method, std::string needle, Json more = Json::object()) {
    return [method, needle, more](Project& p) {
      Json params = p.at(needle);
      params.update(more);
      return p.ask(method, params).dump();
    };
  };
  return {
      {"hover", asked("textDocument/hover", "pasted_a = counter")},
      {"highlights", asked("textDocument/documentHighlight", "counter = counter + 1")},
      {"definition", asked("textDocument/definition", "pasted_a = counter")},
      {"references",
       asked("textDocument/references", "pasted_a = counter", {{"context", {{"includeDeclaration", true}}}})},
      {"rename", asked("textDocument/rename", "counter = counter + 1", {{"newName", "count"}})},
      {"port command",
       [](Project& p) {
         const std::string leaf = p.uri("rtl/leaf.sv");
         auto done =
             ports::execute(p.server(), "tarvek.removePort", {leaf, Json{{"line", 0}, {"character", 38}}});
         return done ? std::string("applied") : done.error();
       }},
  };
}

// Each request alone, right after the one before it: the second time it
// reads only what the first read.
void expect_each_request_again_builds_nothing(Project& p) {
  for (const Request& r : requests()) {
    const std::string first = r.ask(p);
    const Built before = p.built();
    const std::string again = r.ask(p);
    EXPECT_TRUE(same(before, p.built())) << r.name << ": " << dump(before) << " then " << dump(p.built());
    EXPECT_EQ(first, again) << r.name;
  }
}

TEST(KeptReading, AWarmRequestBuildsNothingOfTheProject) {
  Project p;
  const std::vector<Request> all = requests();
  expect_each_request_again_builds_nothing(p);
  // The port command reads the header outside the project, navigation does
  // not: neither drops what the other read.
  const Built before = p.built();
  for (const Request& r : all) (void)r.ask(p);
  EXPECT_TRUE(same(before, p.built())) << dump(before) << " then " << dump(p.built());
  EXPECT_LE(p.server().workspace.engine_cache().readings(), 3u);
  // What the first requests read: the paste is listed, the macros that paste
  // were looked for.
  EXPECT_GE(before.paste_listings, 1u);
  EXPECT_GE(before.pasting_searches, 1u);
  EXPECT_EQ(before.indexes, 0u) << "every request hands the workspace's index to its scope";
}

// A file list's sources, its headers and the list itself are read once too,
// while the kernel reports no change in their folders.
TEST(KeptReading, AWarmRequestUnderAFileListBuildsNothingOfTheProject) {
  Project p;
  p.tree().write("rtl/files.f", "+incdir+../inc\nc.sv\nleaf.sv\ntop.sv\n");
  p.use_file_list("files.f");
  expect_each_request_again_builds_nothing(p);
}

TEST(KeptReading, AChangeDropsWhatWasReadAndTheNextAnswerReadsIt) {
  struct Change {
    std::string name;
    std::function<void(Project&)> make;
  };
  const std::string wide = "`ifdef WIDE\nlogic [7:0] pasted_a;\n`else\nint pasted_a;\n`endif\n";
  const std::vector<Change> changes = {
      {"an edit of the open header",
       [](Project& p) {
         p.did_open(p.uri("rtl/fields.svh"), Project::kFields);
         p.did_change(p.uri("rtl/fields.svh"), 2, Json::array({{{"text", "logic [7:0] pasted_a;\n"}}}));
       }},
      {"the header written on disk",
       [](Project& p) {
         p.tree().write("rtl/fields.svh", "logic [7:0] pasted_a;\n");
         p.notify("workspace/didChangeWatchedFiles",
                  {{"changes", Json::array({{{"uri", p.uri("rtl/fields.svh")}, {"type", 2}}})}});
       }},
      {"the file list's defines",
       [&](Project& p) {
         p.tree().write("rtl/fields.svh", wide);
         p.tree().write("rtl/files.f", "c.sv\n");
         p.use_file_list("files.f");
         p.hover_pasted();
         p.tree().write("rtl/files.f", "+define+WIDE\nc.sv\n");
         p.notify("workspace/didChangeWatchedFiles",
                  {{"changes", Json::array({{{"uri", p.uri("rtl/files.f")}, {"type", 2}}})}});
       }},
      {"the header written on disk unannounced, under a file list",
       [](Project& p) {
         p.tree().write("rtl/files.f", "c.sv\n");
         p.use_file_list("files.f");
         p.hover_pasted();
         p.hover_pasted();
         p.tree().write("rtl/fields.svh", "logic [7:0] pasted_a;\n");
       }},
      {"a nested list written on disk unannounced",
       [&](Project& p) {
         p.tree().write("rtl/fields.svh", wide);
         p.tree().write("rtl/files.f", "-f more.f\nc.sv\n");
         p.tree().write("rtl/more.f", "\n");
         p.use_file_list("files.f");
         p.hover_pasted();
         p.hover_pasted();
         p.tree().write("rtl/more.f", "+define+WIDE\n");
       }},
      {"the file list setting",
       [&](Project& p) {
         p.tree().write("rtl/fields.svh", wide);
         p.tree().write("rtl/narrow.f", "c.sv\n");
         p.tree().write("rtl/wide.f", "+define+WIDE\nc.sv\n");
         p.use_file_list("narrow.f");
         p.hover_pasted();
         p.use_file_list("wide.f");
       }},
  };
  for (const Change& c : changes) {
    Project p;
    const std::string before = p.hover_pasted().dump();
    EXPECT_NE(before.find("int"), std::string::npos) << c.name << ": " << before;
    c.make(p);
    const std::string after = p.hover_pasted().dump();
    EXPECT_NE(after.find("logic [7:0]"), std::string::npos) << c.name << ": " << after;
  }
}

}  // namespace kept_reading_test
}  // namespace tarvek_server::server

// The refactoring golden folders (tests/fixtures/ports, tests/fixtures/rename)
// asked through a whole server session, as an editor asks them, and checked
// against the expected.txt that the library's own runners check.
//
// Each folder is written to a scratch tree as the library's runners place
// it (golden_placed): the project under rtl/, and beside it the headers its
// files include from outside it (outside/, or the folders beside a
// fixture's own rtl/). rtl is the one
// workspace folder and nothing marks a repository, so the server's walk
// starts there. The request's file is opened as it is on disk (for an add by
// module name, the file declaring the module), and the request is sent at its
// place: `tarvek.removePort`, `tarvek.addPort` or `tarvek.propagatePorts`
// through workspace/executeCommand, or textDocument/rename. The edit the
// server hands out (its workspace/applyEdit, or the rename's answer) is
// applied to the files as an editor applies it.
//
// What is compared with expected.txt:
// - a refusal: the sentence of the error reply, without the "tarvek: " the
//   server puts before it;
// - an edit: every edited file's text after it, then the notes, which the
//   server logs one by one as "tarvek: <note>";
// - for a removal, the port and the count of instantiations, which reach the
//   user in the title of the "remove port" code action; an add or a connect
//   tells the user no count, so expected.txt's count line is left out.
// Paths in sentences and notes are shown from the scratch tree's root, as
// the library's runners name the files (rtl/...).
//
// Besides: an applied edit adds no verilator finding beyond the folder's
// lint.txt (with the warnings the library's runner of the family lints
// with), and at every removal's place the "remove port" action is offered
// exactly when the command applies, with the command's very edit.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "editor_session.h"
#include "tarvek_server/protocol/uri.h"
#include "testing/corpus.h"
#include "testing/golden_filelist.h"
#include "testing/golden_folders.h"
#include "testing/temp_tree.h"
#include "testing/verilator.h"

namespace tarvek_server {
namespace refactor_golden_test {

namespace fs = std::filesystem;
using editor_session::Json;
using editor_session::Reply;
using editor_session::Session;

// A family of golden folders and how its library runner reads them.
struct Family {
  std::string_view name;   // the folder under tests/fixtures
  std::string_view asked;  // the request file of each folder
  bool by_file_name;       // requests and expected.txt name files by name alone, not by path
  bool all_warnings;       // verilator lints with every warning on, not its default set
};

constexpr Family kPorts{"ports", "request.txt", false, false};
constexpr Family kRename{"rename", "rename.txt", true, true};

// A folder's request: `op:`, `at:`, `module:` and `decl:` lines for ports,
// `at:` and `to:` for a rename.
struct Request {
  std::string op;  // remove, add, connect, or rename
  std::string file;
  std::uint32_t line = 0;  // 1-based; the column in bytes
  std::uint32_t column = 0;
  std::string module;
  std::string decl;
  std::string to;
};

Request read_request(const Family& family, const fs::path& dir) {
  Request r;
  if (family.name == "rename") r.op = "rename";
  std::istringstream in(tarvek_testing::read(dir / family.asked));
  for (std::string line; std::getline(in, line);) {
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    const std::string value = line.substr(colon + 2);
    if (key == "at") {
      std::istringstream(value) >> r.file >> r.line >> r.column;
    } else if (key == "op") {
      r.op = value;
    } else if (key == "module") {
      r.module = value;
    } else if (key == "decl") {
      r.decl = value;
    } else if (key == "to") {
      r.to = value;
    }
  }
  return r;
}

// --- The project on disk ------------------------------------------------------------------

using Files = std::map<std::string, std::string>;  // text by path relative to the tree

class Project {
 public:
  explicit Project(const fs::path& dir) {
    for (const fs::path& f : tarvek_testing::verilog_files_under(dir)) {
      const std::string rel = tarvek_testing::golden_placed(dir, fs::relative(f, dir)).generic_string();
      files_[rel] = tarvek_testing::read(f);
      tree_.write(rel, files_[rel]);
    }
    // A file list and the configuration that names it make the server read
    // the list; they are no sources of the design.
    for (const auto& [rel, text] : tarvek_testing::golden_configuration(dir)) tree_.write(rel, text);
  }
  const Files& files() const { return files_; }
  std::string uri(const std::string& rel) const { return uri::path_to_uri(tree_.path(rel)).value_or(""); }
  // The file a URI names, relative to the tree; empty for none of the project's.
  std::string file_of(const std::string& file_uri) const {
    for (const auto& [rel, text] : files_) {
      if (uri(rel) == file_uri) return rel;
    }
    return "";
  }
  // `text` with the scratch tree's root taken out of every path in it.
  std::string shown(std::string text) const {
    const std::string root = tree_.root() + "/";
    for (std::size_t at; (at = text.find(root)) != std::string::npos;) text.erase(at, root.size());
    return text;
  }

 private:
  tarvek_testing::TempTree tree_;
  Files files_;
};

// The project file a request names: by path within rtl, or by file name
// (or the end of its path).
std::string requested_file(const Family& family, const Files& files, const std::string& name) {
  for (const auto& [rel, text] : files) {
    const bool named = fs::path(rel).filename() == name || rel.ends_with("/" + name);
    if (family.by_file_name ? named : rel == "rtl/" + name) return rel;
  }
  return "";
}

// The first project file that declares `module`.
std::string declaring_file(const Files& files, const std::string& module) {
  const std::regex declares("(^|\\s)(macro)?module\\s+" + module + "\\b");
  for (const auto& [rel, text] : files) {
    if (std::regex_search(text, declares)) return rel;
  }
  return "";
}

// --- Positions as the editor counts them: lines, and UTF-16 units within them ----------------

// Where each line of `text` starts; a line ends at "\n", "\r\n" or "\r".
std::vector<std::size_t> line_starts(const std::string& text) {
  std::vector<std::size_t> starts = {0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    if (text[i] == '\n' || text[i] == '\r') starts.push_back(i + 1);
  }
  return starts;
}

// The UTF-16 units of the character a UTF-8 byte starts; 0 for a continuation byte.
int units(char byte) {
  const auto b = static_cast<unsigned char>(byte);
  if ((b & 0xC0) == 0x80) return 0;
  return b >= 0xF0 ? 2 : 1;
}

// The editor position of 1-based `line` and byte `column`.
Json position(const std::string& text, std::uint32_t line, std::uint32_t column) {
  const std::size_t start = line_starts(text).at(line - 1);
  int character = 0;
  for (std::size_t i = start; i + 1 < start + column && i < text.size(); ++i) character += units(text[i]);
  return {{"line", line - 1}, {"character", character}};
}

// The byte offset of an editor position, clamped to its line's end.
std::size_t offset(const std::string& text, const std::vector<std::size_t>& starts, const Json& at) {
  const auto line = at["line"].get<std::size_t>();
  if (line >= starts.size()) return text.size();
  const std::size_t end = line + 1 < starts.size() ? starts[line + 1] : text.size();
  std::size_t i = starts[line];
  for (int left = at["character"].get<int>(); left > 0 && i < end && text[i] != '\n' && text[i] != '\r';) {
    left -= units(text[i++]);
    while (i < end && units(text[i]) == 0) ++i;
  }
  return i;
}

// `text` with a list of edits applied, each range read against `text` as it
// was; inserts at one place land in the list's order.
std::string applied(const std::string& text, const Json& edits) {
  const std::vector<std::size_t> starts = line_starts(text);
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  for (const Json& e : edits)
    ranges.emplace_back(offset(text, starts, e["range"]["start"]), offset(text, starts, e["range"]["end"]));
  std::vector<std::size_t> order(edits.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return ranges[a] < ranges[b]; });
  std::string out = text;
  for (auto i = order.rbegin(); i != order.rend(); ++i) {
    const auto [from, to] = ranges[*i];
    out.replace(from, to - from, edits[*i]["newText"].get<std::string>());
  }
  return out;
}

// --- What the server answered ---------------------------------------------------------------

struct Answer {
  std::optional<Json> edit;  // the WorkspaceEdit handed out
  std::string refusal;       // the sentence of a refusal, or what went wrong
  std::vector<std::string> notes;
};

std::vector<std::string> notes_of(const Reply& reply) {
  std::vector<std::string> notes;
  for (const Json& n : reply.notifications) {
    if (n["method"] != "window/logMessage" || n["params"]["type"] != 2) continue;
    const std::string text = n["params"]["message"].get<std::string>();
    if (text.starts_with("tarvek: ")) notes.push_back(text.substr(8));
  }
  return notes;
}

Answer answer_of(const Reply& reply, bool by_apply_edit) {
  Answer a;
  a.notes = notes_of(reply);
  const Json& response = reply.response;
  if (response.contains("error")) {
    const std::string text = response["error"]["message"].get<std::string>();
    const bool refused = response["error"]["code"] == -32803 && text.starts_with("tarvek: ");
    a.refusal = refused ? text.substr(8) : "<an error reply> " + response.dump();
  } else if (!by_apply_edit && response.contains("result") && response["result"].is_object()) {
    a.edit = response["result"];
  } else if (by_apply_edit && reply.applied.size() == 1 && response["result"].is_null()) {
    a.edit = reply.applied[0];
  } else {
    a.refusal = "<no edit handed out> " + response.dump() + " after " + Json(reply.applied).dump();
  }
  return a;
}

// The project's files after the edit, and a line per URI it cannot place.
std::pair<Files, std::string> edited(const Project& project, const Json& edit) {
  Files after = project.files();
  std::string faults;
  if (!edit.contains("changes") || edit.contains("documentChanges"))
    faults += "<an edit not in the changes form> " + edit.dump() + "\n";
  const Json changes = edit.value("changes", Json::object());
  for (const auto& [file_uri, edits] : changes.items()) {
    const std::string rel = project.file_of(file_uri);
    if (rel.empty()) {
      faults += "<an edit of a file outside the project> " + file_uri + "\n";
      continue;
    }
    after[rel] = applied(after[rel], edits);
  }
  return {std::move(after), std::move(faults)};
}

// "port: " and "instantiations: " as a removal's action title tells them.
struct Removal {
  std::string port;
  std::string instantiations;
};

std::optional<Removal> removal_of(const std::string& title) {
  static const std::regex shape(
      "tarvek: remove port `(.*)` \\((?:updates (\\d+) instantiations?|no instantiation in scope)\\)");
  std::smatch m;
  if (!std::regex_match(title, m, shape)) return std::nullopt;
  return Removal{m[1].str(), m[2].matched ? m[2].str() : "0"};
}

// The answer in expected.txt's shape, the edited files in path order.
std::string rendered(const Family& family, const Project& project, const Answer& answer,
                     const std::optional<Removal>& removal) {
  if (!answer.edit) return "refused: " + project.shown(answer.refusal) + "\n";
  std::string out = removal ? "port: " + removal->port + "\n" : "";
  const auto [after, faults] = edited(project, *answer.edit);
  out += faults;
  const Json changes = answer.edit->value("changes", Json::object());
  for (const auto& [rel, text] : after) {
    if (!changes.contains(project.uri(rel))) continue;
    const fs::path path(rel);
    out += "== " + (family.by_file_name ? path.filename() : path.lexically_relative("rtl")).string() + "\n";
    out += text;
  }
  for (const std::string& n : answer.notes) out += "note: " + project.shown(n) + "\n";
  if (removal) out += "instantiations: " + removal->instantiations + "\n";
  return out;
}

// expected.txt without the count that the server does not tell for `op`.
std::string comparable(const std::string& expected, const std::string& op) {
  if (op != "add" && op != "connect") return expected;
  std::istringstream in(expected);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("instantiations: ")) out += line + "\n";
  }
  return out;
}

// --- The run over one folder ----------------------------------------------------------------

struct Asked {
  std::string file;  // the document opened, relative to the tree
  std::string method;
  Json params;
};

Asked asked(const Family& family, const Project& project, const Request& r) {
  const Files& files = project.files();
  const bool by_name = r.op == "add" && !r.module.empty();
  const std::string file = by_name ? declaring_file(files, r.module) : requested_file(family, files, r.file);
  const std::string doc = project.uri(file);
  const Json at = by_name || file.empty() ? Json() : position(files.at(file), r.line, r.column);
  if (r.op == "rename") {
    return {
        file, "textDocument/rename", {{"textDocument", {{"uri", doc}}}, {"position", at}, {"newName", r.to}}};
  }
  Json arguments = {doc};
  if (r.op == "add") {
    arguments.push_back(by_name ? Json(r.module) : at);
    arguments.push_back(r.decl);
  } else {
    arguments.push_back(at);
  }
  const std::string command = r.op == "remove" ? "tarvek.removePort"
                              : r.op == "add"  ? "tarvek.addPort"
                                               : "tarvek.propagatePorts";
  return {file, "workspace/executeCommand", {{"command", command}, {"arguments", arguments}}};
}

// The "remove port" actions the server offers at the request's place.
std::vector<Json> removal_actions(Session& session, const std::string& doc, const Json& at) {
  const Reply reply = session.ask("textDocument/codeAction", {{"textDocument", {{"uri", doc}}},
                                                              {"range", {{"start", at}, {"end", at}}},
                                                              {"context", {{"diagnostics", Json::array()}}}});
  std::vector<Json> out;
  const Json actions = reply.response.value("result", Json::array());
  for (const Json& action : actions) {
    if (removal_of(action.value("title", ""))) out.push_back(action);
  }
  return out;
}

// The edit applied adds no verilator finding beyond the folder's lint.txt.
void lints_as_before(const Family& family, const Project& project, const Json& edit, const fs::path& dir) {
  if (!tarvek_testing::verilator_available()) return;
  // verilator reads the sources in the order it is given them, as the build
  // reads its file list's.
  const std::vector<std::pair<std::string, std::string>> before =
      tarvek_testing::in_list_order({project.files().begin(), project.files().end()}, dir);
  const Files changed = edited(project, edit).first;
  const std::vector<std::pair<std::string, std::string>> after =
      tarvek_testing::in_list_order({changed.begin(), changed.end()}, dir);
  std::string announced = tarvek_testing::read(dir / "lint.txt");
  while (!announced.empty() && announced.back() == '\n') announced.pop_back();
  const std::string flags = tarvek_testing::verilator_defines(tarvek_testing::golden_filelist(dir));
  const auto [judged_before, judged_after] = tarvek_testing::judged_files(before, after, flags);
  EXPECT_EQ(tarvek_testing::new_findings(
                tarvek_testing::verilator_findings(judged_before, family.all_warnings, flags),
                tarvek_testing::verilator_findings(judged_after, family.all_warnings, flags)),
            announced)
      << "verilator on the design after the server's edit";
}

struct Folder {
  const Family* family;
  fs::path dir;
};

void PrintTo(const Folder& folder, std::ostream* out) { *out << folder.dir.string(); }

class ThroughTheServer : public testing::TestWithParam<Folder> {};

TEST_P(ThroughTheServer, AnswersAsTheLibrary) {
  const Family& family = *GetParam().family;
  const fs::path& dir = GetParam().dir;
  const Request request = read_request(family, dir);
  const Project project(dir);
  const Asked ask = asked(family, project, request);
  ASSERT_FALSE(ask.file.empty()) << "no project file for the request in " << dir;

  Session session(project.uri("rtl"));
  const std::string doc = project.uri(ask.file);
  session.open(doc, project.files().at(ask.file));
  // Whatever opening the document makes the server say comes before this answer.
  (void)session.ask("textDocument/documentSymbol", {{"textDocument", {{"uri", doc}}}});

  std::vector<Json> actions;
  if (request.op == "remove") actions = removal_actions(session, doc, ask.params["arguments"][1]);
  const Answer answer = answer_of(session.ask(ask.method, ask.params), request.op != "rename");
  for (const Json& last : session.finish()) {
    EXPECT_FALSE(last["method"] == "window/showMessage" && last["params"]["type"] == 1) << last.dump();
  }

  std::optional<Removal> removal;
  if (request.op == "remove") {
    EXPECT_EQ(actions.size(), answer.edit ? 1u : 0u)
        << "the remove-port actions offered where the command " << (answer.edit ? "applies" : "refuses")
        << ": " << Json(actions).dump();
    if (actions.size() == 1 && answer.edit) {
      EXPECT_EQ(actions[0]["edit"], *answer.edit) << "the action's edit and the command's";
      removal = removal_of(actions[0]["title"].get<std::string>());
    }
    if (answer.edit && !removal) removal = Removal{"<no action offered>", "<no action offered>"};
  }
  EXPECT_EQ(rendered(family, project, answer, removal),
            comparable(tarvek_testing::read(dir / "expected.txt"), request.op));
  if (answer.edit) lints_as_before(family, project, *answer.edit, dir);
}

std::vector<Folder> folders(const Family& family) {
  std::vector<Folder> out;
  for (const auto& entry : fs::directory_iterator(fs::path(TARVEK_FIXTURES_DIR) / family.name)) {
    if (entry.is_directory()) out.push_back({&family, entry.path()});
  }
  std::sort(out.begin(), out.end(), [](const Folder& a, const Folder& b) { return a.dir < b.dir; });
  return out;
}

std::string folder_name(const testing::TestParamInfo<Folder>& info) {
  return info.param.dir.filename().string();
}

INSTANTIATE_TEST_SUITE_P(Ports, ThroughTheServer, testing::ValuesIn(folders(kPorts)), folder_name);
INSTANTIATE_TEST_SUITE_P(Rename, ThroughTheServer, testing::ValuesIn(folders(kRename)), folder_name);

}  // namespace refactor_golden_test
}  // namespace tarvek_server

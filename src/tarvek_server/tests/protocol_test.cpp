#include "tarvek_server/protocol/protocol.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tarvek_server/protocol/edit_writer.h"

namespace tarvek_server::protocol {
namespace protocol_test {

// The nine flags as a string of 0/1 in declaration order, or "error: ...".
std::string flags_of(const std::string& params) {
  auto read = read_initialize_params(Json::parse(params));
  if (!read) return "error: " + read.error();
  const ClientCapabilities& c = read->capabilities;
  std::string out;
  for (bool b :
       {c.snippet_support, c.dynamic_watchers, c.apply_edit, c.pull_diagnostics, c.work_done_progress,
        c.code_lens_refresh, c.show_document, c.configuration_pull, c.document_changes}) {
    out += b ? '1' : '0';
  }
  return out;
}

TEST(InitializeParams, CapabilityFlags) {
  struct Case {
    std::string params;
    std::string expected;
  };
  const Case cases[] = {
      {R"({})", "000000000"},
      {R"({"capabilities": {}})", "000000000"},
      {R"({"capabilities": {"textDocument": {"completion": {"completionItem": {"snippetSupport": true}}}}})",
       "100000000"},
      {R"({"capabilities": {"workspace": {"didChangeWatchedFiles": {"dynamicRegistration": true}}}})",
       "010000000"},
      {R"({"capabilities": {"workspace": {"applyEdit": true}}})", "001000000"},
      {R"({"capabilities": {"textDocument": {"diagnostic": {}}}})", "000100000"},
      {R"({"capabilities": {"textDocument": {"diagnostic": null}}})", "000000000"},
      {R"({"capabilities": {"window": {"workDoneProgress": true}}})", "000010000"},
      {R"({"capabilities": {"workspace": {"codeLens": {"refreshSupport": true}}}})", "000001000"},
      {R"({"capabilities": {"window": {"showDocument": {"support": true}}}})", "000000100"},
      {R"({"capabilities": {"workspace": {"configuration": true}}})", "000000010"},
      {R"({"capabilities": {"workspace": {"workspaceEdit": {"documentChanges": true}}}})", "000000001"},
      {R"({"capabilities": {"workspace": {"workspaceEdit": {"resourceOperations": ["create"]}}}})",
       "000000000"},
      {R"({"capabilities": {"workspace": {"configuration": false, "applyEdit": null}}})", "000000000"},
      {R"({"capabilities": {"workspace": {"workspaceEdit": {"documentChanges": 1}}}})",
       "error: invalid type: integer `1`, expected a boolean"},
      {R"({"capabilities": {"workspace": {"configuration": "yes"}}})",
       R"(error: invalid type: string "yes", expected a boolean)"},
      {R"({"capabilities": {"window": []}})", "error: invalid type: sequence, expected a map"},
      {R"({"capabilities": 1})", "error: invalid type: integer `1`, expected struct ClientCapabilities"},
      {R"({"processId": "12", "capabilities": {"window": {"workDoneProgress": true}}})",
       R"(error: invalid type: string "12", expected u32)"},
      {R"({"processId": null, "clientInfo": {"name": "x"}, "locale": "de", "rootPath": null, "trace": "off"})",
       "000000000"},
      {R"({"clientInfo": {}})", "error: missing field `name`"},
      {R"({"trace": "loud"})", "error: unknown variant `loud`, expected one of `off`, `messages`, `verbose`"},
      {R"({"rootUri": 5})", "error: invalid type: integer `5`, expected a string"},
      {R"({"rootUri": "not a uri"})", R"(error: invalid value: string "not a uri", expected a URI)"},
      {R"({"workspaceFolders": [{"uri": "file:///a"}]})", "error: missing field `name`"},
      {R"({"workspaceFolders": {}})", "error: invalid type: map, expected a sequence"},
      {"null", "error: invalid type: null, expected struct InitializeParams"},
  };
  for (const Case& c : cases) EXPECT_EQ(flags_of(c.params), c.expected) << c.params;
}

// The documents of a documentChanges list, as "{uri} {version}", and
// "(version only)" after one that carries no edits.
std::vector<std::string> listed(const Json& written) {
  std::vector<std::string> out;
  for (const Json& d : written.at("documentChanges")) {
    out.push_back(d["textDocument"]["uri"].get<std::string>() + " " + d["textDocument"]["version"].dump() +
                  (d["edits"].empty() ? " (version only)" : ""));
  }
  return out;
}

// The changes map has the URIs in order and no versions; documentChanges
// begin with the version of each open document, the one other than the lead
// first, then have the edits of the open documents other than the lead, the
// lead, and the documents that were not open, each with its version or null.
TEST(WorkspaceEdit, WrittenInTheShapeTheClientTakes) {
  WorkspaceEdit edit;
  const TextEdit x{{{0, 1}, {0, 2}}, "x"};
  edit.documents["file:///a.sv"] = {std::nullopt, {x}};
  edit.documents["file:///b.sv"] = {7, {x, x}};
  edit.documents["file:///c.sv"] = {0, {}};
  edit.lead = "file:///b.sv";
  const std::string one =
      R"({"range": {"start": {"line": 0, "character": 1}, "end": {"line": 0, "character": 2}},
                              "newText": "x"})";
  EXPECT_EQ(to_json(edit, EditShape::Changes, {{"file:///d.sv", 2}}),
            Json::parse(R"({"changes": {"file:///a.sv": [)" + one + R"(], "file:///b.sv": [)" + one + "," +
                        one + R"(], "file:///c.sv": []}})"));
  EXPECT_EQ(to_json(edit, EditShape::DocumentChanges, {}), Json::parse(R"({"documentChanges": [
                {"textDocument": {"uri": "file:///c.sv", "version": 0}, "edits": []},
                {"textDocument": {"uri": "file:///b.sv", "version": 7}, "edits": []},
                {"textDocument": {"uri": "file:///c.sv", "version": 0}, "edits": []},
                {"textDocument": {"uri": "file:///b.sv", "version": 7}, "edits": [)" +
                                                                       one + "," + one + R"(]},
                {"textDocument": {"uri": "file:///a.sv", "version": null}, "edits": [)" +
                                                                       one + R"(]}]})"));
  EXPECT_EQ(edit_shape(true), EditShape::DocumentChanges);
  EXPECT_EQ(edit_shape(false), EditShape::Changes);
}

// A client that applies the list in order and stops at the first stale entry
// must meet the version of every open document, which may each be stale,
// before it edits a file; one that checks the first entry only is likelier to
// have sent the lead than the others. Within each group the map's order
// holds. With one open document, its entry comes before any other edit and
// needs no version-only entry.
TEST(WorkspaceEdit, DocumentChangesListOpenVersionsThenOpenDocumentsThenTheLeadThenClosedFiles) {
  const TextEdit x{{{0, 1}, {0, 2}}, "x"};
  WorkspaceEdit five;
  five.documents["file:///a.sv"] = {std::nullopt, {x}};
  five.documents["file:///b.sv"] = {7, {x}};
  five.documents["file:///c.sv"] = {0, {x}};
  five.documents["file:///d.sv"] = {std::nullopt, {x}};
  five.documents["file:///e.sv"] = {3, {x}};
  WorkspaceEdit one_open;
  one_open.documents["file:///a.sv"] = {std::nullopt, {x}};
  one_open.documents["file:///b.sv"] = {7, {x}};
  one_open.documents["file:///c.sv"] = {std::nullopt, {x}};
  const std::vector<std::string> open_versions = {
      "file:///b.sv 7 (version only)", "file:///c.sv 0 (version only)", "file:///e.sv 3 (version only)"};
  const auto then = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const struct {
    const WorkspaceEdit* edit;
    std::optional<std::string> lead;
    std::vector<std::string> want;
  } cases[] = {
      {&five, "file:///c.sv",
       then(
           {"file:///b.sv 7 (version only)", "file:///e.sv 3 (version only)",
            "file:///c.sv 0 (version only)"},
           {"file:///b.sv 7", "file:///e.sv 3", "file:///c.sv 0", "file:///a.sv null", "file:///d.sv null"})},
      {&five, "file:///e.sv",
       then(open_versions, {"file:///b.sv 7", "file:///c.sv 0", "file:///e.sv 3", "file:///a.sv null",
                            "file:///d.sv null"})},
      // A lead that was not open stands between the open documents and the closed files.
      {&five, "file:///d.sv",
       then(open_versions, {"file:///b.sv 7", "file:///c.sv 0", "file:///e.sv 3", "file:///d.sv null",
                            "file:///a.sv null"})},
      // A lead the edit does not touch, or none: open documents, then closed files.
      {&five, "file:///z.sv",
       then(open_versions, {"file:///b.sv 7", "file:///c.sv 0", "file:///e.sv 3", "file:///a.sv null",
                            "file:///d.sv null"})},
      {&five, std::nullopt,
       then(open_versions, {"file:///b.sv 7", "file:///c.sv 0", "file:///e.sv 3", "file:///a.sv null",
                            "file:///d.sv null"})},
      {&one_open, "file:///b.sv", {"file:///b.sv 7", "file:///a.sv null", "file:///c.sv null"}},
      {&one_open, "file:///c.sv", {"file:///b.sv 7", "file:///c.sv null", "file:///a.sv null"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lead.value_or("no lead"));
    WorkspaceEdit edit = *c.edit;
    edit.lead = c.lead;
    EXPECT_EQ(listed(to_json(edit, EditShape::DocumentChanges, {})), c.want);
  }
}

// The client may hold unsent typing in any open document, which may use the
// name an edit changes: every open document's version comes first, edited
// or not, the lead last; an edited document at the version the edit was
// computed on. Only where the one open document is edited at a version does
// its own entry, then first, check it.
TEST(WorkspaceEdit, DocumentChangesBeginWithTheVersionOfEveryOpenDocument) {
  const TextEdit x{{{0, 1}, {0, 2}}, "x"};
  const DocumentEdits closed{std::nullopt, {x}};
  const DocumentEdits at7{7, {x}};
  const struct {
    std::string name;
    std::map<std::string, DocumentEdits> documents;
    std::optional<std::string> lead;
    OpenVersions open;
    std::vector<std::string> want;
  } cases[] = {
      {"an open document the edit does not touch",
       {{"file:///a.sv", closed}, {"file:///b.sv", at7}},
       "file:///b.sv",
       {{"file:///b.sv", 7}, {"file:///f.sv", 2}},
       {"file:///f.sv 2 (version only)", "file:///b.sv 7 (version only)", "file:///b.sv 7",
        "file:///a.sv null"}},
      {"one open document, not edited",
       {{"file:///a.sv", closed}},
       "file:///a.sv",
       {{"file:///f.sv", 2}},
       {"file:///f.sv 2 (version only)", "file:///a.sv null"}},
      {"one open document, edited",
       {{"file:///a.sv", closed}, {"file:///b.sv", at7}},
       "file:///b.sv",
       {{"file:///b.sv", 7}},
       {"file:///b.sv 7", "file:///a.sv null"}},
      {"an open document edited from its file's text",
       {{"file:///a.sv", closed}},
       "file:///a.sv",
       {{"file:///a.sv", 4}},
       {"file:///a.sv 4 (version only)", "file:///a.sv null"}},
      {"an edited document at an older version than the client's",
       {{"file:///b.sv", at7}},
       "file:///b.sv",
       {{"file:///b.sv", 9}, {"file:///c.sv", 1}},
       {"file:///c.sv 1 (version only)", "file:///b.sv 7 (version only)", "file:///b.sv 7"}},
      {"a lead the edit does not touch",
       {{"file:///b.sv", at7}},
       "file:///a.sv",
       {{"file:///a.sv", 3}, {"file:///b.sv", 7}, {"file:///c.sv", 1}},
       {"file:///b.sv 7 (version only)", "file:///c.sv 1 (version only)", "file:///a.sv 3 (version only)",
        "file:///b.sv 7"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const WorkspaceEdit edit{c.documents, c.lead};
    EXPECT_EQ(listed(to_json(edit, EditShape::DocumentChanges, c.open)), c.want);
  }
}

TEST(CancelParams, ReadsNumberOrString) {
  EXPECT_EQ(*read_cancel_params(Json::parse(R"({"id": 7})")), message::RequestId(7));
  EXPECT_EQ(*read_cancel_params(Json::parse(R"({"id": "7"})")), message::RequestId("7"));
  EXPECT_FALSE(read_cancel_params(Json::parse(R"({"id": 7.5})")));
  EXPECT_FALSE(read_cancel_params(Json::parse(R"({})")));
  EXPECT_FALSE(read_cancel_params(Json()));
}

TEST(ProgressValue, LeavesOutMembersWithoutValue) {
  EXPECT_EQ(to_json(ProgressValue(ProgressBegin{"Indexing Verilog workspace", {}, {}, {}})),
            Json::parse(R"({"kind": "begin", "title": "Indexing Verilog workspace"})"));
  EXPECT_EQ(to_json(ProgressValue(ProgressReport{false, "m", 40})),
            Json::parse(R"({"kind": "report", "cancellable": false, "message": "m", "percentage": 40})"));
  EXPECT_EQ(to_json(ProgressValue(ProgressEnd{})), Json::parse(R"({"kind": "end"})"));
}

TEST(MessageParams, TypeIsTheProtocolNumber) {
  EXPECT_EQ(to_json(ShowMessage{MessageType::Warning, "w"}), Json::parse(R"({"type": 2, "message": "w"})"));
  EXPECT_EQ(to_json(LogMessage{MessageType::Log, "l"}), Json::parse(R"({"type": 4, "message": "l"})"));
}

}  // namespace protocol_test
}  // namespace tarvek_server::protocol

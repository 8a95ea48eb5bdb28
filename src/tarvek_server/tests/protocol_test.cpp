#include "tarvek_server/protocol/protocol.h"

#include <gtest/gtest.h>

namespace tarvek_server::protocol {
namespace protocol_test {

// The eight flags as a string of 0/1 in declaration order, or "error: ...".
std::string flags_of(const std::string& params) {
  auto read = read_initialize_params(Json::parse(params));
  if (!read) return "error: " + read.error();
  const ClientCapabilities& c = read->capabilities;
  std::string out;
  for (bool b : {c.snippet_support, c.dynamic_watchers, c.apply_edit, c.pull_diagnostics,
                 c.work_done_progress, c.code_lens_refresh, c.show_document, c.configuration_pull}) {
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
      {R"({})", "00000000"},
      {R"({"capabilities": {}})", "00000000"},
      {R"({"capabilities": {"textDocument": {"completion": {"completionItem": {"snippetSupport": true}}}}})",
       "10000000"},
      {R"({"capabilities": {"workspace": {"didChangeWatchedFiles": {"dynamicRegistration": true}}}})",
       "01000000"},
      {R"({"capabilities": {"workspace": {"applyEdit": true}}})", "00100000"},
      {R"({"capabilities": {"textDocument": {"diagnostic": {}}}})", "00010000"},
      {R"({"capabilities": {"textDocument": {"diagnostic": null}}})", "00000000"},
      {R"({"capabilities": {"window": {"workDoneProgress": true}}})", "00001000"},
      {R"({"capabilities": {"workspace": {"codeLens": {"refreshSupport": true}}}})", "00000100"},
      {R"({"capabilities": {"window": {"showDocument": {"support": true}}}})", "00000010"},
      {R"({"capabilities": {"workspace": {"configuration": true}}})", "00000001"},
      {R"({"capabilities": {"workspace": {"configuration": false, "applyEdit": null}}})", "00000000"},
      {R"({"capabilities": {"workspace": {"configuration": "yes"}}})",
       R"(error: invalid type: string "yes", expected a boolean)"},
      {R"({"capabilities": {"window": []}})", "error: invalid type: sequence, expected a map"},
      {R"({"capabilities": 1})", "error: invalid type: integer `1`, expected struct ClientCapabilities"},
      {R"({"processId": "12", "capabilities": {"window": {"workDoneProgress": true}}})",
       R"(error: invalid type: string "12", expected u32)"},
      {R"({"processId": null, "clientInfo": {"name": "x"}, "locale": "de", "rootPath": null, "trace": "off"})",
       "00000000"},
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

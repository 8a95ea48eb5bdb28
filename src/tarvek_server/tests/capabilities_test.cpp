/*
 * Holds the server's answer to `initialize` against two references: a JSON text written by hand
 * and the table of request methods. The first must match exactly. For the second, the announced
 * capabilities are copied and each table row strikes out the one it names, then a fixed list
 * strikes out what belongs to notifications; anything left was announced with no method behind it.
 */
#include "tarvek_server/session/capabilities.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tarvek_server/session/methods.h"

namespace tarvek_server::capabilities {
namespace capabilities_test {

using json::Json;

// The advertised result, written out by hand from the server's contract.
const char* const kExpected = R"({
  "capabilities": {
    "positionEncoding": "utf-16",
    "textDocumentSync": {"openClose": true, "change": 2, "willSaveWaitUntil": true, "save": {"includeText": false}},
    "selectionRangeProvider": true,
    "hoverProvider": true,
    "completionProvider": {},
    "signatureHelpProvider": {"triggerCharacters": ["(", ","]},
    "definitionProvider": true,
    "typeDefinitionProvider": true,
    "referencesProvider": true,
    "documentHighlightProvider": true,
    "documentSymbolProvider": true,
    "workspaceSymbolProvider": true,
    "codeActionProvider": {"codeActionKinds": ["quickfix", "source.fixAll.tarvek", "refactor.rewrite.tarvek.ports"]},
    "codeLensProvider": {"resolveProvider": false},
    "documentFormattingProvider": true,
    "documentRangeFormattingProvider": true,
    "documentOnTypeFormattingProvider": {"firstTriggerCharacter": "\n", "moreTriggerCharacter": [";"]},
    "renameProvider": {"prepareProvider": true},
    "documentLinkProvider": {"resolveProvider": false},
    "foldingRangeProvider": true,
    "executeCommandProvider": {"commands": ["tarvek.addPort", "tarvek.removePort", "tarvek.propagatePorts", "tarvek.showInstantiations"]},
    "workspace": {
      "workspaceFolders": {"supported": true, "changeNotifications": true},
      "fileOperations": {
        "didRename": {"filters": [{"scheme": "file", "pattern": {"glob": "**/*.{v,vh,sv,svh}", "matches": "file"}}]},
        "willRename": {"filters": [{"scheme": "file", "pattern": {"glob": "**/*.{v,vh,sv,svh}", "matches": "file"}},
                                    {"scheme": "file", "pattern": {"glob": "**", "matches": "folder"}}]},
        "didDelete": {"filters": [{"scheme": "file", "pattern": {"glob": "**/*.{v,vh,sv,svh}", "matches": "file"}}]}
      }
    },
    "callHierarchyProvider": true,
    "semanticTokensProvider": {
      "legend": {
        "tokenTypes": ["namespace", "class", "type", "enumMember", "parameter", "variable", "property",
                       "function", "macro", "keyword", "comment", "string", "number", "decorator"],
        "tokenModifiers": ["declaration"]
      },
      "range": true,
      "full": {"delta": true}
    },
    "linkedEditingRangeProvider": true,
    "inlayHintProvider": {},
    "diagnosticProvider": {"identifier": "tarvek", "interFileDependencies": true, "workspaceDiagnostics": true},
    "inlineCompletionProvider": true,
    "typeHierarchyProvider": true
  },
  "serverInfo": {"name": "tarvek-server", "version": "0.10.0"},
  "offsetEncoding": "utf-16"
})";

// Objects compare without regard to key order, arrays with it. On failure the message is the patch
// that would turn the expected JSON into the actual one.
TEST(Capabilities, InitializeResultMatchesTheContract) {
  const Json expected = Json::parse(kExpected);
  const Json actual = initialize_result(false);
  EXPECT_EQ(actual, expected) << Json::diff(expected, actual).dump(2);
}

TEST(Capabilities, RangesSupportChangesOnlyRangeFormatting) {
  Json expected = Json::parse(kExpected);
  // Replaces the plain `true` with an object; the rest of the answer must not depend on the flag.
  expected["capabilities"]["documentRangeFormattingProvider"] = {{"rangesSupport", true}};
  const Json actual = initialize_result(true);
  EXPECT_EQ(actual, expected) << Json::diff(expected, actual).dump(2);
}

// Removes the member at `at` and every object it leaves empty above it.
void erase_member(Json& root, Json::json_pointer at) {
  // Ends at the root, which is never removed, or when the path is already gone, so striking out
  // the same capability for a second row does nothing.
  while (!at.empty() && root.contains(at)) {
    // Copied before `pop_back` removes the last part.
    const std::string key = at.back();
    at.pop_back();
    Json& parent = root[at];
    parent.erase(key);
    // Once `/workspace/fileOperations` loses its last entry, the loop goes round again and erases
    // `fileOperations` from `workspace`; a parent with other members stops it.
    if (!parent.empty()) return;
  }
}

// Each row of the method table names a capability that is announced, one row
// gives each capability's value, and what is announced beyond the rows is what
// the notifications need.
TEST(Capabilities, AnnouncedRequestsAreTheMethodTable) {
  const Json announced = initialize_result(false)["capabilities"];
  Json unclaimed = announced;
  std::map<std::string, int> values;  // rows that give each capability's value
  for (const server::Method& m : server::methods()) {
    // A row without a capability must be one of the server's own `tarvek/` methods and may not
    // carry a value to announce.
    if (m.capability.empty()) {
      EXPECT_TRUE(m.name.starts_with("tarvek/")) << m.name << " is not announced";
      EXPECT_EQ(m.announce, nullptr) << m.name;
      continue;
    }
    const Json::json_pointer at{std::string(m.capability)};
    EXPECT_TRUE(announced.contains(at)) << m.name << ": " << m.capability << " is not announced";
    // Adding 0 still creates the entry, so a capability whose rows all leave out the value is
    // counted as 0 and fails below, just as two rows that give one fail with 2.
    values[std::string(m.capability)] += m.announce != nullptr ? 1 : 0;
    erase_member(unclaimed, at);
  }
  for (const auto& [capability, rows] : values) EXPECT_EQ(rows, 1) << capability;
  // Features that are themselves requests, such as `willSaveWaitUntil` and `willRename`, are not
  // in this list, so a table row has to claim them.
  for (const char* notifications :
       {"/positionEncoding", "/textDocumentSync/openClose", "/textDocumentSync/change",
        "/textDocumentSync/save", "/workspace/workspaceFolders", "/workspace/fileOperations/didRename",
        "/workspace/fileOperations/didDelete"})
    erase_member(unclaimed, Json::json_pointer(notifications));
  EXPECT_EQ(unclaimed, Json::object()) << "announced without a method: " << unclaimed.dump();
}

// No method has two rows: the second would never answer.
TEST(Capabilities, EachMethodHasOneRow) {
  // Compares addresses: for a second row of the same name the lookup would return the first row,
  // and the pointers would differ.
  for (const server::Method& m : server::methods()) EXPECT_EQ(server::find_method(m.name), &m) << m.name;
}

}  // namespace capabilities_test
}  // namespace tarvek_server::capabilities

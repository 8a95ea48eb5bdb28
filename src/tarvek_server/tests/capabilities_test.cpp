#include "tarvek_server/session/capabilities.h"

#include <gtest/gtest.h>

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

TEST(Capabilities, InitializeResultMatchesTheContract) {
  const Json expected = Json::parse(kExpected);
  const Json actual = initialize_result(false);
  EXPECT_EQ(actual, expected) << Json::diff(expected, actual).dump(2);
}

TEST(Capabilities, RangesSupportChangesOnlyRangeFormatting) {
  Json expected = Json::parse(kExpected);
  expected["capabilities"]["documentRangeFormattingProvider"] = {{"rangesSupport", true}};
  const Json actual = initialize_result(true);
  EXPECT_EQ(actual, expected) << Json::diff(expected, actual).dump(2);
}

}  // namespace capabilities_test
}  // namespace tarvek_server::capabilities

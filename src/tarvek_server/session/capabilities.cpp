#include "tarvek_server/session/capabilities.h"

#include "tarvek_server/project/file_ops.h"

namespace tarvek_server::capabilities {

namespace {

using json::Json;

// The order is the legend's: semantic-token handlers encode types by index.
Json semantic_tokens() {
  Json types = {"namespace", "class", "type",    "enumMember", "parameter", "variable", "property",
                "function",  "macro", "keyword", "comment",    "string",    "number",   "decorator"};
  return {{"legend", {{"tokenTypes", types}, {"tokenModifiers", {"declaration"}}}},
          {"range", true},
          {"full", {{"delta", true}}}};
}

Json workspace() {
  using file_ops::FilterKind;
  const Json sources = file_ops::filter("**/*.{v,vh,sv,svh}", FilterKind::File);
  const Json folders = file_ops::filter("**", FilterKind::Folder);
  return {{"workspaceFolders", {{"supported", true}, {"changeNotifications", true}}},
          {"fileOperations",
           {{"didRename", {{"filters", {sources}}}},
            {"willRename", {{"filters", {sources, folders}}}},
            {"didDelete", {{"filters", {sources}}}}}}};
}

Json server_capabilities(bool ranges_support) {
  Json c = Json::object();
  c["positionEncoding"] = "utf-16";
  c["textDocumentSync"] = {
      {"openClose", true}, {"change", 2}, {"willSaveWaitUntil", true}, {"save", {{"includeText", false}}}};
  c["selectionRangeProvider"] = true;
  c["hoverProvider"] = true;
  c["completionProvider"] = Json::object();
  c["signatureHelpProvider"] = {{"triggerCharacters", {"(", ","}}};
  c["definitionProvider"] = true;
  c["typeDefinitionProvider"] = true;
  c["referencesProvider"] = true;
  c["documentHighlightProvider"] = true;
  c["documentSymbolProvider"] = true;
  c["workspaceSymbolProvider"] = true;
  c["codeActionProvider"] = {
      {"codeActionKinds", {"quickfix", "source.fixAll.tarvek", "refactor.rewrite.tarvek.ports"}}};
  c["codeLensProvider"] = {{"resolveProvider", false}};
  c["documentFormattingProvider"] = true;
  c["documentRangeFormattingProvider"] = ranges_support ? Json{{"rangesSupport", true}} : Json(true);
  c["documentOnTypeFormattingProvider"] = {{"firstTriggerCharacter", "\n"}, {"moreTriggerCharacter", {";"}}};
  c["renameProvider"] = {{"prepareProvider", true}};
  c["documentLinkProvider"] = {{"resolveProvider", false}};
  c["foldingRangeProvider"] = true;
  c["executeCommandProvider"] = {
      {"commands",
       {"tarvek.addPort", "tarvek.removePort", "tarvek.propagatePorts", "tarvek.showInstantiations"}}};
  c["workspace"] = workspace();
  c["callHierarchyProvider"] = true;
  c["semanticTokensProvider"] = semantic_tokens();
  c["linkedEditingRangeProvider"] = true;
  c["inlayHintProvider"] = Json::object();
  c["diagnosticProvider"] = {
      {"identifier", "tarvek"}, {"interFileDependencies", true}, {"workspaceDiagnostics", true}};
  c["inlineCompletionProvider"] = true;
  c["typeHierarchyProvider"] = true;
  return c;
}

}  // namespace

json::Json initialize_result(bool ranges_support) {
  return {{"capabilities", server_capabilities(ranges_support)},
          {"serverInfo", {{"name", kServerName}, {"version", kServerVersion}}},
          {"offsetEncoding", "utf-16"}};
}

}  // namespace tarvek_server::capabilities

// The request table: each method the server answers, the record its
// parameters are read into and the handler or arm that answers it; and the
// routing of client notifications.

#include <algorithm>
#include <array>
#include <string_view>

#include "tarvek_server/session/feature_services.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

namespace {

using RunFn = Response (*)(Server&, RequestId, json::Json);

// Decodes the parameters into P and answers with what the handler makes of
// them, a JSON value or written text.
template <typename P, auto Handler>
Response run(Server& server, RequestId id, json::Json params) {
  auto decoded = decode<P>(std::move(params));
  if (!decoded) return to_response(std::move(id), support::fail(std::move(decoded).error()));
  return to_response(std::move(id), Handler(server, *decoded));
}

Outcome completion(Server& s, const params::CompletionParams& p) {
  return handle_completion(s, s.snippet_support, p);
}

Outcome rename_arm(Server& s, const params::RenameParams& p) {
  const state::Document* d = s.workspace.document(p.text_document.uri);
  if (d == nullptr) return json::Json(nullptr);
  const std::uint32_t offset = d->positions().offset(p.position);
  auto renamed = rename::rename(s, p.text_document.uri, offset, p.new_name);
  if (!renamed) return support::fail(failed(std::move(renamed).error()));
  Server::report_scope(s.connection, std::move(renamed->notes));
  return to_value(renamed->edit);
}

Outcome execute_command_arm(Server& s, const params::ExecuteCommandParams& p) {
  if (p.command == "tarvek.showInstantiations") {
    auto sites = lens::execute(s, p.arguments);
    if (!sites) return support::fail(failed(std::move(sites).error()));
    return s.show_instantiations(std::move(sites).value());
  }
  auto planned = ports::execute(s, p.command, p.arguments);
  if (!planned) return support::fail(failed(std::move(planned).error()));
  return s.apply_port_command(p.command, std::move(planned).value());
}

Outcome workspace_symbol_arm(Server& s, const params::WorkspaceSymbolParams& p) {
  return to_value(symbols::workspace_symbols(s, p.query));
}

Outcome workspace_diagnostic_arm(Server& s, const params::WorkspaceDiagnosticParams& p) {
  return s.workspace_report(p);
}

struct Route {
  std::string_view method;
  RunFn run;
};

// Every method the server answers; matched whole, byte for byte.
constexpr std::array<Route, 38> kRoutes{{
    {"textDocument/formatting", run<params::DocumentFormattingParams, handle_formatting>},
    {"textDocument/rangeFormatting", run<params::DocumentRangeFormattingParams, handle_range_formatting>},
    {"textDocument/rangesFormatting", run<format::RangesFormattingParams, handle_ranges_formatting>},
    {"textDocument/onTypeFormatting", run<params::DocumentOnTypeFormattingParams, handle_on_type_formatting>},
    {"textDocument/willSaveWaitUntil", run<params::WillSaveTextDocumentParams, handle_will_save_wait_until>},
    {"textDocument/hover", run<params::HoverParams, handle_hover>},
    {"textDocument/definition", run<params::DefinitionParams, handle_definition>},
    {"textDocument/typeDefinition", run<params::TypeDefinitionParams, handle_type_definition>},
    {"textDocument/linkedEditingRange", run<params::LinkedEditingRangeParams, handle_linked_editing_range>},
    {"textDocument/documentLink", run<params::DocumentLinkParams, handle_document_link>},
    {"textDocument/references", run<params::ReferenceParams, handle_references>},
    {"textDocument/documentHighlight", run<params::DocumentHighlightParams, handle_document_highlight>},
    {"textDocument/foldingRange", run<params::FoldingRangeParams, handle_folding_range>},
    {"textDocument/inlayHint", run<params::InlayHintParams, handle_inlay_hint>},
    {"textDocument/semanticTokens/full", run<params::SemanticTokensParams, handle_semantic_tokens_full>},
    {"textDocument/semanticTokens/full/delta",
     run<params::SemanticTokensDeltaParams, handle_semantic_tokens_delta>},
    {"textDocument/semanticTokens/range",
     run<params::SemanticTokensRangeParams, handle_semantic_tokens_range>},
    {"textDocument/documentSymbol", run<params::DocumentSymbolParams, handle_document_symbol>},
    {"textDocument/codeAction", run<params::CodeActionParams, handle_code_action>},
    {"tarvek/scopePairs", run<pairs::ScopePairsParams, handle_scope_pairs>},
    {"textDocument/prepareRename", run<params::TextDocumentPositionParams, handle_prepare_rename>},
    {"textDocument/rename", run<params::RenameParams, rename_arm>},
    {"textDocument/codeLens", run<params::CodeLensParams, handle_code_lens>},
    {"workspace/executeCommand", run<params::ExecuteCommandParams, execute_command_arm>},
    {"textDocument/diagnostic", run<params::DocumentDiagnosticParams, handle_document_diagnostic>},
    {"workspace/diagnostic", run<params::WorkspaceDiagnosticParams, workspace_diagnostic_arm>},
    {"textDocument/selectionRange", run<params::SelectionRangeParams, handle_selection_range>},
    {"textDocument/completion", run<params::CompletionParams, completion>},
    {"textDocument/inlineCompletion", run<params::InlineCompletionParams, handle_inline_completion>},
    {"textDocument/signatureHelp", run<params::SignatureHelpParams, handle_signature_help>},
    {"textDocument/prepareCallHierarchy",
     run<params::CallHierarchyPrepareParams, handle_prepare_call_hierarchy>},
    {"callHierarchy/incomingCalls", run<params::CallHierarchyIncomingCallsParams, handle_incoming_calls>},
    {"callHierarchy/outgoingCalls", run<params::CallHierarchyOutgoingCallsParams, handle_outgoing_calls>},
    {"textDocument/prepareTypeHierarchy",
     run<params::TypeHierarchyPrepareParams, handle_prepare_type_hierarchy>},
    {"typeHierarchy/supertypes", run<params::TypeHierarchySupertypesParams, handle_supertypes>},
    {"typeHierarchy/subtypes", run<params::TypeHierarchySubtypesParams, handle_subtypes>},
    {"workspace/willRenameFiles", run<params::RenameFilesParams, handle_will_rename_files>},
    {"workspace/symbol", run<params::WorkspaceSymbolParams, workspace_symbol_arm>},
}};

const Route* find_route(std::string_view method) {
  auto it = std::find_if(kRoutes.begin(), kRoutes.end(), [&](const Route& r) { return r.method == method; });
  return it == kRoutes.end() ? nullptr : &*it;
}

// Reads a notification's parameters; a notification whose parameters do not
// read is dropped without a word.
template <typename P>
void deliver(Server& server, json::Json params, void (Server::*handler)(P)) {
  auto read = P::read(params);
  if (read) (server.*handler)(std::move(read).value());
}

}  // namespace

Response Server::request(Request request) {
  const Route* route = find_route(request.method);
  if (route == nullptr) {
    return to_response(std::move(request.id),
                       support::fail(Failure{Failure::Unhandled{std::move(request.method)}}));
  }
  return route->run(*this, std::move(request.id), std::move(request.params));
}

void Server::notification(Notification notification) {
  const std::string& m = notification.method;
  if (m == "textDocument/didOpen") return deliver(*this, std::move(notification.params), &Server::did_open);
  if (m == "textDocument/didChange")
    return deliver(*this, std::move(notification.params), &Server::did_change);
  if (m == "textDocument/didSave") return deliver(*this, std::move(notification.params), &Server::did_save);
  if (m == "textDocument/didClose") return deliver(*this, std::move(notification.params), &Server::did_close);
  if (m == "workspace/didChangeWatchedFiles")
    return deliver(*this, std::move(notification.params), &Server::did_change_watched_files);
  if (m == "workspace/didRenameFiles")
    return deliver(*this, std::move(notification.params), &Server::did_rename_files);
  if (m == "workspace/didDeleteFiles")
    return deliver(*this, std::move(notification.params), &Server::did_delete_files);
  if (m == "workspace/didChangeConfiguration")
    return deliver(*this, std::move(notification.params), &Server::did_change_configuration);
  if (m == "workspace/didChangeWorkspaceFolders")
    return deliver(*this, std::move(notification.params), &Server::did_change_workspace_folders);
  // Every other notification is ignored.
}

}  // namespace tarvek_server::server

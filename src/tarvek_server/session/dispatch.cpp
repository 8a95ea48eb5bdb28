// The request table: each method the server answers, the record its
// parameters are read into, the handler or arm that answers it and the
// capability that announces it; and the routing of client notifications.

#include <algorithm>
#include <iterator>
#include <string_view>
#include <type_traits>
#include <utility>

#include "tarvek_server/project/file_ops.h"
#include "tarvek_server/project/watch.h"
#include "tarvek_server/session/feature_services.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/methods.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

namespace {

using json::Json;

// Decodes the parameters into P and answers with what the handler makes of
// them, a JSON value or written text. A handler that reads the workspace only
// is lent the workspace, read-only; one that also sends or keeps something
// on the server's account a RequestContext; the others the server.
template <typename P, auto Handler>
Response run(Server& server, RequestId id, json::Json params) {
  // Decoding comes first, so a handler runs only on parameters that read; otherwise the decode
  // error itself becomes the answer, under the same id.
  auto decoded = decode<P>(std::move(params));
  if (!decoded) return to_response(std::move(id), support::fail(std::move(decoded).error()));
  // The branch is chosen at compile time from the handler's own first parameter, narrowest access
  // first. handle_hover takes a const Workspace& and stops here; handle_formatting takes a
  // RequestContext and matches the second test; rename_arm takes Server& and falls through to the
  // last. Changing that parameter is therefore enough to change what a handler is lent.
  if constexpr (std::is_invocable_v<decltype(Handler), const state::Workspace&, const P&>) {
    return to_response(std::move(id), Handler(std::as_const(server.workspace), *decoded));
  } else if constexpr (std::is_invocable_v<decltype(Handler), RequestContext, const P&>) {
    return to_response(std::move(id), Handler(RequestContext(server), *decoded));
  } else {
    return to_response(std::move(id), Handler(server, *decoded));
  }
}

// Snippet support is kept on the server, not in the workspace, so this arm takes the server and
// passes on both pieces, leaving handle_completion with read-only access.
Outcome completion(const Server& s, const params::CompletionParams& p) {
  return handle_completion(s.workspace, s.snippet_support, p);
}

// Turns the position into an offset in the open text, which rename::rename works on, and encodes
// the resulting edit in the server's edit_shape. A document that is not open gets null rather than
// an error, while a refused rename becomes a failure made from the refusal sentence.
Outcome rename_arm(Server& s, const params::RenameParams& p) {
  const state::Document* d = s.workspace.document(p.text_document.uri);
  if (d == nullptr) return json::Json(nullptr);
  const std::uint32_t offset = d->positions().offset(p.position);
  auto renamed = rename::rename(s, p.text_document.uri, offset, p.new_name);
  if (!renamed) return support::fail(failed(std::move(renamed).error()));
  // Only the notes are moved out, so the edit is still whole for the line below.
  Server::report_scope(s.connection, std::move(renamed->notes));
  return to_value(renamed->edit, s.edit_shape, s.workspace.open_versions());
}

Outcome execute_command_arm(Server& s, const params::ExecuteCommandParams& p) {
  // This command yields locations to show instead of an edit, so it has to be taken out before
  // ports::execute, which refuses every command but its own three.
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

// The report is made by a member of Server, which run cannot call as Handler(server, params); this
// arm gives it the free function it needs.
Outcome workspace_diagnostic_arm(Server& s, const params::WorkspaceDiagnosticParams& p) {
  return s.workspace_report(p);
}

// The values "initialize" announces the methods with (see kMethods).
Json yes() { return true; }
// An empty object still announces the feature: the protocol takes a present options object as
// support, with every option left at its default.
Json no_options() { return Json::object(); }
// Tells the client that links and lenses arrive complete, in keeping with the table, which has no
// resolve method for either.
Json unresolved() { return {{"resolveProvider", false}}; }
// The protocol requires one first character and puts further ones in a list, so the newline and
// the semicolon sit under different keys. A line break or a typed ";" makes the client ask for
// formatting.
Json on_type_triggers() { return {{"firstTriggerCharacter", "\n"}, {"moreTriggerCharacter", {";"}}}; }
Json signature_triggers() { return {{"triggerCharacters", {"(", ","}}}; }
Json code_action_kinds() {
  return {{"codeActionKinds", {"quickfix", "source.fixAll.tarvek", "refactor.rewrite.tarvek.ports"}}};
}
Json with_prepare() { return {{"prepareProvider", true}}; }
// Clients send these names back as they are, so each must match a name that execute_command_arm or
// ports::execute accepts; a command added here alone would be refused.
Json commands() {
  return {{"commands",
           {"tarvek.addPort", "tarvek.removePort", "tarvek.propagatePorts", "tarvek.showInstantiations"}}};
}
// interFileDependencies says that an edit in one file can change the diagnostics of another, and
// workspaceDiagnostics is what announces workspace/diagnostic, whose own row gives no value.
Json diagnostic_options() {
  return {{"identifier", "tarvek"}, {"interFileDependencies", true}, {"workspaceDiagnostics", true}};
}
// The order is the legend's: semantic-token handlers encode types by index.
Json semantic_tokens_legend() {
  // Indexes count from 0: "namespace" is 0, "class" 1 and "decorator" 13. Inserting a name in the
  // middle would shift each later type, and clients would show tokens as the wrong type unless the
  // encoding handlers change with it.
  Json types = {"namespace", "class", "type",    "enumMember", "parameter", "variable", "property",
                "function",  "macro", "keyword", "comment",    "string",    "number",   "decorator"};
  // Modifiers are sent as a bit set, and the single one here is bit 0, so a declaration has the
  // modifier value 1. The range, full and delta entries match the three semanticTokens methods in
  // the table.
  return {{"legend", {{"tokenTypes", types}, {"tokenModifiers", {"declaration"}}}},
          {"range", true},
          {"full", {{"delta", true}}}};
}
// Renames of sources and of folders, which may hold sources.
Json will_rename_filters() {
  // Both kinds are needed since the client asks only about renames that match a filter: without
  // the folder entry, moving a directory of sources would send no willRenameFiles request.
  return {{"filters",
           {file_ops::filter(watch::kSourceGlob, file_ops::FilterKind::File),
            file_ops::filter("**", file_ops::FilterKind::Folder)}}};
}

// Every method the server answers, with its parameter record and handler,
// and where "initialize" announces it (a JSON pointer into "capabilities",
// and the value, given by one row per capability).
constexpr Method kMethods[] = {
    {"textDocument/formatting", run<params::DocumentFormattingParams, handle_formatting>,
     "/documentFormattingProvider", yes},
    // Announced as {"rangesSupport": true} to a client that formats several ranges at once.
    {"textDocument/rangeFormatting", run<params::DocumentRangeFormattingParams, handle_range_formatting>,
     "/documentRangeFormattingProvider", yes},
    {"textDocument/rangesFormatting", run<format::RangesFormattingParams, handle_ranges_formatting>,
     "/documentRangeFormattingProvider", nullptr},
    {"textDocument/onTypeFormatting", run<params::DocumentOnTypeFormattingParams, handle_on_type_formatting>,
     "/documentOnTypeFormattingProvider", on_type_triggers},
    {"textDocument/willSaveWaitUntil", run<params::WillSaveTextDocumentParams, handle_will_save_wait_until>,
     "/textDocumentSync/willSaveWaitUntil", yes},
    {"textDocument/hover", run<params::HoverParams, handle_hover>, "/hoverProvider", yes},
    {"textDocument/definition", run<params::DefinitionParams, handle_definition>, "/definitionProvider", yes},
    {"textDocument/typeDefinition", run<params::TypeDefinitionParams, handle_type_definition>,
     "/typeDefinitionProvider", yes},
    {"textDocument/linkedEditingRange", run<params::LinkedEditingRangeParams, handle_linked_editing_range>,
     "/linkedEditingRangeProvider", yes},
    {"textDocument/documentLink", run<params::DocumentLinkParams, handle_document_link>,
     "/documentLinkProvider", unresolved},
    {"textDocument/references", run<params::ReferenceParams, handle_references>, "/referencesProvider", yes},
    {"textDocument/documentHighlight", run<params::DocumentHighlightParams, handle_document_highlight>,
     "/documentHighlightProvider", yes},
    {"textDocument/foldingRange", run<params::FoldingRangeParams, handle_folding_range>,
     "/foldingRangeProvider", yes},
    {"textDocument/inlayHint", run<params::InlayHintParams, handle_inlay_hint>, "/inlayHintProvider",
     no_options},
    {"textDocument/semanticTokens/full", run<params::SemanticTokensParams, handle_semantic_tokens_full>,
     "/semanticTokensProvider", semantic_tokens_legend},
    {"textDocument/semanticTokens/full/delta",
     run<params::SemanticTokensDeltaParams, handle_semantic_tokens_delta>, "/semanticTokensProvider",
     nullptr},
    {"textDocument/semanticTokens/range",
     run<params::SemanticTokensRangeParams, handle_semantic_tokens_range>, "/semanticTokensProvider",
     nullptr},
    {"textDocument/documentSymbol", run<params::DocumentSymbolParams, handle_document_symbol>,
     "/documentSymbolProvider", yes},
    {"textDocument/codeAction", run<params::CodeActionParams, handle_code_action>, "/codeActionProvider",
     code_action_kinds},
    {"tarvek/scopePairs", run<pairs::ScopePairsParams, handle_scope_pairs>, "", nullptr},
    {"textDocument/prepareRename", run<params::TextDocumentPositionParams, handle_prepare_rename>,
     "/renameProvider", with_prepare},
    {"textDocument/rename", run<params::RenameParams, rename_arm>, "/renameProvider", nullptr},
    {"textDocument/codeLens", run<params::CodeLensParams, handle_code_lens>, "/codeLensProvider", unresolved},
    {"workspace/executeCommand", run<params::ExecuteCommandParams, execute_command_arm>,
     "/executeCommandProvider", commands},
    {"textDocument/diagnostic", run<params::DocumentDiagnosticParams, handle_document_diagnostic>,
     "/diagnosticProvider", diagnostic_options},
    {"workspace/diagnostic", run<params::WorkspaceDiagnosticParams, workspace_diagnostic_arm>,
     "/diagnosticProvider", nullptr},
    {"textDocument/selectionRange", run<params::SelectionRangeParams, handle_selection_range>,
     "/selectionRangeProvider", yes},
    {"textDocument/completion", run<params::CompletionParams, completion>, "/completionProvider", no_options},
    {"textDocument/inlineCompletion", run<params::InlineCompletionParams, handle_inline_completion>,
     "/inlineCompletionProvider", yes},
    {"textDocument/signatureHelp", run<params::SignatureHelpParams, handle_signature_help>,
     "/signatureHelpProvider", signature_triggers},
    {"textDocument/prepareCallHierarchy",
     run<params::CallHierarchyPrepareParams, handle_prepare_call_hierarchy>, "/callHierarchyProvider", yes},
    {"callHierarchy/incomingCalls", run<params::CallHierarchyIncomingCallsParams, handle_incoming_calls>,
     "/callHierarchyProvider", nullptr},
    {"callHierarchy/outgoingCalls", run<params::CallHierarchyOutgoingCallsParams, handle_outgoing_calls>,
     "/callHierarchyProvider", nullptr},
    {"textDocument/prepareTypeHierarchy",
     run<params::TypeHierarchyPrepareParams, handle_prepare_type_hierarchy>, "/typeHierarchyProvider", yes},
    {"typeHierarchy/supertypes", run<params::TypeHierarchySupertypesParams, handle_supertypes>,
     "/typeHierarchyProvider", nullptr},
    {"typeHierarchy/subtypes", run<params::TypeHierarchySubtypesParams, handle_subtypes>,
     "/typeHierarchyProvider", nullptr},
    {"workspace/willRenameFiles", run<params::RenameFilesParams, handle_will_rename_files>,
     "/workspace/fileOperations/willRename", will_rename_filters},
    {"workspace/symbol", run<params::WorkspaceSymbolParams, workspace_symbol_arm>, "/workspaceSymbolProvider",
     yes},
};

// Reads a notification's parameters; a notification whose parameters do not
// read is dropped without a word.
template <typename P>
void deliver(Server& server, json::Json params, void (Server::*handler)(P)) {
  // P is deduced from the member function passed in, so a caller names only the handler and the
  // parameter record follows from its signature. The record is then moved into the handler.
  auto read = P::read(params);
  if (read) (server.*handler)(std::move(read).value());
}

}  // namespace

// The span views a constant table with static storage, so it and the pointers from find_method
// stay valid for the whole run.
std::span<const Method> methods() { return kMethods; }

// Compares whole names, case included, one row after the other, and yields null for a name with no
// row, which Server::request relies on.
const Method* find_method(std::string_view name) {
  auto it =
      std::find_if(std::begin(kMethods), std::end(kMethods), [&](const Method& m) { return m.name == name; });
  return it == std::end(kMethods) ? nullptr : it;
}

Response Server::request(Request request) {
  const Method* method = find_method(request.method);
  if (method == nullptr) {
    return to_response(std::move(request.id),
                       support::fail(Failure{Failure::Unhandled{std::move(request.method)}}));
  }
  return method->run(*this, std::move(request.id), std::move(request.params));
}

// Notifications have no id and get no response, so nothing is returned even when deliver drops
// one. m refers into the notification, which stays whole until a branch matches and moves out only
// the params.
void Server::notification(Notification notification) {
  const std::string& m = notification.method;
  if (m == "textDocument/didOpen") return deliver(*this, std::move(notification.params), &Server::did_open);
  if (m == "textDocument/didChange")
    return deliver(*this, std::move(notification.params), &Server::did_change);
  if (m == "textDocument/didSave") return deliver(*this, std::move(notification.params), &Server::did_save);
  if (m == "textDocument/didClose") return deliver(*this, std::move(notification.params), &Server::did_close);
  // The client sends these for the globs that register_watchers asked it to watch.
  if (m == "workspace/didChangeWatchedFiles")
    return deliver(*this, std::move(notification.params), &Server::did_change_watched_files);
  // Sent after the rename has happened, unlike the willRenameFiles request, which asks for edits
  // beforehand.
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

// Features whose own modules are not built yet, in one place. Each request
// handler here answers what its feature answers for a document that is not
// open (null or an empty list); each service refuses or finds nothing. A
// feature's module replaces its entry here and nothing else.

#include <fmt/format.h>

#include "tarvek_server/features.h"
#include "tarvek_server/handlers.h"
#include "tarvek_server/server.h"

namespace tarvek_server::server {

namespace {

// Null and the empty list are both successful answers, not errors, so the client sees a request
// that found nothing.
Outcome null_answer() { return json::Json(nullptr); }
Outcome empty_list() { return json::Json::array(); }

}  // namespace

// The parameters stay unnamed because nothing is read from them: the answer is the same for every
// document, open or not. Null tells the client that there are no edits.
Outcome handle_formatting(Server&, const params::DocumentFormattingParams&) { return null_answer(); }
Outcome handle_range_formatting(Server&, const params::DocumentRangeFormattingParams&) {
  return null_answer();
}
Outcome handle_ranges_formatting(Server&, const format::RangesFormattingParams&) { return null_answer(); }
// Answers an empty list of edits where the other formatting requests answer null.
Outcome handle_on_type_formatting(Server&, const params::DocumentOnTypeFormattingParams&) {
  return empty_list();
}
// The client holds the save back for this answer; null lets it go on without edits.
Outcome handle_will_save_wait_until(Server&, const params::WillSaveTextDocumentParams&) {
  return null_answer();
}
Outcome handle_linked_editing_range(Server&, const params::LinkedEditingRangeParams&) {
  return null_answer();
}
Outcome handle_folding_range(Server&, const params::FoldingRangeParams&) { return null_answer(); }
Outcome handle_semantic_tokens_full(Server&, const params::SemanticTokensParams&) { return null_answer(); }
Outcome handle_semantic_tokens_delta(Server&, const params::SemanticTokensDeltaParams&) {
  return null_answer();
}
Outcome handle_semantic_tokens_range(Server&, const params::SemanticTokensRangeParams&) {
  return null_answer();
}
Outcome handle_document_symbol(Server&, const params::DocumentSymbolParams&) { return null_answer(); }
Outcome handle_scope_pairs(Server&, const pairs::ScopePairsParams&) { return null_answer(); }
Outcome handle_selection_range(Server&, const params::SelectionRangeParams&) { return null_answer(); }
// The flag is ignored like the other arguments.
Outcome handle_completion(Server&, bool, const params::CompletionParams&) { return null_answer(); }
Outcome handle_inline_completion(Server&, const params::InlineCompletionParams&) { return null_answer(); }
Outcome handle_signature_help(Server&, const params::SignatureHelpParams&) { return null_answer(); }

Outcome handle_hover(Server&, const params::HoverParams&) { return null_answer(); }
// From here on, requests whose result is a list of places or hints answer an empty list, while
// those for a single object such as a hover answer null.
Outcome handle_definition(Server&, const params::DefinitionParams&) { return empty_list(); }
Outcome handle_type_definition(Server&, const params::TypeDefinitionParams&) { return empty_list(); }
Outcome handle_document_link(Server&, const params::DocumentLinkParams&) { return empty_list(); }
Outcome handle_references(Server&, const params::ReferenceParams&) { return empty_list(); }
Outcome handle_document_highlight(Server&, const params::DocumentHighlightParams&) { return null_answer(); }
Outcome handle_inlay_hint(Server&, const params::InlayHintParams&) { return empty_list(); }
Outcome handle_code_action(Server&, const params::CodeActionParams&) { return null_answer(); }
Outcome handle_code_lens(Server&, const params::CodeLensParams&) { return null_answer(); }
// With null the client gets no item to start from, and the two call requests below take such an
// item, so their empty lists are the matching answer.
Outcome handle_prepare_call_hierarchy(Server&, const params::CallHierarchyPrepareParams&) {
  return null_answer();
}
Outcome handle_incoming_calls(Server&, const params::CallHierarchyIncomingCallsParams&) {
  return empty_list();
}
Outcome handle_outgoing_calls(Server&, const params::CallHierarchyOutgoingCallsParams&) {
  return empty_list();
}
// The same pairing as for calls: no item here, hence nothing to expand into supertypes or
// subtypes.
Outcome handle_prepare_type_hierarchy(Server&, const params::TypeHierarchyPrepareParams&) {
  return null_answer();
}
Outcome handle_supertypes(Server&, const params::TypeHierarchySupertypesParams&) { return empty_list(); }
Outcome handle_subtypes(Server&, const params::TypeHierarchySubtypesParams&) { return empty_list(); }
// Null means that no edits accompany the renaming of the files.
Outcome handle_will_rename_files(Server&, const params::RenameFilesParams&) { return null_answer(); }

// Unlike the handlers above, this one looks at the document and has three ways out: null when it
// is not open, an error when it is open but has no path, and null again otherwise, which tells the
// client that nothing can be renamed at this position.
Outcome handle_prepare_rename(Server& s, const params::TextDocumentPositionParams& p) {
  const state::Document* d = s.workspace.document(p.text_document.uri);
  if (d == nullptr) return null_answer();
  // A handler's error is wrapped by `failed`, whereas the services below fail with a bare string.
  if (!d->path) return support::fail(failed("tarvek can only rename inside a saved file."));
  return null_answer();
}

}  // namespace tarvek_server::server

namespace tarvek_server::rename {

// Fails in every case; only the message differs. The position and the new name are not read.
support::Result<protocol::PlannedEdit, std::string> rename(server::Server& server, std::string_view uri,
                                                           std::uint32_t, std::string_view) {
  const state::Document* d = server.workspace.document(uri);
  // A document that is not open gets the same message as one without a path, although
  // `handle_prepare_rename` answers null for it. The null test has to come first, since `d->path`
  // is read after it.
  if (d == nullptr || !d->path)
    return support::fail(std::string("tarvek can only rename inside a saved file."));
  return support::fail(std::string("renaming is not available in this build."));
}

}  // namespace tarvek_server::rename

namespace tarvek_server::lens {

// The arguments are checked even though the result is empty, so a malformed call is still reported
// as an error and not mistaken for a module without instantiations.
support::Result<std::vector<protocol::Location>, std::string> execute(
    server::Server&, const std::vector<json::Json>& arguments) {
  // The order of the tests matters: the list must have an element before `arguments[0]` is read,
  // and the element must be a string before `get_ref`, which throws on another type. An empty name
  // is refused as well.
  if (arguments.empty() || !arguments[0].is_string() || arguments[0].get_ref<const std::string&>().empty()) {
    return support::fail(
        fmt::format("{} wants a module name as its first argument.", "tarvek.showInstantiations"));
  }
  return std::vector<protocol::Location>{};  // the index knows no instantiation yet
}

}  // namespace tarvek_server::lens

namespace tarvek_server::ports {

// Plans no edit for any command and leaves the arguments unread.
support::Result<protocol::PlannedEdit, std::string> execute(server::Server&, std::string_view command,
                                                            const std::vector<json::Json>&) {
  // Known commands are told apart from unknown ones by exact spelling: "tarvek.addPort" is
  // reported as not available, while "tarvek.addport" falls through to the message below.
  if (command == "tarvek.addPort" || command == "tarvek.removePort" || command == "tarvek.propagatePorts") {
    return support::fail(fmt::format("{} is not available in this build.", command));
  }
  return support::fail(fmt::format("`{}` is not a tarvek command.", command));
}

}  // namespace tarvek_server::ports

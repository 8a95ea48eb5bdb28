#pragma once

// The request handlers the dispatcher runs, one per method of its table
// (the dispatcher's own arms for rename, commands, workspace symbols and
// workspace diagnostics are in dispatch.cpp). Each takes what it may touch
// and its decoded parameters and answers a result or a failure; each encodes
// its own result. Each feature's handlers live in its own file under
// features/. A handler's first parameter shows what it may touch: most read
// the workspace only; those that also send messages of their own, warn about
// configuration, keep semantic-token answers between requests or report
// pulled diagnostics are lent a RequestContext; the rest take the server.

#include "tarvek_server/project/state.h"
#include "tarvek_server/protocol/failure.h"
#include "tarvek_server/protocol/params.h"
#include "tarvek_server/session/request_context.h"

namespace tarvek_server::server {

class Server;

// The answers of a request that finds nothing to serve (a document that is
// not open, nothing under the cursor): null or an empty list, as the method's
// result type allows.
inline Outcome null_answer() { return json::Json(nullptr); }
inline Outcome empty_list() { return json::Json::array(); }

// Editing assistance and document structure.
Outcome handle_formatting(RequestContext cx, const params::DocumentFormattingParams& p);
Outcome handle_range_formatting(RequestContext cx, const params::DocumentRangeFormattingParams& p);
Outcome handle_ranges_formatting(RequestContext cx, const format::RangesFormattingParams& p);
Outcome handle_on_type_formatting(const state::Workspace& workspace,
                                  const params::DocumentOnTypeFormattingParams& p);
Outcome handle_will_save_wait_until(RequestContext cx, const params::WillSaveTextDocumentParams& p);
Outcome handle_linked_editing_range(const state::Workspace& workspace,
                                    const params::LinkedEditingRangeParams& p);
Outcome handle_folding_range(const state::Workspace& workspace, const params::FoldingRangeParams& p);
Outcome handle_semantic_tokens_full(RequestContext cx, const params::SemanticTokensParams& p);
Outcome handle_semantic_tokens_delta(RequestContext cx, const params::SemanticTokensDeltaParams& p);
Outcome handle_semantic_tokens_range(const state::Workspace& workspace,
                                     const params::SemanticTokensRangeParams& p);
WrittenOutcome handle_document_symbol(const state::Workspace& workspace,
                                      const params::DocumentSymbolParams& p);
Outcome handle_scope_pairs(const state::Workspace& workspace, const pairs::ScopePairsParams& p);
Outcome handle_selection_range(const state::Workspace& workspace, const params::SelectionRangeParams& p);
Outcome handle_completion(const state::Workspace& workspace, bool snippet_support,
                          const params::CompletionParams& p);
Outcome handle_inline_completion(const state::Workspace& workspace, const params::InlineCompletionParams& p);
Outcome handle_signature_help(const state::Workspace& workspace, const params::SignatureHelpParams& p);

// Navigation, hierarchies and workspace edits.
Outcome handle_hover(const state::Workspace& workspace, const params::HoverParams& p);
Outcome handle_definition(Server& s, const params::DefinitionParams& p);
Outcome handle_type_definition(const state::Workspace& workspace, const params::TypeDefinitionParams& p);
Outcome handle_document_link(const state::Workspace& workspace, const params::DocumentLinkParams& p);
Outcome handle_references(Server& s, const params::ReferenceParams& p);
Outcome handle_document_highlight(const state::Workspace& workspace,
                                  const params::DocumentHighlightParams& p);
Outcome handle_inlay_hint(const state::Workspace& workspace, const params::InlayHintParams& p);
Outcome handle_code_action(Server& s, const params::CodeActionParams& p);
Outcome handle_prepare_rename(Server& s, const params::TextDocumentPositionParams& p);
Outcome handle_code_lens(const state::Workspace& workspace, const params::CodeLensParams& p);
Outcome handle_prepare_call_hierarchy(const state::Workspace& workspace,
                                      const params::CallHierarchyPrepareParams& p);
Outcome handle_incoming_calls(const state::Workspace& workspace,
                              const params::CallHierarchyIncomingCallsParams& p);
Outcome handle_outgoing_calls(const state::Workspace& workspace,
                              const params::CallHierarchyOutgoingCallsParams& p);
Outcome handle_prepare_type_hierarchy(const state::Workspace& workspace,
                                      const params::TypeHierarchyPrepareParams& p);
Outcome handle_supertypes(const state::Workspace& workspace, const params::TypeHierarchySupertypesParams& p);
Outcome handle_subtypes(const state::Workspace& workspace, const params::TypeHierarchySubtypesParams& p);
Outcome handle_will_rename_files(RequestContext cx, const params::RenameFilesParams& p);

// Pulled diagnostics of one document.
Outcome handle_document_diagnostic(RequestContext cx, const params::DocumentDiagnosticParams& p);

}  // namespace tarvek_server::server

#pragma once

// The parameter records of the requests and document notifications the server
// handles, and their readers. Only the members the server uses are kept;
// other members are ignored. Every reader accepts a JSON object; the two
// records the server defines itself also accept the array form.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tarvek_server/protocol/convert.h"
#include "tarvek_server/transport/json_read.h"

namespace tarvek_server::params {

using convert::Position;
using convert::Range;
using json::Json;
using json::ReadResult;

// A URI as the client sent it: any string with a scheme ("file:", "untitled:").
ReadResult<std::string> read_uri(const Json& value);
ReadResult<Position> read_position(const Json& value);
ReadResult<Range> read_range(const Json& value);
ReadResult<std::vector<Range>> read_range_list(const Json& value);

struct TextDocumentIdentifier {
  std::string uri;
  static ReadResult<TextDocumentIdentifier> read(const Json& value);
};

struct TextDocumentPositionParams {
  TextDocumentIdentifier text_document;
  Position position;
  static ReadResult<TextDocumentPositionParams> read(const Json& value);
};
// Requests that name one place of one document (their other members, such as
// a completion or signature-help context, are not read).
using HoverParams = TextDocumentPositionParams;
using DefinitionParams = TextDocumentPositionParams;
using TypeDefinitionParams = TextDocumentPositionParams;
using LinkedEditingRangeParams = TextDocumentPositionParams;
using DocumentHighlightParams = TextDocumentPositionParams;
using CompletionParams = TextDocumentPositionParams;
using InlineCompletionParams = TextDocumentPositionParams;
using SignatureHelpParams = TextDocumentPositionParams;
using CallHierarchyPrepareParams = TextDocumentPositionParams;
using TypeHierarchyPrepareParams = TextDocumentPositionParams;

// Requests about one whole document.
struct DocumentParams {
  TextDocumentIdentifier text_document;
  static ReadResult<DocumentParams> read(const Json& value);
};
using DocumentLinkParams = DocumentParams;
using FoldingRangeParams = DocumentParams;
using SemanticTokensParams = DocumentParams;
using DocumentSymbolParams = DocumentParams;
using CodeLensParams = DocumentParams;

// Requests about one range of one document.
struct DocumentRangeParams {
  TextDocumentIdentifier text_document;
  Range range;
  static ReadResult<DocumentRangeParams> read(const Json& value);
};
using InlayHintParams = DocumentRangeParams;
using SemanticTokensRangeParams = DocumentRangeParams;

struct FormattingOptions {
  std::uint32_t tab_size = 0;
  bool insert_spaces = false;
  static ReadResult<FormattingOptions> read(const Json& value);
};

struct DocumentFormattingParams {
  TextDocumentIdentifier text_document;
  FormattingOptions options;
  static ReadResult<DocumentFormattingParams> read(const Json& value);
};

struct DocumentRangeFormattingParams {
  TextDocumentIdentifier text_document;
  Range range;
  FormattingOptions options;
  static ReadResult<DocumentRangeFormattingParams> read(const Json& value);
};

struct DocumentOnTypeFormattingParams {
  TextDocumentIdentifier text_document;
  Position position;
  std::string ch;
  FormattingOptions options;
  static ReadResult<DocumentOnTypeFormattingParams> read(const Json& value);
};

struct WillSaveTextDocumentParams {
  TextDocumentIdentifier text_document;
  std::int32_t reason = 0;
  static ReadResult<WillSaveTextDocumentParams> read(const Json& value);
};

struct ReferenceParams {
  TextDocumentIdentifier text_document;
  Position position;
  bool include_declaration = false;  // "context"."includeDeclaration"
  static ReadResult<ReferenceParams> read(const Json& value);
};

struct SemanticTokensDeltaParams {
  TextDocumentIdentifier text_document;
  std::string previous_result_id;
  static ReadResult<SemanticTokensDeltaParams> read(const Json& value);
};

struct CodeActionParams {
  TextDocumentIdentifier text_document;
  Range range;
  std::vector<Json> diagnostics;                 // "context"."diagnostics", as received
  std::optional<std::vector<std::string>> only;  // "context"."only"
  // "context"."triggerKind": 1 when the user asked, 2 when the client asks by itself.
  std::optional<std::int32_t> trigger_kind;
  static ReadResult<CodeActionParams> read(const Json& value);
};

struct RenameParams {
  TextDocumentIdentifier text_document;
  Position position;
  std::string new_name;
  static ReadResult<RenameParams> read(const Json& value);
};

struct ExecuteCommandParams {
  std::string command;
  std::vector<Json> arguments;  // empty when absent
  static ReadResult<ExecuteCommandParams> read(const Json& value);
};

struct DocumentDiagnosticParams {
  TextDocumentIdentifier text_document;
  std::optional<std::string> identifier;
  std::optional<std::string> previous_result_id;
  static ReadResult<DocumentDiagnosticParams> read(const Json& value);
};

struct PreviousResultId {
  std::string uri;
  std::string value;
  static ReadResult<PreviousResultId> read(const Json& value);
};

struct WorkspaceDiagnosticParams {
  std::optional<std::string> identifier;
  std::vector<PreviousResultId> previous_result_ids;
  static ReadResult<WorkspaceDiagnosticParams> read(const Json& value);
};

struct SelectionRangeParams {
  TextDocumentIdentifier text_document;
  std::vector<Position> positions;
  static ReadResult<SelectionRangeParams> read(const Json& value);
};

// A call- or type-hierarchy item as the server sent it earlier.
struct HierarchyItem {
  std::string name;
  std::int32_t kind = 0;
  std::string uri;
  Range range;
  Range selection_range;
  std::optional<std::string> detail;
  Json data;  // null when absent
  static ReadResult<HierarchyItem> read(const Json& value);
};

// "callHierarchy/incomingCalls", "callHierarchy/outgoingCalls",
// "typeHierarchy/supertypes" and "typeHierarchy/subtypes".
struct HierarchyItemParams {
  HierarchyItem item;
  static ReadResult<HierarchyItemParams> read(const Json& value);
};
using CallHierarchyIncomingCallsParams = HierarchyItemParams;
using CallHierarchyOutgoingCallsParams = HierarchyItemParams;
using TypeHierarchySupertypesParams = HierarchyItemParams;
using TypeHierarchySubtypesParams = HierarchyItemParams;

struct FileRename {
  std::string old_uri;
  std::string new_uri;
  static ReadResult<FileRename> read(const Json& value);
};

struct RenameFilesParams {
  std::vector<FileRename> files;
  static ReadResult<RenameFilesParams> read(const Json& value);
};

struct WorkspaceSymbolParams {
  std::string query;
  static ReadResult<WorkspaceSymbolParams> read(const Json& value);
};

// --- Document notifications.

struct DidOpenParams {
  std::string uri;
  std::string text;
  std::int32_t version = 0;  // the client's version of the text
  static ReadResult<DidOpenParams> read(const Json& value);
};

// One change event: the whole text when `range` is absent.
struct ContentChange {
  std::optional<Range> range;
  std::string text;
  static ReadResult<ContentChange> read(const Json& value);
};

struct DidChangeParams {
  std::string uri;
  std::vector<ContentChange> changes;
  std::int32_t version = 0;  // the client's version of the text once the changes are made
  static ReadResult<DidChangeParams> read(const Json& value);
};

struct DidSaveParams {
  std::string uri;
  std::optional<std::string> text;
  static ReadResult<DidSaveParams> read(const Json& value);
};

struct DidCloseParams {
  std::string uri;
  static ReadResult<DidCloseParams> read(const Json& value);
};

// --- Workspace notifications.

// "workspace/didChangeWatchedFiles": the URI of each change, in order (the
// kind of change is read but not kept).
struct DidChangeWatchedFilesParams {
  std::vector<std::string> uris;
  static ReadResult<DidChangeWatchedFilesParams> read(const Json& value);
};

// "workspace/didRenameFiles" carries the same record as willRenameFiles.
using DidRenameFilesParams = RenameFilesParams;

// "workspace/didDeleteFiles": the URI texts of the deleted files.
struct DidDeleteFilesParams {
  std::vector<std::string> uris;
  static ReadResult<DidDeleteFilesParams> read(const Json& value);
};

// "workspace/didChangeConfiguration": any value, null included.
struct DidChangeConfigurationParams {
  Json settings;
  static ReadResult<DidChangeConfigurationParams> read(const Json& value);
};

// "workspace/didChangeWorkspaceFolders": the URIs of the folders added and
// removed (their names are read but not kept).
struct DidChangeWorkspaceFoldersParams {
  std::vector<std::string> added;
  std::vector<std::string> removed;
  static ReadResult<DidChangeWorkspaceFoldersParams> read(const Json& value);
};

}  // namespace tarvek_server::params

namespace tarvek_server::format {

// Parameters of "textDocument/rangesFormatting"; the list may be empty. Read
// from an object or from an array of exactly three elements in field order.
struct RangesFormattingParams {
  params::TextDocumentIdentifier text_document;
  std::vector<params::Range> ranges;
  params::FormattingOptions options;
  static json::ReadResult<RangesFormattingParams> read(const json::Json& value);
};

}  // namespace tarvek_server::format

namespace tarvek_server::pairs {

// Parameters of "tarvek/scopePairs", read from an object or from an array of
// exactly one element.
struct ScopePairsParams {
  params::TextDocumentIdentifier text_document;
  static json::ReadResult<ScopePairsParams> read(const json::Json& value);
};

}  // namespace tarvek_server::pairs

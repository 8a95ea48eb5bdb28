/*
 * Turns the JSON parameters of incoming requests and notifications into typed records and refuses
 * malformed ones with an error text. A typical reader hands its value to a local Fields object,
 * names each member together with a smaller reader for it, and lets finish give back either the
 * record or the failure. Nested values follow the same pattern down to read_uri, read_position and
 * the single-value readers. The readers for ranges formatting and scope pairs, at the end, also
 * take a positional array, which they check element by element. Nothing is shared between calls.
 */
#include "tarvek_server/protocol/params.h"

#include <fmt/format.h>

#include "tarvek_server/protocol/uri.h"
#include "tarvek_server/transport/record_reader.h"

namespace tarvek_server::params {

using record::Fields;
using record::list;

namespace {

// These wrappers give json::read a plain function signature for one type each, so that it can be
// passed to required and optional and named as a template argument of list.
ReadResult<std::string> read_string(const Json& v) { return json::read<std::string>(v); }
ReadResult<std::uint32_t> read_u32(const Json& v) { return json::read<std::uint32_t>(v); }
ReadResult<std::int32_t> read_i32(const Json& v) { return json::read<std::int32_t>(v); }
ReadResult<bool> read_bool(const Json& v) { return json::read<bool>(v); }
// Accepts a value of any kind and so cannot fail. It serves members that are passed on
// uninterpreted: diagnostics, command arguments and settings.
ReadResult<Json> read_any(const Json& v) { return v; }

// list takes the element type and the element reader as template arguments, so each constant is
// itself a reader for a whole array. read_position is defined further down, but its declaration in
// the header lets it be named here.
constexpr auto read_positions = list<Position, read_position>;
constexpr auto read_strings = list<std::string, read_string>;
constexpr auto read_values = list<Json, read_any>;

// Reduces the context record to its one used member, a bare bool that ReferenceParams::read stores
// directly. A missing includeDeclaration is a failure, not false.
ReadResult<bool> read_reference_context(const Json& value) {
  bool include = false;
  Fields f(value, "struct ReferenceContext");
  f.required("includeDeclaration", include, read_bool);
  return f.finish(include);
}

// A holder that lives only during CodeActionParams::read, which moves its members into the flat
// public record.
struct CodeActionContext {
  std::vector<Json> diagnostics;
  // Stays none when the client sends no filter, which keeps that case apart from an empty list.
  std::optional<std::vector<std::string>> only;
  std::optional<std::int32_t> trigger_kind;
};

ReadResult<CodeActionContext> read_code_action_context(const Json& value) {
  CodeActionContext c;
  Fields f(value, "struct CodeActionContext");
  f.required("diagnostics", c.diagnostics, read_values);
  f.optional("only", c.only, read_strings);
  f.optional("triggerKind", c.trigger_kind, read_i32);
  return f.finish(std::move(c));
}

// The text document of a notification: its URI, its version and, when
// asked, its text.
struct NotifiedDocument {
  std::string uri;
  // Filled by read_opened_document; read_versioned_uri leaves it empty, because a change
  // notification carries its text in contentChanges.
  std::string text;
  std::int32_t version = 0;
};

ReadResult<NotifiedDocument> read_opened_document(const Json& value) {
  NotifiedDocument d;
  // languageId must be present and a string, but it is dropped on return. A document opened
  // without it is refused even though the record has no place for it.
  std::string language;
  Fields f(value, "struct TextDocumentItem");
  f.required("uri", d.uri, read_uri);
  f.required("languageId", language, read_string);
  f.required("version", d.version, read_i32);
  f.required("text", d.text, read_string);
  return f.finish(std::move(d));
}

ReadResult<NotifiedDocument> read_versioned_uri(const Json& value) {
  NotifiedDocument d;
  Fields f(value, "struct VersionedTextDocumentIdentifier");
  f.required("uri", d.uri, read_uri);
  f.required("version", d.version, read_i32);
  return f.finish(std::move(d));
}

// Lets the save and close records hold a plain string. The scheme check still applies, since the
// value goes through TextDocumentIdentifier::read, whose error is passed on unchanged.
ReadResult<std::string> read_document_uri(const Json& value) {
  auto id = TextDocumentIdentifier::read(value);
  if (!id) return support::fail(std::move(id).error());
  return std::move(id->uri);
}

constexpr auto read_changes = list<ContentChange, ContentChange::read>;
constexpr auto read_previous_ids = list<PreviousResultId, PreviousResultId::read>;
constexpr auto read_file_renames = list<FileRename, FileRename::read>;

// Reads the kind of change for its form only: an event without an integer type fails, while the
// number itself is not checked against the known kinds.
ReadResult<std::string> read_file_event(const Json& value) {
  std::string uri;
  std::int32_t type = 0;
  Fields f(value, "struct FileEvent");
  f.required("uri", uri, read_uri);
  f.required("type", type, read_i32);
  return f.finish(std::move(uri));
}

ReadResult<std::string> read_file_delete(const Json& value) {
  std::string uri;
  Fields f(value, "struct FileDelete");
  // Read with read_string and not read_uri, so a text without a scheme, such as "a.cpp", passes
  // here although read_file_event refuses it. Users of these texts cannot assume a scheme.
  f.required("uri", uri, read_string);
  return f.finish(std::move(uri));
}

ReadResult<std::string> read_folder_uri(const Json& value) {
  std::string uri;
  // Required for the folder to be well formed, then dropped; only the URI goes back.
  std::string name;
  Fields f(value, "struct WorkspaceFolder");
  f.required("uri", uri, read_uri);
  f.required("name", name, read_string);
  return f.finish(std::move(uri));
}

// These constants have to stand below their element readers, which are declared nowhere earlier.
constexpr auto read_file_events = list<std::string, read_file_event>;
constexpr auto read_file_deletes = list<std::string, read_file_delete>;
constexpr auto read_folder_uris = list<std::string, read_folder_uri>;

struct FoldersChange {
  std::vector<std::string> added;
  std::vector<std::string> removed;
};

// Both lists are required, so a client that only adds folders still has to send "removed" as an
// empty array.
ReadResult<FoldersChange> read_folders_change(const Json& value) {
  FoldersChange c;
  Fields f(value, "struct WorkspaceFoldersChangeEvent");
  f.required("added", c.added, read_folder_uris);
  f.required("removed", c.removed, read_folder_uris);
  return f.finish(std::move(c));
}

}  // namespace

// The text goes back exactly as received. Nothing is decoded or normalised here, so two spellings
// of one file's URI stay two different strings.
ReadResult<std::string> read_uri(const Json& value) {
  auto text = json::read<std::string>(value);
  // The failed result already has this function's return type and can be returned as it is;
  // readers that change the type have to wrap the error again with support::fail.
  if (!text) return text;
  if (!uri::has_scheme(*text)) {
    return support::fail(fmt::format("invalid value: {}, expected a URI", json::describe(value)));
  }
  return text;
}

// Only the form is checked. Whether the line and character exist in the document cannot be known
// here and is left to the code that has the text.
ReadResult<Position> read_position(const Json& value) {
  Position p;
  Fields f(value, "struct Position");
  f.required("line", p.line, read_u32);
  f.required("character", p.character, read_u32);
  return f.finish(p);
}

ReadResult<Range> read_range(const Json& value) {
  Range r;
  Fields f(value, "struct Range");
  f.required("start", r.start, read_position);
  f.required("end", r.end, read_position);
  return f.finish(r);
}

// A named function declared in the header, so that RangesFormattingParams::read in another
// namespace can use it both as a member reader and directly on an array element.
ReadResult<std::vector<Range>> read_range_list(const Json& value) { return list<Range, read_range>(value); }

// The request records reach the scheme check of read_uri through this reader: a textDocument whose
// uri has no scheme fails the whole request record.
ReadResult<TextDocumentIdentifier> TextDocumentIdentifier::read(const Json& value) {
  TextDocumentIdentifier id;
  Fields f(value, "struct TextDocumentIdentifier");
  f.required("uri", id.uri, read_uri);
  return f.finish(std::move(id));
}

ReadResult<TextDocumentPositionParams> TextDocumentPositionParams::read(const Json& value) {
  TextDocumentPositionParams p;
  Fields f(value, "struct TextDocumentPositionParams");
  f.required("textDocument", p.text_document, TextDocumentIdentifier::read);
  f.required("position", p.position, read_position);
  return f.finish(std::move(p));
}

// Several requests share this reader through the aliases in the header, so a further required
// member here would apply to document links, folding ranges, code lenses and the others at once.
ReadResult<DocumentParams> DocumentParams::read(const Json& value) {
  DocumentParams p;
  Fields f(value, "struct DocumentParams");
  f.required("textDocument", p.text_document, TextDocumentIdentifier::read);
  return f.finish(std::move(p));
}

ReadResult<DocumentRangeParams> DocumentRangeParams::read(const Json& value) {
  DocumentRangeParams p;
  Fields f(value, "struct DocumentRangeParams");
  f.required("textDocument", p.text_document, TextDocumentIdentifier::read);
  f.required("range", p.range, read_range);
  return f.finish(std::move(p));
}

// Both members are required, so the defaults 0 and false never stand in for missing ones. A
// tabSize of 0 sent by the client is accepted, so code that divides by it has to check first.
ReadResult<FormattingOptions> FormattingOptions::read(const Json& value) {
  FormattingOptions o;
  Fields f(value, "struct FormattingOptions");
  f.required("tabSize", o.tab_size, read_u32);
  f.required("insertSpaces", o.insert_spaces, read_bool);
  return f.finish(o);
}

ReadResult<DocumentFormattingParams> DocumentFormattingParams::read(const Json& value) {
  DocumentFormattingParams p;
  Fields f(value, "struct DocumentFormattingParams");
  f.required("textDocument", p.text_document, TextDocumentIdentifier::read);
  f.required("options", p.options, FormattingOptions::read);
  return f.finish(std::move(p));
}

ReadResult<DocumentRangeFormattingParams> DocumentRangeFormattingParams::read(const Json& value) {
  DocumentRangeFormattingParams p;
  Fields f(value, "struct DocumentRangeFormattingParams");
  f.required("textDocument", p.text_document, TextDocumentIdentifier::read);
  f.required("range", p.range, read_range);
  f.required("options", p.options, FormattingOptions::read);
  return f.finish(std::move(p));
}

ReadResult<DocumentOnTypeFormattingParams> DocumentOnTypeFormattingParams::read(const Json& value) {
  DocumentOnTypeFormattingParams p;
  Fields f(value, "struct DocumentOnTypeFormattingParams");
  f.required("textDocument", p.text_document, TextDocumentIdentifier::read);
  f.required("position", p.position, read_position);
  // Any string is accepted; its length is not checked, so it may be empty or longer than one
  // character.
  f.required("ch", p.ch, read_string);
  f.required("options", p.options, FormattingOptions::read);
  return f.finish(std::move(p));
}

ReadResult<WillSaveTextDocumentParams> WillSaveTextDocumentParams::read(const Json& value) {
  WillSaveTextDocumentParams p;
  Fields f(value, "struct WillSaveTextDocumentParams");
  f.required("textDocument", p.text_document, TextDocumentIdentifier::read);
  f.required("reason", p.reason, read_i32);
  return f.finish(std::move(p));
}

ReadResult<ReferenceParams> ReferenceParams::read(const Json& value) {
  ReferenceParams p;
  Fields f(value, "struct ReferenceParams");
  f.required("textDocument", p.text_document, TextDocumentIdentifier::read);
  f.required("position", p.position, read_position);
  // The nested reader yields a bool, which lands in include_declaration without an intermediate
  // record.
  f.required("context", p.include_declaration, read_reference_context);
  return f.finish(std::move(p));
}

ReadResult<SemanticTokensDeltaParams> SemanticTokensDeltaParams::read(const Json& value) {
  SemanticTokensDeltaParams p;
  Fields f(value, "struct SemanticTokensDeltaParams");
  f.required("textDocument", p.text_document, TextDocumentIdentifier::read);
  f.required("previousResultId", p.previous_result_id, read_string);
  return f.finish(std::move(p));
}

ReadResult<CodeActionParams> CodeActionParams::read(const Json& value) {
  CodeActionParams p;
  CodeActionContext context;
  Fields f(value, "struct CodeActionParams");
  f.required("textDocument", p.text_document, TextDocumentIdentifier::read);
  f.required("range", p.range, read_range);
  f.required("context", context, read_code_action_context);
  // The parts have to be moved over before finish takes p. These lines also run when a member
  // failed to read; f holds that failure, and finish returns it in place of p.
  p.diagnostics = std::move(context.diagnostics);
  p.only = std::move(context.only);
  p.trigger_kind = context.trigger_kind;
  return f.finish(std::move(p));
}

ReadResult<RenameParams> RenameParams::read(const Json& value) {
  RenameParams p;
  Fields f(value, "struct RenameParams");
  f.required("textDocument", p.text_document, TextDocumentIdentifier::read);
  f.required("position", p.position, read_position);
  f.required("newName", p.new_name, read_string);
  return f.finish(std::move(p));
}

ReadResult<ExecuteCommandParams> ExecuteCommandParams::read(const Json& value) {
  ExecuteCommandParams p;
  // optional writes into a std::optional, while the record keeps a plain vector. The step below
  // merges the two cases: absent arguments and an empty array both end as an empty vector.
  std::optional<std::vector<Json>> arguments;
  Fields f(value, "struct ExecuteCommandParams");
  f.required("command", p.command, read_string);
  f.optional("arguments", arguments, read_values);
  if (arguments) p.arguments = std::move(*arguments);
  return f.finish(std::move(p));
}

ReadResult<DocumentDiagnosticParams> DocumentDiagnosticParams::read(const Json& value) {
  DocumentDiagnosticParams p;
  Fields f(value, "struct DocumentDiagnosticParams");
  f.required("textDocument", p.text_document, TextDocumentIdentifier::read);
  f.optional("identifier", p.identifier, read_string);
  // None when the client names no earlier result, which stays distinct from an empty id.
  f.optional("previousResultId", p.previous_result_id, read_string);
  return f.finish(std::move(p));
}

ReadResult<PreviousResultId> PreviousResultId::read(const Json& value) {
  PreviousResultId p;
  Fields f(value, "struct PreviousResultId");
  f.required("uri", p.uri, read_uri);
  f.required("value", p.value, read_string);
  return f.finish(std::move(p));
}

ReadResult<WorkspaceDiagnosticParams> WorkspaceDiagnosticParams::read(const Json& value) {
  WorkspaceDiagnosticParams p;
  Fields f(value, "struct WorkspaceDiagnosticParams");
  f.optional("identifier", p.identifier, read_string);
  // The list is required even when the client holds no earlier results; it then sends an empty
  // array.
  f.required("previousResultIds", p.previous_result_ids, read_previous_ids);
  return f.finish(std::move(p));
}

ReadResult<SelectionRangeParams> SelectionRangeParams::read(const Json& value) {
  SelectionRangeParams p;
  Fields f(value, "struct SelectionRangeParams");
  f.required("textDocument", p.text_document, TextDocumentIdentifier::read);
  f.required("positions", p.positions, read_positions);
  return f.finish(std::move(p));
}

ReadResult<HierarchyItem> HierarchyItem::read(const Json& value) {
  HierarchyItem item;
  Fields f(value, "struct HierarchyItem");
  f.required("name", item.name, read_string);
  f.required("kind", item.kind, read_i32);
  f.required("uri", item.uri, read_uri);
  f.required("range", item.range, read_range);
  f.required("selectionRange", item.selection_range, read_range);
  f.optional("detail", item.detail, read_string);
  // Data may be of any kind and is optional, so it is copied without a typed reader. When it is
  // missing, item.data keeps its default null.
  if (const Json* data = json::member(value, "data")) item.data = *data;
  return f.finish(std::move(item));
}

ReadResult<HierarchyItemParams> HierarchyItemParams::read(const Json& value) {
  HierarchyItemParams p;
  Fields f(value, "struct HierarchyItemParams");
  f.required("item", p.item, HierarchyItem::read);
  return f.finish(std::move(p));
}

ReadResult<FileRename> FileRename::read(const Json& value) {
  FileRename r;
  Fields f(value, "struct FileRename");
  // Both names are read as plain strings, as in read_file_delete, so neither is checked for a
  // scheme.
  f.required("oldUri", r.old_uri, read_string);
  f.required("newUri", r.new_uri, read_string);
  return f.finish(std::move(r));
}

ReadResult<RenameFilesParams> RenameFilesParams::read(const Json& value) {
  RenameFilesParams p;
  Fields f(value, "struct RenameFilesParams");
  f.required("files", p.files, read_file_renames);
  return f.finish(std::move(p));
}

ReadResult<WorkspaceSymbolParams> WorkspaceSymbolParams::read(const Json& value) {
  WorkspaceSymbolParams p;
  Fields f(value, "struct WorkspaceSymbolParams");
  f.required("query", p.query, read_string);
  return f.finish(std::move(p));
}

ReadResult<DidOpenParams> DidOpenParams::read(const Json& value) {
  NotifiedDocument d;
  Fields f(value, "struct DidOpenTextDocumentParams");
  f.required("textDocument", d, read_opened_document);
  // The initialisers follow the field order uri, text, version in the header. The first two are
  // both strings, so swapping those fields there would still compile and exchange their contents
  // here.
  return f.finish(DidOpenParams{std::move(d.uri), std::move(d.text), d.version});
}

ReadResult<ContentChange> ContentChange::read(const Json& value) {
  ContentChange c;
  // Read only so that a rangeLength of the wrong type fails the change. The value is dropped: the
  // extent of an edit comes from range alone.
  std::optional<std::uint32_t> range_length;
  Fields f(value, "struct TextDocumentContentChangeEvent");
  f.optional("range", c.range, read_range);
  f.optional("rangeLength", range_length, read_u32);
  f.required("text", c.text, read_string);
  return f.finish(std::move(c));
}

ReadResult<DidChangeParams> DidChangeParams::read(const Json& value) {
  DidChangeParams p;
  NotifiedDocument d;
  Fields f(value, "struct DidChangeTextDocumentParams");
  f.required("textDocument", d, read_versioned_uri);
  f.required("contentChanges", p.changes, read_changes);
  // The nested document record is flattened here; its text member is unused for a change.
  p.uri = std::move(d.uri);
  p.version = d.version;
  return f.finish(std::move(p));
}

ReadResult<DidSaveParams> DidSaveParams::read(const Json& value) {
  DidSaveParams p;
  Fields f(value, "struct DidSaveTextDocumentParams");
  f.required("textDocument", p.uri, read_document_uri);
  f.optional("text", p.text, read_string);
  return f.finish(std::move(p));
}

ReadResult<DidCloseParams> DidCloseParams::read(const Json& value) {
  DidCloseParams p;
  Fields f(value, "struct DidCloseTextDocumentParams");
  f.required("textDocument", p.uri, read_document_uri);
  return f.finish(std::move(p));
}

ReadResult<DidChangeWatchedFilesParams> DidChangeWatchedFilesParams::read(const Json& value) {
  DidChangeWatchedFilesParams p;
  Fields f(value, "struct DidChangeWatchedFilesParams");
  // Each event is reduced to its URI without merging, so a file that is created and then deleted
  // in one batch appears twice.
  f.required("changes", p.uris, read_file_events);
  return f.finish(std::move(p));
}

ReadResult<DidDeleteFilesParams> DidDeleteFilesParams::read(const Json& value) {
  DidDeleteFilesParams p;
  Fields f(value, "struct DeleteFilesParams");
  f.required("files", p.uris, read_file_deletes);
  return f.finish(std::move(p));
}

ReadResult<DidChangeConfigurationParams> DidChangeConfigurationParams::read(const Json& value) {
  DidChangeConfigurationParams p;
  Fields f(value, "struct DidChangeConfigurationParams");
  f.required("settings", p.settings, read_any);
  return f.finish(std::move(p));
}

ReadResult<DidChangeWorkspaceFoldersParams> DidChangeWorkspaceFoldersParams::read(const Json& value) {
  FoldersChange event;
  Fields f(value, "struct DidChangeWorkspaceFoldersParams");
  f.required("event", event, read_folders_change);
  // Added comes before removed, as in the header. Both have the same type, so the compiler would
  // not notice a changed field order.
  return f.finish(DidChangeWorkspaceFoldersParams{std::move(event.added), std::move(event.removed)});
}

}  // namespace tarvek_server::params

namespace tarvek_server::format {

namespace {

// Shared by the object form and the length messages of the array form, so that both name the
// record alike.
constexpr std::string_view kRangesRecord = "struct RangesFormattingParams";

// Unwraps one array element for RangesFormattingParams::read. On success the value moves into out
// and the result is true; on failure the message goes into error and out is left untouched.
template <typename T>
bool take(json::ReadResult<T> read, T& out, std::optional<std::string>& error) {
  if (!read) {
    error = std::move(read).error();
    return false;
  }
  out = std::move(read).value();
  return true;
}

}  // namespace

// An array is read by position; any other kind of value, including one that is not an object, goes
// to Fields.
json::ReadResult<RangesFormattingParams> RangesFormattingParams::read(const json::Json& value) {
  RangesFormattingParams p;
  if (!value.is_array()) {
    record::Fields f(value, kRangesRecord);
    f.required("textDocument", p.text_document, params::TextDocumentIdentifier::read);
    f.required("ranges", p.ranges, params::read_range_list);
    f.required("options", p.options, params::FormattingOptions::read);
    return f.finish(std::move(p));
  }
  const std::size_t n = value.size();
  // Builds the message for an array that ends too early. For a valid identifier alone, present is
  // 1 and the text reads "invalid length 1, expected struct RangesFormattingParams with 3
  // elements".
  auto short_by = [&](std::size_t present) {
    return fmt::format("invalid length {}, expected {} with 3 elements", present, kRangesRecord);
  };
  std::optional<std::string> error;
  // Each length check stands directly before the access it guards. Elements are thus judged from
  // left to right: an array holding just one malformed identifier reports that identifier, not its
  // length.
  if (n < 1) return support::fail(short_by(0));
  if (!take(params::TextDocumentIdentifier::read(value[0]), p.text_document, error))
    return support::fail(*error);
  if (n < 2) return support::fail(short_by(1));
  if (!take(params::read_range_list(value[1]), p.ranges, error)) return support::fail(*error);
  if (n < 3) return support::fail(short_by(2));
  if (!take(params::FormattingOptions::read(value[2]), p.options, error)) return support::fail(*error);
  // Surplus elements are looked at last, so an array of four reports its length only when the
  // first three are well formed.
  if (n > 3) return support::fail(fmt::format("invalid length {}, expected fewer elements in array", n));
  return p;
}

}  // namespace tarvek_server::format

namespace tarvek_server::pairs {

// Follows the same two forms as RangesFormattingParams::read, with the identifier as the only
// element of the array.
json::ReadResult<ScopePairsParams> ScopePairsParams::read(const json::Json& value) {
  constexpr std::string_view kRecord = "struct ScopePairsParams";
  ScopePairsParams p;
  if (!value.is_array()) {
    record::Fields f(value, kRecord);
    f.required("textDocument", p.text_document, params::TextDocumentIdentifier::read);
    return f.finish(std::move(p));
  }
  // Has to precede value[0], which needs an element to be there.
  if (value.empty())
    return support::fail(fmt::format("invalid length 0, expected {} with 1 element", kRecord));
  auto id = params::TextDocumentIdentifier::read(value[0]);
  if (!id) return support::fail(std::move(id).error());
  // Checked after the identifier has been read, so a malformed first element is reported ahead of
  // a surplus second one.
  if (value.size() > 1) {
    return support::fail(fmt::format("invalid length {}, expected fewer elements in array", value.size()));
  }
  p.text_document = std::move(id).value();
  return p;
}

}  // namespace tarvek_server::pairs

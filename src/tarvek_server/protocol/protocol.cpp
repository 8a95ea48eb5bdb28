/*
 * Converts between JSON and the records of the connection itself: it reads the initialize
 * parameters, cancellations and the client's answers to applied edits, and writes log, message and
 * progress values. Reading stops at the first failure and returns its text, so the order of the
 * checks decides which of several faults is reported. For initialize, the unused members are
 * checked first, then the capabilities, the workspace folders and the root URI. Capabilities are
 * found by following key paths from the capabilities object, with absent ones read as false.
 */
#include "tarvek_server/protocol/protocol.h"

#include <array>
#include <string_view>

#include "support/overloaded.h"
#include "tarvek_server/protocol/uri.h"

namespace tarvek_server::protocol {

namespace {

using json::ReadResult;

// Follows `path` from object to object; absent or null anywhere gives none.
// A step that holds something other than an object, or a last value of the
// wrong kind, is a type error.
ReadResult<const Json*> walk(const Json& root, std::initializer_list<std::string_view> path) {
  // Points into root throughout, so the result is valid only as long as root is.
  const Json* at = &root;
  for (std::string_view key : path) {
    // Checked on entering a step, so the last value reached is not checked here and its kind is
    // left to the caller. With "window" set to 5, looking for "workDoneProgress" inside it fails
    // at this line.
    if (!at->is_object()) return support::fail(json::invalid_type(*at, "a map"));
    at = json::member(*at, key);
    // A success that holds a null pointer, which callers tell apart from a failure.
    if (at == nullptr) return static_cast<const Json*>(nullptr);
  }
  return at;
}

// An absent or null capability reads as false, the same as an explicit false. A value that is
// there but not a bool is an error.
ReadResult<bool> flag(const Json& capabilities, std::initializer_list<std::string_view> path) {
  auto at = walk(capabilities, path);
  if (!at) return support::fail(std::move(at).error());
  if (*at == nullptr) return false;
  auto value = json::read<bool>(**at);
  if (!value) return support::fail(std::move(value).error());
  return *value;
}

// For capabilities announced by an object's presence: an empty object already counts as true,
// while a bare true in its place is a type error.
ReadResult<bool> present_object(const Json& capabilities, std::initializer_list<std::string_view> path) {
  auto at = walk(capabilities, path);
  if (!at) return support::fail(std::move(at).error());
  if (*at == nullptr) return false;
  if (!(*at)->is_object()) return support::fail(json::invalid_type(**at, "a map"));
  return true;
}

ReadResult<ClientCapabilities> read_capabilities(const Json& value) {
  auto object = json::object(value, "struct ClientCapabilities");
  if (!object) return support::fail(std::move(object).error());
  ClientCapabilities c;
  // Pairs a bool member of ClientCapabilities with its key path. The initializer_list does not own
  // its strings' array, so a Flag must not be kept beyond the table it is written in.
  struct Flag {
    bool ClientCapabilities::*field;
    std::initializer_list<std::string_view> path;
  };
  // The size has to grow with the entries. A size larger than the list would leave entries with a
  // null member pointer and an empty path.
  const std::array<Flag, 8> flags{{
      {&ClientCapabilities::snippet_support,
       {"textDocument", "completion", "completionItem", "snippetSupport"}},
      {&ClientCapabilities::dynamic_watchers, {"workspace", "didChangeWatchedFiles", "dynamicRegistration"}},
      {&ClientCapabilities::apply_edit, {"workspace", "applyEdit"}},
      {&ClientCapabilities::work_done_progress, {"window", "workDoneProgress"}},
      {&ClientCapabilities::code_lens_refresh, {"workspace", "codeLens", "refreshSupport"}},
      {&ClientCapabilities::show_document, {"window", "showDocument", "support"}},
      {&ClientCapabilities::configuration_pull, {"workspace", "configuration"}},
      {&ClientCapabilities::document_changes, {"workspace", "workspaceEdit", "documentChanges"}},
  }};
  // One malformed flag fails the capabilities as a whole; the table order decides which is
  // reported first.
  for (const Flag& f : flags) {
    auto read = flag(value, f.path);
    if (!read) return support::fail(std::move(read).error());
    c.*f.field = *read;
  }
  // Stands outside the table because this capability is an object and not a bool.
  auto pull = present_object(value, {"textDocument", "diagnostic"});
  if (!pull) return support::fail(std::move(pull).error());
  c.pull_diagnostics = *pull;
  return c;
}

// Wraps the text in a Json because json::describe takes one. The wording matches the error of
// params::read_uri.
std::string not_a_uri(const std::string& text) {
  return "invalid value: " + json::describe(Json(text)) + ", expected a URI";
}

ReadResult<WorkspaceFolder> read_folder(const Json& value) {
  auto object = json::object(value, "struct WorkspaceFolder");
  if (!object) return support::fail(std::move(object).error());
  auto uri = json::required<std::string>(value, "uri");
  if (!uri) return support::fail(std::move(uri).error());
  if (!uri::has_scheme(*uri)) return support::fail(not_a_uri(*uri));
  auto name = json::required<std::string>(value, "name");
  if (!name) return support::fail(std::move(name).error());
  // Both fields are strings, so their order here has to match the struct's.
  return WorkspaceFolder{std::move(*uri), std::move(*name)};
}

// Keeps two cases apart: an absent or null member gives none, while an empty array gives a list
// with no folders. A single malformed folder fails the whole list.
ReadResult<std::optional<std::vector<WorkspaceFolder>>> read_folders(const Json& params) {
  const Json* list = json::member(params, "workspaceFolders");
  if (list == nullptr) return std::optional<std::vector<WorkspaceFolder>>{};
  if (!list->is_array()) return support::fail(json::invalid_type(*list, "a sequence"));
  std::vector<WorkspaceFolder> folders;
  for (const Json& item : *list) {
    auto folder = read_folder(item);
    if (!folder) return support::fail(std::move(folder).error());
    folders.push_back(std::move(folder).value());
  }
  return std::optional<std::vector<WorkspaceFolder>>{std::move(folders)};
}

// The members of InitializeParams that the server does not use, checked for
// their type so that a malformed one fails the record as a whole.
ReadResult<support::Unit> check_unused_members(const Json& params) {
  auto process = json::optional<std::uint32_t>(params, "processId");
  if (!process) return support::fail(std::move(process).error());
  // clientInfo may be left out, but once given it has to be an object with a name.
  if (const Json* info = json::member(params, "clientInfo")) {
    auto object = json::object(*info, "struct ClientInfo");
    if (!object) return support::fail(std::move(object).error());
    auto name = json::required<std::string>(*info, "name");
    if (!name) return support::fail(std::move(name).error());
    auto version = json::optional<std::string>(*info, "version");
    if (!version) return support::fail(std::move(version).error());
  }
  for (std::string_view key : {"locale", "rootPath"}) {
    auto text = json::optional<std::string>(params, key);
    if (!text) return support::fail(std::move(text).error());
  }
  auto trace = json::optional<std::string>(params, "trace");
  if (!trace) return support::fail(std::move(trace).error());
  // The first test guards the dereferences, so an absent trace passes. The comparison is exact:
  // "Off" is refused as an unknown variant.
  if (*trace && **trace != "off" && **trace != "messages" && **trace != "verbose") {
    return support::fail("unknown variant `" + **trace + "`, expected one of `off`, `messages`, `verbose`");
  }
  return support::Unit{};
}

}  // namespace

ReadResult<InitializeParams> read_initialize_params(const Json& params) {
  auto object = json::object(params, "struct InitializeParams");
  if (!object) return support::fail(std::move(object).error());
  auto unused = check_unused_members(params);
  if (!unused) return support::fail(std::move(unused).error());
  InitializeParams out;
  // Without capabilities the record keeps the defaults of ClientCapabilities.
  if (const Json* caps = json::member(params, "capabilities")) {
    auto read = read_capabilities(*caps);
    if (!read) return support::fail(std::move(read).error());
    out.capabilities = *read;
  }
  auto folders = read_folders(params);
  if (!folders) return support::fail(std::move(folders).error());
  out.workspace_folders = std::move(folders).value();
  auto root = json::optional<std::string>(params, "rootUri");
  if (!root) return support::fail(std::move(root).error());
  if (*root && !uri::has_scheme(**root)) return support::fail(not_a_uri(**root));
  // Kept even when workspace folders were sent as well; choosing between them is left to the user
  // of the record.
  out.root_uri = std::move(root).value();
  return out;
}

ReadResult<message::RequestId> read_cancel_params(const Json& params) {
  auto object = json::object(params, "struct CancelParams");
  if (!object) return support::fail(std::move(object).error());
  const Json* id = json::member(params, "id");
  // member gives no pointer for a null id either, so null is reported as missing and not as a
  // wrong type.
  if (id == nullptr) return support::fail(std::string("missing field `id`"));
  auto read = message::RequestId::from_json(*id);
  if (!read) return support::fail(json::invalid_type(*id, "a request id (integer or string)"));
  return *read;
}

// Only applied is required. The reason and the index of the failed change stay none when the
// client omits them, even if applied is false.
ReadResult<ApplyEditResult> read_apply_edit_result(const Json& result) {
  auto object = json::object(result, "struct ApplyWorkspaceEditResponse");
  if (!object) return support::fail(std::move(object).error());
  auto applied = json::required<bool>(result, "applied");
  if (!applied) return support::fail(std::move(applied).error());
  auto reason = json::optional<std::string>(result, "failureReason");
  if (!reason) return support::fail(std::move(reason).error());
  auto failed = json::optional<std::uint32_t>(result, "failedChange");
  if (!failed) return support::fail(std::move(failed).error());
  return ApplyEditResult{*applied, std::move(reason).value(), *failed};
}

Json to_json(const LogMessage& params) {
  // The cast writes the enum's number, since the protocol carries message types as integers.
  return {{"type", static_cast<int>(params.type)}, {"message", params.message}};
}

Json to_json(const ShowMessage& params) {
  return {{"type", static_cast<int>(params.type)}, {"message", params.message}};
}

namespace {

template <typename T>
void put(Json& out, const char* key, const std::optional<T>& value) {
  // Leaves the key out when there is no value, so no null is written. A value of false or 0 is
  // still a value and is written.
  if (value) out[key] = *value;
}

}  // namespace

Json to_json(const ProgressValue& value) {
  Json out = Json::object();
  // The visitor needs a case for each alternative, so adding one to ProgressValue without a lambda
  // here does not compile. A report holding only percentage 40 becomes {"kind": "report",
  // "percentage": 40}.
  std::visit(support::overloaded{
                 [&](const ProgressBegin& v) {
                   out["kind"] = "begin";
                   out["title"] = v.title;
                   put(out, "cancellable", v.cancellable);
                   put(out, "message", v.message);
                   put(out, "percentage", v.percentage);
                 },
                 [&](const ProgressReport& v) {
                   out["kind"] = "report";
                   put(out, "cancellable", v.cancellable);
                   put(out, "message", v.message);
                   put(out, "percentage", v.percentage);
                 },
                 [&](const ProgressEnd& v) {
                   // An end carries at most a message, with no percentage or cancellable.
                   out["kind"] = "end";
                   put(out, "message", v.message);
                 },
             },
             value);
  return out;
}

}  // namespace tarvek_server::protocol

#pragma once

// The protocol records the server reads and writes, as plain structs. Only
// the members the server uses are modelled; unknown members are ignored.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tarvek_server/transport/json_read.h"
#include "tarvek_server/transport/message.h"

namespace tarvek_server::protocol {

using json::Json;

// The client capabilities the server acts on; each is true only when the
// client says so with the boolean true (pull_diagnostics: when the
// textDocument.diagnostic object is present).
struct ClientCapabilities {
  bool snippet_support = false;     // textDocument.completion.completionItem.snippetSupport
  bool dynamic_watchers = false;    // workspace.didChangeWatchedFiles.dynamicRegistration
  bool apply_edit = false;          // workspace.applyEdit
  bool pull_diagnostics = false;    // textDocument.diagnostic
  bool work_done_progress = false;  // window.workDoneProgress
  bool code_lens_refresh = false;   // workspace.codeLens.refreshSupport
  bool show_document = false;       // window.showDocument.support
  bool configuration_pull = false;  // workspace.configuration
  bool document_changes = false;    // workspace.workspaceEdit.documentChanges
};

struct WorkspaceFolder {
  std::string uri;
  std::string name;
};

struct InitializeParams {
  ClientCapabilities capabilities;
  std::optional<std::vector<WorkspaceFolder>> workspace_folders;
  std::optional<std::string> root_uri;
};

// Reads "initialize" parameters. Every modelled member must have the
// protocol's type, so a malformed member anywhere fails the whole record.
json::ReadResult<InitializeParams> read_initialize_params(const Json& params);

// Parameters of "$/cancelRequest": the id of the request to cancel.
json::ReadResult<message::RequestId> read_cancel_params(const Json& params);

// The client's answer to "workspace/applyEdit".
struct ApplyEditResult {
  bool applied = false;
  std::optional<std::string> failure_reason;
  std::optional<std::uint32_t> failed_change;
};
json::ReadResult<ApplyEditResult> read_apply_edit_result(const Json& result);

enum class MessageType : int { Error = 1, Warning = 2, Info = 3, Log = 4 };

// "window/logMessage" and "window/showMessage" carry the same parameters.
struct LogMessage {
  MessageType type;
  std::string message;
};
struct ShowMessage {
  MessageType type;
  std::string message;
};
Json to_json(const LogMessage& params);
Json to_json(const ShowMessage& params);

// Work-done progress values; members without a value are left out.
struct ProgressBegin {
  std::string title;
  std::optional<bool> cancellable;
  std::optional<std::string> message;
  std::optional<std::uint32_t> percentage;
};
struct ProgressReport {
  std::optional<bool> cancellable;
  std::optional<std::string> message;
  std::optional<std::uint32_t> percentage;
};
struct ProgressEnd {
  std::optional<std::string> message;
};
using ProgressValue = std::variant<ProgressBegin, ProgressReport, ProgressEnd>;
Json to_json(const ProgressValue& value);

}  // namespace tarvek_server::protocol

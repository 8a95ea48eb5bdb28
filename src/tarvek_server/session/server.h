#pragma once

// All state of the running server, owned by the main thread, and the
// operations of the message loop.
// No other thread sees it: the others only move messages between channels.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "support/result.h"
#include "tarvek_server/project/kept_actions.h"
#include "tarvek_server/project/settings.h"
#include "tarvek_server/project/state.h"
#include "tarvek_server/protocol/edit_writer.h"
#include "tarvek_server/protocol/failure.h"
#include "tarvek_server/protocol/params.h"
#include "tarvek_server/protocol/protocol.h"
#include "tarvek_server/protocol/results.h"
#include "tarvek_server/session/lane.h"
#include "tarvek_server/transport/connection.h"
#include "tarvek_server/transport/message.h"
#include "vlog_refactor/scope/scope.h"

namespace tarvek_server::server {

using connection::Connection;
using message::Message;
using message::Notification;
using message::Request;
using message::RequestId;
using message::Response;

// What an outstanding request of the server to the client waits for.
struct Pending {
  struct Configuration {};
  struct ApplyEdit {
    std::string command;
  };
  std::variant<Configuration, ApplyEdit> kind;
};

// One encoded semantic token: line delta, start delta, length, type, modifiers.
using SemanticToken = std::array<std::uint32_t, 5>;

// The last semantic-token answer sent for one document: its result id and
// the complete token list the client holds after it.
struct TokenAnswer {
  std::string result_id;
  std::vector<SemanticToken> data;
};

// What a formatting handler made of a request.
struct FormattingOutcome {
  struct NoChange {};
  struct Failed {
    std::string message;
  };
  std::variant<NoChange, protocol::TextEdit, Failed> kind;
};

// Error codes of the replies the loop itself makes (and kInternalError).
inline constexpr std::int64_t kServerNotInitialized = -32002;
inline constexpr std::int64_t kRequestCancelled = -32800;

class Server {
 public:
  // Built once by the start-up, after "initialized".
  Server(state::Workspace workspace, Connection connection, const protocol::ClientCapabilities& client);

  state::Workspace workspace;
  Connection connection;
  std::optional<std::string> watcher_registration;
  bool snippet_support;
  bool dynamic_watchers;
  bool apply_edit;
  bool pull_diagnostics;
  bool work_done_progress;
  bool code_lens_refresh;
  bool show_document;
  bool configuration_pull;
  // How every workspace edit the server sends is written: versioned
  // documentChanges when the client declares them, else the changes map.
  protocol::EditShape edit_shape;
  std::set<std::string> warned;                            // document URIs
  std::map<RequestId, Pending> pending;                    // requests sent to the client, by id
  std::map<std::string, TokenAnswer, std::less<>> tokens;  // by document URI
  // The port actions last offered, with what they were made from.
  mutable state::KeptActions kept_port_actions;
  // Shared with the queue thread, which may answer "shutdown" while this
  // thread is deep inside one message; none when no queue thread runs.
  std::shared_ptr<lane::Lane> lane;
  std::uint64_t generation = 0;
  std::uint64_t token_counter = 0;
  std::uint32_t watch_counter = 0;
  std::uint32_t request_counter = 0;
  std::uint32_t progress_counter = 0;

  // --- Sending; everything sent on the server's own account is fire-and-forget.

  // "tarvek-{n}" from request_counter, which then grows by one.
  std::string next_request_id();
  // Sends a request under a new id and returns that id; a failed send is ignored.
  std::string send_request(std::string method, json::Json params);
  static void send_notification(const Connection& connection, std::string method, json::Json params);

  // Starts indexing progress when the client shows it: sends
  // "window/workDoneProgress/create" and the Begin value; returns the token.
  std::optional<std::string> begin_indexing();
  // Sends "$/progress" with `value` for `token`.
  static void progress(const Connection& connection, const std::string& token,
                       const protocol::ProgressValue& value);
  // Sends "window/logMessage" / "window/showMessage".
  static void notify(const Connection& connection, const protocol::LogMessage& params);
  static void notify(const Connection& connection, const protocol::ShowMessage& params);
  // Logs each note "tarvek: {}" (Warning) and shows one summary of them.
  static void report_scope(const Connection& connection, std::vector<std::string> notes);
  // Shows and logs (Warning) that the document formats with default settings
  // because of `problem`; once per document until it is next opened,
  // changed, saved with its text or closed.
  void warn_about_config(const std::string& uri, const std::optional<std::string>& problem);
  // The answer of a formatting request: [] or [edit]; a failure is shown and
  // logged (Error) and answered [].
  static Outcome edits(const Connection& connection, const FormattingOutcome& outcome);

  // --- Settings and file watchers.

  // Puts `settings` in force; reindexes when the sources change with them and
  // registers the watchers again when the file list in force changes.
  void apply_settings(settings::ClientSettings settings);
  // Asks the client for the section "tarvek" when it can be asked.
  void request_configuration();
  // Withdraws the previous watcher registration and registers the watchers
  // of the sources and of the file list in force, when the client lets us.
  void register_watchers();

  // --- Open documents.

  // Keep the stored texts equal to the editor's; see sync.cpp.
  void did_open(params::DidOpenParams params);
  void did_change(params::DidChangeParams params);
  void did_save(params::DidSaveParams params);
  void did_close(params::DidCloseParams params);

  // Rebuilds the index with progress, asks for fresh code lenses, steps the
  // generation, reports the scope notes and republishes every open document.
  void reindex();
  // Reindexes once when any of `paths` is a source or the file list in force.
  void reindex_for(const std::vector<std::string>& paths);

  // --- Workspace notifications (workspace_notifications.cpp).

  void did_change_watched_files(params::DidChangeWatchedFilesParams params);
  void did_rename_files(params::DidRenameFilesParams params);
  void did_delete_files(params::DidDeleteFilesParams params);
  void did_change_configuration(params::DidChangeConfigurationParams params);
  void did_change_workspace_folders(params::DidChangeWorkspaceFoldersParams params);

  // --- Diagnostics.

  // The protocol diagnostics of an open document; [] when none is open.
  json::Json diagnostics_of(std::string_view uri) const;
  // Sends the document's diagnostics unless the client pulls them.
  void publish(std::string_view uri);
  // Sends "textDocument/publishDiagnostics" unless the client pulls them.
  void send_diagnostics(std::string_view uri, json::Json list);
  // The "workspace/diagnostic" answer: one report per open document, by URI.
  json::Json workspace_report(const params::WorkspaceDiagnosticParams& params) const;

  // --- Semantic-token answers.

  // Stores `data` as the answer for `uri` under the next result id ("1",
  // "2", ...: never repeated, shared by all documents) and returns that id.
  std::string remember_tokens(std::string uri, std::vector<SemanticToken> data);

  // --- The endings of the two kinds of command, after their feature ran.

  // Sends "window/showDocument" for the first site when there is one and the
  // client shows documents; answers the sites.
  Outcome show_instantiations(std::vector<protocol::Location> sites);
  // Reports the notes; sends the edit as "workspace/applyEdit" (pending under
  // its id) and answers null when the client applies edits, else answers it.
  Outcome apply_port_command(const std::string& command, protocol::PlannedEdit planned);

  // --- The message loop.

  // Handles one batch in arrival order. Returns true to stop (after
  // "shutdown" and "exit"), or an error that ends the process.
  support::Result<bool, std::string> process_batch(std::vector<Message> batch);

  // The one response to a client request (never "shutdown", never cancelled).
  Response request(Request request);
  // Routes a client notification to its handler.
  void notification(Notification notification);

 private:
  support::Result<bool, std::string> shutdown(const RequestId& id);
  // Around each message of a batch, through the lane when there is one:
  // begin_message parks this thread once the queue thread answered
  // "shutdown"; reply ends a request's message with its response.
  void begin_message();
  support::Result<support::Unit, std::string> reply(Response response);
  void end_message();
  void answer(Response response);
  // Takes the client settings {"tarvek": ...} of a configuration answer.
  void apply_settings_payload(const json::Json& payload);
  void apply_edit_answer(const std::string& command, const Response& response);
};

// Runs `handler` for a request; an exception escaping it becomes a -32603
// error response with the exception's text, so the server goes on serving.
template <typename Handler>
Response guarded(const RequestId& id, Handler&& handler) {
  try {
    return handler();
  } catch (const std::exception& e) {
    return Response::error(id, kInternalError, e.what());
  } catch (...) {
    return Response::error(id, kInternalError, "unknown exception");
  }
}

// The end of the shutdown handshake: waits up to 30 seconds for "exit",
// reading the connection's incoming side directly and skipping answers to the
// server's own requests. True at "exit"; otherwise the error that ends the
// process.
support::Result<bool, std::string> wait_for_exit(const Connection& connection);

// The paths of the folders whose URIs are file URIs, in order.
std::vector<std::string> folder_paths(const std::vector<std::string>& folder_uris);

// The settings object built from a configuration answer: {"tarvek": the first
// element of the result when it is a non-empty array, else null}. An error
// answer counts as the result null.
json::Json configuration_payload(const Response& response);

}  // namespace tarvek_server::server

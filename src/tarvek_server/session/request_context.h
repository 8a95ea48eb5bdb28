#pragma once

// What a request handler is lent when it reads the workspace and, besides
// its answer, sends something on the server's account or keeps something
// for the next request: the workspace, read-only, and a narrow set of the
// server's doings (messages to the user, the formatting-settings warning,
// the semantic-token answers, the diagnostics result id). The rest of the
// server (settings changes, reindexing, pending requests) stays out of reach.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvek_server/project/state.h"
#include "tarvek_server/protocol/failure.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

class RequestContext {
 public:
  // Borrows `server` for one request; valid while the server is. Implicit,
  // as the narrower view of the server that whoever holds it (the
  // dispatcher, a test, a benchmark) lends.
  RequestContext(Server& server) : server_(&server) {}  // NOLINT: implicit on purpose

  const state::Workspace& workspace() const;

  // --- Sending; see the Server members of the same names.

  // Logs each note "tarvek: {}" (Warning) and shows one summary of them.
  void report_scope(std::vector<std::string> notes);
  // Shows and logs, once per document until its text is next stored, that it
  // formats with default settings because of `problem`.
  void warn_about_config(const std::string& uri, const std::optional<std::string>& problem);
  // The answer of a formatting request: [] or [edit]; a failure is shown and
  // logged (Error) and answered [].
  Outcome edits(const FormattingOutcome& outcome);

  // The shape the client takes workspace edits in.
  protocol::EditShape edit_shape() const;

  // --- Semantic-token answers kept between requests.

  // The answer last sent for `uri`; null when none is kept. Valid until the
  // next answer for `uri` is remembered or the document is closed.
  const TokenAnswer* last_tokens(std::string_view uri) const;
  // Keeps `data` as the answer for `uri` under a new result id and returns it.
  std::string remember_tokens(std::string uri, std::vector<SemanticToken> data);

  // --- Pulled diagnostics.

  // The diagnostics generation, whose decimal form is the result id.
  std::uint64_t generation() const;
  // The protocol diagnostics of an open document; [] when none is open.
  json::Json diagnostics_of(std::string_view uri) const;

 private:
  Server* server_;
};

}  // namespace tarvek_server::server

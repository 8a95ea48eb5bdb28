/*
 * Passes each call on to the server behind server_ and keeps no copy, so a handler reads the
 * values in force at the moment of the call. Sending goes through the server's connection, which
 * the static Server members take as an argument.
 */
#include "tarvek_server/session/request_context.h"

#include <utility>

namespace tarvek_server::server {

const state::Workspace& RequestContext::workspace() const { return server_->workspace; }

void RequestContext::report_scope(std::vector<std::string> notes) {
  Server::report_scope(server_->connection, std::move(notes));
}

void RequestContext::warn_about_config(const std::string& uri, const std::optional<std::string>& problem) {
  server_->warn_about_config(uri, problem);
}

Outcome RequestContext::edits(const FormattingOutcome& outcome) {
  return Server::edits(server_->connection, outcome);
}

protocol::EditShape RequestContext::edit_shape() const { return server_->edit_shape; }

const TokenAnswer* RequestContext::last_tokens(std::string_view uri) const {
  // find, unlike operator[], adds no empty answer for an unknown document. The pointer returned
  // leads into the map's own node, so storing answers for other documents leaves it valid.
  const auto found = server_->tokens.find(uri);
  return found == server_->tokens.end() ? nullptr : &found->second;
}

std::string RequestContext::remember_tokens(std::string uri, std::vector<SemanticToken> data) {
  return server_->remember_tokens(std::move(uri), std::move(data));
}

std::uint64_t RequestContext::generation() const { return server_->generation; }

json::Json RequestContext::diagnostics_of(std::string_view uri) const { return server_->diagnostics_of(uri); }

}  // namespace tarvek_server::server

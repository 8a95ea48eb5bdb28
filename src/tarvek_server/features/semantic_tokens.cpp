// The memory of semantic-token answers, which lets a delta request be
// answered with one edit against what the client already holds.

#include <string>

#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

std::string Server::remember_tokens(std::string uri, std::vector<SemanticToken> data) {
  std::string id = std::to_string(++token_counter);
  tokens.insert_or_assign(std::move(uri), TokenAnswer{id, std::move(data)});
  return id;
}

Outcome handle_semantic_tokens_full(Server&, const params::SemanticTokensParams&) { return null_answer(); }
Outcome handle_semantic_tokens_delta(Server&, const params::SemanticTokensDeltaParams&) {
  return null_answer();
}
Outcome handle_semantic_tokens_range(Server&, const params::SemanticTokensRangeParams&) {
  return null_answer();
}

}  // namespace tarvek_server::server

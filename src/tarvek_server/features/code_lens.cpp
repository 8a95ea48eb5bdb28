// Instantiation counts over modules, and the command that lists the sites.

#include <fmt/format.h>

#include "tarvek_server/session/feature_services.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

Outcome handle_code_lens(Server&, const params::CodeLensParams&) { return null_answer(); }

}  // namespace tarvek_server::server

namespace tarvek_server::lens {

support::Result<std::vector<protocol::Location>, std::string> execute(
    server::Server&, const std::vector<json::Json>& arguments) {
  if (arguments.empty() || !arguments[0].is_string() || arguments[0].get_ref<const std::string&>().empty()) {
    return support::fail(
        fmt::format("{} wants a module name as its first argument.", "tarvek.showInstantiations"));
  }
  return std::vector<protocol::Location>{};  // the index knows no instantiation yet
}

}  // namespace tarvek_server::lens

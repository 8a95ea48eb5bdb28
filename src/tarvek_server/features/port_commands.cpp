// The port commands: add, remove and propagate ports.

#include <fmt/format.h>

#include "tarvek_server/session/feature_services.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::ports {

support::Result<protocol::PlannedEdit, std::string> execute(server::Server&, std::string_view command,
                                                            const std::vector<json::Json>&) {
  if (command == "tarvek.addPort" || command == "tarvek.removePort" || command == "tarvek.propagatePorts") {
    return support::fail(fmt::format("{} is not available in this build.", command));
  }
  return support::fail(fmt::format("`{}` is not a tarvek command.", command));
}

}  // namespace tarvek_server::ports

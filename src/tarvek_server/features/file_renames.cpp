// Include directives rewritten when files are moved or renamed.

#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

Outcome handle_will_rename_files(Server&, const params::RenameFilesParams&) { return null_answer(); }

}  // namespace tarvek_server::server

// Formatting requests: whole documents, ranges, several ranges, and formatting before a save.

#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::server {

Outcome handle_formatting(Server&, const params::DocumentFormattingParams&) { return null_answer(); }
Outcome handle_range_formatting(Server&, const params::DocumentRangeFormattingParams&) {
  return null_answer();
}
Outcome handle_ranges_formatting(Server&, const format::RangesFormattingParams&) { return null_answer(); }
Outcome handle_will_save_wait_until(Server&, const params::WillSaveTextDocumentParams&) {
  return null_answer();
}

}  // namespace tarvek_server::server

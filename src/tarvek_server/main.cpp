// tarvek-server: the language server, speaking the protocol on standard input
// and standard output. Standard error gets one "Error: " line when it fails.
//
// The process ends by its status, never by a signal: an editor may close the
// pipes at any moment (Neovim closes all three when the server is slow to
// answer "shutdown"), and a closed standard error or output must not turn the
// report of an error into an abort.

#include <unistd.h>

#include <csignal>

#include "support/allocator.h"
#include "tarvek_server/session/run.h"
#include "tarvek_server/transport/connection.h"

int main() {
  // A client that closed its end makes writing an output error, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  // Every keystroke re-tokenizes and re-parses a whole file: reuse the heap.
  support::keep_freed_memory_for_reuse();
  try {
    auto connection = tarvek_server::connection::Connection::stdio(STDIN_FILENO, STDOUT_FILENO);
    if (!connection) return tarvek_server::report_failure(connection.error(), 1);
    auto outcome = tarvek_server::run(std::move(connection).value());
    if (!outcome) return tarvek_server::report_failure(outcome.error(), 1);
    return 0;
  } catch (const std::exception& e) {
    return tarvek_server::report_failure(e.what(), 101, "internal fault: ");
  } catch (...) {
    return tarvek_server::report_failure("internal fault: an exception of unknown type", 101);
  }
}

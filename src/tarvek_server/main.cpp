// tarvek-server: the language server, speaking the protocol on standard input
// and standard output. Standard error gets one "Error: " line when it fails.
//
// The process ends by its status, never by a signal: an editor may close the
// pipes at any moment (Neovim closes all three when the server is slow to
// answer "shutdown"), and a closed standard error or output must not turn the
// report of an error into an abort.

#include <errno.h>
#include <fmt/format.h>
#include <unistd.h>

#include <csignal>
#include <string_view>

#include "support/allocator.h"
#include "tarvek_server/session/run.h"
#include "tarvek_server/transport/connection.h"

namespace {

// Writes `bytes` to standard error as far as it goes; a closed or failing
// standard error is ignored, there being nowhere left to report it.
void write_error_output(std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t put = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

// Reports "Error: {cause}{error}" and gives `status` back; never throws.
int fail(std::string_view error, int status, std::string_view cause = "") noexcept {
  try {
    write_error_output(fmt::format("Error: {}{}\n", cause, error));
  } catch (...) {  // no memory for the line: its parts still go out, one by one
    write_error_output("Error: ");
    write_error_output(cause);
    write_error_output(error);
    write_error_output("\n");
  }
  return status;
}

}  // namespace

int main() {
  // A client that closed its end makes writing an output error, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  // Every keystroke re-tokenizes and re-parses a whole file: reuse the heap.
  support::keep_freed_memory_for_reuse();
  try {
    auto connection = tarvek_server::connection::Connection::stdio(STDIN_FILENO, STDOUT_FILENO);
    if (!connection) return fail(connection.error(), 1);
    auto outcome = tarvek_server::run(std::move(connection).value());
    if (!outcome) return fail(outcome.error(), 1);
    return 0;
  } catch (const std::exception& e) {
    return fail(e.what(), 101, "internal fault: ");
  } catch (...) {
    return fail("internal fault: an exception of unknown type", 101);
  }
}

// tarvek-server: the language server, speaking the protocol on standard input
// and standard output. Standard error gets one "Error: " line when it fails.

#include <fmt/format.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "support/allocator.h"
#include "tarvek_server/session/run.h"
#include "tarvek_server/transport/connection.h"

namespace {

int fail(const std::string& error, int status) {
  fmt::print(stderr, "Error: {}\n", error);
  std::fflush(stderr);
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
    return fail(fmt::format("internal fault: {}", e.what()), 101);
  }
}

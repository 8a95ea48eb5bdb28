#pragma once

// The built tarvek-server as a child process, spoken to over pipes. Every
// read has a deadline, so a server that hangs fails the test instead of
// hanging it; no result depends on how fast the server is.

#include <sys/types.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tarvek_e2e {

using Json = nlohmann::json;

inline constexpr std::chrono::seconds kDeadline{20};

class ServerProcess {
 public:
  ServerProcess();  // starts the server; fails the test when it cannot
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Writes raw bytes to the server's standard input.
  void write_raw(const std::string& bytes);
  // Writes one framed message ("jsonrpc": "2.0" is added).
  void send(Json message);
  void request(Json id, const std::string& method, Json params = nullptr);
  void notify(const std::string& method, Json params = nullptr);
  void close_input();
  void close_output();  // stop reading the server's standard output
  void close_errors();  // stop reading the server's standard error

  // The next message, or none at the end of its output. A deadline miss or a
  // malformed frame fails the test (and returns none).
  std::optional<Json> read();
  // Every message until the end of output.
  std::vector<Json> read_to_end();
  // Waits for the process to end, at most `deadline`; returns its exit status
  // (-1 after a deadline miss or death by a signal, both of which fail the test).
  int wait(std::chrono::seconds deadline = kDeadline);
  // Everything written to standard error (valid after wait(); empty when the
  // test closed it).
  const std::string& error_output() const { return stderr_text_; }

 private:
  bool fill(std::chrono::steady_clock::time_point deadline);
  void drain_stderr();

  pid_t pid_ = -1;
  int to_server_ = -1;
  int from_server_ = -1;
  int server_errors_ = -1;
  std::string buffer_;
  std::string stderr_text_;
  bool output_ended_ = false;
};

// Lines of `text` that begin with "Error: ".
int count_error_lines(const std::string& text);

}  // namespace tarvek_e2e

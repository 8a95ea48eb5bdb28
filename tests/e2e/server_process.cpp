/*
 * Runs the server binary with pipes as its three standard streams and exchanges Content-Length
 * framed JSON with it. Writes go straight to the pipe, while reads gather chunks in buffer_, from
 * which read() cuts one frame at a time, however the chunks fall. Standard error is collected only
 * in wait(), after the process has ended. Pipe errors and missed deadlines are recorded as gtest
 * failures.
 */
#include "server_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

// Handed to posix_spawn so the child sees variables a test has set with setenv.
extern char** environ;

namespace tarvek_e2e {

namespace {

// Resetting to -1 makes a second close a no-op, so the destructor can follow close_input() without
// hitting a reused descriptor.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

// With SIGPIPE ignored, writing to a server that is gone fails with an error that write_raw
// reports, instead of killing the test process.
ServerProcess::ServerProcess() {
  ::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  // O_CLOEXEC keeps the original descriptors out of the child; the copies made by dup2 lose the
  // flag and survive. Otherwise the child would hold a write end of its own input and never see it
  // end.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  char* argv[] = {const_cast<char*>(TARVEK_SERVER_PATH), nullptr};
  const int rc = posix_spawn(&pid_, TARVEK_SERVER_PATH, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // Only the parent's ends remain open; a leftover out[1] here would keep read() from ever seeing
  // the end of output.
  to_server_ = in[1];
  from_server_ = out[0];
  server_errors_ = err[0];
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << TARVEK_SERVER_PATH << ": " << std::strerror(rc);
    pid_ = -1;
  }
}

// Ends and reaps a server that a test left running. After a completed wait() pid_ is -1, so no
// reused process id is signalled.
ServerProcess::~ServerProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  close_fd(to_server_);
  close_fd(from_server_);
  close_fd(server_errors_);
}

// A pipe may accept only part of the bytes, so the loop continues with the rest.
void ServerProcess::write_raw(const std::string& bytes) {
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const ssize_t n = ::write(to_server_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ADD_FAILURE() << "write to the server: " << std::strerror(errno);
      return;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Takes a copy, so the caller's message stays unchanged.
void ServerProcess::send(Json message) {
  message["jsonrpc"] = "2.0";
  const std::string body = message.dump();
  write_raw("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

void ServerProcess::request(Json id, const std::string& method, Json params) {
  Json m = {{"id", std::move(id)}, {"method", method}};
  if (!params.is_null()) m["params"] = std::move(params);
  send(std::move(m));
}

void ServerProcess::notify(const std::string& method, Json params) {
  Json m = {{"method", method}};
  if (!params.is_null()) m["params"] = std::move(params);
  send(std::move(m));
}

void ServerProcess::close_input() { close_fd(to_server_); }
void ServerProcess::close_output() { close_fd(from_server_); }
void ServerProcess::close_errors() { close_fd(server_errors_); }

// Appends one chunk. Both a missed deadline and the end of output return false, but only the
// latter sets output_ended_.
bool ServerProcess::fill(std::chrono::steady_clock::time_point deadline) {
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ADD_FAILURE() << "deadline passed waiting for the server's output";
      return false;
    }
    pollfd p{from_server_, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // A timeout loops back to the check above, which reports it.
    if (ready <= 0) continue;
    char chunk[65536];
    const ssize_t n = ::read(from_server_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      output_ended_ = true;
      return false;
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
}

// One deadline covers header and body. Frames already buffered are returned without touching the
// pipe.
std::optional<Json> ServerProcess::read() {
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  std::size_t header_end;
  while ((header_end = buffer_.find("\r\n\r\n")) == std::string::npos) {
    if (output_ended_ || !fill(deadline)) {
      if (!buffer_.empty()) ADD_FAILURE() << "output ended inside a frame: " << buffer_;
      return std::nullopt;
    }
  }
  const std::string header = buffer_.substr(0, header_end);
  const std::string prefix = "Content-Length: ";
  if (header.rfind(prefix, 0) != 0) {
    ADD_FAILURE() << "unexpected header: " << header;
    return std::nullopt;
  }
  const std::size_t length = std::stoul(header.substr(prefix.size()));
  const std::size_t start = header_end + 4;
  // For "Content-Length: 20", header_end is 18 and start 22, so 42 bytes are needed; later ones
  // stay for the next call.
  while (buffer_.size() < start + length) {
    if (output_ended_ || !fill(deadline)) {
      ADD_FAILURE() << "output ended inside a body";
      return std::nullopt;
    }
  }
  Json message = Json::parse(buffer_.substr(start, length));
  buffer_.erase(0, start + length);
  return message;
}

std::vector<Json> ServerProcess::read_to_end() {
  std::vector<Json> out;
  while (auto m = read()) out.push_back(std::move(*m));
  return out;
}

// Blocks until every write end is closed, hence the call after the process has ended.
void ServerProcess::drain_stderr() {
  if (server_errors_ < 0) return;
  char chunk[4096];
  ssize_t n;
  while ((n = ::read(server_errors_, chunk, sizeof chunk)) > 0)
    stderr_text_.append(chunk, static_cast<std::size_t>(n));
}

int ServerProcess::wait(std::chrono::seconds limit) {
  if (pid_ <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    // pid_ is kept here, so the destructor still kills the server.
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the server did not end before the deadline";
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
  drain_stderr();  // the write ends closed with the process
  if (!WIFEXITED(status)) {
    ADD_FAILURE() << "the server died by signal " << WTERMSIG(status) << "; stderr: " << stderr_text_;
    return -1;
  }
  return WEXITSTATUS(status);
}

// A last line without a newline counts too: "Error: a\nb\nError: c" gives 2.
int count_error_lines(const std::string& text) {
  int n = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    if (text.compare(start, 7, "Error: ") == 0) ++n;
    const std::size_t eol = text.find('\n', start);
    if (eol == std::string::npos) break;
    start = eol + 1;
  }
  return n;
}

}  // namespace tarvek_e2e

#pragma once

// What the queue thread and the main thread share so that a "shutdown" that
// comes while the main thread is deep inside one message is answered at once,
// with every reply still in the order of the requests.
//
// The queue thread notes each request it forwards; the main thread marks the
// message it handles and sends each reply through the lane. Once "shutdown"
// is forwarded, the queue thread watches: when the main thread takes the
// "shutdown" itself, the session ends as it always did; when the main thread
// has spent the grace on one message, the queue thread answers every
// forwarded request still without a reply with a server-side cancel, in
// order, then the "shutdown", and closes the sending side. Both decisions are
// taken under one lock, so each request gets exactly one reply, and the main
// thread's late replies are dropped. From then on the main thread must not
// touch the connection's incoming side nor end the session: it parks, and the
// queue thread ends the process at "exit".

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "support/result.h"
#include "tarvek_server/transport/connection.h"

namespace tarvek_server::lane {

using connection::Connection;
using message::RequestId;
using message::Response;

// Error code and text of the replies to the requests the server will not
// complete because it shuts down.
inline constexpr std::int64_t kServerCancelled = -32802;
inline constexpr const char* kShuttingDown = "tarvek: the server is shutting down";

// How long the main thread may spend on one message after "shutdown" came
// before the queue thread answers for it: long enough that the requests an
// editor sends right before "shutdown" get their real answers.
inline constexpr auto kShutdownGrace = std::chrono::milliseconds(500);

class Lane {
 public:
  explicit Lane(Connection connection) : connection_(std::move(connection)) {}

  // --- The queue thread.

  // Notes a request about to be forwarded to the main thread (before it is).
  void expect(const RequestId& id);
  // After "shutdown" `id` was forwarded: waits until the main thread takes it
  // (false), or until the main thread has spent `grace` on one message; then
  // answers as described above and returns true.
  bool watch(const RequestId& id, std::chrono::steady_clock::duration grace);

  // --- The main thread.

  // Marks the start of one message; false once the queue thread answered
  // the "shutdown" (the caller must park).
  bool begin();
  // Ends the message: sends `response` and notes it answered, unless the
  // queue thread answered the request already (then drops it: success).
  support::Result<support::Unit, std::string> reply(Response response);
  // Ends a message that has no reply.
  void end();
  // The main thread ends the session itself (at "shutdown" or at the end of
  // the loop); false when the queue thread answered the "shutdown" already.
  bool settle();
  // Blocks the calling thread until the process ends.
  [[noreturn]] void park();

 private:
  Connection connection_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<RequestId> unanswered_;  // forwarded requests without a reply, in order
  std::optional<std::chrono::steady_clock::time_point> busy_since_;
  bool settled_ = false;
  bool answered_early_ = false;
};

}  // namespace tarvek_server::lane

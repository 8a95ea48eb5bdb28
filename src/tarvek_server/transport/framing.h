#pragma once

// Content-Length framing of the protocol's byte stream:
//   Content-Length: <decimal>\r\n   (other headers are allowed and ignored)
//   \r\n
//   <body of exactly that many bytes>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "support/result.h"

namespace tarvek_server::framing {

// Bodies longer than this are refused before anything is allocated for them.
constexpr std::size_t kMaxContentLength = std::size_t{256} << 20;

// The header block of one message (every header line with its line break, the
// empty line that ends the block included) may be at most this long. Headers
// are a few dozen bytes; this bounds what garbage input can make us hold.
constexpr std::size_t kMaxHeaderBytes = std::size_t{64} << 10;

// Reads up to `size` bytes into `buffer`; 0 means end of input.
using ReadFn = std::function<support::Result<std::size_t, std::string>(char* buffer, std::size_t size)>;

struct EndOfInput {};
using Frame = std::variant<std::string, EndOfInput>;  // a body, or a clean end between frames

class FrameReader {
 public:
  explicit FrameReader(ReadFn read) : read_(std::move(read)) {}

  // The next body, or EndOfInput when the input ends between frames. Any
  // malformed header, a missing or absurd length, or input ending inside a
  // frame is an error; the reader is then unusable.
  support::Result<Frame, std::string> next();

 private:
  support::Result<bool, std::string> fill();  // false at end of input
  support::Result<std::size_t, std::string> read_headers();
  support::Result<std::string, std::string> read_body(std::size_t length);

  ReadFn read_;
  std::string buffer_;
  std::size_t pos_ = 0;  // start of the unread bytes in buffer_
};

// One framed message holding `body`.
std::string encode(std::string_view body);

}  // namespace tarvek_server::framing

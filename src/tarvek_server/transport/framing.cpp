/*
 * Cuts a byte stream into message bodies by their Content-Length headers, and builds such frames
 * for output. next() drives the reading: read_headers consumes the header block and gives the
 * length, read_body takes that many bytes, and both call fill() when the buffer runs short. They
 * share buffer_ and pos_: bytes before pos_ are consumed, and those from pos_ on are unread and
 * may already belong to later frames. A failure does not put pos_ back, so reading cannot resume
 * after one.
 */
#include "tarvek_server/transport/framing.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

namespace tarvek_server::framing {

namespace {

// Serves both as the size of one read and as the amount of consumed data that next() tolerates
// before it moves the buffer's contents.
constexpr std::size_t kChunk = std::size_t{64} << 10;

// The line quoted for an error text, shortened and escaped.
std::string quote(std::string_view line) {
  constexpr std::size_t kShown = 80;
  std::string shown(line.substr(0, kShown));
  // Cutting at a byte count can split a UTF-8 character, and garbage input may not be UTF-8 at
  // all; the replace handler substitutes such bytes where the default one would throw.
  return nlohmann::json(shown).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Only plain decimal digits pass, with blanks around them allowed: " 42 " gives 4, then 42, while
// "+5", "1 2" and an empty text are refused.
support::Result<std::size_t, std::string> parse_length(std::string_view text) {
  std::string_view digits = trim_blanks(text);
  auto garbled = [&] { return fmt::format("invalid Content-Length: {}", quote(text)); };
  if (digits.empty()) return support::fail(garbled());
  std::size_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return support::fail(garbled());
    n = n * 10 + static_cast<std::size_t>(c - '0');
    // Checked after every digit, so `n` is within the limit before each multiplication and cannot
    // overflow, however many digits follow.
    if (n > kMaxContentLength) {
      return support::fail(
          fmt::format("Content-Length {} exceeds the limit of {} bytes", digits, kMaxContentLength));
    }
  }
  return n;
}

}  // namespace

support::Result<bool, std::string> FrameReader::fill() {
  // With everything consumed, the buffer starts over instead of growing. This can change pos_, so
  // callers must keep offsets relative to it.
  if (pos_ > 0 && pos_ == buffer_.size()) {
    buffer_.clear();
    pos_ = 0;
  }
  const std::size_t old_size = buffer_.size();
  // Room for a whole chunk is added first and then cut back to what arrived; on an error the old
  // size returns, so the padding never counts as input.
  buffer_.resize(old_size + kChunk);
  auto got = read_(buffer_.data() + old_size, kChunk);
  if (!got) {
    buffer_.resize(old_size);
    return support::fail(std::move(got).error());
  }
  buffer_.resize(old_size + *got);
  return *got > 0;
}

// Returns the Content-Length, having consumed the header block.
support::Result<std::size_t, std::string> FrameReader::read_headers() {
  std::optional<std::size_t> length;
  // Lines already read stay in the buffer until the body is taken, so the
  // bound is on the whole block, not on one line.
  std::size_t block = 0;  // bytes of the lines consumed so far
  // Bytes after pos_ already searched for a line break, so a long line is not searched from its
  // start after each fill. Being relative to pos_, it stays right when fill() resets the buffer.
  std::size_t scanned = 0;
  auto too_long = [] {
    return support::fail(fmt::format("message header exceeds the limit of {} bytes", kMaxHeaderBytes));
  };
  while (true) {
    const std::size_t eol = buffer_.find('\n', pos_ + scanned);
    if (eol == std::string::npos) {
      scanned = buffer_.size() - pos_;
      // The unfinished line counts too; otherwise input without any line break would grow the
      // buffer without end.
      if (block + scanned > kMaxHeaderBytes) return too_long();
      auto more = fill();
      if (!more) return support::fail(std::move(more).error());
      if (!*more) return support::fail(std::string("unexpected end of input inside a message header"));
      continue;
    }
    // Counts the line with its break: "Content-Length: 5\r\n" adds 19 bytes, and the empty line
    // "\r\n" then brings the block to 21.
    block += eol + 1 - pos_;
    if (block > kMaxHeaderBytes) return too_long();
    std::string_view line(buffer_.data() + pos_, eol - pos_);
    pos_ = eol + 1;
    scanned = 0;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
      return support::fail(fmt::format("malformed header line {}", quote(line)));
    if (equals_ignoring_case(line.substr(0, colon), "Content-Length")) {
      auto n = parse_length(line.substr(colon + 1));
      if (!n) return support::fail(std::move(n).error());
      // A repeated Content-Length replaces the earlier value.
      length = *n;
    }
  }
  if (!length) return support::fail(std::string("message header without Content-Length"));
  return *length;
}

support::Result<std::string, std::string> FrameReader::read_body(std::size_t length) {
  // The buffer grows only as bytes arrive, so a false length costs nothing.
  while (buffer_.size() - pos_ < length) {
    auto more = fill();
    if (!more) return support::fail(std::move(more).error());
    if (!*more) {
      return support::fail(fmt::format("unexpected end of input inside a message body ({} of {} bytes)",
                                       buffer_.size() - pos_, length));
    }
  }
  // Bytes beyond `length` stay unread for the next frame. A length of 0 skips the loop above and
  // gives an empty body.
  std::string body = buffer_.substr(pos_, length);
  pos_ += length;
  return body;
}

support::Result<Frame, std::string> FrameReader::next() {
  // Only here, with no unread byte left, is the end of input a clean one; once a frame has begun,
  // the same end is an error.
  if (pos_ == buffer_.size()) {
    auto more = fill();
    if (!more) return support::fail(std::move(more).error());
    if (!*more) return Frame(EndOfInput{});
  }
  auto length = read_headers();
  if (!length) return support::fail(std::move(length).error());
  auto body = read_body(*length);
  if (!body) return support::fail(std::move(body).error());
  if (pos_ == buffer_.size()) {
    buffer_.clear();
    pos_ = 0;
  } else if (pos_ > kChunk) {
    // Erasing moves the unread rest to the front, so it waits until more than one chunk is
    // consumed instead of happening after every small message.
    buffer_.erase(0, pos_);
    pos_ = 0;
  }
  return Frame(std::move(body).value());
}

// The length counts bytes, not characters: the body "{}" becomes "Content-Length: 2\r\n\r\n{}".
std::string encode(std::string_view body) {
  std::string out = fmt::format("Content-Length: {}\r\n\r\n", body.size());
  out.append(body);
  return out;
}

}  // namespace tarvek_server::framing

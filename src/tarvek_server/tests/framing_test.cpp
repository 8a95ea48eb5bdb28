/*
 * Feeds byte streams to the frame reader and checks which message bodies come out, then checks the
 * bytes the encoder writes. A case's input becomes a ReadFn, either through chunks, which keeps
 * the read boundaries the case spells out, or through pieces, which cuts the text into reads of
 * one size and counts the bytes. read_all drains the reader into one string, so a table row needs
 * just an input and an expected text.
 */
#include "tarvek_server/transport/framing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace tarvek_server::framing {
namespace framing_test {

// A source that returns the given chunks one read at a time, then end of input.
ReadFn chunks(std::vector<std::string> parts, std::size_t* reads = nullptr) {
  // The position and the parts sit behind shared pointers, so the lambda can advance them without
  // being mutable and copies of the returned function go on from the same place.
  auto index = std::make_shared<std::size_t>(0);
  auto data = std::make_shared<std::vector<std::string>>(std::move(parts));
  return [index, data, reads](char* buffer, std::size_t size) -> support::Result<std::size_t, std::string> {
    if (reads) ++*reads;
    // Zero bytes means end of input. An empty part would also return 0 and pass for the end, so
    // parts must not be empty strings.
    if (*index == data->size()) return std::size_t{0};
    std::string& part = (*data)[*index];
    // A part larger than the reader's buffer goes out over several reads: the sent bytes are
    // erased from its front, and the index moves on once nothing is left.
    const std::size_t n = std::min(size, part.size());
    std::memcpy(buffer, part.data(), n);
    part.erase(0, n);
    if (part.empty()) ++*index;
    return n;
  };
}

// Every body read, then "end" or "error: ...".
std::string read_all(ReadFn source) {
  FrameReader reader(std::move(source));
  std::string out;
  while (true) {
    auto frame = reader.next();
    if (!frame) return out + "error: " + frame.error();
    // This test has to come before the std::get below, which would throw on a frame that holds
    // EndOfInput. Bodies read before an error stay in the result, as in "[x]error: ...".
    if (std::holds_alternative<EndOfInput>(*frame)) return out + "end";
    out += "[" + std::get<std::string>(*frame) + "]";
  }
}

std::vector<std::string> bytes_of(const std::string& s) {
  std::vector<std::string> out;
  for (char c : s) out.emplace_back(1, c);
  return out;
}

TEST(Framing, Table) {
  struct Case {
    std::string name;
    std::vector<std::string> input;
    std::string expected;
  };
  // Refused lengths are quoted as they stand after the colon, blanks included (" 1x"), while "  1
  // " is accepted. The 23-digit length does not fit in 64 bits and must still be reported as over
  // the limit, not as invalid.
  const Case cases[] = {
      {"one frame", {"Content-Length: 2\r\n\r\n{}"}, "[{}]end"},
      {"two frames in one read", {"Content-Length: 1\r\n\r\naContent-Length: 1\r\n\r\nb"}, "[a][b]end"},
      {"headers split across reads", bytes_of("Content-Length: 3\r\n\r\nabc"), "[abc]end"},
      {"body split across writes", {"Content-Length: 6\r\n\r\nab", "cd", "ef"}, "[abcdef]end"},
      {"other headers ignored",
       {"Content-Type: application/vscode-jsonrpc; charset=utf-8\r\nContent-Length: 1\r\n\r\nx"},
       "[x]end"},
      {"header name in any case", {"content-length:  1 \r\n\r\nx"}, "[x]end"},
      {"line feeds alone", {"Content-Length: 1\n\nx"}, "[x]end"},
      {"empty body", {"Content-Length: 0\r\n\r\n"}, "[]end"},
      {"empty input", {}, "end"},
      {"missing Content-Length",
       {"Content-Type: x\r\n\r\n{}"},
       "error: message header without Content-Length"},
      {"garbage header", {"hello\r\n\r\n"}, "error: malformed header line \"hello\""},
      {"garbled length", {"Content-Length: 1x\r\n\r\n"}, "error: invalid Content-Length: \" 1x\""},
      {"negative length", {"Content-Length: -1\r\n\r\n"}, "error: invalid Content-Length: \" -1\""},
      {"empty length", {"Content-Length:\r\n\r\n"}, "error: invalid Content-Length: \"\""},
      {"absurd length",
       {"Content-Length: 99999999999999999999999\r\n\r\n"},
       "error: Content-Length 99999999999999999999999 exceeds the limit of 268435456 bytes"},
      {"end inside header", {"Content-Len"}, "error: unexpected end of input inside a message header"},
      {"end inside body",
       {"Content-Length: 1\r\n\r\nx", "Content-Length: 5\r\n\r\nab"},
       "[x]error: unexpected end of input inside a message body (2 of 5 bytes)"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_all(chunks(c.input)), c.expected) << c.name;
}

TEST(Framing, LengthAtTheLimitIsAcceptedAndJustAboveRefused) {
  // 268435456 passes the header check and then waits for the body; the
  // buffer grows only with the bytes that arrive.
  EXPECT_EQ(read_all(chunks({"Content-Length: 268435456\r\n\r\nab"})),
            "error: unexpected end of input inside a message body (2 of 268435456 bytes)");
  // No body follows here, yet the error names the limit and not an early end: the length is judged
  // before the reader waits for the body.
  EXPECT_EQ(read_all(chunks({"Content-Length: 268435457\r\n\r\n"})),
            "error: Content-Length 268435457 exceeds the limit of 268435456 bytes");
}

TEST(Framing, EndlessHeaderIsRefused) {
  // 204800 bytes without a line feed, so the limit has to hold for a line that is still
  // unfinished.
  std::string garbage(200 * 1024, 'x');
  EXPECT_EQ(read_all(chunks({garbage})), "error: message header exceeds the limit of 65536 bytes");
}

// `text` handed out `size` bytes per read; `handed` counts the bytes given.
ReadFn pieces(std::string text, std::size_t size, std::size_t* handed) {
  auto rest = std::make_shared<std::string>(std::move(text));
  return [rest, size, handed](char* buffer, std::size_t room) -> support::Result<std::size_t, std::string> {
    // Once the rest is empty this is 0, which the reader takes for end of input.
    const std::size_t n = std::min({size, room, rest->size()});
    std::memcpy(buffer, rest->data(), n);
    rest->erase(0, n);
    *handed += n;
    return n;
  };
}

// A header block of exactly `bytes` bytes: "X:yyy\r\n" lines of 4 to 40
// bytes, then Content-Length and the empty line.
std::string header_block(std::size_t bytes, std::string_view body) {
  // Built first because its size depends on the digits of the length: 16 + 1 + 4 = 21 bytes for a
  // body of 2. `bytes` must be 21 here, or at least 25, since the filler lines cannot be shorter
  // than 4 bytes.
  const std::string last = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  std::string block;
  std::size_t left = bytes - last.size();
  while (left > 0) {
    std::size_t line = std::min<std::size_t>(left, 40);
    // With 42 bytes left, a line of 40 would leave 2, too few for "X:" and "\r\n". The line
    // becomes 38 bytes and the last one gets exactly 4.
    if (left - line > 0 && left - line < 4) line = left - 4;  // leave room for one more line
    block += "X:" + std::string(line - 4, 'y') + "\r\n";
    left -= line;
  }
  return block + last;
}

TEST(Framing, HeaderBlockIsBoundedWhateverTheReadSizes) {
  // Checks the helper itself, since the cases on either side of the limit mean nothing if its size
  // is off by one.
  ASSERT_EQ(header_block(kMaxHeaderBytes, "{}").size(), kMaxHeaderBytes);
  struct Case {
    std::string name;
    std::string input;
    std::string expected;
  };
  const std::string too_long = "error: message header exceeds the limit of 65536 bytes";
  std::string endless;  // many short lines, never an empty one
  while (endless.size() < 4 * kMaxHeaderBytes) endless += "X-Pad: 0123456789\r\n";
  const Case cases[] = {
      {"block at the limit", header_block(kMaxHeaderBytes, "{}") + "{}", "[{}]end"},
      {"block one byte over", header_block(kMaxHeaderBytes + 1, "{}") + "{}", too_long},
      {"short lines without end", endless, too_long},
      {"long lines each under the limit",
       "A: " + std::string(40000, 'a') + "\r\nB: " + std::string(40000, 'b') + "\r\n", too_long},
      {"the limit is per message",
       header_block(kMaxHeaderBytes, "a") + "a" + header_block(kMaxHeaderBytes, "b") + "b", "[a][b]end"},
  };
  // One byte splits every line ending, 7 drifts across the line boundaries, and 65536 can hold a
  // whole header block.
  for (const std::size_t size : {std::size_t{1}, std::size_t{7}, std::size_t{64} << 10}) {
    for (const Case& c : cases) {
      std::size_t handed = 0;
      EXPECT_EQ(read_all(pieces(c.input, size, &handed)), c.expected) << c.name << ", reads of " << size;
      // Refused input is not read on far past the limit.
      if (c.expected == too_long) {
        // The slack past the limit equals the largest read used here. The endless input is at
        // least 262144 bytes, so a reader that drained it before refusing would fail.
        EXPECT_LE(handed, 2 * kMaxHeaderBytes) << c.name << ", reads of " << size;
      }
    }
  }
}

TEST(Framing, ReadErrorIsReported) {
  ReadFn failing = [](char*, std::size_t) -> support::Result<std::size_t, std::string> {
    return support::fail(std::string("input error: boom"));
  };
  EXPECT_EQ(read_all(failing), "error: input error: boom");
}

TEST(Framing, EncodeWritesContentLengthInBytes) {
  // The two bytes \xC3\xA9 are one character: 6 + 2 + 2 = 10 bytes, where a count of characters
  // would give 9.
  EXPECT_EQ(encode("{\"a\":\"\xC3\xA9\"}"), "Content-Length: 10\r\n\r\n{\"a\":\"\xC3\xA9\"}");
}

}  // namespace framing_test
}  // namespace tarvek_server::framing

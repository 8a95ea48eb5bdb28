#pragma once

// JSON text written piece by piece, for answers too large to build as a JSON
// value first: a value of the JSON library costs several allocations per
// member, the text one growing buffer. The text is byte for byte what
// json::write_text makes of the same value with its members in the order
// written.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tarvek_server::json {

// One complete JSON value, already written as compact text.
struct Written {
  std::string text;
};

// Appends values in document order. The caller keeps the structure sound:
// every begin has its end, and inside an object each value follows its key.
class Writer {
 public:
  // Room for `expected_bytes` is made at once; the text grows past it.
  explicit Writer(std::size_t expected_bytes = 0) : out_(expected_bytes, '\0') {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  // The name of the object member whose value comes next: a literal of
  // printable ASCII without a quote or a backslash, written as it stands.
  template <std::size_t N>
  void key(const char (&name)[N]) {
    char* p = separate(room(N + 3));
    *p++ = '"';
    std::memcpy(p, name, N - 1);  // a constant size: a few stores
    p += N - 1;
    *p++ = '"';
    *p++ = ':';
    used_ = static_cast<std::size_t>(p - out_.data());
    first_ = true;
  }
  // Bytes that are not UTF-8 are written as U+FFFD, as write_text does.
  void string(std::string_view text);
  void number(std::int64_t n);

  // The text written; the writer is spent.
  Written finish() &&;

 private:
  // Where `bytes` more can be written; used_ moves only once they are.
  char* room(std::size_t bytes) {
    if (out_.size() - used_ < bytes) grow(bytes);
    return out_.data() + used_;
  }
  void grow(std::size_t bytes);
  // The separator a value needs before it, at `p`; past it.
  char* separate(char* p) {
    if (!first_) *p++ = ',';
    first_ = false;
    return p;
  }
  void open(char bracket) {
    char* p = separate(room(2));
    *p++ = bracket;
    used_ = static_cast<std::size_t>(p - out_.data());
    first_ = true;
  }
  void close(char bracket) {
    *room(1) = bracket;
    ++used_;
    first_ = false;
  }

  // The buffer stays larger than the text, so that writing is storing bytes
  // (BM_DocumentSymbols1MB writes some 400,000 pieces).
  std::string out_;
  std::size_t used_ = 0;
  bool first_ = true;  // nothing written yet in the open array or object
};

}  // namespace tarvek_server::json

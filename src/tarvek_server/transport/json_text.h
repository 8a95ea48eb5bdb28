#pragma once

// JSON text in and out of the process. Neither function throws.

#include <cstddef>
#include <string>

#include "support/result.h"
#include "tarvek_server/transport/json_read.h"

namespace tarvek_server::json {

// The deepest nesting of arrays and objects that parse_text accepts. Copying,
// comparing and writing a JSON value recurse once per level, so bounding the
// values that come from outside bounds the stack every later walk needs; no
// real message comes near it.
inline constexpr std::size_t kMaxNesting = 512;

// Parses one JSON document. The text must be UTF-8; an escaped UTF-16
// surrogate without its partner ("\ud800" alone) reads as U+FFFD; arrays and
// objects may nest at most kMaxNesting deep. The error is one line naming the
// problem.
support::Result<Json, std::string> parse_text(std::string text);

// Compact JSON text; bytes of strings that are not UTF-8 are written as U+FFFD.
std::string write_text(const Json& value);

}  // namespace tarvek_server::json

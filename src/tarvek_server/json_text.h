#pragma once

// JSON text in and out of the process. Neither function throws.

#include <string>

#include "support/result.h"
#include "tarvek_server/json_read.h"

namespace tarvek_server::json {

// Parses one JSON document. The text must be UTF-8; an escaped UTF-16
// surrogate without its partner ("\ud800" alone) reads as U+FFFD. The error
// is one line naming the problem.
support::Result<Json, std::string> parse_text(std::string text);

// Compact JSON text; bytes of strings that are not UTF-8 are written as U+FFFD.
std::string write_text(const Json& value);

}  // namespace tarvek_server::json

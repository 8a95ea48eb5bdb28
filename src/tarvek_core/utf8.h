#pragma once

// UTF-8 checks on byte strings that come from the system (file contents,
// directory entry names, environment values).

#include <string>
#include <string_view>

namespace tarvek_core::utf8 {

// True when every byte sequence of `text` is a well-formed UTF-8 character.
bool is_valid(std::string_view text);

// `text` with every malformed byte replaced by U+FFFD.
std::string lossy(std::string_view text);

}  // namespace tarvek_core::utf8

#pragma once

// A fast 64-bit fingerprint of a text, used to tell whether a file changed
// since it was last indexed. Not for security: collisions are merely unlikely.
// A pure function: any thread.

#include <cstdint>
#include <string_view>

namespace vlog_semantic::workspace {

std::uint64_t hash_text(std::string_view text);

}  // namespace vlog_semantic::workspace

#pragma once

// Ordering of file paths component by component, so that an index lists its
// files the same way whatever order they arrive in.
// Pure functions: any thread.

#include <string_view>

namespace vlog_semantic::workspace {

// Compares two POSIX paths by their components: the root first, then a
// leading ".", then "..", then names byte-wise; a path that is a prefix of
// another sorts first. Repeated and trailing separators and "." past the
// first component do not count, so "a//b" equals "a/b", "a/b" sorts before
// "a-b" and every absolute path before every relative one.
// Negative, zero or positive like memcmp.
int compare_paths(std::string_view a, std::string_view b);

}  // namespace vlog_semantic::workspace

#pragma once

// The parts of a file path the rules look at. Paths are POSIX byte strings.

#include <optional>
#include <string_view>

namespace vlog_linter::file_name {

// The last component of `path`, ignoring trailing slashes and "." components;
// none for an empty path, the root, or a path that ends in "..".
std::optional<std::string_view> last_component(std::string_view path);

// The name before its last dot; the whole name when it has no dot or its only
// dot is its first byte ("a.b.sv" gives "a.b", ".sv" gives ".sv").
std::string_view stem(std::string_view name);

// The part after the last dot, when there is a dot that is not the first byte.
std::optional<std::string_view> extension(std::string_view name);

}  // namespace vlog_linter::file_name

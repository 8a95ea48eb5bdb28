/*
 * Splits paths and names by searching bytes alone; the results are views into the argument, so its
 * storage must outlive them.
 */
#include "vlog_linter/file_name.h"

namespace vlog_linter::file_name {

std::optional<std::string_view> last_component(std::string_view path) {
  while (!path.empty()) {
    const std::size_t slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t cut = slash == std::string_view::npos ? 0 : slash;
    // Cuts off the empty or "." tail and tries again: "a/b/./" shrinks to "a/b/.", then to "a/b",
    // and gives "b".
    if (last.empty() || last == ".") {
      path = path.substr(0, cut);
      continue;
    }
    if (last == "..") return std::nullopt;
    return last;
  }
  return std::nullopt;
}

namespace {

// Position of the last dot when it is not the name's first byte.
std::size_t split_dot(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == 0 ? std::string_view::npos : dot;
}

}  // namespace

std::string_view stem(std::string_view name) {
  const std::size_t dot = split_dot(name);
  return dot == std::string_view::npos ? name : name.substr(0, dot);
}

std::optional<std::string_view> extension(std::string_view name) {
  const std::size_t dot = split_dot(name);
  if (dot == std::string_view::npos) return std::nullopt;
  // A name that ends in a dot has an empty extension rather than none.
  return name.substr(dot + 1);
}

}  // namespace vlog_linter::file_name

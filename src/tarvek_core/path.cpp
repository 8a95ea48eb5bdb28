/*
 * Works on paths as plain text, splitting them at `/` and never asking the system. `normalize`
 * rebuilds a path from the components it keeps, and `compare` steps through two paths side by side
 * without allocating. The helpers that return a view point into their argument, so the caller's
 * string must outlive the result.
 */
#include "tarvek_core/path.h"

#include <vector>

namespace tarvek_core::path {

namespace {

// Calls `fn` with every non-empty component of `path`, in order.
template <typename Fn>
void for_each_component(std::string_view path, Fn&& fn) {
  std::size_t start = 0;
  // `start` may equal the size, after a trailing slash or for an empty path; that last round finds
  // no component and moves `start` past the end.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) fn(path.substr(start, end - start));
    start = end + 1;
  }
}

// Splits off the first non-empty component at or after `pos`; empty at the end.
std::string_view next_component(std::string_view path, std::size_t& pos) {
  while (pos < path.size() && path[pos] == '/') ++pos;
  const std::size_t start = pos;
  while (pos < path.size() && path[pos] != '/') ++pos;
  return path.substr(start, pos - start);
}

}  // namespace

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string join(std::string_view base, std::string_view rel) {
  if (base.empty() || is_absolute(rel)) return std::string(rel);
  std::string out(base);
  // An empty `rel` adds no separator, so joining `a` with nothing gives `a`, not `a/`.
  if (out.back() != '/' && !rel.empty()) out.push_back('/');
  out.append(rel);
  return out;
}

// `kept` serves as a stack that `..` pops. For `a/../../b`, the first `..` removes `a`, the second
// finds the stack empty and is counted, and the result is `../b`. Counting only while the stack is
// empty means the counted `..` all stand before the kept names.
std::string normalize(std::string_view path) {
  const bool rooted = is_absolute(path);
  std::vector<std::string_view> kept;
  std::size_t leading_up = 0;  // `..` kept at the start of a relative path
  for_each_component(path, [&](std::string_view c) {
    if (c == ".") return;
    if (c != "..") {
      kept.push_back(c);
    } else if (!kept.empty()) {
      kept.pop_back();
    } else if (!rooted) {
      ++leading_up;
    }
  });
  std::string out = rooted ? "/" : "";
  for (std::size_t i = 0; i < leading_up; ++i) out.append(i == 0 ? ".." : "/..");
  for (std::string_view c : kept) {
    // After the root `/` no separator is added, so `/a` does not become `//a`.
    if (!out.empty() && out.back() != '/') out.push_back('/');
    out.append(c);
  }
  return out.empty() ? std::string(".") : out;
}

std::string absolute(std::string_view base, std::string_view path) { return normalize(join(base, path)); }

std::optional<std::string_view> parent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path.empty() || path == "/") return std::nullopt;
  const std::size_t slash = path.rfind('/');
  // An empty view, not none: a bare name does have a parent, the current directory.
  if (slash == std::string_view::npos) return path.substr(0, 0);
  if (slash == 0) return path.substr(0, 1);
  return path.substr(0, slash);
}

std::string_view shown_below(std::string_view path, std::span<const std::string> folders) {
  for (const std::string& folder : folders) {
    // The root already ends in the separator, so its cut is 0 and the test of `path[cut]` looks at
    // that same slash.
    const std::size_t cut = folder == "/" ? 0 : folder.size();
    // The size test keeps `path[cut]` in range and the result non-empty, so `/w` is not below
    // itself. The slash test keeps `/w2/a` from counting as below `/w`. The first match wins, even
    // if a later folder is longer.
    if (path.size() > cut + 1 && path.starts_with(folder) && path[cut] == '/') return path.substr(cut + 1);
  }
  return path;
}

std::string_view file_name(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

int compare(std::string_view a, std::string_view b) {
  // A root sorts before any relative path, as its first component.
  if (is_absolute(a) != is_absolute(b)) return is_absolute(a) ? -1 : 1;
  std::size_t pa = 0, pb = 0;
  for (;;) {
    const std::string_view ca = next_component(a, pa);
    const std::string_view cb = next_component(b, pb);
    // When one path runs out first it sorts first, so `a` comes before `a/b`. Repeated and
    // trailing slashes are skipped, so `a//b` equals `a/b`.
    if (ca.empty() || cb.empty()) return ca.empty() == cb.empty() ? 0 : (ca.empty() ? -1 : 1);
    if (const int c = ca.compare(cb); c != 0) return c;
  }
}

}  // namespace tarvek_core::path

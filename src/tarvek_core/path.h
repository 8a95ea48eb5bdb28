#pragma once

// Paths as canonical POSIX byte strings: `/` separates components, a leading
// `/` makes a path absolute, and no component of a normalised path is empty
// or `.`. Every helper here is lexical; none consults the file system, so
// symbolic links are never resolved.
// Results are owned strings, or views into the argument where a helper
// returns a string_view; no state, any thread.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvek_core::path {

bool is_absolute(std::string_view path);

// `rel` itself when it is absolute or `base` is empty, else `base/rel` with one
// separator between them.
std::string join(std::string_view base, std::string_view rel);

// Lexical normal form: empty and `.` components dropped, `..` removes the
// component kept before it. At the root `..` is dropped (`/../x` is `/x`); at
// the start of a relative path it is kept (`../x` stays `../x`). A relative
// path that normalises to nothing is `.`.
std::string normalize(std::string_view path);

// normalize(join(base, path)): the path made absolute against `base` (which
// is itself absolute unless the current directory was unknown).
std::string absolute(std::string_view base, std::string_view path);

// The path without its last component: `/a` gives `/`, `a/b` gives `a`, a
// bare name gives the empty path (the current directory); `/` and the empty
// path have no parent. Expects a normalised path.
std::optional<std::string_view> parent(std::string_view path);

// The last component, or empty for `/` and the empty path.
std::string_view file_name(std::string_view path);

// `path` below the first of `folders` that holds it ("a/c.sv" for
// "/w/a/c.sv" below "/w"), as a workspace names its files to its user;
// `path` itself where none holds it. Both normalised; a view into `path`.
std::string_view shown_below(std::string_view path, std::span<const std::string> folders);

// Orders paths component by component, each component compared as bytes, so
// `a/b` sorts before `a.b` and `B` before `a`. Negative, zero or positive.
int compare(std::string_view a, std::string_view b);

inline bool less(std::string_view a, std::string_view b) { return compare(a, b) < 0; }

}  // namespace tarvek_core::path

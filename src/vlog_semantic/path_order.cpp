/*
 * Orders paths by reading both one component at a time and deciding at the first difference.
 * Components hides repeated separators and inner dots, so the comparison sees only what counts.
 */
#include "vlog_semantic/path_order.h"

#include <cstdint>

namespace vlog_semantic::workspace {

namespace {

// Component kinds in their sort order; the end comes first so that a path
// sorts before its extensions.
enum class Kind : std::uint8_t { End, Root, Current, Parent, Name };

struct Component {
  Kind kind = Kind::End;
  std::string_view name;
};

// Walks the components of a path without allocating.
class Components {
 public:
  explicit Components(std::string_view path) : path_(path) {}

  Component next() {
    if (pos_ == 0 && !path_.empty() && path_[0] == '/') {
      skip_separators();
      return {Kind::Root, {}};
    }
    for (;;) {
      // Only a "." at the very start is reported: "./a" yields Current then "a", while "a/./b" and
      // "/./b" drop theirs, as the position has already moved.
      const bool first = pos_ == 0;
      skip_separators();
      if (pos_ >= path_.size()) return {Kind::End, {}};
      std::size_t end = path_.find('/', pos_);
      if (end == std::string_view::npos) end = path_.size();
      const std::string_view part = path_.substr(pos_, end - pos_);
      pos_ = end;
      if (part == ".") {
        if (first) return {Kind::Current, {}};
        continue;
      }
      return {part == ".." ? Kind::Parent : Kind::Name, part};
    }
  }

 private:
  void skip_separators() {
    while (pos_ < path_.size() && path_[pos_] == '/') ++pos_;
  }

  std::string_view path_;
  std::size_t pos_ = 0;
};

}  // namespace

int compare_paths(std::string_view a, std::string_view b) {
  Components ca(a);
  Components cb(b);
  for (;;) {
    const Component x = ca.next();
    const Component y = cb.next();
    // Kinds decide before names, and End is lowest, so "a" sorts before "a/b". For "a/b" and "a-b"
    // the names "a" and "a-b" are compared, never '/' with '-'.
    if (x.kind != y.kind) return x.kind < y.kind ? -1 : 1;
    if (x.kind == Kind::End) return 0;
    if (x.kind == Kind::Name) {
      if (const int c = x.name.compare(y.name); c != 0) return c;
    }
  }
}

}  // namespace vlog_semantic::workspace

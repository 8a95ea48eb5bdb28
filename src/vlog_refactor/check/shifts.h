#pragma once

// Maps places in the old texts of a refactoring to where the same text stands
// after its edits, so that what was there before can be compared with what
// is there after.

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vlog_refactor/edit.h"
#include "vlog_semantic/workspace.h"

namespace vlog_refactor {

// One file's edits, the file named by its index in a scope's sources.
using EditGroup = std::pair<std::uint32_t, std::vector<TextEdit>>;

}  // namespace vlog_refactor

namespace vlog_refactor::check {

using vlog_semantic::workspace::FileText;

struct Shifts {
  // The name a declaration or use takes when its range is exactly an edited one.
  std::string new_name;
  std::map<std::string, Shift, std::less<>> files;

  // The shifts of `groups` over `sources`; a group whose index names no
  // source is ignored, and a later group of one path replaces an earlier one.
  static Shifts make(std::span<const FileText> sources, std::span<const EditGroup> groups,
                     std::string_view new_name);

  // Where `range` of the old text of `path` stands in its edited text. A range
  // that is exactly an edited one takes the length of that edit's new text.
  TextRange map(std::string_view path, TextRange range) const;

  // `new_name` when `range` is exactly an edited range of `path`, else `fallback`.
  std::string name(std::string_view path, TextRange range, std::string_view fallback) const;

  // The two above for a file's shift found once (null: the file has none),
  // for callers that map many ranges of one file.
  const Shift* shift_of(std::string_view path) const;
  static TextRange map_in(const Shift* shift, TextRange range);
  std::string name_in(const Shift* shift, TextRange range, std::string_view fallback) const;
};

}  // namespace vlog_refactor::check

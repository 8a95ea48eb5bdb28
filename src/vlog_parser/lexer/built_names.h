#pragma once

// Which macro names a name built by pasting may spell. Inside a definition,
// `` `dv_``S `` invokes the macro whose name joins `dv_` with what the
// parameter `S` takes: it may spell `dv_info` or `dv_error`, never `B1`.

#include <algorithm>
#include <span>
#include <string_view>

#include "vlog_parser/lexer/macro_text.h"

namespace vlog_parser::macro_text {

// Whether the invocation `invoked`, read in a definition whose parameters'
// names are `parameters`, may invoke the macro `name`: each piece a
// parameter stands for may take any word or none, the others stand as
// written. A name that is not built spells itself alone.
inline bool may_spell(const Invoked& invoked, std::span<const std::string_view> parameters,
                      std::string_view name) {
  const auto taken = [&](std::string_view piece) {
    return invoked.parameter || std::find(parameters.begin(), parameters.end(), piece) != parameters.end();
  };
  // The pieces written as they stand, each after the words the taken ones
  // before it may add: matched leftmost, the last one against the name's end.
  std::size_t last_written = invoked.pieces.size();
  for (std::size_t i = 0; i < invoked.pieces.size(); ++i) {
    if (!taken(invoked.pieces[i])) last_written = i;
  }
  std::size_t at = 0;
  bool any = false;  // a taken piece stands between `at` and the next written one
  for (std::size_t i = 0; i < invoked.pieces.size(); ++i) {
    const std::string_view piece = invoked.pieces[i];
    if (taken(piece)) {
      any = true;
      continue;
    }
    if (i == last_written && i + 1 == invoked.pieces.size()) {
      if (name.size() < at + piece.size() || !name.ends_with(piece)) return false;
      return any || name.size() == at + piece.size();
    }
    const std::size_t found =
        any ? name.find(piece, at) : (name.substr(at).starts_with(piece) ? at : name.npos);
    if (found == name.npos) return false;
    at = found + piece.size();
    any = false;
  }
  return any || at == name.size();
}

}  // namespace vlog_parser::macro_text

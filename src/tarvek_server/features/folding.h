#pragma once

// Folding ranges of an open document: its matched scope keywords and its
// comments that span lines, from the tokens alone, so that text that does not
// parse folds too.

#include <cstdint>
#include <string_view>
#include <vector>

#include "tarvek_server/project/state.h"

namespace tarvek_server::folding {

struct Fold {
  std::uint32_t start_line = 0;  // 0-based protocol line ("\n", "\r\n" and a lone "\r" end one)
  std::uint32_t end_line = 0;
  std::string_view kind;  // "region" or "comment" (static text)

  friend bool operator==(const Fold&, const Fold&) = default;
};

// Keyword folds end on the line before their closer so that it stays in
// view; a comment folds through its own last line. Sorted by lines, one fold
// per pair of lines (the first wins).
std::vector<Fold> folding_ranges(const state::Document& document);

}  // namespace tarvek_server::folding

#pragma once

// Paths a macro writes around a name it is handed (`define H(x) t.u_leaf.x
// with `H(en_i)): the name selects a member of the path wherever the
// invocation stands, so an edit of a declaration a path may reach must count
// the invocation as a use of it, the rename as the port removal.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/worker_pool.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::check {

// Whether `text` may select `word` after a dot: it spells the word, plainly
// or escaped, where only blanks stand between it and a `.`, a backslash or
// the end of a comment before it on its line, or where the word opens its
// line (a comment or a line break may stand between a dot and the word), or
// opens an argument of a macro invoked before it, which may hand it into a
// path (the argument list may open on a line below the macro's name). A
// text for which this is false holds no such selection, so its tokens need
// no look.
bool may_select_word(std::string_view text, std::string_view word);

// An invocation that hands a name to a place of its expansion where it
// selects a member of the path before it.
struct HandedPath {
  std::uint32_t source = 0;
  std::uint32_t offset = 0;  // of the invocation's backtick
  std::uint32_t line = 0;    // 1-based, of the backtick
  std::string_view macro;    // the invoked macro, without its backtick
  // The invocation as written, its argument list included where blanks,
  // line breaks or comments set it apart from the name; a slice of the
  // source's text.
  std::string_view invocation;
};

// Every invocation of the scope's sources that hands `name` to a path (see
// scope::PathHandings): as an argument, through a macro invoked in one, as
// a default, or through the code of the macro invoked, however deep. In
// source order, each source's by offset. `writers`: the macros whose code
// may write the name (scope::macros_writing), sorted. The texts are read
// side by side on `pool` when one is given.
std::vector<HandedPath> handed_to_paths(scope::Scope& scope, std::string_view name,
                                        std::span<const std::string> writers, support::WorkerPool* pool);

}  // namespace vlog_refactor::check

#pragma once

// The macro definitions of a workspace index, looked up by name and by the
// words they spell, so that a question about one name reads the few
// definitions that concern it rather than every file's.

#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vlog_parser/lexer/defines.h"
#include "vlog_semantic/workspace.h"

namespace vlog_refactor::scope {

class MacroIndex {
 public:
  using Define = vlog_parser::defines::Define;

  // Views of the index's define tables; valid while the index is unchanged.
  explicit MacroIndex(const vlog_semantic::workspace::WorkspaceIndex& index);

  // Every directive, definitions and undefinitions, in file and table order.
  std::span<const Define* const> all() const { return all_; }
  // The directives under `name`.
  std::span<const Define* const> named(std::string_view name) const;
  // The directives whose body or a parameter holds `word` with no letter,
  // digit, `_` or `$` directly before or after it; `word` must be a word
  // (is_word).
  std::span<const Define* const> spelling(std::string_view word) const;
  // The directives whose body or a parameter holds a backtick: only these
  // can invoke another macro.
  std::span<const Define* const> invoking() const { return invoking_; }
  // The directives whose body or a parameter pastes tokens (` `` `): only
  // these join pieces into names no text spells.
  std::span<const Define* const> pasting() const { return pasting_; }
  // The directives whose code builds the name of a macro it invokes from
  // the words its parameters take: by pasting, or by invoking a parameter
  // as the whole name (`define CALL(K) `K).
  std::span<const Define* const> building() const { return building_; }

 private:
  // Keys are views of the definitions' own strings.
  using Table = std::unordered_map<std::string_view, std::vector<const Define*>>;
  static std::span<const Define* const> find(const Table& table, std::string_view key);

  std::vector<const Define*> all_;
  std::vector<const Define*> invoking_;
  std::vector<const Define*> pasting_;
  std::vector<const Define*> building_;
  Table named_;
  Table spelling_;
};

}  // namespace vlog_refactor::scope

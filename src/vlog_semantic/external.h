#pragma once

// Resolution of the names a file leaves open against the workspace index:
// for each such reference, the definitions found in other files.
// The index is only read, so several threads may resolve against one index at
// once.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "support/worker_pool.h"
#include "vlog_semantic/semantics.h"
#include "vlog_semantic/workspace.h"

namespace vlog_semantic::workspace {

class IndexOverlay;  // vlog_semantic/index_overlay.h

namespace target {
struct Single {
  Def def;
};
struct Multiple {
  std::vector<Def> defs;  // in index order
};
struct Missing {};
}  // namespace target

// What the index holds for one reference: one definition, several, or none.
using ExternalTarget = std::variant<target::Single, target::Multiple, target::Missing>;

namespace site {
struct Local {
  const model::Symbol* symbol = nullptr;  // never null
};
struct External {
  std::span<const Def> defs;  // never empty
};
}  // namespace site

// Where a definition query leads: a symbol of the file itself, or definitions
// in the index. Views into the Semantics and the ExternalResolutions asked.
using DefinitionSite = std::variant<site::Local, site::External>;

// The targets of the references that were looked up, each once, with a
// lookup by reference id that reads two arrays: a generated file can leave
// tens of thousands of names open, and a hash table of them took a
// millisecond of each keystroke to fill, alone on one thread.
class TargetTable {
 public:
  using Entry = std::pair<model::ReferenceId, ExternalTarget>;

  // Adds the target of `id`, which has none yet.
  void emplace(model::ReferenceId id, ExternalTarget target);
  // The target of `id`; null when it has none.
  const ExternalTarget* find(model::ReferenceId id) const;

  // The entries, ascending by id when filled by resolve_external, else in
  // the order they were added.
  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

 private:
  friend struct TableFiller;
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;  // by reference id: its entry's index + 1, or 0
};

struct ExternalResolutions {
  // An entry for each reference that was looked up; only looked up by key.
  TargetTable targets;

  // The target stored for `id`; null when the reference was not looked up.
  const ExternalTarget* get(model::ReferenceId id) const;

  // The definition at byte `offset` of the file `semantics` describes (the
  // one these resolutions were computed for): the first reference whose range
  // holds the offset when it resolved locally or to indexed definitions,
  // else the first symbol whose name holds it; absent when neither does.
  std::optional<DefinitionSite> definition_of(const Semantics& semantics, std::uint32_t offset) const;

  // The symbol of the file that the reference `id` of `semantics` names: its
  // local one, or for a name a class leaves to a base of another file, what
  // the name means outside the class when the index shows no base member.
  std::optional<model::SymbolId> local_of(const Semantics& semantics, model::ReferenceId id) const;

  // vlog_semantic::local_target with each reference read by local_of.
  std::optional<model::SymbolId> local_target(const Semantics& semantics, std::uint32_t offset) const;

  // vlog_semantic::occurrences together with the references that local_of
  // reads as `symbol` though they do not resolve to it; in the same order.
  std::vector<TextRange> occurrences(const Semantics& semantics, model::SymbolId symbol,
                                     bool include_declaration) const;
};

// Looks up every reference that resolved to paths, and every inherited one
// that names a member of its class's base or whose further paths found
// something. Copies what it stores: the result
// does not refer to the index. With a `pool`, runs of references are looked
// up side by side, with the same result.
ExternalResolutions resolve_external(std::span<const model::Reference> references,
                                     const WorkspaceIndex& index, support::WorkerPool* pool = nullptr);
// The same against an index with some files' texts replaced.
ExternalResolutions resolve_external(std::span<const model::Reference> references, const IndexOverlay& index,
                                     support::WorkerPool* pool = nullptr);

// The definitions of `name` under the first of `paths` that has any: a member
// path looks `name` up in its container (the text before "::", or all of it),
// any other path is a top-level name.
ExternalTarget follow_paths(const WorkspaceIndex& index, std::string_view name,
                            std::span<const model::Path> paths);
// The same for a reference's paths (`name` is the reference's).
ExternalTarget follow_paths(const WorkspaceIndex& index, std::string_view name,
                            const model::resolution::Paths& paths);

// The paths resolve_external and follow_paths looked a name up under,
// summed over the process: a file importing n packages that leaves n names
// open looks n squared up, which a cost test counts.
std::uint64_t paths_looked_up();

}  // namespace vlog_semantic::workspace

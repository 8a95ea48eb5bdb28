#pragma once

// Meaning prints: a canonical listing of one analysed file (every declaration
// and every use of a name with what it resolves to), with places in the
// coordinates of the edited text. The print of a file's old text, made through
// the shifts of the edits, equals the print of its edited text exactly when
// the edits left the meaning of everything they did not touch unchanged.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "support/worker_pool.h"
#include "vlog_refactor/check/port_signatures.h"
#include "vlog_refactor/check/shifts.h"
#include "vlog_semantic/external.h"
#include "vlog_semantic/semantics.h"
#include "vlog_semantic/workspace.h"

namespace vlog_refactor::scope {
class Scope;
}  // namespace vlog_refactor::scope

namespace vlog_refactor::check {

namespace anchor {
struct Local {
  TextRange range;  // the declaration's name in the same file
  friend bool operator==(const Local&, const Local&) = default;
};
struct External {
  std::vector<std::pair<std::string, TextRange>> targets;  // indexed definitions: path, name range
  friend bool operator==(const External&, const External&) = default;
};
struct Unresolved {
  friend bool operator==(const Unresolved&, const Unresolved&) = default;
};
}  // namespace anchor

// What a use of a name resolves to.
using Anchor = std::variant<anchor::Local, anchor::External, anchor::Unresolved>;

struct Declaration {
  TextRange range;
  std::string name;
  vlog_semantic::model::SymbolKind kind{};
  friend bool operator==(const Declaration&, const Declaration&) = default;
};

struct Use {
  TextRange range;
  std::string name;
  Anchor anchor;
  friend bool operator==(const Use&, const Use&) = default;
};

struct Print {
  std::vector<Declaration> declarations;  // by (start, end), stable
  std::vector<Use> references;            // by (start, end), stable
  std::vector<PortSignature> ports;       // by place, when the caller gave them

  // Nothing when the prints are equal, else a short phrase naming the first
  // difference, with names taken from the new print. With `settling`, a use
  // that named several indexed definitions and names some of them after is
  // the same: a rename, whose every other spelling of the old name is proved
  // to name something else, took one same-named candidate out of its way.
  static std::optional<std::string> first_difference(const Print& old_print, const Print& new_print,
                                                     bool settling = false);
};

// The print of one file: `semantics` and `externals` are its analysis,
// `index` the one the externals were resolved against, `path` its path.
// Places are mapped through `shifts`; declarations, uses and ports whose
// range overlaps one of `excluded` (ranges of the printed text) are left out.
// `ports` are the file's port signatures, when the caller compares them.
Print print(const vlog_semantic::Semantics& semantics,
            const vlog_semantic::workspace::ExternalResolutions& externals,
            const vlog_semantic::workspace::WorkspaceIndex& index, std::string_view path,
            const Shifts& shifts, std::span<const TextRange> excluded,
            std::span<const PortSignature> ports = {});

// The comparisons of ranges that leaving `excluded` out cost, summed over
// every print the process made: what a cost test reads.
std::uint64_t left_out_comparisons();

// The source indices worth printing: every edited one, and every other
// source whose text contains either word as a whole word; ascending. The
// texts are searched side by side on `pool` when one is given.
std::vector<std::uint32_t> watched_files(std::span<const FileText> sources, std::span<const EditGroup> groups,
                                         std::string_view first_word, std::string_view second_word,
                                         support::WorkerPool* pool = nullptr);

// The same over the scope's sources, reading only those that hold either
// word.
std::vector<std::uint32_t> watched_files(scope::Scope& scope, std::span<const EditGroup> groups,
                                         std::string_view first_word, std::string_view second_word);

// The index over `sources` with each edited (path, text) in place of its
// source's text, built cold.
vlog_semantic::workspace::WorkspaceIndex rebuilt_index(
    std::span<const FileText> sources, std::span<const std::pair<std::string, std::string>> edited);

}  // namespace vlog_refactor::check

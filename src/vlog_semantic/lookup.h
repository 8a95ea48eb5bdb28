#pragma once

// Lookups in one file's semantic model: what a byte offset points at, where
// a symbol is named, and which use names a declaration's written type. Read the model, keep nothing.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vlog_parser/lexer/span.h"
#include "vlog_parser/tree/type_sites.h"
#include "vlog_semantic/model.h"
#include "vlog_semantic/semantics.h"

namespace vlog_semantic {

// The ranges in the document of `semantics` that name `symbol`: its local
// uses and, with `include_declaration`, its name; empty ranges left out,
// sorted by start, without repeats.
std::vector<vlog_parser::span::TextRange> occurrences(const Semantics& semantics, model::SymbolId symbol,
                                                      bool include_declaration);

// The symbol of the document that the name at `offset` stands for: the local
// symbol of the first reference there, else the first symbol declared with
// its name there; none when neither exists.
std::optional<model::SymbolId> local_target(const Semantics& semantics, std::uint32_t offset);

// The index of the first reference whose range holds `offset`, if any.
std::optional<std::uint32_t> reference_at(const Semantics& semantics, std::uint32_t offset);

// The smallest scope of `semantics` holding `offset` (start <= offset < end), the first of equal sizes.
std::optional<model::ScopeId> innermost_scope(const Semantics& semantics, std::uint32_t offset);

// The range of the first non-empty reference that starts inside `site` and
// names its type: the whole text, the part after its last "::", or the part of
// that before its first ".".
std::optional<vlog_parser::span::TextRange> type_name_range(std::span<const model::Reference> references,
                                                            const vlog_parser::type_sites::Site& site);

}  // namespace vlog_semantic

/*
 * Answers questions about one Semantics from its lists alone, keeping nothing between calls. The
 * offset lookups walk a list from its front, so their cost grows with it and the earliest match
 * wins a tie. local_target builds on reference_at and then falls back to declared names; the other
 * functions stand alone.
 */
#include "vlog_semantic/lookup.h"

#include <algorithm>
#include <variant>

#include "vlog_parser/lexer/span_holds.h"

namespace vlog_semantic {

namespace {

using vlog_parser::span::holds;
using vlog_parser::span::TextRange;

}  // namespace

std::vector<TextRange> occurrences(const Semantics& semantics, model::SymbolId symbol,
                                   bool include_declaration) {
  std::vector<TextRange> out;
  for (const model::Reference* r : semantics.references_of(symbol)) out.push_back(r->range);
  if (include_declaration && model::index(symbol) < semantics.symbols.size())
    out.push_back(semantics.symbol(symbol).name_range);
  std::erase_if(out, [](TextRange r) { return r.start == r.end; });
  std::stable_sort(out.begin(), out.end(), [](TextRange a, TextRange b) { return a.start < b.start; });
  // unique compares neighbours only, so the sort has to come first.
  out.erase(std::unique(out.begin(), out.end(),
                        [](TextRange a, TextRange b) { return a.start == b.start && a.end == b.end; }),
            out.end());
  return out;
}

std::optional<std::uint32_t> reference_at(const Semantics& semantics, std::uint32_t offset) {
  for (std::uint32_t i = 0; i < semantics.references.size(); ++i) {
    if (holds(semantics.references[i].range, offset)) return i;
  }
  return std::nullopt;
}

std::optional<model::SymbolId> local_target(const Semantics& semantics, std::uint32_t offset) {
  if (const auto ref = reference_at(semantics, offset)) {
    // A first reference that is not resolved locally does not end the search: declared names are
    // tried next, but no later reference at the same offset is.
    const auto* local = std::get_if<model::resolution::Local>(&semantics.references[*ref].resolution);
    if (local != nullptr) return local->symbol;
  }
  for (std::uint32_t i = 0; i < semantics.symbols.size(); ++i) {
    if (holds(semantics.symbols[i].name_range, offset)) return model::SymbolId{i};
  }
  return std::nullopt;
}

std::optional<model::ScopeId> innermost_scope(const Semantics& semantics, std::uint32_t offset) {
  std::optional<model::ScopeId> best;
  std::uint32_t best_size = 0;
  for (std::uint32_t k = 0; k < semantics.scopes.size(); ++k) {
    const auto& r = semantics.scopes[k].range;
    if (!holds(r, offset)) continue;
    const std::uint32_t size = r.end - r.start;
    // With scopes 0..100 and 20..40, offset 30 picks the second; the strict comparison keeps the
    // earlier of two equal sizes.
    if (!best || size < best_size) {
      best = model::ScopeId{k};
      best_size = size;
    }
  }
  return best;
}

std::optional<TextRange> type_name_range(std::span<const model::Reference> references,
                                         const vlog_parser::type_sites::Site& site) {
  // For `p::s.f` this gives `s.f` as last and `s` as head; without a dot, find returns npos and
  // head equals last.
  const std::size_t colons = site.text.rfind("::");
  const std::string_view last = colons == std::string_view::npos ? site.text : site.text.substr(colons + 2);
  const std::string_view head = last.substr(0, last.find('.'));
  for (const auto& r : references) {
    if (r.range.start == r.range.end || !holds(site.range, r.range.start)) continue;
    if (r.name == site.text || r.name == last || r.name == head) return r.range;
  }
  return std::nullopt;
}

}  // namespace vlog_semantic

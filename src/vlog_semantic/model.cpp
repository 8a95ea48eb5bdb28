/*
 * Turns kinds into words and implements the name table that scopes are searched with. Both find
 * and insert reduce a name to its plain spelling first, so `\data` and `data` share one entry. A
 * table starts as a plain list compared entry by entry; the insert that takes it past kCompared
 * names builds the hash slots, and from then on each insert keeps them in step with the entries.
 */
#include "vlog_semantic/model.h"

#include <array>
#include <bit>
#include <functional>

#include "vlog_parser/lexer/identifier.h"
#include "vlog_parser/lexer/token.h"

namespace vlog_semantic::model {

namespace {

// Indexed by SymbolKind.
constexpr std::array<std::string_view, kSymbolKindCount> kKindWords{
    "module",       "package",  "port", "net",      "variable", "parameter", "genvar",        "type",
    "enum variant", "function", "task", "argument", "instance", "block",     "struct member", "class",
};

// Indexed by ScopeKind, so the order must follow that enum.
constexpr std::array<std::string_view, 9> kScopeWords{"root",  "module",   "package", "function", "task",
                                                      "block", "generate", "struct",  "class"};

}  // namespace

std::string_view outline_word(SymbolKind kind) { return kKindWords[static_cast<std::size_t>(kind)]; }

std::string_view scope_word(ScopeKind kind) { return kScopeWords[static_cast<std::size_t>(kind)]; }

std::string_view plain_spelling(std::string_view name) {
  if (name.size() < 2 || name.front() != '\\' || !vlog_parser::token::is_identifier_start(name[1]))
    return name;
  const std::string_view body = name.substr(1);
  for (char c : body) {
    if (!vlog_parser::token::is_identifier_byte(c)) return name;
  }
  // An escaped keyword such as `\begin` keeps its backslash, since the bare word would not be an
  // identifier.
  return vlog_parser::token::is_keyword(body) ? name : body;
}

std::uint32_t NameTable::hash_of(std::string_view name) {
  return static_cast<std::uint32_t>(std::hash<std::string_view>{}(name));
}

std::optional<SymbolId> NameTable::find(std::string_view written) const {
  const std::string_view name = plain_spelling(written);
  if (slots_.empty()) {
    for (const Entry& e : entries_) {
      if (e.size == name.size() && name_of(e) == name) return e.id;
    }
    return std::nullopt;
  }
  const std::uint32_t hash = hash_of(name);
  const std::size_t mask = slots_.size() - 1;
  // Linear probing: the mask wraps the position round, which needs a power-of-two slot count, and
  // the loop ends because a free slot always remains. Equal hashes can belong to different names,
  // so the text is compared too.
  for (std::size_t at = hash & mask; slots_[at] != 0; at = (at + 1) & mask) {
    const Entry& e = entries_[slots_[at] - 1];
    if (e.hash == hash && name_of(e) == name) return e.id;
  }
  return std::nullopt;
}

bool NameTable::insert(std::string_view written, SymbolId id) {
  const std::string_view name = plain_spelling(written);
  if (find(name)) return false;
  if (entries_.empty()) {
    // Room for a typical scope at once rather than growing through it.
    entries_.reserve(4);
    bytes_.reserve(48);
  }
  // The offset is taken before the name is appended, so it marks where the name begins.
  entries_.push_back(
      {static_cast<std::uint32_t>(bytes_.size()), static_cast<std::uint32_t>(name.size()), 0, id});
  bytes_.append(name);
  if (entries_.size() <= kCompared) return true;
  // Half full at most, so that a search ends soon at a free slot.
  if (slots_.size() < 2 * entries_.size()) {
    rehash();
    return true;
  }
  entries_.back().hash = hash_of(name);
  place(static_cast<std::uint32_t>(entries_.size() - 1));
  return true;
}

void NameTable::shift_ids(std::uint32_t by) {
  // Slots hold entry positions and hashes depend on names alone, so neither needs rebuilding.
  for (Entry& e : entries_) e.id = SymbolId{index(e.id) + by};
}

void NameTable::place(std::uint32_t entry) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = entries_[entry].hash & mask;
  while (slots_[at] != 0) at = (at + 1) & mask;
  slots_[at] = entry + 1;
}

void NameTable::rehash() {
  slots_.assign(std::bit_ceil(4 * entries_.size()), 0);
  for (std::uint32_t e = 0; e < entries_.size(); ++e) {
    entries_[e].hash = hash_of(name_of(entries_[e]));
    place(e);
  }
}

}  // namespace vlog_semantic::model

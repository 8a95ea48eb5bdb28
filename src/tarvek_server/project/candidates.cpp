/*
 * Builds the three completion lists from nothing: units, macros and words. Definitions and macros
 * are split into shards by the hash of their name, each shard is sorted and reduced on its own,
 * and the shards are then merged. Words come from lexing the texts through a cache that carries
 * unchanged texts over from one build to the next. The three lists share the order of name_less,
 * which the prefix searches depend on.
 */
#include "tarvek_server/project/candidates.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_set>

#include "support/unicode.h"
#include "tarvek_core/path.h"
#include "tarvek_server/project/candidates_parts.h"
#include "vlog_parser/lexer/lexer.h"
#include "vlog_semantic/text_hash.h"

namespace tarvek_server::candidates {

namespace {

using vlog_semantic::workspace::WorkspaceIndex;

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string file_detail(const WorkspaceIndex& index, vlog_semantic::workspace::FileId file) {
  const std::string_view name =
      tarvek_core::path::file_name(index.files[vlog_semantic::workspace::index(file)]);
  if (name.empty() || !support::is_valid_utf8(name)) return "the workspace";
  return std::string(name);
}

}  // namespace

namespace parts {

std::vector<Candidate> units_of(const WorkspaceIndex& index) {
  // Two chunks are the least the grouper uses: chunk 0 takes the top-level definitions, chunk 1
  // the containers' members. Both must be collected before the first group(), which reads the
  // shard's lists from every chunk.
  SiteGrouper grouper(index, 2);
  for (std::size_t c = 0; c < grouper.chunks(); ++c) grouper.collect(c);
  std::array<std::vector<Candidate>, kNameShards> units;
  for (std::size_t s = 0; s < kNameShards; ++s) units[s] = units_of(index, grouper.group(s));
  return merge_shards(units, [](const Candidate& c) -> std::string_view { return c.name; });
}

std::vector<Candidate> units_of(const WorkspaceIndex& index, const SiteGroups& shard) {
  std::vector<Candidate> out;
  for (const std::uint32_t g : shard.order) {
    const Site* kept = nullptr;
    for (const Site& site : shard.group(g)) {
      // Compares with the last kept site only, so just neighbours collapse: kinds A, A, B, A leave
      // A, B, A. Top-level sites come first in a group, so their detail wins over that of a member
      // of the same kind that follows.
      if (kept != nullptr && kept->def->kind == site.def->kind) continue;
      kept = &site;
      out.push_back(candidate(index, shard.names[g], site));
    }
  }
  return out;
}

Candidate candidate(const WorkspaceIndex& index, std::string_view name, const Site& site) {
  std::string detail =
      site.container ? fmt::format("{}::{}", *site.container, name) : file_detail(index, site.def->file);
  return {std::string(name), std::move(detail), site.def->kind};
}

std::string macro_detail(const vlog_parser::defines::Define& define) {
  // An absent parameter list is not an empty one: with an empty list the parentheses are still
  // printed.
  if (!define.params) return fmt::format("`define {}", define.name);
  return fmt::format("`define {}({})", define.name, fmt::join(*define.params, ", "));
}

std::vector<Macro> macros_of(const WorkspaceIndex& index) {
  DefinesByShard defines = defines_by_shard(index);
  std::array<std::vector<Macro>, kNameShards> macros;
  for (std::size_t s = 0; s < kNameShards; ++s) macros[s] = macros_of(std::move(defines[s]));
  return merge_shards(macros, [](const Macro& m) -> std::string_view { return m.name; });
}

DefinesByShard defines_by_shard(const WorkspaceIndex& index) {
  DefinesByShard out;
  for (const auto& table : index.defines) {
    for (const auto& define : table) {
      // The pointers lead into the index, which must stay unchanged until the macros are made.
      if (!define.undef) out[name_shard(define.name)].push_back(&define);
    }
  }
  return out;
}

// Sorting the definitions rather than their macros: only the first of each
// name is described (60,000 macros in a 5,000-file project).
std::vector<Macro> macros_of(std::vector<const vlog_parser::defines::Define*> defines) {
  // Must be stable: definitions of one name stay in file and directive order, so the first one
  // supplies the detail.
  std::stable_sort(defines.begin(), defines.end(),
                   [](const auto* a, const auto* b) { return name_less(a->name, b->name); });
  std::vector<Macro> macros;
  macros.reserve(defines.size());
  for (std::size_t i = 0; i < defines.size(); ++i) {
    // Compares exact bytes, so "ABC" and "abc" are both kept.
    if (i > 0 && defines[i]->name == defines[i - 1]->name) continue;
    macros.push_back({defines[i]->name, macro_detail(*defines[i])});
  }
  return macros;
}

}  // namespace parts

// Names share long prefixes (a project's naming scheme), so the equal part is
// skipped eight bytes at a time; only a differing byte is folded.
bool name_less(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i < n) {
    while (i + 8 <= n && std::memcmp(a.data() + i, b.data() + i, 8) == 0) i += 8;
    while (i < n && a[i] == b[i]) ++i;
    // Without this exit the folding below would read past the shorter name.
    if (i == n) break;
    const char fa = fold(a[i]);
    const char fb = fold(b[i]);
    // Compared as unsigned, so bytes above 127 sort after ASCII even where char is signed.
    if (fa != fb) return static_cast<unsigned char>(fa) < static_cast<unsigned char>(fb);
    ++i;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  // Reached only by names equal under folding. The plain bytes break the tie, so two different
  // names never compare as equivalent and equal ones end up adjacent after a sort.
  return a < b;
}

std::vector<std::string> words_of(std::string_view text) {
  auto tokens = vlog_parser::lexer::tokenize(text);
  if (!tokens) return {};
  return words_of(*tokens);
}

std::vector<std::string> words_of(const vlog_parser::lexer::TokenList& tokens) {
  std::vector<std::string> out;
  // Views the tokens' text, not the strings in `out`, which may move as that vector grows.
  std::unordered_set<std::string_view> seen;
  for (const auto& token : tokens.tokens()) {
    using vlog_parser::token::TokenKind;
    if (token.kind != TokenKind::Ident && token.kind != TokenKind::SystemIdent) continue;
    if (token.text.empty() || token.text.front() == '`' || token.text.front() == '\\') continue;
    if (seen.insert(token.text).second) out.emplace_back(token.text);
  }
  return out;
}

const std::vector<std::string>& WordCache::words(std::string_view path, std::string_view text) {
  const std::uint64_t hash = vlog_semantic::workspace::hash_text(text);
  auto [it, added] = current_.try_emplace(std::string(path));
  Entry& entry = it->second;
  if (!added) {
    // A match of hash and size counts as the same text; the texts themselves are not compared.
    if (entry.hash == hash && entry.size == text.size()) return entry.words;
    // The same path twice with another text: both count, and the first
    // list must stay where it is.
    return repeated_.emplace_back(words_of(text));
  }
  auto old = previous_.find(it->first);
  if (old != previous_.end() && old->second.hash == hash && old->second.size == text.size()) {
    // Leaves the old entry without its words, which is harmless: a later call for this path in the
    // same build finds it in current_.
    entry = std::move(old->second);
  } else {
    entry = {hash, text.size(), words_of(text)};
  }
  return entry.words;
}

void WordCache::finish() {
  previous_ = std::move(current_);
  // A moved-from map has unspecified contents, so it is emptied explicitly before the next build.
  current_.clear();
  repeated_.clear();
}

// A save in a 5,000-file workspace lexes one text here, not all of them.
Candidates build(const WorkspaceIndex& index, std::span<const SourceText> sources, WordCache& cache) {
  Candidates out;
  out.units = parts::units_of(index);
  out.macros = parts::macros_of(index);
  // Views into the cache's lists, so the words must be copied out before finish() destroys the
  // repeated ones.
  std::unordered_set<std::string_view> words;
  for (const SourceText& source : sources) {
    for (const std::string& word : cache.words(source.path, source.text)) words.insert(word);
  }
  out.words.assign(words.begin(), words.end());
  // The words are distinct, so this order does not depend on how the set iterates and needs no
  // stable sort.
  std::sort(out.words.begin(), out.words.end(), name_less);
  cache.finish();
  return out;
}

}  // namespace tarvek_server::candidates

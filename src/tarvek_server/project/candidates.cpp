#include "tarvek_server/project/candidates.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>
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

// Every definition and member grouped by name, each group in the order of a
// symbol search (top-level first, then containers in byte order, each in file
// and declaration order). Grouping rather than sorting every definition: the
// candidates of 5,000 synthetic files (420,000 definitions, 60,000 names)
// take 0.41 s instead of 1.0 s (release build, words already cached). Only a
// build from nothing groups every name; the Updater redoes the changed ones.
SitesByName sites_by_name(const WorkspaceIndex& index) {
  SitesByName out;
  std::unordered_map<std::string_view, std::uint32_t> group_of;
  group_of.reserve(index.defs.size() * 2);
  std::vector<std::uint32_t> tags;  // the group of each site, in site order
  const auto add = [&](std::string_view name, std::optional<std::string_view> container,
                       const std::vector<vlog_semantic::workspace::Def>& list) {
    const auto [it, fresh] = group_of.try_emplace(name, static_cast<std::uint32_t>(out.names.size()));
    if (fresh) out.names.push_back(name);
    for (const auto& def : list) {
      out.sites.push_back({container, &def});
      tags.push_back(it->second);
    }
  };
  for (const auto& [name, list] : index.defs) add(name, std::nullopt, list);
  for (const auto& [container, names] : index.members) {
    for (const auto& [name, list] : names) add(name, container, list);
  }
  // A stable counting sort by group keeps each group in the order above.
  out.starts.assign(out.names.size() + 1, 0);
  for (const std::uint32_t g : tags) ++out.starts[g + 1];
  for (std::size_t g = 1; g < out.starts.size(); ++g) out.starts[g] += out.starts[g - 1];
  std::vector<std::uint32_t> next(out.starts.begin(), out.starts.end() - 1);
  std::vector<Site> sorted(out.sites.size());
  for (std::size_t i = 0; i < tags.size(); ++i) sorted[next[tags[i]]++] = out.sites[i];
  out.sites = std::move(sorted);
  return out;
}

std::vector<Candidate> units_of(const WorkspaceIndex& index) { return units_of(index, sites_by_name(index)); }

std::vector<Candidate> units_of(const WorkspaceIndex& index, const SitesByName& by_name) {
  std::vector<Candidate> units;
  append_units(index, by_name, name_order(by_name), units);
  return units;
}

std::vector<std::uint32_t> name_order(const SitesByName& by_name) {
  std::vector<std::uint32_t> order(by_name.size());
  for (std::uint32_t g = 0; g < order.size(); ++g) order[g] = g;
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return name_less(by_name.names[a], by_name.names[b]); });
  return order;
}

void append_units(const WorkspaceIndex& index, const SitesByName& by_name,
                  std::span<const std::uint32_t> groups, std::vector<Candidate>& out) {
  for (const std::uint32_t g : groups) {
    const Site* kept = nullptr;
    for (const Site& site : by_name.group(g)) {
      if (kept != nullptr && kept->def->kind == site.def->kind) continue;
      kept = &site;
      out.push_back(candidate(index, by_name.names[g], site));
    }
  }
}

Candidate candidate(const WorkspaceIndex& index, std::string_view name, const Site& site) {
  std::string detail =
      site.container ? fmt::format("{}::{}", *site.container, name) : file_detail(index, site.def->file);
  return {std::string(name), std::move(detail), site.def->kind};
}

std::string macro_detail(const vlog_parser::defines::Define& define) {
  if (!define.params) return fmt::format("`define {}", define.name);
  return fmt::format("`define {}({})", define.name, fmt::join(*define.params, ", "));
}

std::vector<Macro> macros_of(const WorkspaceIndex& index) {
  std::vector<Macro> macros;
  for (const auto& table : index.defines) {
    for (const auto& define : table) {
      if (!define.undef) macros.push_back({define.name, macro_detail(define)});
    }
  }
  std::stable_sort(macros.begin(), macros.end(),
                   [](const Macro& a, const Macro& b) { return name_less(a.name, b.name); });
  macros.erase(std::unique(macros.begin(), macros.end(),
                           [](const Macro& a, const Macro& b) { return a.name == b.name; }),
               macros.end());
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
    if (i == n) break;
    const char fa = fold(a[i]);
    const char fb = fold(b[i]);
    if (fa != fb) return static_cast<unsigned char>(fa) < static_cast<unsigned char>(fb);
    ++i;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

std::vector<std::string> words_of(std::string_view text) {
  auto tokens = vlog_parser::lexer::tokenize(text);
  if (!tokens) return {};
  return words_of(*tokens);
}

std::vector<std::string> words_of(const vlog_parser::lexer::TokenList& tokens) {
  std::vector<std::string> out;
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
    if (entry.hash == hash && entry.size == text.size()) return entry.words;
    // The same path twice with another text: both count, and the first
    // list must stay where it is.
    return repeated_.emplace_back(words_of(text));
  }
  auto old = previous_.find(it->first);
  if (old != previous_.end() && old->second.hash == hash && old->second.size == text.size()) {
    entry = std::move(old->second);
  } else {
    entry = {hash, text.size(), words_of(text)};
  }
  return entry.words;
}

void WordCache::finish() {
  previous_ = std::move(current_);
  current_.clear();
  repeated_.clear();
}

// A save in a 5,000-file workspace lexes one text here, not all of them.
Candidates build(const WorkspaceIndex& index, std::span<const SourceText> sources, WordCache& cache) {
  Candidates out;
  out.units = parts::units_of(index);
  out.macros = parts::macros_of(index);
  std::unordered_set<std::string_view> words;
  for (const SourceText& source : sources) {
    for (const std::string& word : cache.words(source.path, source.text)) words.insert(word);
  }
  out.words.assign(words.begin(), words.end());
  std::sort(out.words.begin(), out.words.end(), name_less);
  cache.finish();
  return out;
}

}  // namespace tarvek_server::candidates

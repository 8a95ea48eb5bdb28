// Keeping the candidates of a project current across index rebuilds: only
// the names and words that changed files touch are redone, then merged into
// the sorted lists.

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <unordered_map>

#include "tarvek_server/project/candidates.h"
#include "tarvek_server/project/candidates_parts.h"
#include "vlog_semantic/text_hash.h"

namespace tarvek_server::candidates {

namespace {

using vlog_semantic::workspace::Def;
using vlog_semantic::workspace::IndexChanges;
using vlog_semantic::workspace::WorkspaceIndex;

std::string_view name_of(const Candidate& c) { return c.name; }
std::string_view name_of(const Macro& m) { return m.name; }
std::string_view name_of(const std::string& word) { return word; }
std::string_view name_of(std::string_view name) { return name; }

// Sorted with name_less, each once.
void sort_names(std::vector<std::string_view>& names) {
  std::sort(names.begin(), names.end(), name_less);
  names.erase(std::unique(names.begin(), names.end()), names.end());
}

// Replaces the entries of each of `names` (sorted by name, each name once)
// in `list` (sorted with name_less) by what `make` appends for that name.
template <typename T, typename N, typename Make>
void merge(std::vector<T>& list, std::vector<N>& names, Make make) {
  if (names.empty()) return;
  std::vector<T> out;
  out.reserve(list.size() + names.size());
  std::size_t i = 0;
  for (N& item : names) {
    const std::string_view name = name_of(item);
    while (i < list.size() && name_less(name_of(list[i]), name)) out.push_back(std::move(list[i++]));
    while (i < list.size() && name_of(list[i]) == name) ++i;
    make(item, out);
  }
  std::move(list.begin() + static_cast<std::ptrdiff_t>(i), list.end(), std::back_inserter(out));
  list = std::move(out);
}

// The seed of a text: its words grouped by shard with a stable counting sort.
Updater::Seed grouped(std::uint64_t hash, std::size_t size, std::vector<std::string> words) {
  Updater::Seed seed{hash, size, {}, {}};
  std::vector<std::uint8_t> shards(words.size());
  for (std::size_t w = 0; w < words.size(); ++w) {
    shards[w] = static_cast<std::uint8_t>(name_shard(words[w]));
    ++seed.shard_starts[shards[w] + 1];
  }
  for (std::size_t s = 1; s <= kNameShards; ++s) seed.shard_starts[s] += seed.shard_starts[s - 1];
  std::array<std::uint32_t, kNameShards> next;
  std::copy(seed.shard_starts.begin(), seed.shard_starts.end() - 1, next.begin());
  seed.words.resize(words.size());
  for (std::size_t w = 0; w < words.size(); ++w) seed.words[next[shards[w]]++] = std::move(words[w]);
  return seed;
}

}  // namespace

Updater::Seed Updater::seed_of(const vlog_semantic::workspace::FileText& file,
                               const vlog_parser::lexer::TokenList* tokens) {
  return grouped(file.hash ? *file.hash : vlog_semantic::workspace::hash_text(file.text), file.text.size(),
                 tokens != nullptr ? words_of(*tokens) : std::vector<std::string>{});
}

void Updater::seed(std::string_view path, Seed seed) {
  seeds_.insert_or_assign(std::string(path), std::move(seed));
}

// A save in a 5,000-file workspace (40 MB) redoes a few hundred names and
// lexes nothing (bench_server_index, BM_ServerSaveOneFile). With a pool the
// work runs in three jobs, each a set of tasks that share no state:
//   1. the sources' words listed as they came and went; after a build from
//      nothing, the index's sites (their container names copied) and macros
//      shared out by name shard; else the changed units and macros redone;
//   2. each shard's words counted; after a build from nothing, each shard's
//      sites grouped into units, its member names' containers held, and its
//      macros sorted;
//   3. the shards' lists merged, and the copied container names indexed
//      for looking them up.
void Updater::update(const WorkspaceIndex& index, const IndexChanges& changes,
                     std::span<const SourceText> sources, Candidates& out, support::WorkerPool* pool) {
  const bool all = changes.all;
  std::optional<parts::SiteGrouper> grouper;
  if (all) {
    grouper.emplace(index, 4 * (pool != nullptr ? pool->workers() + 1 : 1));
    for (auto& shard : containers_of_) shard.clear();
  }
  const std::size_t chunks = grouper ? grouper->chunks() : 0;
  WordChanges words;
  parts::DefinesByShard defines;
  support::for_each(pool, chunks + 2, [&](std::size_t k) {
    if (k < chunks) return grouper->collect(k);
    if (k == chunks) {
      words = update_words(sources);
    } else if (!all) {
      update_units(index, changes, out.units);
      update_macros(index, changes, out.macros);
    } else {
      defines = parts::defines_by_shard(index);
    }
  });
  std::array<std::vector<Candidate>, kNameShards> units;
  std::array<std::vector<Macro>, kNameShards> macros;
  support::for_each(pool, 3 * kNameShards, [&](std::size_t k) {
    const std::size_t shard = k % kNameShards;
    if (k >= 2 * kNameShards) return count_words(shard, words);
    if (!all) return;
    if (k >= kNameShards) {
      macros[shard] = parts::macros_of(std::move(defines[shard]));
      return;
    }
    const parts::SiteGroups& groups = grouper->group(shard);
    units[shard] = parts::units_of(index, groups);
    hold_containers(shard, groups);
  });
  if (all) container_blocks_ = grouper->take_container_names();
  support::for_each(pool, all ? 4 : 1, [&](std::size_t k) {
    if (k == 0) merge_words(words, out.words);
    if (k == 1) out.units = parts::merge_shards(units, [](const Candidate& c) { return name_of(c); });
    if (k == 2) out.macros = parts::merge_shards(macros, [](const Macro& m) { return name_of(m); });
    if (k == 3) look_up_containers();
  });
  if (!all) drop_unused_containers(index);
}

std::string_view Updater::container_name(std::string_view container) {
  if (auto it = container_views_.find(container); it != container_views_.end()) return *it;
  const std::string_view copy = container_blocks_.emplace_back(std::span(&container, 1)).names()[0];
  container_views_.insert(copy);
  return copy;
}

// After a build from nothing: the container names the grouping copied.
void Updater::look_up_containers() {
  container_views_.clear();
  for (const NameBlock& block : container_blocks_)
    container_views_.insert(block.names().begin(), block.names().end());
}

// Copies of container names are kept after their containers went, and
// files that come and go would add copies without end: once they outnumber
// twice the index's containers, the copies the holders view are made anew
// in one block and the others let go, a cost shared out over the copies
// made since the last time.
void Updater::drop_unused_containers(const WorkspaceIndex& index) {
  constexpr std::size_t kCopiesToCompact = 1024;
  if (container_views_.size() < kCopiesToCompact || container_views_.size() <= 2 * index.members.size())
    return;
  std::unordered_map<std::string_view, std::string_view> moved;  // old copy → new copy
  for (const auto& shard : containers_of_) {
    for (const auto& [name, list] : shard) {
      for (const Holder& h : list) moved.try_emplace(h.container);
    }
  }
  std::vector<std::string_view> names;
  names.reserve(moved.size());
  for (const auto& [name, unused] : moved) names.push_back(name);
  NameBlock block(names);
  for (std::size_t k = 0; k < names.size(); ++k) moved[names[k]] = block.names()[k];
  for (auto& shard : containers_of_) {
    for (auto& [name, list] : shard) {
      for (Holder& h : list) h.container = moved.at(h.container);
    }
  }
  container_blocks_.clear();
  container_blocks_.push_back(std::move(block));
  look_up_containers();
}

// Runs of sites of one name and container make one holder. The sites view
// the grouping's copies of the container names, which the updater keeps.
void Updater::hold_containers(std::size_t shard, const parts::SiteGroups& groups) {
  ByString<std::vector<Holder>>& out = containers_of_[shard];
  for (std::size_t g = 0; g < groups.size(); ++g) {
    std::vector<Holder>* list = nullptr;
    for (const parts::Site& site : groups.group(g)) {
      if (!site.container) continue;
      if (list == nullptr) list = &out[std::string(groups.names[g])];
      if (list->empty() || list->back().container != *site.container) {
        list->push_back({*site.container, site.def->kind, true});
      } else if (list->back().kind != site.def->kind) {
        list->back().uniform = false;
      }
    }
  }
}

void Updater::merge_words(WordChanges& changes, std::vector<std::string>& words) {
  std::vector<CrossedWord> crossed =
      parts::merge_shards(changes.crossed, [](const CrossedWord& c) { return std::string_view(c.word); });
  merge(words, crossed, [&](CrossedWord& c, std::vector<std::string>& list) {
    if (c.used) list.push_back(std::move(c.word));
  });
  for (const CrossedWord& c : crossed) {
    if (c.used) continue;  // moved into the list; the others keep their word
    ByString<std::uint32_t>& counts = word_counts_[name_shard(c.word)];
    counts.erase(counts.find(c.word));
  }
}

Updater::Seen Updater::seen(std::string_view path, std::string_view text, std::uint64_t hash) {
  auto seed = seeds_.find(path);
  if (seed != seeds_.end() && seed->second.hash == hash && seed->second.size == text.size()) {
    Seen out = std::move(seed->second);
    seeds_.erase(seed);
    return out;
  }
  return grouped(hash, text.size(), words_of(text));
}

// Counts one shard's words up for the sources that came and down for those
// that went, and lists the words whose count left or reached zero, sorted,
// each once, with whether they are still used; merge_words drops the counts
// of the unused ones.
void Updater::count_words(std::size_t shard, WordChanges& changes) {
  ByString<std::uint32_t>& counts = word_counts_[shard];
  std::vector<std::string_view> crossed;
  for (const WordChange& change : changes.changes) {
    const Seen& seen = *change.words;
    for (std::uint32_t w = seen.shard_starts[shard]; w < seen.shard_starts[shard + 1]; ++w) {
      const std::string& word = seen.words[w];
      if (change.add) {
        auto [it, fresh] = counts.try_emplace(word, 0);
        if (it->second++ == 0) crossed.push_back(it->first);
      } else {
        auto it = counts.find(word);
        if (--it->second == 0) crossed.push_back(it->first);
      }
    }
  }
  sort_names(crossed);
  changes.crossed[shard].reserve(crossed.size());
  for (const std::string_view word : crossed) {
    changes.crossed[shard].push_back({std::string(word), counts.find(word)->second > 0});
  }
}

// Which sources' words came and went, in source order; nothing is counted yet.
Updater::WordChanges Updater::update_words(std::span<const SourceText> sources) {
  WordChanges out;
  for (const SourceText& source : sources) {
    auto it = words_by_path_.find(source.path);
    if (it == words_by_path_.end()) it = words_by_path_.try_emplace(std::string(source.path)).first;
    PathWords& entry = it->second;
    const std::size_t k = entry.used++;
    const std::uint64_t hash = source.hash ? *source.hash : vlog_semantic::workspace::hash_text(source.text);
    if (k == entry.sources.size()) {
      entry.sources.push_back(seen(source.path, source.text, hash));
      out.changes.push_back({&entry.sources.back(), true});
      continue;
    }
    Seen& old = entry.sources[k];
    if (old.hash == hash && old.size == source.text.size()) continue;
    out.changes.push_back({&out.retired.emplace_back(std::move(old)), false});
    old = seen(source.path, source.text, hash);
    out.changes.push_back({&old, true});
  }
  for (auto it = words_by_path_.begin(); it != words_by_path_.end();) {
    PathWords& entry = it->second;
    for (; entry.sources.size() > entry.used; entry.sources.pop_back()) {
      out.changes.push_back({&out.retired.emplace_back(std::move(entry.sources.back())), false});
    }
    if (entry.used == 0) {
      it = words_by_path_.erase(it);
    } else {
      entry.used = 0;
      ++it;
    }
  }
  seeds_.clear();
  return out;
}

void Updater::note_container(const WorkspaceIndex& index, std::string_view container, std::string_view name) {
  const std::vector<Def>* defs = index.member(container, name);
  const auto holder = [&](std::string_view owner, const std::vector<Def>& list) {
    const auto other = [&](const Def& d) { return d.kind != list.front().kind; };
    return Holder{container_name(owner), list.front().kind, std::none_of(list.begin(), list.end(), other)};
  };
  ByString<std::vector<Holder>>& containers = containers_of_[name_shard(name)];
  auto it = containers.find(name);
  if (it == containers.end()) {
    if (defs == nullptr) return;
    it = containers.try_emplace(std::string(name)).first;
  }
  std::vector<Holder>& list = it->second;
  auto at = std::lower_bound(list.begin(), list.end(), container,
                             [](const Holder& a, std::string_view b) { return a.container < b; });
  const bool listed = at != list.end() && at->container == container;
  if (defs != nullptr && listed) *at = holder(container, *defs);
  if (defs != nullptr && !listed) list.insert(at, holder(container, *defs));
  if (defs == nullptr && listed) list.erase(at);
  if (list.empty()) containers.erase(it);
}

// A member's candidate needs only its container, name and kind, so the
// containers of a name used in every module (a clock port) are passed over
// without reading the index: 60,000 of them in well under a millisecond.
void Updater::append_units(const WorkspaceIndex& index, std::string_view name,
                           std::vector<Candidate>& out) const {
  std::optional<vlog_semantic::model::SymbolKind> last;
  const auto add = [&](std::optional<std::string_view> container, const Def& def) {
    if (last == def.kind) return;
    last = def.kind;
    out.push_back(parts::candidate(index, name, {container, &def}));
  };
  if (auto top = index.defs.find(name); top != index.defs.end()) {
    for (const Def& def : top->second) add(std::nullopt, def);
  }
  const ByString<std::vector<Holder>>& shard = containers_of_[name_shard(name)];
  auto containers = shard.find(name);
  if (containers == shard.end()) return;
  for (const Holder& h : containers->second) {
    if (h.uniform) {
      if (last == h.kind) continue;
      last = h.kind;
      out.push_back({std::string(name), fmt::format("{}::{}", h.container, name), h.kind});
    } else if (const std::vector<Def>* defs = index.member(h.container, name)) {
      for (const Def& def : *defs) add(h.container, def);
    }
  }
}

void Updater::update_units(const WorkspaceIndex& index, const IndexChanges& changes,
                           std::vector<Candidate>& units) {
  std::vector<std::string_view> names(changes.defs.begin(), changes.defs.end());
  for (const auto& [container, name] : changes.members) {
    names.push_back(name);
    note_container(index, container, name);
  }
  sort_names(names);
  merge(units, names,
        [&](std::string_view name, std::vector<Candidate>& list) { append_units(index, name, list); });
}

void Updater::update_macros(const WorkspaceIndex& index, const IndexChanges& changes,
                            std::vector<Macro>& macros) {
  if (changes.all) {
    macros = parts::macros_of(index);
    return;
  }
  std::vector<std::string_view> names(changes.macros.begin(), changes.macros.end());
  sort_names(names);
  if (names.empty()) return;
  // The first definition of each name, in file order, then directive order.
  std::unordered_map<std::string_view, const vlog_parser::defines::Define*> first;
  for (const std::string_view name : names) first.emplace(name, nullptr);
  std::size_t missing = first.size();
  for (std::size_t f = 0; f < index.defines.size() && missing > 0; ++f) {
    for (const auto& define : index.defines[f]) {
      if (define.undef) continue;
      auto it = first.find(define.name);
      if (it == first.end() || it->second != nullptr) continue;
      it->second = &define;
      if (--missing == 0) break;
    }
  }
  merge(macros, names, [&](std::string_view name, std::vector<Macro>& list) {
    if (const auto* define = first.at(name)) list.push_back({define->name, parts::macro_detail(*define)});
  });
}

}  // namespace tarvek_server::candidates

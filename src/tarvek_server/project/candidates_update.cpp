// Keeping the candidates of a project current across index rebuilds: only
// the names and words that changed files touch are redone, then merged into
// the sorted lists.

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <optional>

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

// Sorted with name_less, each once.
void sort_names(std::vector<std::string_view>& names) {
  std::sort(names.begin(), names.end(), name_less);
  names.erase(std::unique(names.begin(), names.end()), names.end());
}

// Replaces the entries of each of `names` (sorted, each once) in `list`
// (sorted with name_less) by what `make` appends for that name.
template <typename T, typename Make>
void merge(std::vector<T>& list, const std::vector<std::string_view>& names, Make make) {
  if (names.empty()) return;
  std::vector<T> out;
  out.reserve(list.size() + names.size());
  std::size_t i = 0;
  for (const std::string_view name : names) {
    while (i < list.size() && name_less(name_of(list[i]), name)) out.push_back(std::move(list[i++]));
    while (i < list.size() && name_of(list[i]) == name) ++i;
    make(name, out);
  }
  std::move(list.begin() + static_cast<std::ptrdiff_t>(i), list.end(), std::back_inserter(out));
  list = std::move(out);
}

// Calls task(k) for every k in [0, count), on the pool when there is one.
void run(support::WorkerPool* pool, std::size_t count, const std::function<void(std::size_t)>& task) {
  if (pool != nullptr) return pool->for_each(count, task);
  for (std::size_t k = 0; k < count; ++k) task(k);
}

}  // namespace

Updater::Seed Updater::seed_of(std::string_view text, const vlog_parser::lexer::TokenList* tokens) {
  return {vlog_semantic::workspace::hash_text(text), text.size(),
          tokens != nullptr ? words_of(*tokens) : std::vector<std::string>{}};
}

void Updater::seed(std::string_view path, std::string_view text,
                   const vlog_parser::lexer::TokenList* tokens) {
  seed(path, seed_of(text, tokens));
}

void Updater::seed(std::string_view path, Seed seed) {
  seeds_.insert_or_assign(std::string(path), std::move(seed));
}

// A save in a 5,000-file workspace (40 MB) redoes a few hundred names and
// lexes nothing (bench_server_index, BM_ServerSaveOneFile). The three lists
// share no state, so a pool redoes them side by side. At the start-up of
// 5,000 files, grouping the units' sites (200-270 ms) outlasts the words
// (30-110 ms) and the macros (15-45 ms); making the units then takes
// 30-130 ms in runs on the pool (BM_ServerStartUp, busy 8-core machine).
void Updater::update(const WorkspaceIndex& index, const IndexChanges& changes,
                     std::span<const SourceText> sources, Candidates& out, support::WorkerPool* pool) {
  // After a build from nothing the units are made again from every site:
  // grouping the sites comes first, making the units of runs of names next.
  parts::SitesByName by_name;
  std::vector<std::uint32_t> order;
  run(pool, 3, [&](std::size_t k) {
    if (k == 0 && changes.all) {
      by_name = parts::sites_by_name(index);
      order = parts::name_order(by_name);
    }
    if (k == 0 && !changes.all) update_units(index, changes, out.units);
    if (k == 1) update_word_list(sources, out.words);
    if (k == 2) update_macros(index, changes, out.macros);
  });
  if (changes.all) redo_units(index, by_name, order, out.units, pool);
}

// The runs of names side by side, and the containers of each member name
// beside them.
void Updater::redo_units(const WorkspaceIndex& index, const parts::SitesByName& by_name,
                         std::span<const std::uint32_t> order, std::vector<Candidate>& units,
                         support::WorkerPool* pool) {
  const std::size_t runs = pool != nullptr ? 4 * (pool->workers() + 1) : 1;
  std::vector<std::vector<Candidate>> made(runs);
  run(pool, runs + 1, [&](std::size_t k) {
    if (k == runs) {
      hold_containers(by_name);
      return;
    }
    const std::size_t begin = order.size() * k / runs;
    const std::size_t end = order.size() * (k + 1) / runs;
    parts::append_units(index, by_name, order.subspan(begin, end - begin), made[k]);
  });
  std::size_t total = 0;
  for (const std::vector<Candidate>& part : made) total += part.size();
  units.clear();
  units.reserve(total);
  for (std::vector<Candidate>& part : made) std::move(part.begin(), part.end(), std::back_inserter(units));
}

void Updater::hold_containers(const parts::SitesByName& by_name) {
  containers_of_.clear();
  for (std::size_t g = 0; g < by_name.size(); ++g) {
    std::vector<Holder>* list = nullptr;
    for (const parts::Site& site : by_name.group(g)) {
      if (!site.container) continue;
      if (list == nullptr) list = &containers_of_[std::string(by_name.names[g])];
      if (list->empty() || list->back().container != *site.container) {
        list->push_back({std::string(*site.container), site.def->kind, true});
      } else if (list->back().kind != site.def->kind) {
        list->back().uniform = false;
      }
    }
  }
}

void Updater::update_word_list(std::span<const SourceText> sources, std::vector<std::string>& words) {
  std::vector<std::string_view> crossed = update_words(sources);
  sort_names(crossed);
  merge(words, crossed, [&](std::string_view word, std::vector<std::string>& list) {
    if (word_counts_.find(word)->second > 0) list.emplace_back(word);
  });
  for (const std::string_view word : crossed) {
    auto it = word_counts_.find(word);
    if (it->second == 0) word_counts_.erase(it);
  }
}

Updater::Seen Updater::seen(std::string_view path, std::string_view text, std::uint64_t hash) {
  auto seed = seeds_.find(path);
  if (seed != seeds_.end() && seed->second.hash == hash && seed->second.size == text.size()) {
    Seen out = std::move(seed->second);
    seeds_.erase(seed);
    return out;
  }
  return {hash, text.size(), words_of(text)};
}

void Updater::count(const std::vector<std::string>& words, bool add, std::vector<std::string_view>& crossed) {
  for (const std::string& word : words) {
    if (add) {
      auto [it, fresh] = word_counts_.try_emplace(word, 0);
      if (it->second++ == 0) crossed.push_back(it->first);
    } else {
      auto it = word_counts_.find(word);
      if (--it->second == 0) crossed.push_back(it->first);
    }
  }
}

// The words whose count went from or to zero (views of the count keys, which
// stay until the caller drops the unused ones).
std::vector<std::string_view> Updater::update_words(std::span<const SourceText> sources) {
  std::vector<std::string_view> crossed;
  for (const SourceText& source : sources) {
    auto it = words_by_path_.find(source.path);
    if (it == words_by_path_.end()) it = words_by_path_.try_emplace(std::string(source.path)).first;
    PathWords& entry = it->second;
    const std::size_t k = entry.used++;
    const std::uint64_t hash = vlog_semantic::workspace::hash_text(source.text);
    if (k == entry.sources.size()) {
      entry.sources.push_back(seen(source.path, source.text, hash));
      count(entry.sources.back().words, true, crossed);
      continue;
    }
    Seen& old = entry.sources[k];
    if (old.hash == hash && old.size == source.text.size()) continue;
    count(old.words, false, crossed);
    old = seen(source.path, source.text, hash);
    count(old.words, true, crossed);
  }
  for (auto it = words_by_path_.begin(); it != words_by_path_.end();) {
    PathWords& entry = it->second;
    for (; entry.sources.size() > entry.used; entry.sources.pop_back()) {
      count(entry.sources.back().words, false, crossed);
    }
    if (entry.used == 0) {
      it = words_by_path_.erase(it);
    } else {
      entry.used = 0;
      ++it;
    }
  }
  seeds_.clear();
  return crossed;
}

void Updater::note_container(const WorkspaceIndex& index, std::string_view container, std::string_view name) {
  const std::vector<Def>* defs = index.member(container, name);
  const auto holder = [](std::string_view owner, const std::vector<Def>& list) {
    const auto other = [&](const Def& d) { return d.kind != list.front().kind; };
    return Holder{std::string(owner), list.front().kind, std::none_of(list.begin(), list.end(), other)};
  };
  auto it = containers_of_.find(name);
  if (it == containers_of_.end()) {
    if (defs == nullptr) return;
    it = containers_of_.try_emplace(std::string(name)).first;
  }
  std::vector<Holder>& list = it->second;
  auto at = std::lower_bound(list.begin(), list.end(), container, [](const Holder& a, std::string_view b) {
    return std::string_view(a.container) < b;
  });
  const bool listed = at != list.end() && at->container == container;
  if (defs != nullptr && listed) *at = holder(container, *defs);
  if (defs != nullptr && !listed) list.insert(at, holder(container, *defs));
  if (defs == nullptr && listed) list.erase(at);
  if (list.empty()) containers_of_.erase(it);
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
  auto containers = containers_of_.find(name);
  if (containers == containers_of_.end()) return;
  for (const Holder& h : containers->second) {
    if (h.uniform) {
      if (last == h.kind) continue;
      last = h.kind;
      out.push_back({std::string(name), fmt::format("{}::{}", h.container, name), h.kind});
    } else if (const std::vector<Def>* defs = index.member(h.container, name)) {
      for (const Def& def : *defs) add(std::string_view(h.container), def);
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

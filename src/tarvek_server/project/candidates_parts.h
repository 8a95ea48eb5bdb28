#pragma once

// Internal to the candidates: the pieces of a full build that the
// incremental update shares, so that both give the same lists.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvek_server/project/candidates.h"
#include "tarvek_server/project/name_block.h"

namespace tarvek_server::candidates::parts {

// One indexed definition under its name: top-level or a member of a container.
struct Site {
  std::optional<std::string_view> container;
  const vlog_semantic::workspace::Def* def;
};

// The sites of one shard's names grouped by name, each group in the order of
// a symbol search: top-level first, then containers in byte order, each in
// file and declaration order. Views into the index. One flat table rather
// than a list per name: a 5,000-file project has 420,000 sites under 60,000
// names.
struct SiteGroups {
  std::vector<std::string_view> names;  // one per group
  std::vector<std::uint32_t> starts;    // group g is sites[starts[g], starts[g + 1])
  std::vector<Site> sites;
  std::vector<std::uint32_t> order;  // the groups sorted by name with name_less

  std::size_t size() const { return names.size(); }
  std::span<const Site> group(std::size_t g) const {
    return std::span<const Site>(sites).subspan(starts[g], starts[g + 1] - starts[g]);
  }
};

// Groups the sites of an index by name in two steps, so that a caller can
// run the tasks of each step on a pool beside other work. The groups do not
// depend on the number of chunks.
class SiteGrouper {
 public:
  SiteGrouper(const vlog_semantic::workspace::WorkspaceIndex& index, std::size_t chunks);

  std::size_t chunks() const { return chunks_.size(); }
  // Step 1, for every chunk: shares out the lists of a part of the index.
  void collect(std::size_t chunk);
  // Step 2, for every shard once every chunk is collected: the shard's names
  // grouped and sorted.
  const SiteGroups& group(std::size_t shard);
  // The copies of the container names that the sites view, one block per
  // chunk; moving them out keeps the views valid.
  std::vector<NameBlock> take_container_names() { return std::move(container_names_); }

 private:
  // One list of definitions under a name: top-level or a container's members.
  struct NamedList {
    std::string_view name;
    std::optional<std::string_view> container;  // a copy in container_names_
    const std::vector<vlog_semantic::workspace::Def>* defs;
    std::size_t hash;    // of the name
    std::uint32_t size;  // of *defs, read while the list is at hand
  };
  using Container = std::pair<const std::string, vlog_semantic::workspace::DefMap>;
  const vlog_semantic::workspace::WorkspaceIndex& index_;
  std::vector<const Container*> containers_;  // in byte order
  std::vector<std::array<std::vector<NamedList>, kNameShards>> chunks_;
  std::vector<NameBlock> container_names_;  // by chunk
  std::array<SiteGroups, kNameShards> shards_;
};

// The candidate of one site of `name`.
Candidate candidate(const vlog_semantic::workspace::WorkspaceIndex& index, std::string_view name,
                    const Site& site);

// Sorted by name with name_less; of adjacent entries of one name and kind, the first.
std::vector<Candidate> units_of(const vlog_semantic::workspace::WorkspaceIndex& index);
// The same for the names of one shard.
std::vector<Candidate> units_of(const vlog_semantic::workspace::WorkspaceIndex& index,
                                const SiteGroups& shard);

// Merges lists each sorted by name with name_less, every name in one list
// only (as when each holds a shard's names), into one sorted list.
template <typename T, typename NameOf>
std::vector<T> merge_shards(std::array<std::vector<T>, kNameShards>& lists, NameOf name_of) {
  std::size_t total = 0;
  for (const std::vector<T>& list : lists) total += list.size();
  std::vector<T> out;
  out.reserve(total);
  std::array<std::size_t, kNameShards> next{};
  // A heap of the shards that have items left, the least head on top.
  std::vector<std::size_t> heap;
  const auto later = [&](std::size_t a, std::size_t b) {
    return name_less(name_of(lists[b][next[b]]), name_of(lists[a][next[a]]));
  };
  for (std::size_t s = 0; s < kNameShards; ++s) {
    if (!lists[s].empty()) heap.push_back(s);
  }
  std::make_heap(heap.begin(), heap.end(), later);
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), later);
    const std::size_t s = heap.back();
    out.push_back(std::move(lists[s][next[s]++]));
    if (next[s] == lists[s].size()) {
      heap.pop_back();
    } else {
      std::push_heap(heap.begin(), heap.end(), later);
    }
  }
  return out;
}

// "`define NAME(a, b)", or without parentheses when it takes none.
std::string macro_detail(const vlog_parser::defines::Define& define);

// Every `define of the index, sorted with name_less; of one name, the first.
std::vector<Macro> macros_of(const vlog_semantic::workspace::WorkspaceIndex& index);
// The defines of the index (not the undefines) by name_shard, each shard in
// file and directive order.
using DefinesByShard = std::array<std::vector<const vlog_parser::defines::Define*>, kNameShards>;
DefinesByShard defines_by_shard(const vlog_semantic::workspace::WorkspaceIndex& index);
// The macros of the defines of one shard, sorted with name_less; of one name, the first.
std::vector<Macro> macros_of(std::vector<const vlog_parser::defines::Define*> defines);

}  // namespace tarvek_server::candidates::parts

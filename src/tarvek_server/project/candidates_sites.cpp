// Grouping every definition and member of an index by name, shard by shard.
// Grouping rather than sorting every definition: the units of 5,000 synthetic
// files (420,000 definitions, 60,000 names) took 0.41 s instead of 1.0 s on
// one thread; the shards share that out on a pool.

#include <algorithm>
#include <bit>

#include "tarvek_server/project/candidates.h"
#include "tarvek_server/project/candidates_parts.h"

namespace tarvek_server::candidates::parts {

// Chunk 0 holds the top-level definitions, the others runs of containers.
SiteGrouper::SiteGrouper(const vlog_semantic::workspace::WorkspaceIndex& index, std::size_t chunks)
    : index_(index), chunks_(std::max<std::size_t>(chunks, 2)), container_names_(chunks_.size()) {
  containers_.reserve(index.members.size());
  for (const Container& container : index.members) containers_.push_back(&container);
}

void SiteGrouper::collect(std::size_t chunk) {
  std::array<std::vector<NamedList>, kNameShards>& out = chunks_[chunk];
  const auto add = [&](std::string_view name, std::optional<std::string_view> container,
                       const std::vector<vlog_semantic::workspace::Def>& defs) {
    const std::size_t hash = name_hash(name);
    out[hash_shard(hash)].push_back({name, container, &defs, hash, static_cast<std::uint32_t>(defs.size())});
  };
  if (chunk == 0) {
    for (const auto& [name, defs] : index_.defs) add(name, std::nullopt, defs);
    return;
  }
  const std::size_t runs = chunks_.size() - 1;
  const std::span<const Container* const> mine(containers_.data() + containers_.size() * (chunk - 1) / runs,
                                               containers_.data() + containers_.size() * chunk / runs);
  std::vector<std::string_view> names;
  names.reserve(mine.size());
  for (const Container* container : mine) names.push_back(container->first);
  container_names_[chunk] = NameBlock(names);
  for (std::size_t c = 0; c < mine.size(); ++c) {
    for (const auto& [name, defs] : mine[c]->second) add(name, container_names_[chunk].names()[c], defs);
  }
}

// Taking the chunks in order keeps each name's lists in symbol-search order;
// a stable counting sort by group then keeps them so within each group. The
// groups are found in an open-addressing table of group numbers: a shard of
// a 5,000-file project has 20,000 lists under 4,000 names.
const SiteGroups& SiteGrouper::group(std::size_t shard) {
  SiteGroups& out = shards_[shard];
  std::size_t lists = 0;
  std::size_t sites = 0;
  for (const auto& chunk : chunks_) {
    lists += chunk[shard].size();
    for (const NamedList& list : chunk[shard]) sites += list.size;
  }
  constexpr std::uint32_t kFree = ~std::uint32_t{0};
  std::vector<std::uint32_t> table(std::bit_ceil(2 * lists + 2), kFree);
  const std::size_t mask = table.size() - 1;
  std::vector<std::size_t> group_hashes;
  std::vector<std::uint32_t> tags;  // the group of each list, in list order
  tags.reserve(lists);
  for (const auto& chunk : chunks_) {
    for (const NamedList& list : chunk[shard]) {
      // The shard is the hash modulo kNameShards, so the table starts from the quotient.
      std::size_t at = (list.hash / kNameShards) & mask;
      while (table[at] != kFree &&
             (group_hashes[table[at]] != list.hash || out.names[table[at]] != list.name)) {
        at = (at + 1) & mask;
      }
      if (table[at] == kFree) {
        table[at] = static_cast<std::uint32_t>(out.names.size());
        out.names.push_back(list.name);
        group_hashes.push_back(list.hash);
      }
      tags.push_back(table[at]);
    }
  }
  out.starts.assign(out.names.size() + 1, 0);
  std::size_t k = 0;
  for (const auto& chunk : chunks_) {
    for (const NamedList& list : chunk[shard]) out.starts[tags[k++] + 1] += list.size;
  }
  for (std::size_t g = 1; g < out.starts.size(); ++g) out.starts[g] += out.starts[g - 1];
  std::vector<std::uint32_t> next(out.starts.begin(), out.starts.end() - 1);
  out.sites.resize(sites);
  k = 0;
  for (const auto& chunk : chunks_) {
    for (const NamedList& list : chunk[shard]) {
      std::uint32_t& at = next[tags[k++]];
      for (const auto& def : *list.defs) out.sites[at++] = {list.container, &def};
    }
  }
  out.order.resize(out.names.size());
  for (std::uint32_t g = 0; g < out.order.size(); ++g) out.order[g] = g;
  std::sort(out.order.begin(), out.order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return name_less(out.names[a], out.names[b]); });
  for (auto& chunk : chunks_) chunk[shard] = {};  // only this shard's task touches its lists
  return out;
}

}  // namespace tarvek_server::candidates::parts

/*
 * Turns the spelling of an include directive into the files it may name, either by probing every
 * search folder or by asking an index which folders hold the name and confirming those. A `Search`
 * keys each directive by its form, joins its subfolder onto the search folders, registers the
 * result as an index list and keeps both for later calls. `NameMaps` numbers such lists and builds
 * a map from names to folder positions when a list is first looked up. Adding a file to
 * `HeldFiles` drops those maps, so the next look-up builds them again.
 */
#include "tarvek_core/include_search.h"

#include <atomic>
#include <unordered_set>

#include "tarvek_core/path.h"

namespace tarvek_core::include_search {

namespace {

// Relaxed order is enough for both counters: they are plain tallies, and no other data is
// published through them.
std::atomic<std::uint64_t> probes{0};
std::atomic<std::uint64_t> compared{0};

bool probe(const Exists& exists, const std::string& candidate) {
  probes.fetch_add(1, std::memory_order_relaxed);
  return exists(candidate);
}

// Counted, so that keeping candidates once by a scan of those kept, which
// costs the square of their count, shows in a test.
struct SamePath {
  bool operator()(const std::string& a, const std::string& b) const {
    compared.fetch_add(1, std::memory_order_relaxed);
    return a == b;
  }
};

// The folder a quoted relative name is looked for beside, if any.
std::optional<std::string_view> beside(std::optional<std::string_view> includer, std::string_view spelling,
                                       bool angle) {
  // The includer `rtl/top.sv` gives `rtl`. A bare `top.sv` gives an empty view, which is not the
  // same as none: `join` then yields the spelling itself, so the current folder is still tried.
  if (angle || !includer || path::is_absolute(spelling)) return std::nullopt;
  return path::parent(*includer);
}

// The last component of a spelling the index can look up: a name, neither
// `.` nor `..`.
std::optional<std::string_view> indexed_name(std::string_view spelling) {
  // None sends `Search::candidates` to the probe of every folder: an absolute spelling belongs to
  // no folder list, and the index is keyed by plain entry names.
  if (path::is_absolute(spelling)) return std::nullopt;
  const std::string_view name = path::file_name(spelling);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return name;
}

}  // namespace

// Kept unique by a hash set: one name may stand in thousands of include
// folders (4,000 folders: bench_include_search).
std::vector<std::string> candidates(std::optional<std::string_view> includer, std::string_view spelling,
                                    bool angle, const Folders& folders, const Exists& exists) {
  std::vector<std::string> out;
  std::unordered_set<std::string, std::hash<std::string>, SamePath> seen;
  const auto add = [&](const std::string& candidate) {
    // The probe comes before the duplicate check, so the folders `inc` and `./inc` cost two probes
    // but give one result.
    if (!probe(exists, candidate)) return;
    std::string normal = path::normalize(candidate);
    if (seen.insert(normal).second) out.push_back(std::move(normal));
  };
  if (path::is_absolute(spelling)) {
    add(std::string(spelling));
    return out;
  }
  if (const std::optional<std::string_view> folder = beside(includer, spelling, angle))
    add(path::join(*folder, spelling));
  for (const std::string& dir : folders.include_dirs) add(path::join(dir, spelling));
  for (const std::string& dir : folders.working_folders) add(path::join(dir, spelling));
  return out;
}

// The handle is the position in `maps_`, read before the new map is appended. Maps are never
// removed, so a handle stays good after `forget`.
std::uint32_t NameMaps::list(std::span<const std::string> folders) {
  std::string key;
  // Each folder is ended by a NUL, which no path can contain, so the lists {`a`, `b`} and {`ab`}
  // get different keys.
  for (const std::string& f : folders) (key += f) += '\0';
  const auto [it, fresh] = by_folders_.try_emplace(std::move(key), static_cast<std::uint32_t>(maps_.size()));
  if (fresh) maps_.push_back({{folders.begin(), folders.end()}, false, {}});
  return it->second;
}

std::span<const std::uint32_t> NameMaps::holding(std::uint32_t list, std::string_view name,
                                                 const Names& names) {
  Map& map = maps_.at(list);
  // A flag rather than a test for an empty map: a list whose folders hold nothing would otherwise
  // be read again at every look-up.
  if (!map.made) {
    map.made = true;
    map.holders.clear();
    for (std::uint32_t p = 0; p < map.folders.size(); ++p) {
      names(map.folders[p], [&](std::string_view entry) {
        auto found = map.holders.find(entry);
        // The `0` is the length of the new vector, not a first position.
        if (found == map.holders.end()) found = map.holders.emplace(std::string(entry), 0).first;
        // Positions are visited in ascending order, so looking at the last one is enough to keep a
        // folder once when it reports a name twice, and the vector needs no sorting.
        if (found->second.empty() || found->second.back() != p) found->second.push_back(p);
      });
    }
  }
  const auto found = map.holders.find(name);
  if (found == map.holders.end()) return {};
  return found->second;
}

void NameMaps::forget() {
  for (Map& map : maps_) {
    map.made = false;
    map.holders.clear();
  }
}

void HeldFiles::add(std::string_view normal_path) {
  const std::string_view folder = path::parent(normal_path).value_or("");
  // `a.sv` is filed under `.`, the form `normalize` gives the current folder, and `/a.sv` under
  // `/`. The folders of a list must be normalised too, or `holding` will not find them here.
  names_[std::string(folder.empty() ? "." : folder)].emplace_back(path::file_name(normal_path));
  // A map already made lacks the new name. Many adds in a row cost each list one rebuild, at its
  // next look-up.
  maps_.forget();
}

std::span<const std::uint32_t> HeldFiles::holding(std::uint32_t list, std::string_view name) {
  return maps_.holding(list, name, [this](const std::string& folder, const auto& add) {
    if (const auto found = names_.find(folder); found != names_.end()) {
      for (const std::string& n : found->second) add(n);
    }
  });
}

// Made once for each subfolder. The returned reference survives later insertions, since an
// unordered_map does not move its elements when it rehashes.
const Search::Below& Search::below(const std::string& sub) {
  auto [it, fresh] = below_.try_emplace(sub);
  if (!fresh) return it->second;
  Below& b = it->second;
  std::unordered_set<std::string> seen;
  const auto add = [&](const std::string& dir) {
    std::string folder = path::normalize(path::join(dir, sub));
    if (seen.insert(folder).second) b.folders.push_back(std::move(folder));
  };
  for (const std::string& dir : folders_.include_dirs) add(dir);
  for (const std::string& dir : folders_.working_folders) add(dir);
  // The index answers with positions in this list, and `looked_up` uses them to subscript
  // `b.folders`, so the folders must not change once registered.
  b.list = index_->list(b.folders);
  return b;
}

// The same files as `candidates`, in its order: the folders of the search
// are each once in the index's list, so only the file beside the includer
// may stand twice.
std::vector<std::string> Search::looked_up(std::optional<std::string_view> includer,
                                           std::string_view spelling, bool angle, const Exists& exists) {
  // Dereferenced unchecked: the caller must have seen that `indexed_name` accepts the spelling.
  const std::string_view name = *indexed_name(spelling);
  // `sub/a.svh` splits into `sub` and `a.svh`. Both `a.svh` and `./a.svh` end with an empty
  // subfolder and so share one `Below`.
  std::string sub = path::normalize(spelling.substr(0, spelling.size() - name.size()));
  if (sub == ".") sub.clear();
  const Below& b = below(sub);
  std::vector<std::string> out;
  if (const std::optional<std::string_view> folder = beside(includer, spelling, angle)) {
    std::string candidate = path::normalize(path::join(*folder, spelling));
    if (probe(exists, candidate)) out.push_back(std::move(candidate));
  }
  const std::span<const std::uint32_t> found = index_->holding(b.list, name);
  const std::vector<std::uint32_t> holders(found.begin(), found.end());  // `exists` may ask the index
  for (const std::uint32_t p : holders) {
    std::string candidate = path::normalize(path::join(b.folders[p], name));
    // With the includer `rtl/top.sv`, the spelling `a.svh` and the folders `rtl` and `inc`,
    // `rtl/a.svh` is already first in `out`, so position 0 is skipped and `inc/a.svh` is probed
    // next.
    if (!out.empty() && SamePath{}(out.front(), candidate)) continue;
    if (probe(exists, candidate)) out.push_back(std::move(candidate));
  }
  return out;
}

const std::vector<std::string>& Search::candidates(std::optional<std::string_view> includer,
                                                   std::string_view spelling, bool angle,
                                                   const Exists& exists) {
  // The key holds the includer's folder, not its path, so `rtl/a.sv` and `rtl/b.sv` share an
  // entry. The NUL keeps the end of the folder apart from the start of the spelling.
  std::string form(angle ? "<" : "\"");
  if (const std::optional<std::string_view> folder = beside(includer, spelling, angle)) form += *folder;
  form += '\0';
  form += spelling;
  auto [it, fresh] = found_.try_emplace(std::move(form));
  if (!fresh) return it->second;
  if (index_ != nullptr && indexed_name(spelling))
    it->second = looked_up(includer, spelling, angle, exists);
  else
    it->second = include_search::candidates(includer, spelling, angle, folders_, exists);
  return it->second;
}

// The two loads are separate, so while other threads search, the pair need not belong to one
// moment.
Counts counts() { return {probes.load(std::memory_order_relaxed), compared.load(std::memory_order_relaxed)}; }

}  // namespace tarvek_core::include_search

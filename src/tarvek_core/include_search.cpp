#include "tarvek_core/include_search.h"

#include <unordered_set>

#include "tarvek_core/path.h"

namespace tarvek_core::include_search {

namespace {

// The folder a quoted relative name is looked for beside, if any.
std::optional<std::string_view> beside(std::optional<std::string_view> includer, std::string_view spelling,
                                       bool angle) {
  if (angle || !includer || path::is_absolute(spelling)) return std::nullopt;
  return path::parent(*includer);
}

}  // namespace

// Kept unique by a hash set: one name may stand in thousands of include
// folders (4,000 folders: bench_include_search).
std::vector<std::string> candidates(std::optional<std::string_view> includer, std::string_view spelling,
                                    bool angle, const Folders& folders, const Exists& exists) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  const auto add = [&](const std::string& candidate) {
    if (!exists(candidate)) return;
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

const std::vector<std::string>& Search::candidates(std::optional<std::string_view> includer,
                                                   std::string_view spelling, bool angle,
                                                   const Exists& exists) {
  std::string form(angle ? "<" : "\"");
  if (const std::optional<std::string_view> folder = beside(includer, spelling, angle)) form += *folder;
  form += '\0';
  form += spelling;
  auto [it, fresh] = found_.try_emplace(std::move(form));
  if (fresh) it->second = include_search::candidates(includer, spelling, angle, folders_, exists);
  return it->second;
}

}  // namespace tarvek_core::include_search

#include "tarvek_core/include_search.h"

#include "tarvek_core/path.h"

namespace tarvek_core::include_search {

std::optional<std::string> find(std::optional<std::string_view> includer, std::string_view spelling,
                                bool angle, std::span<const std::string> include_dirs, const Exists& exists) {
  if (path::is_absolute(spelling)) {
    const std::string candidate(spelling);
    if (!exists(candidate)) return std::nullopt;
    return path::normalize(candidate);
  }
  if (!angle && includer) {
    if (const std::optional<std::string_view> folder = path::parent(*includer)) {
      const std::string candidate = path::join(*folder, spelling);
      if (exists(candidate)) return path::normalize(candidate);
    }
  }
  for (const std::string& dir : include_dirs) {
    const std::string candidate = path::join(dir, spelling);
    if (exists(candidate)) return path::normalize(candidate);
  }
  return std::nullopt;
}

std::vector<std::string> find_every(std::optional<std::string_view> includer, std::string_view spelling,
                                    bool angle, std::span<const std::string> include_dirs,
                                    std::span<const std::string> working_folders, const Exists& exists) {
  std::vector<std::string> out;
  const auto add = [&](std::string candidate) {
    if (!exists(candidate)) return;
    std::string normal = path::normalize(candidate);
    for (const std::string& known : out) {
      if (path::compare(known, normal) == 0) return;
    }
    out.push_back(std::move(normal));
  };
  if (path::is_absolute(spelling)) {
    add(std::string(spelling));
    return out;
  }
  if (!angle && includer) {
    if (const std::optional<std::string_view> folder = path::parent(*includer))
      add(path::join(*folder, spelling));
  }
  for (const std::string& dir : include_dirs) add(path::join(dir, spelling));
  for (const std::string& dir : working_folders) add(path::join(dir, spelling));
  return out;
}

}  // namespace tarvek_core::include_search

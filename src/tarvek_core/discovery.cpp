/*
 * Answers which settings apply to a directory by climbing from it through its parents until a
 * configuration file, a cached answer, a `.git` entry or the top is met. `for_dir` drives the
 * climb, and `read_config` loads a file it finds through `parse`, putting the file's path before
 * any error. A successful answer is then cached for the directories climbed through.
 */
#include "tarvek_core/discovery.h"

#include <fmt/format.h>

#include <optional>
#include <vector>

#include "tarvek_core/fs.h"
#include "tarvek_core/path.h"

namespace tarvek_core::config {

namespace {

support::Result<FileConfig, std::string> read_config(const std::string& file) {
  auto text = fs::read_text(file);
  if (!text.ok()) return support::fail(fmt::format("{}: {}", file, text.error()));
  auto config = parse(text->text);
  if (!config.ok()) return support::fail(fmt::format("{}:{}", file, config.error()));
  if (config->filelist) {
    const std::string_view dir = path::parent(file).value_or(".");
    config->filelist = path::normalize(path::join(dir.empty() ? "." : dir, *config->filelist));
  }
  return config;
}

}  // namespace

Discovery::Discovery() : base_(fs::current_dir()) {}

Discovery::Discovery(std::string base) : base_(std::move(base)) {}

std::string Discovery::absolute(std::string_view base, std::string_view path) {
  return path::absolute(base, path);
}

support::Result<FileConfig, std::string> Discovery::for_dir(std::string_view dir) {
  std::string d = absolute(base_, dir);
  std::vector<std::string> visited;
  std::optional<FileConfig> answer;
  while (!answer) {
    if (const auto hit = cache_.find(d); hit != cache_.end()) {
      answer = hit->second;
      break;
    }
    visited.push_back(d);
    for (const std::string_view name : kFileNames) {
      const std::string file = path::join(d, name);
      if (fs::kind_of(file) != fs::Kind::regular) continue;
      auto config = read_config(file);
      if (!config.ok()) return config;
      answer = std::move(config).value();
      break;
    }
    if (answer) break;
    const std::optional<std::string_view> up = path::parent(d);
    // Tested after the file names, so a configuration file beside `.git` still counts. An entry of
    // any kind called `.git` ends the climb.
    if (fs::kind_of(path::join(d, ".git")) != fs::Kind::missing || !up) {
      answer = FileConfig{};
      break;
    }
    d = std::string(*up);
  }
  // A climb from /a/b/c that ends at /a/tarvek.toml stores the same answer for /a/b/c, /a/b and
  // /a. A failed read has returned before this point, so the next call tries the file again.
  for (std::string& v : visited) cache_.insert_or_assign(std::move(v), *answer);
  return std::move(*answer);
}

}  // namespace tarvek_core::config

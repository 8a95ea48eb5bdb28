#include "vlog_refactor/scope/word_index.h"

#include <algorithm>

#include "vlog_parser/lexer/identifier.h"

namespace vlog_refactor::scope {

using vlog_parser::token::is_identifier_byte;

bool is_word(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is_identifier_byte);
}

std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t at = 0; at < text.size();) {
    if (!is_identifier_byte(text[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && is_identifier_byte(text[end])) ++end;
    out.push_back(text.substr(at, end - at));
    at = end;
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Each text's words are read side by side, then numbered in file order, so
// the index is the same with a pool or without. 4,000 files of 8 KB: 450 ms
// alone (bench_project, BM_ReferencesOfModuleFirst).
void WordIndex::update(std::span<const vlog_semantic::workspace::FileText> files, support::WorkerPool* pool) {
  for (File& f : files_) f.position.reset();
  std::vector<std::uint32_t> changed;  // positions whose words are to be read
  for (std::uint32_t p = 0; p < files.size(); ++p) {
    const auto [it, fresh] = slots_.try_emplace(std::string(files[p].path), files_.size());
    if (fresh) files_.emplace_back();
    File& file = files_[it->second];
    file.position = p;
    if (!file.hash || file.hash != files[p].hash) changed.push_back(p);
  }
  // Blocks bound the word lists held at once to a few megabytes.
  constexpr std::size_t kFilesPerTask = 16;
  constexpr std::size_t kFilesPerBlock = 256;
  std::vector<std::vector<std::string_view>> words;
  for (std::size_t first = 0; first < changed.size(); first += kFilesPerBlock) {
    const std::size_t count = std::min(kFilesPerBlock, changed.size() - first);
    words.assign(count, {});
    support::for_each_in_runs(pool, count, kFilesPerTask,
                              [&](std::size_t i) { words[i] = words_of(files[changed[first + i]].text); });
    for (std::size_t i = 0; i < count; ++i) add(files[changed[first + i]], words[i]);
  }
}

void WordIndex::add(const vlog_semantic::workspace::FileText& source,
                    std::span<const std::string_view> words) {
  const std::uint32_t slot = slots_.find(std::string(source.path))->second;
  File& file = files_[slot];
  for (const std::uint32_t id : file.words) std::erase(holders_[id], slot);
  file.words.clear();
  for (const std::string_view word : words) {
    const auto [known, added] = ids_.try_emplace(std::string(word), starts_.size());
    if (added) {
      starts_.push_back(static_cast<std::uint32_t>(vocabulary_.size()));
      vocabulary_.append(word);
      vocabulary_.push_back('\n');
      holders_.emplace_back();
    }
    file.words.push_back(known->second);
    holders_[known->second].push_back(slot);
  }
  file.hash = source.hash;
}

// Every word that contains `part` is found in one pass over the vocabulary;
// a newline, which no word holds, keeps a match inside one word.
std::vector<std::uint32_t> WordIndex::holding(std::string_view part) const {
  std::vector<std::uint32_t> out;
  if (part.empty()) return out;
  for (std::size_t at = vocabulary_.find(part); at != std::string::npos;) {
    const auto next = std::upper_bound(starts_.begin(), starts_.end(), static_cast<std::uint32_t>(at));
    const std::size_t id = static_cast<std::size_t>(next - starts_.begin()) - 1;
    for (const std::uint32_t slot : holders_[id]) {
      if (files_[slot].position) out.push_back(*files_[slot].position);
    }
    if (next == starts_.end()) break;
    at = vocabulary_.find(part, *next);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace vlog_refactor::scope

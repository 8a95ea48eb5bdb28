#include "vlog_refactor/scope/word_index.h"

#include <algorithm>
#include <cstdint>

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

namespace {

// The numbering is compacted once more words are held by no file than by
// some, and at least this many: each compaction follows as many releases of
// words as it renumbers, so its cost is shared out over them.
constexpr std::size_t kUnheldToCompact = 4096;

}  // namespace

// Each text's words are read side by side, then numbered in file order, so
// the index is the same with a pool or without. 4,000 files of 8 KB: 450 ms
// alone (bench_project, BM_ReferencesOfModuleFirst).
void WordIndex::update(std::span<const vlog_semantic::workspace::FileText> files, support::WorkerPool* pool) {
  for (File& f : files_) f.position.reset();
  std::vector<std::uint32_t> changed;  // positions whose words are to be read
  for (std::uint32_t p = 0; p < files.size(); ++p) {
    const auto [it, fresh] = slots_.try_emplace(std::string(files[p].path), 0);
    if (fresh) {
      if (free_.empty()) {
        it->second = static_cast<std::uint32_t>(files_.size());
        files_.emplace_back();
      } else {
        it->second = free_.back();
        free_.pop_back();
      }
    }
    File& file = files_[it->second];
    file.position = p;
    if (!file.hash || file.hash != files[p].hash) changed.push_back(p);
  }
  forget_absent();
  texts_read_ += changed.size();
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
  if (unheld_ >= kUnheldToCompact && unheld_ > starts_.size() - unheld_) compact();
}

void WordIndex::add(const vlog_semantic::workspace::FileText& source,
                    std::span<const std::string_view> words) {
  const std::uint32_t slot = slots_.find(std::string(source.path))->second;
  release(slot);
  File& file = files_[slot];
  for (const std::string_view word : words) {
    const auto [known, added] = ids_.try_emplace(std::string(word), starts_.size());
    if (added) {
      starts_.push_back(static_cast<std::uint32_t>(vocabulary_.size()));
      vocabulary_.append(word);
      vocabulary_.push_back('\n');
      holders_.emplace_back();
    } else if (holders_[known->second].empty()) {
      --unheld_;
    }
    file.words.push_back(known->second);
    holders_[known->second].push_back(slot);
  }
  file.hash = source.hash;
}

void WordIndex::release(std::uint32_t slot) {
  File& file = files_[slot];
  for (const std::uint32_t id : file.words) {
    std::erase(holders_[id], slot);
    if (holders_[id].empty()) ++unheld_;
  }
  file.words.clear();
}

// With the numbering compacted too, a server that made and removed 10,000
// files under references and renames holds a heap of 1.1 MB, not 41 MB,
// against 0.7 MB for a fresh one on the same files (bench_churn).
void WordIndex::forget_absent() {
  for (auto it = slots_.begin(); it != slots_.end();) {
    const std::uint32_t slot = it->second;
    if (files_[slot].position) {
      ++it;
      continue;
    }
    release(slot);
    files_[slot] = File{};
    free_.push_back(slot);
    it = slots_.erase(it);
  }
}

// The words keep their order, so the vocabulary's starts stay ascending.
void WordIndex::compact() {
  constexpr std::uint32_t kDropped = UINT32_MAX;
  std::vector<std::uint32_t> renumbered(starts_.size(), kDropped);
  std::string vocabulary;
  std::vector<std::uint32_t> starts;
  std::vector<std::vector<std::uint32_t>> holders;
  starts.reserve(starts_.size() - unheld_);
  holders.reserve(starts_.size() - unheld_);
  for (std::uint32_t id = 0; id < starts_.size(); ++id) {
    if (holders_[id].empty()) continue;
    const std::size_t end = id + 1 < starts_.size() ? starts_[id + 1] : vocabulary_.size();
    renumbered[id] = static_cast<std::uint32_t>(starts.size());
    starts.push_back(static_cast<std::uint32_t>(vocabulary.size()));
    vocabulary.append(vocabulary_, starts_[id], end - starts_[id]);  // with its newline
    holders.push_back(std::move(holders_[id]));
  }
  for (auto it = ids_.begin(); it != ids_.end();) {
    if (renumbered[it->second] == kDropped) {
      it = ids_.erase(it);
    } else {
      it->second = renumbered[it->second];
      ++it;
    }
  }
  for (File& file : files_) {
    for (std::uint32_t& id : file.words) id = renumbered[id];
  }
  vocabulary_ = std::move(vocabulary);
  starts_ = std::move(starts);
  holders_ = std::move(holders);
  unheld_ = 0;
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

std::vector<std::uint32_t> WordIndex::holding_any(std::span<const std::string> words) const {
  std::vector<std::uint32_t> out;
  for (const std::string& word : words) {
    const auto found = ids_.find(word);
    if (found == ids_.end()) continue;
    for (const std::uint32_t slot : holders_[found->second]) {
      if (files_[slot].position) out.push_back(*files_[slot].position);
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace vlog_refactor::scope

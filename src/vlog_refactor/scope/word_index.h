#pragma once

// Which project files hold a word: the runs of identifier characters of
// each text, read once per text and kept across operations, so that a search
// for a name reads the files that spell it rather than every file. What it
// keeps is bounded by the files of the last update: the words of files that
// left it or changed are let go.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "support/worker_pool.h"
#include "vlog_semantic/workspace.h"

namespace vlog_refactor::scope {

// Whether `text` is one run of letters, digits, `_` and `$`, not empty.
bool is_word(std::string_view text);
// The distinct runs of letters, digits, `_` and `$` of `text`, sorted.
std::vector<std::string_view> words_of(std::string_view text);

class WordIndex {
 public:
  // Brings the index to `files` (each with its hash), reading only the texts
  // it has not read under their path before, on `pool` when given, and
  // forgetting the files that are not among them. Positions in the answers
  // below are those of `files`.
  void update(std::span<const vlog_semantic::workspace::FileText> files, support::WorkerPool* pool = nullptr);
  // The positions, ascending, of the files whose text contains `part`, which
  // must be a word (is_word).
  std::vector<std::uint32_t> holding(std::string_view part) const;
  // The positions, ascending, of the files that hold one of `words` as a
  // whole word: one look-up a word, however many they are.
  std::vector<std::uint32_t> holding_any(std::span<const std::string> words) const;

  // The files whose words are kept, and the words numbered, held by a file
  // or not (the numbering is compacted once most of it is held by none).
  std::size_t files() const { return slots_.size(); }
  std::size_t words() const { return starts_.size(); }
  // How many texts the updates have read the words of, in all.
  std::uint64_t texts_read() const { return texts_read_; }

 private:
  struct File {
    std::optional<std::uint64_t> hash;      // of the text its words were read from
    std::vector<std::uint32_t> words;       // distinct word ids
    std::optional<std::uint32_t> position;  // in the last update, if it was there
  };

  // Replaces the words kept for `source`, which has a slot, by `words`.
  void add(const vlog_semantic::workspace::FileText& source, std::span<const std::string_view> words);
  // Takes the words of the file in `slot` off their holders.
  void release(std::uint32_t slot);
  // Frees the slots of the files that were not in the last update.
  void forget_absent();
  // Numbers the words some file holds anew and drops the others.
  void compact();

  std::unordered_map<std::string, std::uint32_t> slots_;  // file path → slot
  std::vector<File> files_;                               // by slot
  std::vector<std::uint32_t> free_;                       // slots of files forgotten
  std::unordered_map<std::string, std::uint32_t> ids_;    // word → id
  std::string vocabulary_;                                // every word once, each followed by a newline
  std::vector<std::uint32_t> starts_;                     // by word id: where it starts in the vocabulary
  std::vector<std::vector<std::uint32_t>> holders_;       // by word id: the slots whose text holds it
  std::size_t unheld_ = 0;                                // words whose holders are none
  std::uint64_t texts_read_ = 0;
};

}  // namespace vlog_refactor::scope

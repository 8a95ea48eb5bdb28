#pragma once

// What completion offers from the whole project, rebuilt with the index:
// every indexed definition, every macro definition and every identifier
// used in the project's texts, each list sorted for searching by name.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "support/worker_pool.h"
#include "tarvek_server/project/name_block.h"
#include "vlog_parser/lexer/lexer.h"
#include "vlog_semantic/index_builder.h"
#include "vlog_semantic/model.h"
#include "vlog_semantic/workspace.h"

namespace tarvek_server::candidates {

namespace parts {
struct SiteGroups;
}  // namespace parts

struct Candidate {
  std::string name;
  // "{container}::{name}" for a member; else the defining file's name, or
  // "the workspace" when it has none that is UTF-8.
  std::string detail;
  vlog_semantic::model::SymbolKind kind = vlog_semantic::model::SymbolKind::Module;

  friend bool operator==(const Candidate&, const Candidate&) = default;
};

struct Macro {
  std::string name;    // without the backtick
  std::string detail;  // "`define NAME(a, b)", or without parentheses when it takes none

  friend bool operator==(const Macro&, const Macro&) = default;
};

struct Candidates {
  std::vector<Candidate> units;
  std::vector<Macro> macros;
  std::vector<std::string> words;
};

// Orders names byte by byte with ASCII letters folded to lower case, a
// prefix before the longer name, and names equal under folding by their
// plain bytes (so "ABC" < "abc" < "abcd" < "abd").
bool name_less(std::string_view a, std::string_view b);

// The words of one text (tokens that are identifiers or system names,
// without macro uses and escaped identifiers), unsorted, each once; none
// when the text does not lex.
std::vector<std::string> words_of(std::string_view text);
// The same words taken from the text's tokens.
std::vector<std::string> words_of(const vlog_parser::lexer::TokenList& tokens);

// The words of each source as of the last build, so that a rebuild lexes
// only the texts that changed.
class WordCache {
 public:
  // The words of `text`, the text of the source at `path`: the cached list
  // when the previous build saw the same text there, else words_of(text).
  // Valid until the next finish().
  const std::vector<std::string>& words(std::string_view path, std::string_view text);
  // Forgets the sources that the build now ending did not ask for.
  void finish();

 private:
  struct Entry {
    std::uint64_t hash = 0;
    std::size_t size = 0;
    std::vector<std::string> words;
  };
  std::unordered_map<std::string, Entry> previous_;
  std::unordered_map<std::string, Entry> current_;
  std::deque<std::vector<std::string>> repeated_;
};

// A project's source: its path and its text.
struct SourceText {
  std::string_view path;
  std::string_view text;
  // vlog_semantic's hash_text(text) when the caller has it already.
  std::optional<std::uint64_t> hash = std::nullopt;
};

// The definitions and macros of `index`, and the words of `sources` (through
// `cache`). Each list sorted stably with name_less; units of one name and
// kind, and macros of one name, kept once (the first).
Candidates build(const vlog_semantic::workspace::WorkspaceIndex& index, std::span<const SourceText> sources,
                 WordCache& cache);

// Names are shared out among a fixed number of shards by their hash, so that
// each shard can be grouped, counted and sorted on a thread of its own while
// every result stays the same for any number of threads.
inline constexpr std::size_t kNameShards = 16;
inline std::size_t name_hash(std::string_view name) { return std::hash<std::string_view>{}(name); }
inline std::size_t hash_shard(std::size_t hash) { return hash % kNameShards; }
inline std::size_t name_shard(std::string_view name) { return hash_shard(name_hash(name)); }

// Keeps a project's candidates equal to build() across index rebuilds while
// redoing only what the changed files touch: the names their definitions and
// macros had or have, and the words of the changed texts, merged into the
// sorted lists.
class Updater {
 public:
  // What a seed keeps of a text: the words of its tokens, none when it does
  // not lex, grouped by name_shard.
  struct Seed {
    std::uint64_t hash = 0;
    std::size_t size = 0;
    std::vector<std::string> words;
    // Shard s is words[shard_starts[s], shard_starts[s + 1]).
    std::array<std::uint32_t, kNameShards + 1> shard_starts{};
  };
  // The seed of a file the index has just lexed; touches no updater, so the
  // index's workers may make seeds side by side.
  static Seed seed_of(const vlog_semantic::workspace::FileText& file,
                      const vlog_parser::lexer::TokenList* tokens);

  // Keeps the seed made by seed_of for the text at `path`, so that the next
  // update does not lex it again (see IndexBuilder::update).
  void seed(std::string_view path, Seed seed);

  // Brings `out` to build(index, sources) after an index update that made
  // `changes`. `out` must be what the previous call left (empty before the
  // first); the seeds are used up. With a pool the units, the macros and the
  // words are redone side by side, each shard of names on its own.
  void update(const vlog_semantic::workspace::WorkspaceIndex& index,
              const vlog_semantic::workspace::IndexChanges& changes, std::span<const SourceText> sources,
              Candidates& out, support::WorkerPool* pool = nullptr);

  // The container names copied for the members' holders: those of the
  // index's containers, and at most as many again of containers gone (or
  // a thousand).
  std::size_t container_copies() const { return container_views_.size(); }

 private:
  // The words of one source as last seen.
  using Seen = Seed;
  struct PathWords {
    std::deque<Seen> sources;  // one per time the path is given, in order
    std::size_t used = 0;      // given so far in the current update
  };
  struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  template <typename T>
  using ByString = std::unordered_map<std::string, T, StringHash, std::equal_to<>>;
  // Words whose sources came or went in this update, counted up or down.
  struct WordChange {
    const Seen* words;
    bool add;
  };
  // A word whose count left or reached zero.
  struct CrossedWord {
    std::string word;
    bool used;  // the count is above zero
    friend std::string_view name_of(const CrossedWord& c) { return c.word; }
  };
  struct WordChanges {
    std::vector<WordChange> changes;
    std::deque<Seen> retired;  // lists that left, kept until they are counted down
    std::array<std::vector<CrossedWord>, kNameShards> crossed;  // by shard, each sorted with name_less
  };

  Seen seen(std::string_view path, std::string_view text, std::uint64_t hash);
  WordChanges update_words(std::span<const SourceText> sources);
  void count_words(std::size_t shard, WordChanges& changes);
  void merge_words(WordChanges& changes, std::vector<std::string>& words);
  void note_container(const vlog_semantic::workspace::WorkspaceIndex& index, std::string_view container,
                      std::string_view name);
  void append_units(const vlog_semantic::workspace::WorkspaceIndex& index, std::string_view name,
                    std::vector<Candidate>& out) const;
  void hold_containers(std::size_t shard, const parts::SiteGroups& groups);
  void update_units(const vlog_semantic::workspace::WorkspaceIndex& index,
                    const vlog_semantic::workspace::IndexChanges& changes, std::vector<Candidate>& units);
  void update_macros(const vlog_semantic::workspace::WorkspaceIndex& index,
                     const vlog_semantic::workspace::IndexChanges& changes, std::vector<Macro>& macros);
  std::string_view container_name(std::string_view container);
  void look_up_containers();
  void drop_unused_containers(const vlog_semantic::workspace::WorkspaceIndex& index);

  ByString<PathWords> words_by_path_;
  std::array<ByString<std::uint32_t>, kNameShards> word_counts_;  // by name_shard: sources using each word
  ByString<Seen> seeds_;
  // One container's definitions of a member name: enough to collapse them
  // without reading the index when they are all of one kind.
  struct Holder {
    std::string_view container;               // in container_blocks_
    vlog_semantic::model::SymbolKind kind{};  // of the first definition
    bool uniform = true;                      // every definition of that kind
  };
  // Every container name a Holder has named since the last build from
  // nothing or the last compaction, copied once, so that a holder costs no
  // string of its own; and the views of those copies, for looking a name up.
  std::vector<NameBlock> container_blocks_;
  std::unordered_set<std::string_view> container_views_;
  // By name_shard of the member name: for each member name, the containers
  // that have a member of that name, in byte order.
  std::array<ByString<std::vector<Holder>>, kNameShards> containers_of_;
};

// Whether `text` begins with `prefix`, ASCII letters compared without case;
// other bytes compared exactly. The empty prefix matches everything.
bool starts_with_ignore_case(std::string_view text, std::string_view prefix);

// The run of a list sorted with name_less whose names start with `prefix`
// (ASCII case ignored): a binary search plus a linear walk. Views into the list.
std::span<const std::string> words(const Candidates& c, std::string_view prefix);
std::span<const Macro> macros(const Candidates& c, std::string_view prefix);
std::span<const Candidate> units(const Candidates& c, std::string_view prefix);

}  // namespace tarvek_server::candidates

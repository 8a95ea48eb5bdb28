#pragma once

// What completion offers from the whole project, rebuilt with the index:
// every indexed definition, every macro definition and every identifier
// used in the project's texts, each list sorted for searching by name.

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vlog_semantic/model.h"
#include "vlog_semantic/workspace.h"

namespace tarvek_server::candidates {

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
};

// The definitions and macros of `index`, and the words of `sources` (through
// `cache`). Each list sorted stably with name_less; units of one name and
// kind, and macros of one name, kept once (the first).
Candidates build(const vlog_semantic::workspace::WorkspaceIndex& index, std::span<const SourceText> sources,
                 WordCache& cache);

}  // namespace tarvek_server::candidates

// Renames, in every file of the real-world corpus (scripts/corpus, found
// through TARVEK_CORPUS_DIR) that parses, the first declared signal to a fresh
// name and back: each rename is refused with one sentence or the round trip
// gives back the original text byte for byte.

#include "testing/corpus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vlog_parser/parser/parse.h"
#include "vlog_refactor/check/shifts.h"
#include "vlog_refactor/rename/rename.h"
#include "vlog_semantic/analyze.h"

namespace vlog_refactor::rename {
namespace corpus_test {

using scope::Source;

namespace model = vlog_semantic::model;

struct Tally {
  int files = 0;
  int round_trips = 0;
  int refused = 0;
};

// A fresh name that the text does not contain.
std::string fresh_name(const std::string& text) {
  std::string name = "tarvek_fresh";
  while (text.find(name) != std::string::npos) name += "_x";
  return name;
}

// Edits `sources[0]` with a rename and answers the edited text, or nothing
// when refused.
std::optional<std::string> renamed(const std::string& path, const std::string& text, std::uint32_t offset,
                                   const std::string& to, std::string* sentence) {
  const std::vector<Source> sources = {{path, text}};
  const auto r = rename(sources, path, offset, to);
  if (!r) {
    *sentence = r.error();
    return std::nullopt;
  }
  EXPECT_EQ(r->edits.size(), 1u) << path;
  if (r->edits.size() != 1) return std::nullopt;
  auto edited = vlog_refactor::apply(text, r->edits[0].second);
  EXPECT_TRUE(edited.has_value()) << path;
  return edited;
}

TEST(Corpus, RenameOfTheFirstSignalRoundTrips) {
  Tally tally;
  for (const auto& file : tarvek_testing::corpus_files()) {
    const std::string path = file.string();
    const std::string text = tarvek_testing::read(file);
    auto parsed = vlog_parser::parse_source(std::make_shared<const std::string>(text));
    if (!parsed) continue;
    const vlog_semantic::Semantics sem = vlog_semantic::analyze(*parsed, text);
    const model::Symbol* first = nullptr;
    for (const model::Symbol& s : sem.symbols) {
      if ((s.kind == model::SymbolKind::Net || s.kind == model::SymbolKind::Variable) &&
          s.name_range.start < s.name_range.end) {
        first = &s;
        break;
      }
    }
    if (!first) continue;
    ++tally.files;
    SCOPED_TRACE(path + ": " + first->name);
    const std::string fresh = fresh_name(text);
    std::string sentence;
    const auto there = renamed(path, text, first->name_range.start, fresh, &sentence);
    if (!there) {
      EXPECT_FALSE(sentence.empty());
      EXPECT_EQ(sentence.find('\n'), std::string::npos);
      std::printf("refused: %s: %s\n", path.c_str(), sentence.c_str());
      ++tally.refused;
      continue;
    }
    // The declaration moved only by the growth of the edits before it.
    std::int64_t before = 0;
    for (std::size_t at = there->find(fresh);
         at != std::string::npos && static_cast<std::int64_t>(at) < first->name_range.start + before;
         at = there->find(fresh, at + 1)) {
      before += static_cast<std::int64_t>(fresh.size()) - static_cast<std::int64_t>(first->name.size());
    }
    const auto back = renamed(path, *there, static_cast<std::uint32_t>(first->name_range.start + before),
                              first->name, &sentence);
    if (!back) {
      EXPECT_FALSE(sentence.empty());
      ++tally.refused;
      continue;
    }
    EXPECT_EQ(*back, text);
    ++tally.round_trips;
  }
  RecordProperty("files", tally.files);
  RecordProperty("round_trips", tally.round_trips);
  RecordProperty("refused", tally.refused);
  std::printf("corpus rename: %d files, %d round trips, %d refused\n", tally.files, tally.round_trips,
              tally.refused);
}

}  // namespace corpus_test
}  // namespace vlog_refactor::rename

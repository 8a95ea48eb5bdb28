// The document-structure answers over every file of the real-world corpus
// (scripts/corpus, found through TARVEK_CORPUS_DIR): each answers without a
// crash, every range lies inside the text, and the semantic tokens decode to
// positions that rise and pieces that stay on their lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_client.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "testing/corpus.h"

namespace tarvek_server::server {
namespace editing_corpus_test {

using json::Json;

constexpr std::string_view kUri = "file:///corpus/file.sv";
constexpr std::uint32_t kProbes = 16;  // selection and linked-editing positions per file

class Checker {
 public:
  Checker(const state::Document& d, std::string name) : positions_(d.positions()), name_(std::move(name)) {}

  // A position inside the text converts to an offset and back unchanged.
  bool inside(const Json& p) const {
    // The round trip is the whole test: line and character must both survive it, so a position
    // that the conversion has to move comes back different and fails.
    const convert::Position pos{p["line"].get<std::uint32_t>(), p["character"].get<std::uint32_t>()};
    return positions_.position(positions_.offset(pos)) == pos;
  }

  void range(const Json& r, std::string_view what) const {
    EXPECT_TRUE(inside(r["start"]) && inside(r["end"])) << name_ << ": " << what << " " << r.dump();
    // Pairs compare line first, then character, so 3:9 comes before 4:0 although 9 is greater than
    // 0. Equal ends pass, which allows empty ranges.
    const auto key = [](const Json& p) { return std::pair(p["line"].get<int>(), p["character"].get<int>()); };
    EXPECT_LE(key(r["start"]), key(r["end"])) << name_ << ": " << what << " " << r.dump();
  }

  // Every object member named like a range, at any depth.
  void ranges(const Json& value, std::string_view what) const {
    // A null answer is neither object nor array, so it passes with nothing checked.
    if (value.is_object()) {
      for (const auto& [key, member] : value.items()) {
        if (key == "range" || key == "selectionRange" || key == "open" || key == "close") range(member, what);
        // The descent goes on even into a member just checked, which is how nested `children` and
        // the `parent` chain of a selection are reached.
        ranges(member, what);
      }
    } else if (value.is_array()) {
      for (const Json& v : value) {
        // Ranges in a list have no member name to go by, so they are known by their shape; `start`
        // must itself be an object, as a plain number there is no position.
        if (v.is_object() && v.contains("start") && v.contains("end") && v["start"].is_object())
          range(v, what);
        ranges(v, what);
      }
    }
  }

  void tokens(const Json& data) const {
    // Five numbers make a token: line step, start step, length, type and modifiers. A failed
    // ASSERT leaves only this function, and the test goes on.
    ASSERT_EQ(data.size() % 5, 0u) << name_;
    std::uint32_t line = 0, start = 0;
    for (std::size_t i = 0; i < data.size(); i += 5) {
      const auto dl = data[i].get<std::uint32_t>(), ds = data[i + 1].get<std::uint32_t>();
      // Only the first token may have both steps zero, since it may sit at 0:0.
      ASSERT_TRUE(i == 0 || dl > 0 || ds > 0) << name_ << ": token " << i / 5 << " does not move on";
      // The start step counts from the previous token only on the same line. After start 7, steps
      // (0, 4) give 11, while steps (1, 4) give 4 on the next line.
      start = dl > 0 ? ds : start + ds;
      line += dl;
      // The end is put on the token's own line, so a length that runs past that line is left for
      // `inside` to catch.
      const Json end = {{"line", line}, {"character", start + data[i + 2].get<std::uint32_t>()}};
      ASSERT_TRUE(inside({{"line", line}, {"character", start}}) && inside(end))
          << name_ << ": token " << i / 5 << " at " << line << ":" << start;
      ASSERT_LT(data[i + 3].get<std::uint32_t>(), 14u) << name_;
    }
  }

 private:
  convert::Positions positions_;
  std::string name_;
};

Json value(WrittenOutcome outcome, const std::string& name) {
  // A failure is recorded here, and the null returned below keeps a failed outcome from being
  // dereferenced.
  EXPECT_TRUE(outcome.ok()) << name;
  return outcome ? memory_client::read_written(*outcome) : Json();
}

Json value(Outcome outcome, const std::string& name) {
  EXPECT_TRUE(outcome.ok()) << name;
  return outcome ? *outcome : Json();
}

TEST(Corpus, DocumentStructureAnswersStayInsideTheText) {
  const auto files = tarvek_testing::corpus_files();
  if (files.empty()) GTEST_SKIP() << "TARVEK_CORPUS_DIR is not set";
  auto [connection, peer] = connection::Connection::memory();
  Server s(state::Workspace{}, connection, protocol::ClientCapabilities{});
  const params::TextDocumentIdentifier doc{std::string(kUri)};
  for (const auto& file : files) {
    const std::string name = file.string();
    // Each file replaces the last under the same URI, so `d` is looked up again after this call.
    s.workspace.set_document(std::string(kUri), tarvek_testing::read(file));
    const state::Document& d = *s.workspace.document(kUri);
    const Checker check(d, name);
    check.ranges(value(handle_document_symbol(s.workspace, {doc}), name), "symbol");
    const Json folds = value(handle_folding_range(s.workspace, {doc}), name);
    const auto lines = static_cast<std::uint32_t>(d.line_index.line_starts().size());
    for (const Json& f : folds) {
      EXPECT_LT(f["startLine"].get<std::uint32_t>(), f["endLine"].get<std::uint32_t>()) << name;
      // Lines count from zero, so a text of 10 lines allows 9 at most.
      EXPECT_LT(f["endLine"].get<std::uint32_t>(), lines) << name;
    }
    check.ranges(value(handle_scope_pairs(s.workspace, {doc}), name), "scope pair");
    params::SelectionRangeParams selection{doc, {}};
    const convert::Positions positions = d.positions();
    const auto size = static_cast<std::uint32_t>(d.text->size());
    // Both ends are included: k = 0 probes the start of the text and k = 16 its very end. The
    // product is widened to 64 bits because size times 16 overflows 32 bits from 2^28 bytes on.
    for (std::uint32_t k = 0; k <= kProbes; ++k) {
      selection.positions.push_back(
          positions.position(static_cast<std::uint32_t>(std::uint64_t{size} * k / kProbes)));
    }
    check.ranges(value(handle_selection_range(s.workspace, selection), name), "selection");
    for (const convert::Position& p : selection.positions) {
      check.ranges(value(handle_linked_editing_range(s.workspace, {doc, p}), name), "linked");
    }
    const Json full = value(handle_semantic_tokens_full(s, {doc}), name);
    check.tokens(full["data"]);
    const Json range =
        value(handle_semantic_tokens_range(s.workspace, {doc, {{0, 0}, positions.position(size)}}), name);
    // Both forms encode their first token relative to 0:0, so a range over the whole text must
    // give the very same numbers.
    EXPECT_EQ(range["data"], full["data"]) << name;
  }
}

}  // namespace editing_corpus_test
}  // namespace tarvek_server::server

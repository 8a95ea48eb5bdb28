// The lint code actions over every file of the real-world corpus
// (scripts/corpus, found through TARVEK_CORPUS_DIR): each request answers
// without a crash, every edit lies inside the text, and applying fix all
// again and again settles within a few rounds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "testing/corpus.h"

namespace tarvek_server::server {
namespace actions_corpus_test {

using json::Json;

constexpr std::string_view kUri = "file:///corpus/file.sv";
// A fix can be skipped for overlapping another (a tab among trailing blanks),
// so one round need not finish the job; a few must.
constexpr int kRounds = 4;

bool inside(const convert::Positions& positions, const Json& p) {
  const convert::Position pos{p["line"].get<std::uint32_t>(), p["character"].get<std::uint32_t>()};
  return positions.position(positions.offset(pos)) == pos;
}

TEST(ActionsCorpus, LintActionsStayInsideTheTextAndFixAllSettles) {
  const auto files = tarvek_testing::corpus_files();
  if (files.empty()) GTEST_SKIP() << "TARVEK_CORPUS_DIR is not set";
  auto [connection, peer] = connection::Connection::memory();
  Server s(state::Workspace{}, connection, protocol::ClientCapabilities{});
  params::CodeActionParams p;
  p.text_document.uri = std::string(kUri);
  p.only = std::vector<std::string>{"quickfix", "source"};
  for (const auto& file : files) {
    const std::string name = file.string();
    std::string text = tarvek_testing::read(file);
    int round = 0;
    for (; round < kRounds; ++round) {
      s.workspace.set_document(std::string(kUri), text);
      const state::Document& d = *s.workspace.document(kUri);
      const convert::Positions positions = d.positions();
      p.range = {{0, 0}, positions.position(static_cast<std::uint32_t>(text.size()))};
      const Outcome answer = handle_code_action(s, p);
      ASSERT_TRUE(answer.ok()) << name;
      std::optional<std::string> fixed;
      for (const Json& action : *answer) {
        for (const Json& edit : action["edit"]["changes"][std::string(kUri)]) {
          EXPECT_TRUE(inside(positions, edit["range"]["start"]) && inside(positions, edit["range"]["end"]))
              << name << ": " << action["title"] << " " << edit["range"].dump();
        }
        if (action["kind"] == "source.fixAll.tarvek")
          fixed = action["edit"]["changes"][std::string(kUri)][0]["newText"];
      }
      if (!fixed) break;
      EXPECT_NE(*fixed, text) << name;
      text = std::move(*fixed);
    }
    EXPECT_LT(round, kRounds) << name << ": fix all still changes the text";
  }
}

}  // namespace actions_corpus_test
}  // namespace tarvek_server::server

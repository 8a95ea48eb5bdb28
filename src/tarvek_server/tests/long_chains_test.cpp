// Generated code with operator chains of a hundred thousand terms and a
// generate ladder of twenty thousand branches, through the whole server:
// opened (parse, analysis, lint), formatted with its verification, and
// asked for every answer that walks the tree. A walk that recursed along a
// chain would overflow the stack here, under the sanitizers soonest.

#include "testing/long_chains.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

#include "memory_client.h"
#include "tarvek_server/session/server.h"
#include "vlog_parser/dump/dump.h"
#include "vlog_parser/parser/parse.h"
#include "vlog_semantic/analyze.h"
#include "vlog_semantic/dump.h"

namespace tarvek_server {
namespace long_chains_test {

using namespace tarvek_server::memory_client;

// Only the test body asks for texts of this length. The instantiation below passes 0, since it
// needs just the names and the count, so `long_sources` has to give the same entries in the same
// order for both sizes.
constexpr std::size_t kTerms = 100000;

// The parameter is an index into `long_sources`, not a source itself.
class LongChains : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LongChains, OpenFormatAndEveryAnswer) {
  const tarvek_testing::LongSource source = tarvek_testing::long_sources(kTerms)[GetParam()];
  auto [connection, peer] = connection::Connection::memory();
  server::Server server({}, connection, {});
  server.workspace.roots = {"/chains"};
  const std::string uri = "file:///chains/top.sv";
  // The text reaches the server only through this notification. The test stops if it fails,
  // because the requests below need the document to be open.
  ASSERT_TRUE(server.process_batch({notification(
      "textDocument/didOpen",
      {{"textDocument",
        {{"uri", uri}, {"languageId", "systemverilog"}, {"version", 1}, {"text", source.text}}}})}));
  // Reading drains the queue, so this is all that opening the document sent: one message, with an
  // empty diagnostics list. Failure output is cut to 400 characters because answers about such a
  // text can be huge.
  const std::vector<Json> published = sent_json(peer);
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0]["params"]["diagnostics"], Json::array()) << published[0].dump().substr(0, 400);

  // A place in the middle of the chain or ladder, on a name.
  std::size_t middle = source.text.size() / 2;
  // True at the blank before a name: `a` with a digit after it, or `y` being assigned. The digit
  // is read only once " a" has matched, so the index is at most the text's size, which a string
  // allows. The search below has no bound of its own and needs such a place in the second half.
  const auto on_name = [&](std::size_t at) {
    return (source.text.compare(at, 2, " a") == 0 &&
            std::isdigit(static_cast<unsigned char>(source.text[at + 2]))) ||
           source.text.compare(at, 4, " y =") == 0;
  };
  while (!on_name(middle)) ++middle;
  // Step over the blank, onto the first letter of the name.
  ++middle;
  const std::size_t line =
      static_cast<std::size_t>(std::count(source.text.begin(), source.text.begin() + middle, '\n'));
  // With the last line break at 10 and the name at 14, the column is 14 - (10 + 1) = 3. On the
  // first line `rfind` gives `npos`, and adding 1 wraps it to 0.
  const std::size_t column = middle - (source.text.rfind('\n', middle) + 1);
  const Json doc = {{"uri", uri}};
  const Json at = {{"textDocument", doc}, {"position", {{"line", line}, {"character", column}}}};
  // The range ends where the line after the cursor's begins, so it holds the cursor's line in full
  // but nothing below it.
  const Json whole = {{"start", {{"line", 0}, {"character", 0}}},
                      {"end", {{"line", line + 1}, {"character", 0}}}};
  const Json options = {{"tabSize", 2}, {"insertSpaces", true}};
  struct Ask {
    const char* method;
    Json params;
  };
  const Ask asks[] = {
      {"textDocument/formatting", {{"textDocument", doc}, {"options", options}}},
      {"textDocument/rangeFormatting", {{"textDocument", doc}, {"range", whole}, {"options", options}}},
      {"textDocument/foldingRange", {{"textDocument", doc}}},
      {"textDocument/semanticTokens/full", {{"textDocument", doc}}},
      {"textDocument/documentSymbol", {{"textDocument", doc}}},
      {"textDocument/selectionRange", {{"textDocument", doc}, {"positions", {at["position"]}}}},
      {"textDocument/hover", at},
      {"textDocument/definition", at},
      {"textDocument/typeDefinition", at},
      {"textDocument/references",
       {{"textDocument", doc}, {"position", at["position"]}, {"context", {{"includeDeclaration", true}}}}},
      {"textDocument/documentHighlight", at},
      {"textDocument/linkedEditingRange", at},
      {"textDocument/signatureHelp", at},
      {"textDocument/completion", at},
      {"textDocument/prepareRename", at},
      {"textDocument/inlayHint", {{"textDocument", doc}, {"range", whole}}},
      {"textDocument/codeAction",
       {{"textDocument", doc}, {"range", whole}, {"context", {{"diagnostics", Json::array()}}}}},
      {"textDocument/codeLens", {{"textDocument", doc}}},
      {"textDocument/diagnostic", {{"textDocument", doc}}},
  };
  for (const Ask& ask : asks) {
    // Only a failure carries a top-level "error" key; a null or empty result passes here.
    const Json answer = message::to_json(server.request(message::Request{1, ask.method, ask.params}));
    EXPECT_FALSE(answer.contains("error")) << ask.method << " " << answer.dump().substr(0, 400);
  }
  // The loop would accept a null answer, so formatting is asked again to require a list of edits.
  const Json formatted = message::to_json(server.request(
      message::Request{2, "textDocument/formatting", {{"textDocument", doc}, {"options", options}}}));
  ASSERT_TRUE(formatted["result"].is_array()) << formatted.dump().substr(0, 400);

  // The dumps of the tree and of the model.
  const auto text = std::make_shared<const std::string>(source.text);
  // The dumps take the tree and the model themselves, so both are built again here, outside the
  // server.
  const vlog_parser::TolerantParse parsed = vlog_parser::parse_source_tolerant(text);
  EXPECT_TRUE(parsed.diagnostics.empty());
  EXPECT_FALSE(vlog_parser::dump::tree(parsed.file).empty());
  const vlog_semantic::Semantics semantics = vlog_semantic::analyze(parsed.file, *text);
  EXPECT_FALSE(vlog_semantic::dump::semantics(semantics).empty());
}

// The end of the range is exclusive: three sources would give 0, 1 and 2.
INSTANTIATE_TEST_SUITE_P(Sources, LongChains,
                         ::testing::Range<std::size_t>(0, tarvek_testing::long_sources(0).size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           // GoogleTest needs these names to be unique and free of blanks and
                           // punctuation.
                           return tarvek_testing::long_sources(0)[info.param].name;
                         });

}  // namespace long_chains_test
}  // namespace tarvek_server

// The custom request for the keyword scope pairs of a document.

#include <algorithm>

#include "tarvek_server/protocol/results.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "vlog_parser/lexer/keyword_pairs.h"

namespace tarvek_server::pairs {

namespace {

using vlog_parser::pairs::Pair;
using vlog_parser::pairs::ScopeAnalysis;
using vlog_parser::pairs::Unmatched;

// Only begin/end and fork/join are shown: the other openers span whole
// declarations, which an editor outlines by other means.
bool block_keyword(std::string_view opener) { return opener == "begin" || opener == "fork"; }

// Gives matched blocks and leftover keywords as separate lists. `depth` is sent as the analysis
// set it and is not recounted after the pairs with other openers are skipped.
json::Json scope_pairs(const state::Document& document) {
  const ScopeAnalysis& analysis = document.scope_pairs();
  const convert::Positions positions = document.positions();
  const auto range_of = [&](vlog_parser::span::TextRange r) { return protocol::to_json(positions.range(r)); };
  json::Json pairs = json::Json::array();
  for (const Pair& pair : analysis.pairs) {
    if (!block_keyword(pair.opener)) continue;
    pairs.push_back({{"open", range_of(pair.open)}, {"close", range_of(pair.close)}, {"depth", pair.depth}});
  }
  std::vector<vlog_parser::span::TextRange> unmatched;
  for (const Unmatched& u : analysis.unclosed) {
    if (block_keyword(u.keyword)) unmatched.push_back(u.range);
  }
  // A stray keyword closes a block that was never opened, and `block_keyword` knows only openers,
  // so the test is on its partner. Testing the closer itself would drop every one of them.
  for (const Unmatched& u : analysis.stray) {
    if (block_keyword(u.partner)) unmatched.push_back(u.range);
  }
  // The unclosed keywords were all added before the stray ones, so the joined list is not in text
  // order. An unclosed one at 40 and a stray one at 10 come out as 10, 40.
  std::stable_sort(unmatched.begin(), unmatched.end(),
                   [](const auto& a, const auto& b) { return a.start < b.start; });
  json::Json ranges = json::Json::array();
  for (const auto& r : unmatched) ranges.push_back(range_of(r));
  return {{"pairs", std::move(pairs)}, {"unmatched", std::move(ranges)}};
}

}  // namespace

}  // namespace tarvek_server::pairs

namespace tarvek_server::server {

Outcome handle_scope_pairs(const state::Workspace& workspace, const pairs::ScopePairsParams& p) {
  const state::Document* d = workspace.document(p.text_document.uri);
  // An unknown document is answered with null, while a known one without blocks gets two empty
  // lists.
  if (d == nullptr) return null_answer();
  return pairs::scope_pairs(*d);
}

}  // namespace tarvek_server::server

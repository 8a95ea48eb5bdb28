#include "tarvek_server/features/lint.h"

#include "tarvek_server/protocol/results.h"

namespace tarvek_server::lint {

namespace {

constexpr int kSeverityWarning = 2;

}  // namespace

// Built member by member rather than from an initializer list, which copies
// every value once more: a large file has thousands of findings.
json::Json diagnostic(const convert::Positions& positions, const vlog_linter::violation::Violation& finding) {
  json::Json out(json::Json::value_t::object);
  auto& members = out.get_ref<json::Json::object_t&>();
  members.emplace("range", protocol::to_json(positions.diagnostic_range(finding.range)));
  members.emplace("severity", kSeverityWarning);
  members.emplace("code", finding.rule);
  members.emplace("source", "tarvek");
  members.emplace("message", finding.message);
  return out;
}

}  // namespace tarvek_server::lint

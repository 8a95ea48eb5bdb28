#include "tarvek_server/features/lint.h"

#include "tarvek_server/protocol/results.h"
#include "vlog_linter/context.h"
#include "vlog_linter/lint.h"
#include "vlog_linter/registry.h"

namespace tarvek_server::lint {

namespace {

constexpr int kSeverityWarning = 2;

}  // namespace

std::vector<vlog_linter::violation::Violation> findings(const state::Document& document) {
  auto context = vlog_linter::context::LintContext::from_parse(
      *document.text, document.tokens.tokens(), document.file, document.line_index, document.path);
  context.borrow_semantics(document.semantics);
  return vlog_linter::lint(context, vlog_linter::registry::default_rules());
}

json::Json diagnostic(const convert::Positions& positions, const vlog_linter::violation::Violation& finding) {
  return {{"range", protocol::to_json(positions.diagnostic_range(finding.range))},
          {"severity", kSeverityWarning},
          {"code", finding.rule},
          {"source", "tarvek"},
          {"message", finding.message}};
}

}  // namespace tarvek_server::lint

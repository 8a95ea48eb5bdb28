// Diagnostics of open documents, pushed after changes or pulled by the client.

#include <algorithm>
#include <string>
#include <vector>

#include "tarvek_server/features/lint.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "vlog_parser/lexer/keyword_pairs.h"

namespace tarvek_server::server {

namespace {

constexpr int kSeverityError = 1;
constexpr int kSeverityWarning = 2;
// Diagnostics converted per pool task.
constexpr std::size_t kItemsPerTask = 256;

// Built member by member, as protocol::to_json builds ranges: a document can
// have a hundred thousand diagnostics.
json::Json diagnostic(const protocol::Range& range, int severity, const std::string& message) {
  json::Json out(json::Json::value_t::object);
  auto& members = out.get_ref<json::Json::object_t&>();
  members.emplace("range", protocol::to_json(range));
  members.emplace("severity", severity);
  members.emplace("source", "tarvek");
  members.emplace("message", message);
  return out;
}

json::Json full_report(const std::string& id, json::Json items) {
  return {{"kind", "full"}, {"resultId", id}, {"items", std::move(items)}};
}

json::Json unchanged_report(const std::string& id) { return {{"kind", "unchanged"}, {"resultId", id}}; }

}  // namespace

// Parse diagnostics, then (only when there are some, since a text that
// parses needs no hint) the keyword-pairing findings, then the lint findings.
// A large document's list is converted on the pool, each chunk of items into
// its own slots, so the list is the one the calling thread alone makes
// (bench_diagnostics: see state::kPoolFromBytes).
json::Json Server::diagnostics_of(std::string_view uri) const {
  json::Json out = json::Json::array();
  const state::Document* d = workspace.document(uri);
  if (d == nullptr) return out;
  support::WorkerPool* pool = d->text->size() >= workspace.pool_from_bytes ? &workspace.pool() : nullptr;
  const convert::Positions positions = d->positions();
  const std::vector<vlog_parser::pairs::PairingFinding>& pairing = d->pairing;
  const std::vector<vlog_linter::violation::Violation>& findings = d->findings;

  const std::size_t pairing_from = d->diagnostics.size();
  const std::size_t lint_from = pairing_from + pairing.size();
  auto& items = out.get_ref<json::Json::array_t&>();
  items.resize(lint_from + findings.size());
  const auto convert = [&](std::size_t i) {
    if (i < pairing_from) {
      const auto& problem = d->diagnostics[i];
      return diagnostic(positions.diagnostic_range(problem.range), kSeverityError, problem.message);
    }
    if (i < lint_from) {
      const auto& finding = pairing[i - pairing_from];
      const protocol::Range range{positions.position(finding.range.start),
                                  positions.position(finding.range.end)};
      return diagnostic(range, kSeverityWarning, finding.message);
    }
    return lint::diagnostic(positions, findings[i - lint_from]);
  };
  support::for_each_in_runs(pool, items.size(), kItemsPerTask, [&](std::size_t i) { items[i] = convert(i); });
  return out;
}

void Server::publish(std::string_view uri) {
  if (pull_diagnostics || workspace.document(uri) == nullptr) return;
  send_diagnostics(uri, diagnostics_of(uri));
}

void Server::send_diagnostics(std::string_view uri, json::Json list) {
  if (pull_diagnostics) return;
  send_notification(connection, "textDocument/publishDiagnostics",
                    {{"uri", uri}, {"diagnostics", std::move(list)}});
}

json::Json Server::workspace_report(const params::WorkspaceDiagnosticParams& params) const {
  const std::string id = std::to_string(generation);
  json::Json items = json::Json::array();
  for (const std::string& uri : workspace.open_uris()) {  // in URI order
    const bool unchanged =
        std::any_of(params.previous_result_ids.begin(), params.previous_result_ids.end(),
                    [&](const params::PreviousResultId& p) { return p.uri == uri && p.value == id; });
    json::Json report = unchanged ? unchanged_report(id) : full_report(id, diagnostics_of(uri));
    report["uri"] = uri;
    report["version"] = nullptr;
    items.push_back(std::move(report));
  }
  return {{"items", std::move(items)}};
}

Outcome handle_document_diagnostic(RequestContext cx, const params::DocumentDiagnosticParams& p) {
  const std::string id = std::to_string(cx.generation());
  if (p.previous_result_id == id) return unchanged_report(id);
  return full_report(id, cx.diagnostics_of(p.text_document.uri));
}

}  // namespace tarvek_server::server

// Inlay hints naming the ports and parameters that positional connections fill.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "tarvek_server/engines/instantiation_items.h"
#include "tarvek_server/protocol/results.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "vlog_parser/tree/instantiations.h"

namespace tarvek_server::inlay {

namespace inst = vlog_refactor::instantiate;

// Which list of the instantiated module a positional value selects from.
enum class ListKind : std::uint8_t { Parameters, Ports };

// One positional value: its 0-based slot in the list (empty slots counted)
// and the start of the value.
struct Candidate {
  std::uint32_t slot = 0;
  std::uint32_t offset = 0;
};

// The names a plan lends to positional values, copied out of the shared plan
// cache because its entries move on the next lookup.
struct PlanNames {
  std::vector<std::string> params;
  std::vector<std::string> ports;
};

// One painted hint: where it goes and the name it shows, borrowed from the
// painter's plans.
struct Painted {
  convert::Position position;
  std::string_view name;
};

// The painter of one request: what it has painted and which modules it has
// planned, "no plan" included, so that each module is resolved once. Hints
// become JSON only at the end, in one array of the final size: a whole 1 MB
// file can paint tens of thousands, and growing the JSON array as they came
// took BM_InlayHintsWholeRange1MB from about 38 ms to 54.
struct Hints {
  std::vector<Painted> hints;
  convert::Positions positions;
  const state::Workspace& workspace;
  std::unordered_map<std::string_view, std::optional<PlanNames>> plans;
  std::uint32_t start = 0;
  std::uint32_t end = 0;

  // Appends the hints of `candidates` (in text order) that lie in the range,
  // both ends included, named from the plan of `module`.
  void paint(const std::vector<Candidate>& candidates, ListKind kind, std::string_view module);

  // The protocol InlayHints, in the order painted.
  json::Json to_json() const;

 private:
  bool in_range(const Candidate& c) const { return start <= c.offset && c.offset <= end; }
  const std::optional<PlanNames>& plan_of(std::string_view module);
};

namespace {

// A list's names up to its first macro entry: what the macro declares is
// unknown, and so are the slots of every name after it.
template <typename Entries>
std::vector<std::string> named_slots(const Entries& entries) {
  std::vector<std::string> out;
  out.reserve(entries.size());
  for (const auto& e : entries) {
    if (e.name.starts_with('`')) break;
    out.push_back(e.name);
  }
  return out;
}

// The plan's names, or none when the module has not exactly one definition,
// its file cannot be read, or its plan is refused or carries notes (a list
// shaped by conditional compilation has no fixed positions).
std::optional<PlanNames> names_of(const state::Workspace& workspace, std::string_view module) {
  const auto path = inst::module_definition(workspace.index(), module);
  if (!path) return std::nullopt;
  const source_cache::SourceCache::Text text = workspace.shared_text_of(*path);
  if (!text.text) return std::nullopt;
  const auto& plan = workspace.instantiation_plan(*path, *text.text, text.hash, module);
  if (!plan || !plan->notes.empty()) return std::nullopt;
  return PlanNames{named_slots(plan->params), named_slots(plan->ports)};
}

// The positional values of a parameter list; none when any entry is named
// (a mixed list, or one with `.*`), since positions no longer select there.
void parameter_candidates(const vlog_parser::ast::List<vlog_parser::ast::Connection>& params,
                          std::vector<Candidate>& out) {
  out.clear();
  std::uint32_t slot = 0;
  for (const auto& entry : params) {
    if (!entry.name.empty()) {
      out.clear();
      return;
    }
    if (entry.value != nullptr) out.push_back({slot, entry.value->range.start});
    ++slot;
  }
}

// The positional values of one instance; none for named connections.
void port_candidates(const vlog_parser::ast::Instance& instance, std::vector<Candidate>& out) {
  out.clear();
  const auto* ordered = std::get_if<vlog_parser::ast::connections::Ordered>(&instance.connections);
  if (ordered == nullptr) return;
  std::uint32_t slot = 0;
  for (const auto& entry : ordered->entries) {
    if (entry.expr != nullptr) out.push_back({slot, entry.expr->range.start});
    ++slot;
  }
}

// Built member by member: an initializer list would copy every member, and
// a whole 1 MB file can ask for tens of thousands of hints.
json::Json hint(const convert::Position& position, std::string_view name) {
  std::string label;
  label.reserve(name.size() + 1);
  label.append(name).push_back(':');
  json::Json out(json::Json::value_t::object);
  auto& members = out.get_ref<json::Json::object_t&>();
  members.emplace("position", protocol::to_json(position));
  members.emplace("label", std::move(label));
  members.emplace("kind", 2);
  members.emplace("paddingRight", true);
  return out;
}

}  // namespace

const std::optional<PlanNames>& Hints::plan_of(std::string_view module) {
  auto it = plans.find(module);
  if (it == plans.end()) it = plans.emplace(module, names_of(workspace, module)).first;
  return it->second;
}

void Hints::paint(const std::vector<Candidate>& candidates, ListKind kind, std::string_view module) {
  const auto first =
      std::find_if(candidates.begin(), candidates.end(), [this](const Candidate& c) { return in_range(c); });
  if (first == candidates.end()) return;
  const std::optional<PlanNames>& plan = plan_of(module);
  if (!plan) return;
  const std::vector<std::string>& names = kind == ListKind::Parameters ? plan->params : plan->ports;
  for (auto it = first; it != candidates.end(); ++it) {
    if (!in_range(*it) || it->slot >= names.size()) continue;
    hints.push_back({positions.position(it->offset), names[it->slot]});
  }
}

json::Json Hints::to_json() const {
  json::Json out(json::Json::value_t::array);
  auto& array = out.get_ref<json::Json::array_t&>();
  array.reserve(hints.size());
  for (const Painted& h : hints) array.push_back(hint(h.position, h.name));
  return out;
}

}  // namespace tarvek_server::inlay

namespace tarvek_server::server {

namespace ast = vlog_parser::ast;

// 1.9 ms median for the last 60 lines of a 1 MB file of instantiations
// (BM_InlayHints1MB, bench_inlay_hints, release): mostly the walk, which
// visits every instantiation; only those with a value in range are planned.
Outcome handle_inlay_hint(const state::Workspace& workspace, const params::InlayHintParams& p) {
  const state::Document* d = workspace.document(p.text_document.uri);
  if (d == nullptr) return empty_list();
  const convert::Positions positions = d->positions();
  const std::uint32_t start = positions.offset(p.range.start);
  const std::uint32_t end = std::max(start, positions.offset(p.range.end));
  inlay::Hints painter{{}, positions, workspace, {}, start, end};

  std::vector<ast::EnclosedInstantiation> entries;
  ast::collect_instantiations(d->file.items, std::nullopt, entries);
  std::vector<inlay::Candidate> candidates;
  for (const ast::EnclosedInstantiation& entry : entries) {
    const ast::Instantiation& inst = *entry.instantiation;
    if (inst.params) {
      inlay::parameter_candidates(*inst.params, candidates);
      painter.paint(candidates, inlay::ListKind::Parameters, inst.module);
    }
    for (const ast::Instance& instance : inst.instances) {
      inlay::port_candidates(instance, candidates);
      painter.paint(candidates, inlay::ListKind::Ports, inst.module);
    }
  }
  return painter.to_json();
}

}  // namespace tarvek_server::server

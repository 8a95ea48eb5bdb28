// Ready instantiations of the project's modules as completion items.

#include "tarvek_server/engines/instantiation_items.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "support/unicode.h"
#include "tarvek_server/project/candidates.h"

namespace tarvek_server::completion {
namespace {

namespace inst = vlog_refactor::instantiate;

std::string file_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == ".." || !support::is_valid_utf8(name)) return "?";
  return std::string(name);
}

std::string documentation(const inst::InstantiationPlan& plan) {
  std::string out;
  if (!plan.params.empty()) {
    out += "**Parameters**\n\n";
    for (const inst::PlanParam& p : plan.params) {
      out += p.value.empty() ? fmt::format("- `{}` — no default\n", p.name)
                             : fmt::format("- `{}` = `{}`\n", p.name, p.value);
    }
    out += "\n";
  }
  if (plan.ports.empty()) {
    out += "**Ports** — none\n";
  } else {
    out += "**Ports**\n\n";
    for (const inst::PlanPort& p : plan.ports) {
      out += fmt::format("- `{}`{}\n", p.label(), p.in_scope ? " — connected, same name in scope" : "");
    }
  }
  for (const std::string& note : plan.notes) out += fmt::format("\n⚠ {}\n", note);
  return out;
}

bool contains_ignore_case(std::string_view text, std::string_view query) {
  if (query.empty()) return true;
  for (std::size_t at = 0; at + query.size() <= text.size(); ++at) {
    if (candidates::starts_with_ignore_case(text.substr(at), query)) return true;
  }
  return false;
}

bool is_top_level_module(const vlog_semantic::workspace::WorkspaceIndex& index, std::string_view name) {
  const auto it = index.defs.find(name);
  return it != index.defs.end() && std::any_of(it->second.begin(), it->second.end(), [](const auto& d) {
           return d.kind == vlog_semantic::model::SymbolKind::Module;
         });
}

// The first `limit` names of `module_names(index, query)` and whether there
// are more. Completion asks on nearly every keystroke, and a short query
// matches most modules of a large project, so neither every matching symbol
// is listed and sorted nor the index's tree of definitions walked: the
// candidates (kept with the index, one entry per name and kind, contiguous)
// give the module names, and only the smallest few are ordered and checked
// to be top-level modules of the index.
std::pair<std::vector<std::string_view>, bool> first_module_names(
    const vlog_semantic::workspace::WorkspaceIndex& index, const candidates::Candidates& candidates,
    std::string_view query, std::size_t limit) {
  std::vector<std::string_view> matches;
  for (const candidates::Candidate& u : candidates.units) {
    if (u.kind == vlog_semantic::model::SymbolKind::Module && contains_ignore_case(u.name, query)) {
      matches.push_back(u.name);
    }
  }
  std::vector<std::string_view> names;
  for (auto first = matches.begin(); first != matches.end();) {
    const auto batch =
        std::min<std::ptrdiff_t>(matches.end() - first, static_cast<std::ptrdiff_t>(2 * limit + 2));
    std::nth_element(first, first + batch - 1, matches.end());
    std::sort(first, first + batch);
    for (auto it = first; it != first + batch; ++it) {
      if (!is_top_level_module(index, *it)) continue;
      if (names.size() == limit) return {std::move(names), true};
      names.push_back(*it);
    }
    first += batch;
  }
  return {std::move(names), false};
}

}  // namespace

json::Json item(const inst::InstantiationPlan& plan, std::string_view path, const inst::Layout& layout,
                bool snippets, const protocol::Range& range) {
  const bool as_snippet = snippets && !plan.has_escaped_identifier();
  std::string text =
      as_snippet ? plan.render_with(layout, snippet_placeholder, snippet_literal) : plan.render(layout);
  json::Json out(json::Json::value_t::object);
  out["label"] = plan.module;
  out["kind"] = item_kind::kModule;
  out["detail"] = fmt::format("instantiate `{}` — {}", plan.module, file_name(path));
  out["documentation"] = {{"kind", "markdown"}, {"value", documentation(plan)}};
  out["sortText"] = "0" + plan.module;
  out["filterText"] = plan.module;
  out["insertTextFormat"] = as_snippet ? 2 : 1;
  out["insertTextMode"] = 1;
  out["textEdit"] = {{"range", protocol::to_json(range)}, {"newText", std::move(text)}};
  return out;
}

void add_instantiations(const state::Workspace& workspace, const state::Document& document,
                        const InstantiationRequest& request, Items& items) {
  // The whole request: 4.0 ms median with 50,000 matching modules, 2.0 ms
  // when one matches (BM_CompletionModuleLevel*, bench_completion, release);
  // through module_names it took 80 ms, walking the index's tree 17 ms.
  const auto [names, more] =
      first_module_names(workspace.index(), workspace.candidates, request.prefix, kMaxInstantiations);
  if (more) items.set_incomplete();
  for (std::size_t k = 0; k < names.size(); ++k) {
    const auto path = inst::module_definition(workspace.index(), names[k]);
    if (!path) continue;
    // Shared with the source cache and hashed when read: a keystroke reads
    // and hashes no file that did not change.
    const source_cache::SourceCache::Text text = workspace.shared_text_of(*path);
    if (!text.text) continue;
    const auto& cached = workspace.instantiation_plan(*path, *text.text, text.hash, names[k]);
    if (!cached) continue;
    inst::InstantiationPlan plan = *cached;
    for (inst::PlanPort& p : plan.ports) {
      p.in_scope = inst::signal_visible(document.semantics, request.word_start, p.name);
    }
    items.push(item(plan, *path, *request.layout, request.snippets, items.range()));
  }
}

}  // namespace tarvek_server::completion

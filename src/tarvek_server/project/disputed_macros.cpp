#include "tarvek_server/project/disputed_macros.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "support/unicode.h"
#include "tarvek_server/project/includes.h"
#include "vlog_parser/lexer/built_names.h"
#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/lexer/macro_text.h"

namespace tarvek_server::state {

// What every request reads alike: which indexed files define a disputed
// macro, read once per index, and the define tables of the headers outside
// it, read once per text.
struct Workspace::DisputedKept {
  std::uint64_t stamp = 0;              // of the index read
  std::vector<std::uint32_t> disputed;  // the index's files that define one, ascending
  std::map<std::string, std::pair<std::shared_ptr<const std::string>, vlog_parser::defines::DefineTable>,
           std::less<>>
      headers;  // by path: the text read and its table
};

}  // namespace tarvek_server::state

namespace tarvek_server::disputed_macros {

namespace {

using vlog_parser::defines::Define;
using vlog_parser::defines::DefineTable;

bool any_disputed_in(const DefineTable& t) {
  return std::any_of(t.begin(), t.end(), [](const Define& d) { return d.disputed; });
}

// The workspace's kept reading, brought up to its index.
state::Workspace::DisputedKept& kept_of(const state::Workspace& workspace) {
  std::shared_ptr<state::Workspace::DisputedKept>& kept = workspace.disputed_kept();
  const std::uint64_t stamp = workspace.index_builder().stamp();
  if (!kept || kept->stamp != stamp) {
    kept = std::make_shared<state::Workspace::DisputedKept>();
    kept->stamp = stamp;
    const auto& defines = workspace.index().defines;
    for (std::uint32_t i = 0; i < defines.size(); ++i) {
      if (any_disputed_in(defines[i])) kept->disputed.push_back(i);
    }
  }
  return *kept;
}

// The define tables outside the document: the open documents' as their
// texts read now, then the index's of the files none of them holds, then
// those of the headers the document may include that the index does not
// hold, which `read` keeps.
std::vector<const DefineTable*> tables(const state::Workspace& workspace, const state::Document& document,
                                       state::Workspace::DisputedKept& kept, bool indexed) {
  std::vector<const DefineTable*> out;
  std::map<std::string, const state::Document*, includes::PathLess> open;
  for (const auto& [uri, d] : workspace.documents) {
    if (d.path) open.emplace(*d.path, &d);
    const bool own =
        &d == &document || (d.path && document.path && state::same_path(*d.path, *document.path));
    if (!own) out.push_back(&d.defines);
  }
  if (document.path) open.emplace(*document.path, &document);
  const auto& index = workspace.index();
  for (std::size_t i = 0; indexed && i < index.files.size() && i < index.defines.size(); ++i) {
    if (!open.contains(std::string_view(index.files[i]))) out.push_back(&index.defines[i]);
  }
  // Without them, only the disputed ones, which tell whether any is.
  for (const std::uint32_t i : indexed ? std::vector<std::uint32_t>{} : kept.disputed) {
    if (i < index.files.size() && !open.contains(std::string_view(index.files[i])))
      out.push_back(&index.defines[i]);
  }
  // The headers the document may include, through a chain too: the graph
  // knows the indexed files' directives, the others are read here.
  const includes::ExistsFn exists = workspace.disk_files();
  std::vector<std::string> pending;
  const auto follow = [&](std::optional<std::string_view> path, std::string_view text) {
    for (includes::ResolvedInclude& r : includes::resolved(workspace.includes, path, text, exists))
      pending.insert(pending.end(), r.paths.begin(), r.paths.end());
  };
  follow(document.path, *document.text);
  includes::PathSet reached;
  while (!pending.empty()) {
    std::string path = std::move(pending.back());
    pending.pop_back();
    if (!reached.insert(path).second) continue;
    const auto opened = open.find(std::string_view(path));
    const std::vector<std::string>* edges = workspace.includes.edges_of(path);
    if (edges != nullptr) pending.insert(pending.end(), edges->begin(), edges->end());
    if (opened != open.end()) {
      if (edges == nullptr) follow(path, *opened->second->text);
      continue;
    }
    if (workspace.includes.indexed().contains(std::string_view(path))) continue;
    const auto text = workspace.shared_text_of(path);
    if (!text.text) continue;
    if (edges == nullptr) follow(path, *text.text);
    auto [header, fresh] = kept.headers.try_emplace(path);
    if (fresh || header->second.first != text.text) {
      header->second.first = text.text;
      auto lexed = vlog_parser::lexer::tokenize(*text.text);
      header->second.second =
          lexed ? vlog_parser::defines::collect_defines(lexed->tokens(), *text.text) : DefineTable{};
    }
    out.push_back(&header->second.second);
  }
  return out;
}

// A definition that builds the names it invokes by pasting, or takes one
// from a parameter: it invokes each macro those names can spell.
struct Builder {
  std::string_view name;
  std::vector<std::string_view> parameters;
  std::vector<vlog_parser::macro_text::Invoked> built;
};

// The disputed definitions' names and those of the definitions that invoke
// one, at any depth.
std::unordered_set<std::string_view> closure(const std::vector<const DefineTable*>& tables) {
  std::unordered_set<std::string_view> out;
  std::vector<std::string_view> pending;
  std::unordered_map<std::string_view, std::vector<std::string_view>> invokers;
  std::vector<Builder> builders;
  for (const DefineTable* table : tables) {
    for (const Define& d : *table) {
      if (d.undef) continue;
      if (d.disputed && out.insert(d.name).second) pending.push_back(d.name);
      if (d.code().find('`') == std::string_view::npos) continue;
      Builder builder{d.name, {}, {}};
      vlog_parser::macro_text::each_invoked(
          d.code(),
          [&](const vlog_parser::macro_text::Invoked& invoked) {
            if (invoked.built()) {
              builder.built.push_back(invoked);
            } else {
              invokers[invoked.written].push_back(d.name);
            }
            return false;
          },
          &d);
      if (builder.built.empty()) continue;
      if (d.params) {
        for (const std::string& p : *d.params)
          builder.parameters.push_back(support::trim(std::string_view(p).substr(0, p.find('='))));
      }
      builders.push_back(std::move(builder));
    }
  }
  while (!pending.empty()) {
    const std::string_view name = pending.back();
    pending.pop_back();
    for (const Builder& b : builders) {
      if (out.contains(b.name)) continue;
      const bool spells = std::any_of(b.built.begin(), b.built.end(), [&](const auto& built) {
        return vlog_parser::macro_text::may_spell(built, b.parameters, name);
      });
      if (spells && out.insert(b.name).second) pending.push_back(b.name);
    }
    const auto found = invokers.find(name);
    if (found == invokers.end()) continue;
    for (const std::string_view invoker : found->second) {
      if (out.insert(invoker).second) pending.push_back(invoker);
    }
  }
  return out;
}

bool any_disputed(const std::vector<const DefineTable*>& tables) {
  return std::any_of(tables.begin(), tables.end(), [](const DefineTable* t) { return any_disputed_in(*t); });
}

}  // namespace

std::vector<std::string> elsewhere(const state::Workspace& workspace, const state::Document& document) {
  // Every index's define is read only where one of them is disputed: the
  // names that invoke it may be anywhere.
  state::Workspace::DisputedKept& kept = kept_of(workspace);
  if (!any_disputed(tables(workspace, document, kept, false))) return {};
  const std::vector<const DefineTable*> found = tables(workspace, document, kept, true);
  std::vector<std::string> out;
  for (const std::string_view name : closure(found)) out.emplace_back(name);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace tarvek_server::disputed_macros

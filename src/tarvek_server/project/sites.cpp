#include "tarvek_server/project/sites.h"

#include <optional>
#include <unordered_set>
#include <utility>

#include "vlog_parser/lexer/line_index.h"
#include "vlog_parser/tree/instantiations.h"

namespace tarvek_server::sites {

namespace ast = vlog_parser::ast;

namespace {

bool holds(TextRange outer, TextRange inner) { return outer.start <= inner.start && inner.end <= outer.end; }

// The index of the caller for `decl`, added on its first site.
std::uint32_t caller_of(const ast::ModuleDecl& decl, const convert::Positions& positions,
                        std::vector<Caller>& callers) {
  for (std::uint32_t i = static_cast<std::uint32_t>(callers.size()); i-- > 0;) {
    if (callers[i].range.start == decl.range.start && callers[i].range.end == decl.range.end) return i;
  }
  const TextRange name = decl.module->name_range;
  callers.push_back(Caller{std::string(decl.module->name), decl.range,
                           positions.range(holds(decl.range, name) ? decl.range : name),
                           positions.range(name)});
  return static_cast<std::uint32_t>(callers.size() - 1);
}

}  // namespace

namespace {

// The instantiations that have a site: inside a named declaration.
std::vector<ast::EnclosedInstantiation> entries_of(const ast::SourceFile& file) {
  std::vector<ast::EnclosedInstantiation> entries;
  ast::collect_instantiations(file.items, std::nullopt, entries);
  std::erase_if(entries, [](const ast::EnclosedInstantiation& e) {
    return !e.decl || e.decl->module->name_range.start == e.decl->module->name_range.end;
  });
  return entries;
}

FileSites sites_from(const std::vector<ast::EnclosedInstantiation>& entries,
                     const convert::Positions& positions) {
  FileSites out;
  out.sites.reserve(entries.size());
  for (const ast::EnclosedInstantiation& e : entries) {
    const std::uint32_t caller = caller_of(*e.decl, positions, out.callers);
    out.sites.push_back(
        Site{std::string(e.instantiation->module), caller, positions.range(e.instantiation->module_range)});
  }
  return out;
}

}  // namespace

FileSites sites_of(const ast::SourceFile& file) {
  const std::vector<ast::EnclosedInstantiation> entries = entries_of(file);
  if (entries.empty() || !file.text) return {};
  const std::string_view text = *file.text;
  const vlog_parser::line_index::LineIndex lines(text);
  const convert::LineTable table(text);
  return sites_from(entries, convert::Positions(text, lines, table));
}

FileSites sites_of(const ast::SourceFile& file, const convert::Positions& positions) {
  return sites_from(entries_of(file), positions);
}

void Table::put(std::string path, FileSites sites) {
  if (sites.sites.empty()) {
    files_.erase(path);
    return;
  }
  files_.insert_or_assign(std::move(path), std::move(sites));
}

void Table::keep_only(std::span<const std::string> paths) {
  std::unordered_set<std::string_view> kept(paths.begin(), paths.end());
  std::erase_if(files_, [&](const auto& entry) { return !kept.contains(entry.first); });
}

const FileSites* Table::find(std::string_view path) const {
  const auto it = files_.find(path);
  return it == files_.end() ? nullptr : &it->second;
}

}  // namespace tarvek_server::sites

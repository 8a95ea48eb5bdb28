#include "vlog_semantic/external.h"

#include <algorithm>

#include "vlog_semantic/index_overlay.h"

namespace vlog_semantic::workspace {

namespace {

namespace res = model::resolution;

// The definitions one path names, or null.
const std::vector<Def>* look_up(const WorkspaceIndex& index, std::string_view name, const model::Path& path) {
  if (!path.member) {
    auto it = index.defs.find(path.text);
    return it == index.defs.end() ? nullptr : &it->second;
  }
  const std::string_view text = path.text;
  return index.member(text.substr(0, text.find("::")), name);
}

const std::vector<Def>* look_up(const IndexOverlay& index, std::string_view name, const model::Path& path) {
  if (!path.member) return index.defs(path.text);
  const std::string_view text = path.text;
  return index.member(text.substr(0, text.find("::")), name);
}

template <typename Index>
ExternalTarget follow(const Index& index, std::string_view name, std::span<const model::Path> paths) {
  for (const model::Path& path : paths) {
    const std::vector<Def>* found = look_up(index, name, path);
    if (found == nullptr || found->empty()) continue;
    if (found->size() == 1) return target::Single{found->front()};
    return target::Multiple{*found};
  }
  return target::Missing{};
}

template <typename Index>
ExternalResolutions resolve(std::span<const model::Reference> references, const Index& index) {
  ExternalResolutions out;
  // Sized once: a generated file can leave tens of thousands of names open,
  // and growing the table step by step rehashed them all several times.
  out.targets.reserve(static_cast<std::size_t>(
      std::count_if(references.begin(), references.end(), [](const model::Reference& ref) {
        return std::holds_alternative<res::Paths>(ref.resolution) ||
               std::holds_alternative<res::Inherited>(ref.resolution);
      })));
  for (std::uint32_t i = 0; i < references.size(); ++i) {
    const model::Reference& ref = references[i];
    if (const auto* paths = std::get_if<res::Paths>(&ref.resolution)) {
      out.targets.emplace(model::ReferenceId{i}, follow(index, ref.name, paths->paths));
    } else if (const auto* inherited = std::get_if<res::Inherited>(&ref.resolution)) {
      ExternalTarget t = follow(index, ref.name, inherited->paths);
      if (!std::holds_alternative<target::Missing>(t))
        out.targets.emplace(model::ReferenceId{i}, std::move(t));
    }
  }
  return out;
}

bool contains(TextRange r, std::uint32_t offset) { return r.start <= offset && offset < r.end; }

std::optional<DefinitionSite> declaration_at(const Semantics& semantics, std::uint32_t offset) {
  for (const model::Symbol& sym : semantics.symbols) {
    if (contains(sym.name_range, offset)) return site::Local{&sym};
  }
  return std::nullopt;
}

}  // namespace

ExternalTarget follow_paths(const WorkspaceIndex& index, std::string_view name,
                            std::span<const model::Path> paths) {
  return follow(index, name, paths);
}

ExternalResolutions resolve_external(std::span<const model::Reference> references,
                                     const WorkspaceIndex& index) {
  return resolve(references, index);
}

ExternalResolutions resolve_external(std::span<const model::Reference> references,
                                     const IndexOverlay& index) {
  return resolve(references, index);
}

const ExternalTarget* ExternalResolutions::get(model::ReferenceId id) const {
  auto it = targets.find(id);
  return it == targets.end() ? nullptr : &it->second;
}

std::optional<DefinitionSite> ExternalResolutions::definition_of(const Semantics& semantics,
                                                                 std::uint32_t offset) const {
  for (std::uint32_t i = 0; i < semantics.references.size(); ++i) {
    const model::Reference& ref = semantics.references[i];
    if (!contains(ref.range, offset)) continue;
    if (const auto* local = std::get_if<res::Local>(&ref.resolution)) {
      if (model::index(local->symbol) < semantics.symbols.size())
        return site::Local{&semantics.symbol(local->symbol)};
    } else if (const ExternalTarget* t = get(model::ReferenceId{i})) {
      if (const auto* one = std::get_if<target::Single>(t)) return site::External{{&one->def, 1}};
      if (const auto* many = std::get_if<target::Multiple>(t); many && !many->defs.empty()) {
        return site::External{many->defs};
      }
    }
    break;  // only the first reference at the offset counts
  }
  return declaration_at(semantics, offset);
}

}  // namespace vlog_semantic::workspace

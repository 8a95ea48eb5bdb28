#include "vlog_refactor/references/references.h"

#include <algorithm>

#include "vlog_refactor/check/guard.h"
#include "vlog_refactor/scope/macro_args.h"

namespace vlog_refactor::references {

namespace model = vlog_semantic::model;

namespace {

// An occurrence must still spell the name: an open document may have changed
// since the analysis that found it.
bool spells(std::string_view text, TextRange r, std::string_view name) {
  if (r.start > r.end || r.end > text.size()) return false;
  if (!is_char_boundary(text, r.start) || !is_char_boundary(text, r.end)) return false;
  return scope::plain_name(text.substr(r.start, r.end - r.start)) == scope::plain_name(name);
}

}  // namespace

std::optional<std::vector<ProjectOccurrence>> find_references(std::span<const scope::Source> sources,
                                                              std::string_view path, std::uint32_t offset,
                                                              bool include_declaration, scope::Cache* cache) {
  const std::vector<scope::FileText> files = scope::file_texts(sources);
  return find_references(scope::Project{files, nullptr, cache}, path, offset, include_declaration);
}

std::optional<std::vector<ProjectOccurrence>> find_references(const scope::Project& project,
                                                              std::string_view path, std::uint32_t offset,
                                                              bool include_declaration) {
  scope::Scope scope = scope::Scope::build(project);
  const auto located = scope.locate(path, offset);
  if (!located) return std::nullopt;
  std::optional<TextRange> declaration;
  // A header declaring the name in each arm of a condition declares it
  // where it is pasted in the arm compiled there: the one left out is no
  // place of the name.
  std::vector<TextRange> left_out;
  if (const scope::Analysis* a = scope.analysis(located->file);
      a != nullptr && model::index(located->symbol) < a->semantics->symbols.size()) {
    declaration = scope.compiled_symbol(*located).name_range;
    const std::span<const TextRange> out = scope.left_out(*located);
    left_out.assign(out.begin(), out.end());
  }
  // A name its file declares again in the arms of its own conditions: the
  // places of the declaration asked for, in that file the one the name
  // there means, from another the one the design compiles, which is the
  // one other files see.
  const scope::ArmGroup* arms = scope.arm_group(located->file, located->symbol);
  std::size_t meant = 0;
  if (arms != nullptr) {
    const std::optional<std::uint32_t> asked = scope.index_of(path);
    meant = asked == located->file ? arms->meant_at(located->range.start) : arms->compiled;
    if (meant == scope::ArmGroup::kNone) return std::nullopt;  // located past the arms
    declaration = arms->declared[meant]->name_range;
  }
  auto found = scope.collect_occurrences(*located, true);
  if (!found) return std::nullopt;
  check::add_argument_uses(scope, *located, *found, std::nullopt);

  // The scope's sources are in path order, one per path: the order of the
  // sources is the order of the paths, without comparing them per occurrence
  // (16,000 uses of one member took half of a warm search so).
  std::stable_sort(found->begin(), found->end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<ProjectOccurrence> out;
  const auto files = scope.sources();
  for (auto& [source, ranges] : *found) {
    if (source >= files.size()) continue;
    if (!include_declaration && source == located->file && declaration) std::erase(ranges, *declaration);
    if (source == located->file)
      std::erase_if(ranges, [&](TextRange r) {
        return std::find(left_out.begin(), left_out.end(), r) != left_out.end();
      });
    if (arms != nullptr && source == located->file) {
      std::erase_if(ranges, [&](TextRange r) { return arms->meant_at(r.start) != meant; });
      if (include_declaration && std::find(ranges.begin(), ranges.end(), *declaration) == ranges.end())
        ranges.push_back(*declaration);
    } else if (arms != nullptr && meant != arms->compiled) {
      ranges.clear();
    }
    std::erase_if(ranges, [&](TextRange r) { return !spells(files[source].text, r, located->name); });
    std::sort(ranges.begin(), ranges.end(), [](TextRange a, TextRange b) {
      return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    ranges.erase(std::unique(ranges.begin(), ranges.end()), ranges.end());
    for (const TextRange r : ranges) out.push_back({std::string(files[source].path), r});
  }
  return out;
}

}  // namespace vlog_refactor::references

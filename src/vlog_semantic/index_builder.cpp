#include "vlog_semantic/index_builder.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "vlog_semantic/analyze.h"
#include "vlog_semantic/text_hash.h"

namespace vlog_semantic::workspace {

namespace {

// How the new list of files relates to the indexed one.
struct Plan {
  std::vector<std::uint64_t> hashes;                 // by new id
  std::vector<std::optional<std::uint32_t>> old_of;  // by new id: the unchanged old file
  std::vector<std::optional<std::uint32_t>> new_of;  // by old id: where an unchanged file goes
};

template <typename Record>
Plan plan(const std::vector<FileText>& ordered, const WorkspaceIndex& index,
          const std::vector<Record>& records) {
  std::unordered_map<std::string_view, std::uint32_t> old_ids;
  old_ids.reserve(index.files.size());
  for (std::uint32_t i = 0; i < index.files.size(); ++i) old_ids.emplace(index.files[i], i);
  Plan p{std::vector<std::uint64_t>(ordered.size()),
         std::vector<std::optional<std::uint32_t>>(ordered.size()),
         std::vector<std::optional<std::uint32_t>>(index.files.size())};
  for (std::uint32_t j = 0; j < ordered.size(); ++j) {
    p.hashes[j] = hash_text(ordered[j].text);
    auto it = old_ids.find(ordered[j].path);
    if (it == old_ids.end() || records[it->second].hash != p.hashes[j]) continue;
    p.old_of[j] = it->second;
    p.new_of[it->second] = j;
  }
  return p;
}

// Whether some unchanged file moves to another id.
bool shifts(const Plan& p) {
  for (std::uint32_t i = 0; i < p.new_of.size(); ++i) {
    if (p.new_of[i] && *p.new_of[i] != i) return true;
  }
  return false;
}

}  // namespace

// One changed file of 5,000 (40 MB): 10 to 15 ms on a busy 8-core machine,
// mostly hashing the unchanged texts (bench_index, BM_RebuildOneFile).
std::size_t IndexBuilder::update(std::span<const FileText> files, const AnalysedFn& on_analysed,
                                 const ProvidedFn& provided) {
  const std::vector<FileText> ordered = edit::ordered_files(files);
  const Plan p = plan(ordered, index_, records_);
  changes_ = IndexChanges{};
  changes_.all =
      std::none_of(p.old_of.begin(), p.old_of.end(), [](const auto& old) { return old.has_value(); });

  for (std::uint32_t i = 0; i < p.new_of.size(); ++i) {
    if (p.new_of[i]) continue;
    note_keys(records_[i].keys, index_.defines[i]);
    edit::remove_file(index_, FileId{i}, records_[i].keys);
  }
  if (shifts(p)) {
    std::vector<FileId> renumbered(p.new_of.size());
    for (std::uint32_t i = 0; i < p.new_of.size(); ++i) renumbered[i] = FileId{p.new_of[i].value_or(0)};
    edit::renumber(index_, renumbered);
  }

  std::vector<std::string> paths(ordered.size());
  std::vector<DefineTable> defines(ordered.size());
  std::vector<FileRecord> records(ordered.size());
  for (std::uint32_t j = 0; j < ordered.size(); ++j) {
    if (!p.old_of[j]) {
      paths[j] = ordered[j].path;
      continue;
    }
    paths[j] = std::move(index_.files[*p.old_of[j]]);
    defines[j] = std::move(index_.defines[*p.old_of[j]]);
    records[j] = std::move(records_[*p.old_of[j]]);
  }
  index_.files = std::move(paths);
  index_.defines = std::move(defines);
  records_ = std::move(records);

  std::size_t analysed = 0;
  for (std::uint32_t j = 0; j < ordered.size(); ++j) {
    if (p.old_of[j]) continue;
    DefineTable given;
    const Semantics* made = provided ? provided(ordered[j], given) : nullptr;
    std::optional<Semantics> own;
    if (made) {
      index_.defines[j] = std::move(given);
    } else {
      auto [tree, table] =
          parse_and_collect(ordered[j].text, [&](const vlog_parser::lexer::TokenList* tokens) {
            if (on_analysed) on_analysed(ordered[j], tokens);
          });
      own.emplace(analyze(tree, *tree.text));
      made = &*own;
      index_.defines[j] = std::move(table);
    }
    const Semantics& semantics = *made;
    records_[j].hash = p.hashes[j];
    edit::index_file(index_, FileId{j}, semantics, &records_[j].keys);
    records_[j].keys.defs.shrink();
    records_[j].keys.members.shrink();
    note_keys(records_[j].keys, index_.defines[j]);
    ++analysed;
  }
  return analysed;
}

void IndexBuilder::note_keys(const edit::FileKeys& keys, const DefineTable& defines) {
  if (changes_.all) return;
  keys.defs.each([&](std::string_view name) { changes_.defs.emplace_back(name); });
  std::string_view container;
  bool is_container = true;
  keys.members.each([&](std::string_view name) {
    if (std::exchange(is_container, !is_container)) {
      container = name;
    } else {
      changes_.members.emplace_back(container, name);
    }
  });
  for (const Define& d : defines) changes_.macros.push_back(d.name);
}

}  // namespace vlog_semantic::workspace

#include "vlog_semantic/index_builder.h"

#include <algorithm>
#include <atomic>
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
    p.hashes[j] = ordered[j].hash ? *ordered[j].hash : hash_text(ordered[j].text);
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

// Files a job gives each thread: enough that one long file does not leave
// the others idle at the end of a job, few enough that the analyses waiting
// to be indexed stay a small share of the index.
constexpr std::size_t kFilesPerThread = 4;

// Calls analyse(k, slot) for every k in [0, count) on the pool, one window
// of indices a job, and add(k, slot) for every k in order, where each slot
// holds what analyse left for k. Each job adds the window before its own on
// one of its tasks, so that the adding, which cannot be split, overlaps the
// analyses; only two windows of slots are filled at a time.
template <typename Slot, typename Analyse, typename Add>
void in_windows(support::WorkerPool& pool, std::size_t count, Analyse analyse, Add add) {
  const std::size_t window = kFilesPerThread * (pool.workers() + 1);
  std::vector<Slot> slots[2] = {std::vector<Slot>(window), std::vector<Slot>(window)};
  const auto add_window = [&](std::size_t start, std::vector<Slot>& done) {
    for (std::size_t k = 0; k < window && start + k < count; ++k) add(start + k, done[k]);
  };
  for (std::size_t start = 0, round = 0; start < count; start += window, ++round) {
    std::vector<Slot>& current = slots[round % 2];
    std::vector<Slot>& previous = slots[(round + 1) % 2];
    pool.for_each(std::min(window, count - start) + 1, [&](std::size_t k) {
      if (k > 0) {
        analyse(start + k - 1, current[k - 1]);
      } else if (round > 0) {
        add_window(start - window, previous);
      }
    });
  }
  if (count == 0) return;
  const std::size_t last = (count - 1) / window;
  add_window(last * window, slots[last % 2]);
}

}  // namespace

// One file analysed, waiting to be added to the index: what the index takes
// of its semantics, which are freed on the thread that made them.
struct IndexBuilder::Analysed {
  edit::FileDefs defs;
  DefineTable defines;
};

// One changed file of 5,000 (40 MB): 10 to 15 ms on a busy 8-core machine,
// mostly hashing the unchanged texts (bench_index, BM_RebuildOneFile). A cold
// build of those 5,000 files: 920 ms on one thread, 180 ms on eight, of
// which 45-65 ms adding to the index on one of them
// (BM_ColdUpdateSynthetic5000).
std::size_t IndexBuilder::update(std::span<const FileText> files, const ParseHooks& hooks,
                                 const ProvidedFn& provided, support::WorkerPool* pool) {
  const std::vector<FileText> ordered = edit::ordered_files(files);
  stamp_.value = Stamp::next();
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

  std::vector<std::uint32_t> todo;  // the files to analyse, by new id, in path order
  for (std::uint32_t j = 0; j < ordered.size(); ++j) {
    if (!p.old_of[j]) todo.push_back(j);
  }
  const auto analyse = [&](std::uint32_t j, Analysed& out) {
    out = Analysed{};
    if (const Semantics* given = provided ? provided(ordered[j], out.defines) : nullptr) {
      out.defs = edit::FileDefs(*given, FileId{j});
      return;
    }
    auto [tree, table] = parse_and_collect(ordered[j].text, [&](const vlog_parser::lexer::TokenList* tokens) {
      if (hooks.tokens) hooks.tokens(FileId{j}, ordered[j], tokens);
    });
    if (hooks.tree) hooks.tree(FileId{j}, ordered[j], tree);
    out.defs = edit::FileDefs(analyze(tree, *tree.text), FileId{j});
    out.defines = std::move(table);
  };
  // What the index did not take of a file is freed when its slot is next
  // analysed into, on a worker: freed here, on the one thread that adds, it
  // took a tenth of a cold build of 5,000 files on eight threads.
  const auto add = [&](std::uint32_t j, Analysed& file) { add_file(j, p.hashes[j], file); };
  if (pool == nullptr || pool->workers() == 0 || todo.size() < 2) {
    Analysed file;
    for (const std::uint32_t j : todo) {
      analyse(j, file);
      add(j, file);
    }
  } else {
    in_windows<Analysed>(
        *pool, todo.size(), [&](std::size_t k, Analysed& out) { analyse(todo[k], out); },
        [&](std::size_t k, Analysed& file) { add(todo[k], file); });
  }
  return todo.size();
}

void IndexBuilder::add_file(std::uint32_t id, std::uint64_t hash, Analysed& file) {
  index_.defines[id] = std::move(file.defines);
  records_[id].hash = hash;
  file.defs.insert_into(index_, &records_[id].keys);
  records_[id].keys.defs.shrink();
  records_[id].keys.members.shrink();
  records_[id].keys.exports.shrink();
  note_keys(records_[id].keys, index_.defines[id]);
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

std::uint64_t IndexBuilder::Stamp::next() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool IndexBuilder::built_from(std::span<const FileText> files) const {
  const std::vector<FileText> ordered = edit::ordered_files(files);
  if (ordered.size() != index_.files.size()) return false;
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    if (ordered[i].path != index_.files[i]) return false;
    const std::uint64_t hash = ordered[i].hash ? *ordered[i].hash : hash_text(ordered[i].text);
    if (hash != records_[i].hash) return false;
  }
  return true;
}

}  // namespace vlog_semantic::workspace

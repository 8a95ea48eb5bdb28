#include "vlog_semantic/index_overlay.h"

#include <algorithm>

#include "vlog_semantic/index_edit.h"

namespace vlog_semantic::workspace {

// Each model's definitions are read on the pool, then put into the overlay's
// own lists in the order given, as one by one: a hundred files' took 2.5 ms
// on one thread (bench_project, BM_CodeActionsAtPortFirst).
IndexOverlay::IndexOverlay(const WorkspaceIndex& base,
                           std::span<const std::pair<FileId, const Semantics*>> replaced,
                           support::WorkerPool* pool)
    : base_(&base) {
  std::vector<std::size_t> indexed;  // the first entry of each replaced file
  for (std::size_t k = 0; k < replaced.size(); ++k) {
    const FileId file = replaced[k].first;
    if (is_replaced(file)) continue;
    files_.insert(std::upper_bound(files_.begin(), files_.end(), file,
                                   [](FileId a, FileId b) { return index(a) < index(b); }),
                  file);
    indexed.push_back(k);
  }
  std::vector<edit::FileDefs> defs(indexed.size());
  support::for_each(pool, indexed.size(), [&](std::size_t i) {
    const auto& [file, semantics] = replaced[indexed[i]];
    defs[i] = edit::FileDefs(*semantics, file);
  });
  for (edit::FileDefs& d : defs) d.insert_into(own_, nullptr);
}

bool IndexOverlay::is_replaced(FileId file) const {
  return std::binary_search(files_.begin(), files_.end(), file,
                            [](FileId a, FileId b) { return index(a) < index(b); });
}

const std::vector<Def>* IndexOverlay::defs(std::string_view name) const {
  const auto b = base_->defs.find(name);
  const auto o = own_.defs.find(name);
  return merged(b == base_->defs.end() ? nullptr : &b->second, o == own_.defs.end() ? nullptr : &o->second,
                std::string(name));
}

const std::vector<Def>* IndexOverlay::member(std::string_view container, std::string_view name) const {
  std::string key(container);
  key += '\0';
  key += name;
  return merged(base_->member(container, name), own_.member(container, name), std::move(key));
}

// As `merged`, for the exports of a package.
const std::vector<Export>* IndexOverlay::exports_of(std::string_view package) const {
  const std::vector<Export>* base = base_->exports_of(package);
  const std::vector<Export>* own = own_.exports_of(package);
  if (!own && !stale_in(base)) return base;
  if (const auto done = merged_exports_.find(package); done != merged_exports_.end()) return &done->second;
  return &merged_exports_.emplace(std::string(package), merge(base, own)).first->second;
}

// Both lists are in file order, and the replaced files' entries come from
// `own` alone, so that merging by file gives the rebuilt index's list.
template <typename T>
std::vector<T> IndexOverlay::merge(const std::vector<T>* base, const std::vector<T>* own) const {
  std::vector<T> list;
  if (base)
    std::copy_if(base->begin(), base->end(), std::back_inserter(list),
                 [&](const T& d) { return !is_replaced(d.file); });
  const auto kept = static_cast<std::ptrdiff_t>(list.size());
  if (own) list.insert(list.end(), own->begin(), own->end());
  std::inplace_merge(list.begin(), list.begin() + kept, list.end(),
                     [](const T& a, const T& b) { return index(a.file) < index(b.file); });
  return list;
}

template <typename T>
bool IndexOverlay::stale_in(const std::vector<T>* base) const {
  return base && std::any_of(base->begin(), base->end(), [&](const T& d) { return is_replaced(d.file); });
}

const std::vector<Def>* IndexOverlay::merged(const std::vector<Def>* base, const std::vector<Def>* own,
                                             std::string key) const {
  if (!own && !stale_in(base)) return base;
  if (const auto done = merged_.find(key); done != merged_.end()) return &done->second;
  return &merged_.emplace(std::move(key), merge(base, own)).first->second;
}

}  // namespace vlog_semantic::workspace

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

// Both lists are in file order, and the replaced files' definitions come
// from `own` alone, so that merging by file gives the rebuilt index's list.
const std::vector<Def>* IndexOverlay::merged(const std::vector<Def>* base, const std::vector<Def>* own,
                                             std::string key) const {
  const auto stale = [&](const Def& d) { return is_replaced(d.file); };
  if (!own && (!base || std::none_of(base->begin(), base->end(), stale))) return base;
  if (const auto done = merged_.find(key); done != merged_.end()) return &done->second;
  std::vector<Def> list;
  if (base)
    std::copy_if(base->begin(), base->end(), std::back_inserter(list),
                 [&](const Def& d) { return !stale(d); });
  const auto kept = static_cast<std::ptrdiff_t>(list.size());
  if (own) list.insert(list.end(), own->begin(), own->end());
  std::inplace_merge(list.begin(), list.begin() + kept, list.end(),
                     [](const Def& a, const Def& b) { return index(a.file) < index(b.file); });
  return &merged_.emplace(std::move(key), std::move(list)).first->second;
}

}  // namespace vlog_semantic::workspace

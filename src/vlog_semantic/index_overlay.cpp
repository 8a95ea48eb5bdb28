#include "vlog_semantic/index_overlay.h"

#include <algorithm>

#include "vlog_semantic/index_edit.h"

namespace vlog_semantic::workspace {

IndexOverlay::IndexOverlay(const WorkspaceIndex& base,
                           std::span<const std::pair<FileId, const Semantics*>> replaced)
    : base_(&base) {
  for (const auto& [file, semantics] : replaced) {
    if (is_replaced(file)) continue;
    files_.insert(std::upper_bound(files_.begin(), files_.end(), file,
                                   [](FileId a, FileId b) { return index(a) < index(b); }),
                  file);
    edit::index_file(own_, file, *semantics, nullptr);
  }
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

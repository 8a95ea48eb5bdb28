/*
 * Keeps a single result with the inputs it was made from, and gives it back only when all of them
 * match. The document's text is compared by the address of the shared string, so equal bytes in a
 * new string count as a change.
 */
#include "tarvek_server/project/kept_actions.h"

#include <algorithm>

namespace tarvek_server::state {

const std::vector<json::Json>* KeptActions::find(std::string_view uri,
                                                 const std::shared_ptr<const std::string>& text,
                                                 std::uint32_t offset,
                                                 std::span<const CollectedSource> sources,
                                                 const OpenVersions& versions) const {
  if (!kept_ || kept_->uri != uri || kept_->text != text || kept_->offset != offset) return nullptr;
  if (kept_->versions != versions) return nullptr;
  // Given both ends, std::equal also fails on different lengths, so a source added, removed or
  // moved in the order is a miss.
  const bool same = std::equal(sources.begin(), sources.end(), kept_->sources.begin(), kept_->sources.end(),
                               [](const CollectedSource& a, const CollectedSource& b) {
                                 return a.text == b.text && a.path == b.path;
                               });
  return same ? &kept_->actions : nullptr;
}

void KeptActions::keep(std::string uri, std::shared_ptr<const std::string> text, std::uint32_t offset,
                       std::vector<CollectedSource> sources, OpenVersions versions,
                       std::vector<json::Json> actions) {
  kept_ = Kept{std::move(uri),     std::move(text),     offset,
               std::move(sources), std::move(versions), std::move(actions)};
}

}  // namespace tarvek_server::state

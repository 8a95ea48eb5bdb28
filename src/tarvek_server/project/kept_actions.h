#pragma once

// The port actions of the last code-action request that reached the
// refactorings, kept with everything they were made from, so that an editor
// asking again at the same place with nothing changed (it asks on every
// cursor move and after every publish) gets them without a new proof.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvek_server/project/state.h"
#include "tarvek_server/protocol/results.h"
#include "tarvek_server/transport/json_read.h"

namespace tarvek_server::state {

using protocol::OpenVersions;

class KeptActions {
 public:
  // The actions kept for the document `uri` at `offset`, when they were made
  // from its text `text` and from exactly `sources` (the same paths, in the
  // same order, with the same text objects) while the open documents had
  // exactly `versions`, which their edits carry; else null. Valid until the
  // next call of `keep`.
  const std::vector<json::Json>* find(std::string_view uri, const std::shared_ptr<const std::string>& text,
                                      std::uint32_t offset, std::span<const CollectedSource> sources,
                                      const OpenVersions& versions) const;
  // Keeps `actions`, made for the document `uri` whose text is `text` at
  // `offset` from `sources` while the open documents had `versions`, in
  // place of what was kept.
  void keep(std::string uri, std::shared_ptr<const std::string> text, std::uint32_t offset,
            std::vector<CollectedSource> sources, OpenVersions versions, std::vector<json::Json> actions);

 private:
  // The texts are held, not only their addresses: while they are kept no
  // other text can come to stand where one of them stood, so an equal
  // address always means the very text the actions were made from.
  struct Kept {
    std::string uri;
    std::shared_ptr<const std::string> text;
    std::uint32_t offset = 0;
    std::vector<CollectedSource> sources;
    OpenVersions versions;
    std::vector<json::Json> actions;
  };
  std::optional<Kept> kept_;
};

}  // namespace tarvek_server::state

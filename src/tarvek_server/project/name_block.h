#pragma once

// Copies of names made in one allocation, so that views of them stay valid
// however the block is moved, until it is destroyed: holding 60,000 names
// costs one allocation, not one each.

#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace tarvek_server::candidates {

class NameBlock {
 public:
  NameBlock() = default;
  // Copies `names`.
  explicit NameBlock(std::span<const std::string_view> names);

  // The copies, in the order given.
  std::span<const std::string_view> names() const { return views_; }

 private:
  std::unique_ptr<char[]> bytes_;
  std::vector<std::string_view> views_;
};

}  // namespace tarvek_server::candidates

#pragma once

// The collector every completion answer is assembled in. It keeps the three
// rules of an answer: at most kMaxItems items, one item per label (the first
// offered wins), and one replace range shared by all plain items.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "tarvek_server/protocol/results.h"
#include "tarvek_server/transport/json_read.h"

namespace tarvek_server::completion {

// The digit that starts every item's sortText, so groups list in this order.
enum class SortGroup : char {
  Instantiation = '0',
  Scope = '1',
  Workspace = '2',
  Template = '3',
  Keyword = '4',
  Word = '5',
};

inline constexpr std::size_t kMaxItems = 512;

// Protocol completion item kinds used here.
namespace item_kind {
inline constexpr int kText = 1;
inline constexpr int kFunction = 3;
inline constexpr int kField = 5;
inline constexpr int kVariable = 6;
inline constexpr int kClass = 7;
inline constexpr int kModule = 9;
inline constexpr int kKeyword = 14;
inline constexpr int kSnippet = 15;
inline constexpr int kEnumMember = 20;
inline constexpr int kConstant = 21;
inline constexpr int kTypeParameter = 25;
}  // namespace item_kind

// One completion request's items. Items are protocol CompletionItem objects.
class Items {
 public:
  // `line_end`: the document's (line_ends::style_of), with which the text an item inserts is written.
  explicit Items(protocol::Range range, std::string_view line_end = "\n")
      : range_(range), line_end_(line_end) {}

  const protocol::Range& range() const { return range_; }
  std::size_t size() const { return items_.size(); }
  bool full() const { return items_.size() >= kMaxItems; }
  bool incomplete() const { return incomplete_; }
  void set_incomplete() { incomplete_ = true; }
  bool seen(std::string_view label) const;

  // Offers a finished item (its "label" must be a string): refused when the
  // collector is full (marking the answer incomplete) or the label was seen.
  void push(json::Json item);
  // Offers a plain item whose text is its label, sorted as `group` + label.
  // Refuses before building anything.
  void simple(std::string_view label, int kind, SortGroup group, std::string detail);
  // Null when nothing was collected, else {"isIncomplete", "items"}.
  json::Json finish() &&;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::vector<json::Json> items_;
  std::unordered_set<std::string, Hash, std::equal_to<>> seen_;
  protocol::Range range_;
  std::string_view line_end_;
  bool incomplete_ = false;
};

// `text` written into a snippet as it stands: "$", "\" and "}" escaped by a backslash.
std::string snippet_literal(std::string_view text);

// The snippet tab stop `number` with `text` as its default: "${N}" for an
// empty text, else "${N:text}" with the text written as a snippet literal.
std::string snippet_placeholder(std::uint32_t number, std::string_view text);

}  // namespace tarvek_server::completion

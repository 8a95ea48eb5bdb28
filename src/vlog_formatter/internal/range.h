#pragma once

// Which items a range formatting lays out. The decision is taken once, on
// the unformatted text, by a planner in record mode over the selected line
// ranges; it is a list of picks in visiting order. Replaying those picks,
// item by item, on a text (the unformatted one, and again on the formatted
// one to prove it stable) gives the stretches to copy verbatim and the
// partially selected scopes, though offsets and line numbers have moved.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vlog_formatter/format.h"
#include "vlog_formatter/internal/fence_scan.h"
#include "vlog_parser/lexer/line_index.h"
#include "vlog_parser/tree/ast.h"

namespace vlog_formatter::range {

namespace pick {
// Copy the item verbatim.
struct Keep {
  friend bool operator==(const Keep&, const Keep&) = default;
};
// Lay the item out.
struct Format {
  friend bool operator==(const Format&, const Format&) = default;
};
// A module, interface, package or class selected in part: its inner items
// follow their own picks; its head and end lines are laid out when set, else
// copied.
struct Split {
  bool head = false;
  bool end = false;
  friend bool operator==(const Split&, const Split&) = default;
};
}  // namespace pick

// One per visited item or end-of-scope comment, in visiting order.
using Pick = std::variant<pick::Keep, pick::Format, pick::Split>;

// One partially selected module, interface, package or class of a replayed text.
struct Split {
  bool keep_head = false;
  std::uint32_t head_start = 0;  // the head's text: leading comments and header
  std::uint32_t head_end = 0;
  bool keep_end = false;
  std::uint32_t end_start = 0;  // the end's text: the end keyword's line to its same-line comments
  std::uint32_t end_end = 0;
  std::uint32_t item_start = 0;  // the start of the item's range, which names the item to the layout
  friend bool operator==(const Split&, const Split&) = default;
};

using format::LineRange;

// Follow picks recorded earlier; items past their end are kept.
struct Replay {
  std::vector<Pick> picks;
};
// Decide from the selected line ranges, sorted and merged by the caller.
struct Record {
  std::vector<LineRange> lines;
};
using Mode = std::variant<Replay, Record>;

// An item's start, moved back to its first leading comment.
std::uint32_t item_start(const vlog_parser::ast::Item& item);

// The start of the line of `offset` when only white space stands before it
// there; a byte-order mark at the start of the text counts as no text.
std::optional<std::uint32_t> own_line_start(std::string_view text, std::uint32_t offset);

// Regions sorted by start (the longer first on equal starts) with every
// region that starts before the end of the last kept one merged into it.
std::vector<fence::Region> normalize(std::vector<fence::Region> regions);

// The walk over a parsed text. Views `text`, which must outlive it, and the
// items and comments given to `scope`, only during that call.
class Planner {
 public:
  Planner(vlog_parser::line_index::LineIndex line_index, std::vector<fence::Region> fences,
          std::string_view text, Mode mode)
      : line_index_(std::move(line_index)), fences_(std::move(fences)), text_(text), mode_(std::move(mode)) {}

  // Visits the items and then the comments at the end of one scope,
  // descending into module, interface, package and class bodies. True when any of
  // them, at any depth, got a pick other than Keep.
  bool scope(std::span<const vlog_parser::ast::Item> items,
             std::span<const vlog_parser::ast::Comment> end_comments);

  // What record mode decided, one per visit.
  const std::vector<Pick>& picks() const { return picks_; }
  // Runs of kept items and comments, by scope; `normalize` makes them the layout's regions.
  const std::vector<fence::Region>& keep() const { return keep_; }
  const std::vector<Split>& splits() const { return splits_; }

 private:
  struct Run;
  struct Cut;
  std::optional<Cut> split_cut(const vlog_parser::ast::Item& item) const;
  Pick item_pick(std::size_t ordinal, const vlog_parser::ast::Item& item, const std::optional<Cut>& cut,
                 bool body_touched);
  Pick comment_pick(std::size_t ordinal, const vlog_parser::ast::Comment& comment);
  std::size_t take_ordinal();
  std::uint32_t line_of(std::uint32_t offset) const;
  bool touches(std::uint32_t start, std::uint32_t end) const;
  bool in_fence(std::uint32_t offset) const;

  vlog_parser::line_index::LineIndex line_index_;
  std::vector<fence::Region> fences_;
  std::vector<Pick> picks_;
  std::vector<fence::Region> keep_;
  std::vector<Split> splits_;
  std::string_view text_;
  Mode mode_;
  std::size_t ordinal_ = 0;
};

}  // namespace vlog_formatter::range

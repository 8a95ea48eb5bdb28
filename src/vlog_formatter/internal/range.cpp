/*
 * Sorts each item and end-of-scope comment of a parsed text into copied, laid out or split, and
 * gathers the copied stretches and the split scopes as it goes. `Planner::scope` drives the walk:
 * it numbers an item, looks for its cut, recurses into its body and only then asks for the item's
 * pick, because a touched child can turn its parent into a split. That number is the one link
 * between a recorded pick and its replay, so both modes must visit in the same order. Line numbers
 * matter in record mode alone; everything else works on byte offsets into the text.
 */
#include "vlog_formatter/internal/range.h"

#include <algorithm>

#include "support/unicode.h"

namespace vlog_formatter::range {

namespace {

namespace ast = vlog_parser::ast;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// An item's end with the comments on its last line.
std::uint32_t item_end(std::string_view text, const ast::Item& item) {
  return fence::with_trailing_comments(text, item.range.end);
}

// The body of a scope the planner descends into, if the item has one.
struct Body {
  std::span<const ast::Item> items;
  std::span<const ast::Comment> end_comments;
};

// An interface comes through here as a Module too. An item without a body here, such as a generate
// block or a function, is picked as a whole.
std::optional<Body> body_of(const ast::Item& item) {
  if (const auto* m = ast::get_if<ast::item::Module>(item.kind)) {
    return Body{m->items.span(), m->end_comments.span()};
  }
  if (const auto* p = ast::get_if<ast::item::Package>(item.kind)) {
    return Body{p->items.span(), p->end_comments.span()};
  }
  // A class is split like a module: a keystroke in one method must not
  // undo the hand layout of the others.
  if (const auto* c = ast::get_if<ast::item::Class>(item.kind)) {
    return Body{c->items.span(), c->end_comments.span()};
  }
  return std::nullopt;
}

// The first character at or after `offset` that is not white space, or the text's end.
std::uint32_t skip_white(std::string_view text, std::uint32_t offset) {
  // Steps by the decoded length, so white space that takes several bytes is passed whole.
  std::size_t at = offset;
  while (at < text.size()) {
    support::DecodedChar d = support::decode_utf8(text, at);
    if (!support::is_unicode_whitespace(d.code_point)) break;
    at += d.length;
  }
  return static_cast<std::uint32_t>(at);
}

}  // namespace

std::uint32_t item_start(const ast::Item& item) {
  // Attributes lie inside the item's range.
  std::uint32_t start = item.range.start;
  for (const ast::Comment& c : item.meta.leading()) start = std::min(start, c.start);
  return start;
}

// The head and end text of a scope that can be split.
struct Planner::Cut {
  // Offsets are half-open. Both starts are line starts, so the indentation belongs to the cut; the
  // head stops before the white space that precedes the body.
  std::uint32_t head_start = 0;
  std::uint32_t head_end = 0;
  std::uint32_t end_start = 0;
  std::uint32_t end_end = 0;
};

// The open run of kept items and comments in one scope.
struct Planner::Run {
  std::optional<fence::Region> open;

  // The first stretch fixes the run's anchor and the line it starts on. Later ones only move the
  // end, so whatever stands between two kept neighbours is copied with them.
  void extend(std::string_view text, std::uint32_t start, std::uint32_t end) {
    if (!open) open = fence::Region{start, fence::line_start(text, start), end};
    open->end = end;
  }
  void close(std::vector<fence::Region>& keep) {
    if (open) keep.push_back(*open);
    open.reset();
  }
};

std::optional<std::uint32_t> own_line_start(std::string_view text, std::uint32_t offset) {
  if (offset > text.size()) return std::nullopt;
  // Offset 0 is handled apart because `offset - 1` would wrap. In "ab\n  cd", offset 5 finds the
  // line break at 2 and gives 3; offset 6 gives nothing, since "c" stands before it.
  std::size_t nl = offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
  std::uint32_t start = nl == std::string_view::npos ? 0 : static_cast<std::uint32_t>(nl + 1);
  if (start == 0 && text.starts_with(kByteOrderMark) && offset >= kByteOrderMark.size()) {
    start = static_cast<std::uint32_t>(kByteOrderMark.size());
  }
  if (skip_white(text.substr(0, offset), start) != offset) return std::nullopt;
  return start;
}

std::vector<fence::Region> normalize(std::vector<fence::Region> regions) {
  std::sort(regions.begin(), regions.end(), [](const fence::Region& a, const fence::Region& b) {
    return a.start != b.start ? a.start < b.start : a.end > b.end;
  });
  std::vector<fence::Region> merged;
  for (const fence::Region& r : regions) {
    // The comparison is strict, so regions that merely touch stay apart: 0-10 and 5-15 become
    // 0-15, while 15-20 remains its own region.
    if (!merged.empty() && r.start < merged.back().end) {
      merged.back().end = std::max(merged.back().end, r.end);
      merged.back().anchor = std::min(merged.back().anchor, r.anchor);
    } else {
      merged.push_back(r);
    }
  }
  return merged;
}

bool Planner::scope(std::span<const ast::Item> items, std::span<const ast::Comment> end_comments) {
  bool touched = false;
  Run run;
  for (const ast::Item& item : items) {
    // Taken before the body is visited: a module with two items gets 0 and its items 1 and 2.
    const std::size_t ordinal = take_ordinal();
    std::optional<Cut> cut;
    bool body_touched = false;
    if (std::optional<Body> body = body_of(item)) {
      cut = split_cut(item);
      // Runs even when there is no cut, so that the ordinals after this item do not shift.
      body_touched = scope(body->items, body->end_comments);
    }
    const Pick pick = item_pick(ordinal, item, cut, body_touched);
    touched = touched || body_touched || !std::holds_alternative<pick::Keep>(pick);
    if (const auto* split = std::get_if<pick::Split>(&pick)) {
      // The flags flip here: a pick says what is laid out, a split what is copied. Reading `cut`
      // is valid because `item_pick` returns a Split only when there is one.
      splits_.push_back(Split{!split->head, cut->head_start, cut->head_end, !split->end, cut->end_start,
                              cut->end_end, item.range.start});
    }
    if (std::holds_alternative<pick::Keep>(pick)) {
      run.extend(text_, item_start(item), item_end(text_, item));
    } else {
      // Ends the run, so kept items on both sides of this one become two regions.
      run.close(keep_);
    }
  }
  for (const ast::Comment& c : end_comments) {
    const Pick pick = comment_pick(take_ordinal(), c);
    if (std::holds_alternative<pick::Keep>(pick)) {
      run.extend(text_, c.start, c.end);
    } else {
      touched = true;
      run.close(keep_);
    }
  }
  run.close(keep_);
  return touched;
}

// Finds the head and end only when both stand on lines apart from a non-empty body. For "module
// m;\n  wire a;\nendmodule" the head is 0 to 9 and the end 20 to 29.
std::optional<Planner::Cut> Planner::split_cut(const ast::Item& item) const {
  std::optional<Body> body = body_of(item);
  if (!body) return std::nullopt;
  Cut cut;
  std::optional<std::uint32_t> head = own_line_start(text_, item_start(item));
  if (!head) return std::nullopt;
  cut.head_start = *head;
  // The head runs up to the line of the body's first item or comment.
  std::uint32_t first = 0;
  if (!body->items.empty()) {
    first = item_start(body->items.front());
  } else if (!body->end_comments.empty()) {
    first = body->end_comments.front().start;
  } else {
    return std::nullopt;
  }
  std::optional<std::uint32_t> body_line = own_line_start(text_, first);
  if (!body_line) return std::nullopt;
  cut.head_end = static_cast<std::uint32_t>(support::trim_end(text_.substr(0, *body_line)).size());
  if (cut.head_start >= cut.head_end) return std::nullopt;
  // The end runs from the line of the end keyword, which must stand apart from the body.
  const std::uint32_t after_body =
      body->end_comments.empty() ? item_end(text_, body->items.back()) : body->end_comments.back().end;
  // The next text after the body is taken as the end keyword; it must still lie inside the item.
  const std::uint32_t keyword = skip_white(text_, after_body);
  if (keyword >= item.range.end) return std::nullopt;
  std::optional<std::uint32_t> end_line = own_line_start(text_, keyword);
  if (!end_line || *end_line < after_body) return std::nullopt;
  cut.end_start = *end_line;
  cut.end_end = item_end(text_, item);
  return cut;
}

Pick Planner::item_pick(std::size_t ordinal, const ast::Item& item, const std::optional<Cut>& cut,
                        bool body_touched) {
  if (const auto* replay = std::get_if<Replay>(&mode_)) {
    if (ordinal >= replay->picks.size()) return pick::Keep{};
    const Pick& recorded = replay->picks[ordinal];
    // The cut is computed afresh on this text; without one a split has no offsets to work with, so
    // the item is laid out whole.
    if (std::holds_alternative<pick::Split>(recorded) && !cut) return pick::Format{};
    return recorded;
  }
  Pick decided = pick::Keep{};
  // A format-off region wins over the selection.
  if (in_fence(item.range.start)) {
    decided = pick::Keep{};
  } else if (cut) {
    const bool head = touches(cut->head_start, cut->head_end);
    const bool end = touches(cut->end_start, cut->end_end);
    // With only an inner item selected this is a Split with both flags false: head and end are
    // copied.
    if (head || end || body_touched) decided = pick::Split{head, end};
  } else if (touches(item_start(item), item_end(text_, item))) {
    decided = pick::Format{};
  }
  picks_[ordinal] = decided;
  return decided;
}

Pick Planner::comment_pick(std::size_t ordinal, const ast::Comment& comment) {
  if (const auto* replay = std::get_if<Replay>(&mode_)) {
    return ordinal < replay->picks.size() ? replay->picks[ordinal] : Pick{pick::Keep{}};
  }
  Pick decided = pick::Keep{};
  if (!in_fence(comment.start) && touches(comment.start, comment.end)) decided = pick::Format{};
  picks_[ordinal] = decided;
  return decided;
}

std::size_t Planner::take_ordinal() {
  // Record mode holds the place until the item's body has been visited.
  if (std::holds_alternative<Record>(mode_)) picks_.push_back(pick::Keep{});
  return ordinal_++;
}

std::uint32_t Planner::line_of(std::uint32_t offset) const {
  const std::vector<std::uint32_t>& starts = line_index_.line_starts();
  const std::uint32_t at = std::min(offset, line_index_.len());
  return static_cast<std::uint32_t>(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin());
}

bool Planner::touches(std::uint32_t start, std::uint32_t end) const {
  const std::uint32_t first = line_of(start);
  const std::uint32_t last = line_of(end > 0 ? std::max(start, end - 1) : start);
  // Throws in replay mode, so callers must have returned from their replay branch before this.
  const auto& lines = std::get<Record>(mode_).lines;
  return std::any_of(lines.begin(), lines.end(),
                     [&](const LineRange& r) { return r.first <= last && r.second >= first; });
}

bool Planner::in_fence(std::uint32_t offset) const { return fence::region_at(fences_, offset) != nullptr; }

}  // namespace vlog_formatter::range

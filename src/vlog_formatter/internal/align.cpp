/*
 * Decides whether a run of rows is laid out in columns, and lays the cells out. `align_groups`
 * cuts the rows into groups, asks `admits_alignment` whether the input's own spacing calls for
 * columns, and keeps the offsets `plan` computes only if the padded rows fit the line. `render`
 * turns the cells of one row, with such offsets or without, into a document. The test reads the
 * source text at each row's `starts`, so these must be offsets into `text_`.
 */
#include "vlog_formatter/internal/align.h"

#include <algorithm>
#include <string>

#include "vlog_formatter/internal/fmt.h"

namespace vlog_formatter::align {

std::optional<std::uint32_t> flat_width(const doc::Doc& d) {
  if (d.hard || d.flat.newline) return std::nullopt;
  return d.flat.width;
}

// Two gaps of {1, 1} and rows of widths {3, 1, 2} and {5, 4, 1}, each with tail 1, give offsets 5
// + 1 = 6 and 6 + 4 + 1 = 11, and a width of 11 + 3 = 14.
Plan plan(std::span<const Row* const> rows, std::span<const Gap> gaps) {
  Plan p;
  std::uint32_t offset = 0;
  for (std::size_t k = 0; k < gaps.size(); ++k) {
    std::uint32_t widest = 0;
    for (const Row* r : rows) widest = std::max(widest, r->widths[k]);
    offset += widest + gaps[k].aligned;
    p.offsets.push_back(offset);
  }
  std::uint32_t last = 0;
  // Width and tail are added per row before the maximum is taken, since the last cell gets no
  // padding and its tail follows it directly.
  for (const Row* r : rows) last = std::max(last, r->widths.back() + r->tail);
  p.width = offset + last;
  return p;
}

const doc::Doc* render(doc::Arena& arena, std::span<const doc::Doc* const> cells, std::span<const Gap> gaps,
                       const Align* plan) {
  if (cells.empty()) return doc::concat(arena, {});
  const std::size_t n = cells.size() - 1;
  // Offsets made for another number of cells are dropped, which also keeps the index into the plan
  // below in range.
  if (plan != nullptr && plan->size() != n) plan = nullptr;
  std::vector<const doc::Doc*> out;
  out.reserve(cells.size() * 2);
  std::uint32_t column = flat_width(*cells[0]).value_or(0);
  out.push_back(cells[0]);
  for (std::size_t i = 1; i < cells.size(); ++i) {
    const Gap gap = i - 1 < gaps.size() ? gaps[i - 1] : Gap{1, 1};
    std::uint32_t spaces = gap.normal;
    if (plan != nullptr) {
      std::uint32_t target = (*plan)[i - 1];
      // The comparison keeps the unsigned subtraction from wrapping once the row is past its
      // column. With target 6, column 3 gives 3 spaces and column 6 gives the aligned gap.
      spaces = std::max(gap.aligned, target > column ? target - column : 0);
    }
    out.push_back(doc::text(arena, std::string(spaces, ' ')));
    out.push_back(cells[i]);
    column += spaces + flat_width(*cells[i]).value_or(0);
  }
  return doc::concat(arena, out);
}

}  // namespace vlog_formatter::align

namespace vlog_formatter::format {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Spaces and tabs directly before `offset`, and whether they reach the line start.
struct Before {
  std::uint32_t spaces = 0;
  bool own_line = false;
};

Before blanks_before(std::string_view text, std::uint32_t offset) {
  Before b;
  std::uint32_t at = std::min<std::uint32_t>(offset, static_cast<std::uint32_t>(text.size()));
  while (at > 0 && is_blank(text[at - 1])) {
    --at;
    ++b.spaces;
  }
  // The start of the text counts as a line start, like the place after a "\n".
  b.own_line = at == 0 || text[at - 1] == '\n';
  return b;
}

// Characters between the line start and `offset`.
std::uint32_t char_column(std::string_view text, std::uint32_t offset) {
  offset = std::min<std::uint32_t>(offset, static_cast<std::uint32_t>(text.size()));
  // The search begins one byte before `offset`, so a "\n" at `offset` itself is not taken for the
  // line's start; offset 0 has no such byte.
  std::size_t nl = offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
  std::size_t start = nl == std::string_view::npos ? 0 : nl + 1;
  return doc::char_count(text.substr(start, offset - start));
}

}  // namespace

bool Fmt::admits_alignment(std::span<const align::Row* const> rows, std::span<const align::Gap> gaps) const {
  if (rows.size() < 2) return false;
  const align::Row& first = *rows.front();
  bool same_widths = true;
  for (const align::Row* r : rows) {
    if (r->widths.size() != gaps.size() + 1 || r->starts.size() != gaps.size()) return false;
    if (r->widths[0] == 0) return false;
    if (r->widths[0] != first.widths[0]) same_widths = false;
    if (gaps.size() >= 2 && r->widths[1] != first.widths[1]) same_widths = false;
  }
  // Where the leading cells are equally wide in all rows, the columns line up with normal gaps
  // anyway, so the input's spacing is no sign of alignment.
  if (same_widths) return false;
  std::uint32_t largest_extra = 0;
  bool same_columns = true;
  for (std::size_t k = 0; k < gaps.size(); ++k) {
    const std::uint32_t column = char_column(text_, first.starts[k]);
    for (const align::Row* r : rows) {
      Before b = blanks_before(text_, r->starts[k]);
      if (b.own_line) return false;
      if (b.spaces > gaps[k].normal) largest_extra = std::max(largest_extra, b.spaces - gaps[k].normal);
      if (char_column(text_, r->starts[k]) != column) same_columns = false;
    }
  }
  // Four extra blanks in one gap are enough alone; fewer count only if each column starts at the
  // same place in all rows. "a   = 1" above "bcd = 2" has two extra blanks and both "=" in column
  // 4, so it is admitted.
  return largest_extra >= 4 || (largest_extra >= 1 && same_columns);
}

std::vector<std::optional<align::Align>> Fmt::align_groups(std::span<const std::optional<align::Row>> rows,
                                                           std::span<const bool> group_starts,
                                                           std::span<const align::Gap> gaps,
                                                           std::uint32_t depth) const {
  // Computed in 64 bits so that a deep nesting cannot wrap; an indentation that uses up the width
  // leaves 0.
  const std::uint64_t used = static_cast<std::uint64_t>(depth) * options_.indent;
  const std::uint64_t available = options_.width > used ? options_.width - used : 0;
  std::vector<std::optional<align::Align>> plans(rows.size());
  std::vector<const align::Row*> group;
  std::size_t i = 0;
  while (i < rows.size()) {
    if (!rows[i]) {
      ++i;
      continue;
    }
    const std::size_t begin = i;
    group.clear();
    // The first row joins without a look at its `group_starts` entry. A row without cells ends the
    // group and keeps no plan.
    group.push_back(&*rows[i++]);
    while (i < rows.size() && rows[i] && !group_starts[i]) group.push_back(&*rows[i++]);
    if (!admits_alignment(group, gaps)) continue;
    align::Plan p = align::plan(group, gaps);
    // All or nothing: if the widest padded row does not fit, the whole group keeps normal gaps.
    if (p.width > available) continue;
    for (std::size_t k = begin; k < i; ++k) plans[k] = p.offsets;
  }
  return plans;
}

}  // namespace vlog_formatter::format

#pragma once

// Column alignment of runs of similar one-line constructs. A construct that
// can print on one line becomes a row of cells; a group of rows is aligned
// only where the input already showed the author's alignment and the padded
// rows still fit (`Fmt::align_groups` decides, `plan` and `render` lay out).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vlog_formatter/internal/doc.h"

namespace vlog_formatter::align {

// One candidate row: the flat widths of its cells (at least one), the input
// byte offset at which each cell after the first began, and the width of
// what follows the last cell on its line (1 for a closing ";" or ",").
struct Row {
  std::vector<std::uint32_t> widths;
  std::vector<std::uint32_t> starts;
  std::uint32_t tail = 0;
};

// Spaces between two neighbouring cells: `normal` when the group is not
// aligned (and what the input is expected to have), `aligned` after the
// widest cell of the column when it is.
struct Gap {
  std::uint32_t normal = 1;
  std::uint32_t aligned = 1;
};

// The gaps of consecutive parameter declarations: keyword and type, name, "=" and value.
inline constexpr Gap kParamGaps[] = {{1, 1}, {1, 1}};

// The plan of an aligned row: per gap, the column (from the start of the
// row's first cell) at which the next cell starts.
using Align = std::vector<std::uint32_t>;

// The width of `d` printed flat, or nullopt when it cannot print on one line
// (it holds a hard line, a Raw or a MultiLineText).
std::optional<std::uint32_t> flat_width(const doc::Doc& d);

// The offsets of an aligned group and its total width (the last offset plus
// the widest last cell and tail). Requires rows with one start per gap.
struct Plan {
  Align offsets;
  std::uint32_t width = 0;
};
Plan plan(std::span<const Row* const> rows, std::span<const Gap> gaps);

// The cells of one row separated by spaces: the normal gaps without a plan,
// else padded to the plan's columns (never less than the aligned gap).
const doc::Doc* render(doc::Arena& arena, std::span<const doc::Doc* const> cells, std::span<const Gap> gaps,
                       const Align* plan);

}  // namespace vlog_formatter::align

// Column alignment: flat widths, the admission of a group, its plan and the
// rendering of rows, on a small input text whose spacing the rows point into.

#include "vlog_formatter/internal/align.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc_builders.h"
#include "vlog_formatter/internal/fmt.h"
#include "vlog_formatter/internal/printer.h"

namespace vlog_formatter {
namespace align_test {

using testing::B;

TEST(Align, FlatWidth) {
  B b;
  EXPECT_EQ(align::flat_width(*b.cat({b.t("ab"), b.line(), b.soft(), b.if_break("x"), b.group({b.t("é")})})),
            4u);
  EXPECT_EQ(align::flat_width(*b.cat({b.t("a"), b.hard()})), std::nullopt);
  EXPECT_EQ(align::flat_width(*b.mlt("a\nb")), std::nullopt);
  EXPECT_EQ(align::flat_width(*b.raw("a")), std::nullopt);
  EXPECT_EQ(align::flat_width(*b.blank()), std::nullopt);
}

TEST(Align, RenderPadsToThePlanAndNeverBelowTheAlignedGap) {
  B b;
  const align::Gap gaps[] = {{0, 1}};
  const doc::Doc* cells[] = {b.t(".clk"), b.t("(c)")};
  EXPECT_EQ(printer::print(*align::render(b.arena, cells, gaps, nullptr), 80, 2), ".clk(c)\n");
  const align::Align plan{8};
  EXPECT_EQ(printer::print(*align::render(b.arena, cells, gaps, &plan), 80, 2), ".clk    (c)\n");
  const align::Align short_plan{2};
  EXPECT_EQ(printer::print(*align::render(b.arena, cells, gaps, &short_plan), 80, 2), ".clk (c)\n");
  const align::Align wrong_size{8, 9};
  EXPECT_EQ(printer::print(*align::render(b.arena, cells, gaps, &wrong_size), 80, 2), ".clk(c)\n");
}

// Rows over "text": each row is written as its widths and the offsets in the
// text where its later cells begin.
struct AdmissionCase {
  const char* name;
  std::string text;
  std::vector<align::Row> rows;
  std::vector<bool> starts;
  std::uint32_t width;
  std::uint32_t depth;
  bool aligned;
};

TEST(Align, GroupAdmission) {
  // Two rows "aa<sp>x" and "b<sp>y" at offsets 0 and 8, varying only the spacing.
  const align::Gap one_gap[] = {{1, 1}};
  const AdmissionCase cases[] = {
      {"single spaces", "aa x;\nb y;\n", {{{2, 1}, {3}, 1}, {{1, 1}, {8}, 1}}, {false, false}, 80, 0, false},
      {"four extra spaces",
       "aa     x;\nb y;\n",
       {{{2, 1}, {7}, 1}, {{1, 1}, {12}, 1}},
       {false, false},
       80,
       0,
       true},
      {"three extra spaces, same columns",
       "aa   x;\nb    y;\n",
       {{{2, 1}, {5}, 1}, {{1, 1}, {13}, 1}},
       {false, false},
       80,
       0,
       true},
      {"three extra spaces, other columns",
       "aa    x;\nb  y;\n",
       {{{2, 1}, {6}, 1}, {{1, 1}, {12}, 1}},
       {false, false},
       80,
       0,
       false},
      {"equal first cells",
       "aa     x;\nbb y;\n",
       {{{2, 1}, {7}, 1}, {{2, 1}, {13}, 1}},
       {false, false},
       80,
       0,
       false},
      {"a group start cuts the run",
       "aa     x;\nb y;\n",
       {{{2, 1}, {7}, 1}, {{1, 1}, {12}, 1}},
       {false, true},
       80,
       0,
       false},
      {"a cell that began its line",
       "aa     x;\nb\n  y;\n",
       {{{2, 1}, {7}, 1}, {{1, 1}, {14}, 1}},
       {false, false},
       80,
       0,
       false},
      {"an empty first cell",
       "aa     x;\n y;\n",
       {{{2, 1}, {7}, 1}, {{0, 1}, {11}, 1}},
       {false, false},
       80,
       0,
       false},
      {"wrong cell count",
       "aa     x;\nb y;\n",
       {{{2, 1}, {7}, 1}, {{1, 1, 1}, {12, 13}, 1}},
       {false, false},
       80,
       0,
       false},
      // Aligned, the rows are "aa x;" wide: offset 3, last cell 1, tail 1.
      {"fits exactly",
       "aa     x;\nb y;\n",
       {{{2, 1}, {7}, 1}, {{1, 1}, {12}, 1}},
       {false, false},
       5,
       0,
       true},
      {"one character too wide",
       "aa     x;\nb y;\n",
       {{{2, 1}, {7}, 1}, {{1, 1}, {12}, 1}},
       {false, false},
       4,
       0,
       false},
      {"the depth takes its indentation",
       "aa     x;\nb y;\n",
       {{{2, 1}, {7}, 1}, {{1, 1}, {12}, 1}},
       {false, false},
       6,
       1,
       false},
  };
  for (const AdmissionCase& c : cases) {
    doc::Arena arena;
    format::Fmt fmt(c.text, {}, format::Options{c.width, 2}, arena);
    std::vector<std::optional<align::Row>> rows(c.rows.begin(), c.rows.end());
    auto starts = std::make_unique<bool[]>(c.starts.size());
    for (std::size_t i = 0; i < c.starts.size(); ++i) starts[i] = c.starts[i];
    auto plans =
        fmt.align_groups(rows, std::span<const bool>(starts.get(), c.starts.size()), one_gap, c.depth);
    ASSERT_EQ(plans.size(), rows.size()) << c.name;
    EXPECT_EQ(plans[0].has_value(), c.aligned) << c.name;
    EXPECT_EQ(plans[1].has_value(), c.aligned) << c.name;
    if (c.aligned) {
      EXPECT_EQ(*plans[0], align::Align{3}) << c.name;
    }
  }
}

TEST(Align, AbsentRowsEndGroupsAndPlansCoverTheWidestCells) {
  const std::string text = "aa     x;\nb y;\nnone;\nccc     z;\ndddd w;\n";
  doc::Arena arena;
  format::Fmt fmt(text, {}, format::Options{80, 2}, arena);
  const align::Gap gaps[] = {{1, 1}};
  std::vector<std::optional<align::Row>> rows{align::Row{{2, 1}, {7}, 1}, align::Row{{1, 1}, {12}, 1},
                                              std::nullopt, align::Row{{3, 1}, {29}, 1},
                                              align::Row{{4, 1}, {37}, 1}};
  const bool starts[] = {false, false, false, false, false};
  auto plans = fmt.align_groups(rows, starts, gaps, 0);
  EXPECT_EQ(plans[0], align::Align{3});
  EXPECT_EQ(plans[1], align::Align{3});
  EXPECT_EQ(plans[2], std::nullopt);
  EXPECT_EQ(plans[3], align::Align{5});
  EXPECT_EQ(plans[4], align::Align{5});
}

}  // namespace align_test
}  // namespace vlog_formatter

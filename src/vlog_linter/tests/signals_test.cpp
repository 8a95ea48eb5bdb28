// The signal table: declarations, drivers, reads, connections, opaque names
// and conditional directives of small modules, and its helpers.

#include "vlog_linter/signals.h"

#include <gtest/gtest.h>

#include "lint_fixture.h"
#include "signal_dump.h"
#include "vlog_semantic/analyze.h"

namespace vlog_linter::signals {
namespace signals_test {

using testing::Parsed;

// One module source and the complete table dump expected from it. The whole text is compared, so a
// surplus driver, read or opaque name fails a row just as a missing one does.
struct Row {
  std::string_view label;
  std::string source;
  std::string expected;  // testing::dump_table
};

TEST(Signals, Tables) {
  // The loop row shows how accesses are counted. For i, the reads are i < 4, i + 1 and q[i], which
  // makes 3, and the initialisation and the step each add a driver at the same 4:1. For j, the
  // step j++ adds a driver but no read, so only j < 4 counts. The q passed to g(k, q) is marked
  // conn instead of being counted as a read. A declaration marked nosym has neither a reads line
  // nor driver lines.
  const Row rows[] = {
      {"whole, partial and concatenated writes",
       "module m;\n"
       "logic x, a, b;\n"
       "s_t s;\n"
       "always_ff @(posedge c) x[0] <= 1;\n"
       "assign {a, b} = 2'b0;\n"
       "always_comb s.f = x;\n"
       "endmodule\n",
       "decl x 2:7 m0\n  reads 1\n  driver always @4:1 part\n"
       "decl a 2:10 m0\n  reads 0\n  driver continuous @5:1\n"
       "decl b 2:13 m0\n  reads 0\n  driver continuous @5:1\n"
       "decl s 3:5 m0\n  reads 0\n  driver always @6:1 part\n"
       "opaque names: \nimplicit: \nconditionals:\n"},
      {"a call's arguments lie in a connection range; the other read counts",
       "module m;\n"
       "logic x, y;\n"
       "task t(input logic v); endtask\n"
       "always @* begin t(x); y = x; end\n"
       "endmodule\n",
       "decl x 2:7 m0\n  reads 1 conn\n"
       "decl y 2:10 m0\n  reads 0\n  driver always @4:1\n"
       "opaque names: \nimplicit: \nconditionals:\n"},
      {"driver kinds",
       "module m;\n"
       "logic a = 1'b0, b, c, d;\n"
       "event e;\n"
       "initial b = 0;\n"
       "final c = 1;\n"
       "function void f(); d = 0; endfunction\n"
       "always @* begin -> e; force a = 1; release b; deassign c; end\n"
       "generate if (1) begin assign d = 1; end endgenerate\n"
       "endmodule\n",
       "decl a 2:7 m0 init\n  reads 0\n  driver initializer @2:7\n  driver force @7:1\n"
       "decl b 2:17 m0\n  reads 0\n  driver initial @4:1\n  driver proc-assign @7:1\n"
       "decl c 2:20 m0\n  reads 0\n  driver initial @5:1\n  driver proc-assign @7:1\n"
       "decl d 2:23 m0\n  reads 0\n  driver subroutine @6:1\n  driver continuous @8:23 gen\n"
       "decl e 3:7 m0\n  reads 0\n  driver trigger @7:1\n"
       "opaque names: \nimplicit: \nconditionals:\n"},
      {"loop initialisations and steps",
       "module m;\n"
       "integer i, j;\n"
       "logic [3:0] q;\n"
       "always @* for (i = 0; i < 4; i = i + 1) q[i] = 0;\n"
       "always @* for (j = 0; j < 4; j++) ;\n"
       "always @* for (int k = 0; k < 4; g(k, q)) ;\n"
       "endmodule\n",
       "decl i 2:9 m0\n  reads 3\n  driver always @4:1\n  driver always @4:1\n"
       "decl j 2:12 m0\n  reads 1\n  driver always @5:1\n  driver always @5:1\n"
       "decl q 3:13 m0\n  reads 0 conn\n  driver always @4:1 part\n"
       "opaque names: \nimplicit: \nconditionals:\n"},
      {"instances: .* makes the module opaque, .name is an implicit connection",
       "module top;\n"
       "logic a, b;\n"
       "sub u1 (.a, .b(b));\n"
       "sub u2 (.*);\n"
       "endmodule\n"
       "module other;\n"
       "logic d;\n"
       "sub u3 (d);\n"
       "and g1 (d, d, d);\n"
       "endmodule\n",
       "decl a 2:7 m0 opaque\n  reads 0\n"
       "decl b 2:10 m0 opaque\n  reads 0 conn\n"
       "decl d 7:7 m1\n  reads 0 conn\n"
       "opaque names: \nimplicit: a\nconditionals:\n"},
      {"interfaces, packages and classes are not scanned",
       "interface bus; logic x; endinterface\n"
       "package p; logic y; endpackage\n"
       "class c; logic v; endclass\n"
       "module m; logic z; endmodule\n",
       "decl z 4:17 m0\n  reads 0\nopaque names: \nimplicit: \nconditionals:\n"},
      {"include directive, macro words and conditional directives",
       "module m;\n"
       "`include \"defs.vh\"\n"
       "logic a;\n"
       "endmodule\n"
       "module n;\n"
       "logic s, t;\n"
       "`M(s, 8'hff, 4'd9)\n"
       "`ifdef FOO\n"
       "assign t = 0;\n"
       "`else\n"
       "`endif\n"
       "endmodule\n",
       "decl a 3:7 m0 opaque\n  reads 0\n"
       "decl s 6:7 m1 opaque\n  reads 0\n"
       "decl t 6:10 m1\n  reads 0\n  driver continuous @9:1\n"
       "opaque names: FOO M defs else endif ifdef include s vh\nimplicit: \n"
       "conditionals: 8:1 10:1 11:1\n"},
      {"attributes, clocking signal groups and unparsed statements",
       "module m;\n"
       "(* keep = \"yes\" *) logic k;\n"
       "logic a, b, c;\n"
       "clocking cb @(posedge clk); input a; endclocking\n"
       "always @* begin b = 1; `TRACE(c) end\n"
       "endmodule\n",
       "decl k 2:26 m0\n  reads 0\n"
       "decl a 3:7 m0 opaque\n  reads 1\n"
       "decl b 3:10 m0\n  reads 0\n  driver always @5:1\n"
       "decl c 3:13 m0 opaque\n  reads 0\n"
       "opaque names: TRACE a c keep yes\nimplicit: \nconditionals:\n"},
      {"a data declaration repeating a port's name has no symbol",
       "module m(q);\n"
       "output q;\n"
       "reg q;\n"
       "wire w = q;\n"
       "endmodule\n",
       "decl q 3:5 m0 nosym\n"
       "decl w 4:6 m0 net init\n  reads 0\n  driver initializer @4:6\n"
       "opaque names: \nimplicit: \nconditionals:\n"},
  };
  for (const auto& row : rows) {
    const Parsed p(row.source);
    // The table is kept in this context once signals() has built it, so the context has to live as
    // long as the reference handed to dump_table.
    auto ctx = p.context();
    // The table works with byte offsets; the line index of p turns them into the line:column pairs
    // of the dump.
    EXPECT_EQ(testing::dump_table(ctx.signals(), p.lines()), row.expected) << row.label << "\n" << row.source;
  }
}

// A reference from signals() has to stay usable over later calls: the second call must return the
// address of the first, and the table is found in signal_table after the first.
TEST(Signals, BuiltOnceAndKept) {
  const Parsed p("module m; logic a; endmodule\n");
  auto ctx = p.context();
  const Signals* first = &ctx.signals();
  EXPECT_TRUE(ctx.signal_table.has_value());
  EXPECT_EQ(&ctx.signals(), first);
  // Read through the pointer taken before the second call, so the content behind the early
  // reference is checked too.
  EXPECT_EQ(first->decls.size(), 1u);
}

// The context is given a model made outside it. borrow_semantics() comes before signals() because
// the table is built on first use and kept from then on.
TEST(Signals, BuiltFromTheBorrowedModel) {
  const Parsed p("module m; logic a; assign a = 1; endmodule\n");
  // Declared before the context, so it is destroyed after it and outlives whatever the context
  // holds of it.
  const auto model = vlog_semantic::analyze(p.parsed().file, p.text());
  auto ctx = p.context();
  ctx.borrow_semantics(model);
  const Signals& table = ctx.signals();
  // Checked after the table was built: building it must not have replaced the borrowed model with
  // another one.
  EXPECT_TRUE(std::holds_alternative<context::semantics_cell::Borrowed>(ctx.semantics_cell));
  // Fatal on failure, because the lines below index decls[0]; the next check is fatal for the same
  // reason, as symbol is dereferenced after it.
  ASSERT_EQ(table.decls.size(), 1u);
  ASSERT_TRUE(table.decls[0].symbol);
  // The id stored in the declaration is looked up in the test's own model, which ties the table's
  // ids to that model.
  EXPECT_EQ(model.symbol(*table.decls[0].symbol).name, "a");
  EXPECT_EQ(table.usage(*table.decls[0].symbol).drivers.size(), 1u);
}

TEST(Signals, ConditionalsNeedTheExactLowerCaseWord) {
  const Parsed p("`IFDEF X\n`ifdefx Y\n`ifndef Z\n`elsif W\n`endif\n");
  auto ctx = p.context();
  EXPECT_EQ(testing::dump_table(ctx.signals(), p.lines()),
            "opaque names: IFDEF W Z elsif endif ifdefx ifndef\nimplicit: \nconditionals: 3:1 4:1 5:1\n");
}

// A name counts as intentionally unused when it begins with an underscore or contains "unused" in
// any letter case. A trailing underscore is not enough, and an escaped identifier begins with its
// backslash, so the underscore in "\_esc " is not at the front.
TEST(Signals, IntentionallyUnused) {
  const std::pair<std::string_view, bool> rows[] = {
      {"", false},          {"_x", true},     {"_", true},        {"NOT_UNUSED", true},
      {"sig_unused", true}, {"UnUsEd", true}, {"use", false},     {"unuse", false},
      {"x_", false},        {"data", false},  {"\\_esc ", false}, {"unused", true},
  };
  for (const auto& [name, expected] : rows) EXPECT_EQ(intentionally_unused(name), expected) << name;
}

// Ranges are half-open. merge() sorts them and joins those that overlap or touch: {5,9}, {1,3},
// {3,4} becomes {1,4}, {5,9}, since 3 ends one range and starts the next. An empty range is
// absorbed by a neighbour it touches, as {4,4} is by {4,6}, but stays when it stands alone, as
// {7,7} does.
TEST(Signals, MergeAndContains) {
  struct MergeRow {
    std::vector<TextRange> in;
    std::vector<TextRange> out;
  };
  const MergeRow rows[] = {
      {{{5, 9}, {1, 3}, {3, 4}}, {{1, 4}, {5, 9}}},
      {{}, {}},
      {{{2, 8}, {3, 4}}, {{2, 8}}},
      {{{4, 4}, {4, 6}, {7, 7}}, {{4, 6}, {7, 7}}},
      {{{0, 2}, {2, 2}, {2, 5}}, {{0, 5}}},
  };
  for (const auto& row : rows) {
    // merge() works in place, so it gets a copy and the row stays as it was written.
    auto ranges = row.in;
    merge(ranges);
    // Fatal on a mismatch, since the loop below indexes both lists with the same i.
    ASSERT_EQ(ranges.size(), row.out.size()) << "input of " << row.in.size() << " ranges";
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      EXPECT_EQ(ranges[i].start, row.out[i].start);
      EXPECT_EQ(ranges[i].end, row.out[i].end);
    }
  }
  // Sorted and disjoint, the form merge() produces. The empty range at the end checks that such a
  // range contains nothing, not even its own start.
  const std::vector<TextRange> merged = {{1, 4}, {5, 9}, {12, 12}};
  // Each end is probed on both sides: 3 is the last offset inside {1,4} and 4 is already outside,
  // though 5 is in again.
  const std::pair<std::uint32_t, bool> probes[] = {{0, false}, {1, true}, {3, true},  {4, false},
                                                   {5, true},  {8, true}, {9, false}, {12, false}};
  for (const auto& [offset, expected] : probes) EXPECT_EQ(contains(merged, offset), expected) << offset;
}

}  // namespace signals_test
}  // namespace vlog_linter::signals

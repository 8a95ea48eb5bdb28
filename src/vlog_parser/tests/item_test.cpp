// The item dispatcher: keyword groups, identifier-led look-ahead, bind
// look-ahead, attributes, conditional-region rescan, recovery and limits.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vlog_parser/tests/item_fixture.h"

namespace vlog_parser {
namespace item_test {

using testing::first_unconserved_comment;
using testing::strict_tree;
using testing::text_of;
using testing::tolerant_tree;

// The position in this array is the variant index of an item's kind, so the order must match the
// alternatives of that variant exactly. Inserting a kind in the middle of the variant without
// inserting its name here shifts the later names, and tests then report a wrong kind instead of
// failing to compile. Too few names would also compile, leaving empty strings at the end.
constexpr std::array<std::string_view, 33> kKindNames = {
    "Module",   "Package",  "Directive",     "MacroCall",         "ElabTask", "Import",     "Export",
    "TimeUnit", "Typedef",  "ParamDecl",     "DataDecl",          "PortDecl", "ContAssign", "Always",
    "Initial",  "Final",    "Instantiation", "GateInstantiation", "Bind",     "Genvar",     "Generate",
    "GenIf",    "GenFor",   "GenCase",       "Function",          "Task",     "LetDecl",    "Class",
    "Modport",  "Clocking", "Verbatim",      "Defparam",          "Unparsed"};

// The kinds of the top-level items of a strict parse, or its error.
std::string kinds(const std::string& source) {
  auto parsed = parse_source(text_of(source));
  // The error text stands alone: names of items read before the failure are dropped, and the
  // "error: " prefix that `strict_tree` adds is absent. Rows that expect a failure therefore begin
  // directly with "parse error: line:column:".
  if (!parsed.ok()) return parsed.error().display();
  std::string out;
  for (const ast::Item& it : parsed.value().items) {
    if (!out.empty()) out += ' ';
    // `index()` is the zero-based alternative held by the variant, so 0 gives "Module" and 10
    // gives "DataDecl".
    out += kKindNames[it.kind.index()];
  }
  return out;
}

// `expected` holds either the kind names joined by single spaces, one for each top-level item, or
// the complete error text. Nested items do not show up in it.
struct Row {
  std::string source;
  std::string expected;
};

void check_kinds(const std::vector<Row>& rows) {
  // A non-fatal check lets the remaining rows run after a mismatch, and the streamed source tells
  // which row failed.
  for (const Row& row : rows) EXPECT_EQ(kinds(row.source), row.expected) << row.source;
}

// The position is fixed at 1:1 and the word appears both as the leading keyword and as the token
// found. This fits sources whose very first token is the rejected keyword; an offending word
// further on needs its message written out.
std::string unsupported(std::string_view word) {
  return fmt::format("parse error: 1:1: unsupported construct starting with keyword `{}` (found \"{}\")",
                     word, word);
}

// Several rows come in pairs because the first keyword does not settle the kind. `interface` gives
// a Module unless `class` follows, `import` gives a Function when a DPI string and a prototype
// follow, `virtual` leads to a DataDecl or a Class, and `default` is accepted before `clocking`
// but rejected before `x`. An error at the end of the text points one column past the last
// character: "parameter P = 1" has 15 characters, so the missing `;` is reported at 1:16.
TEST(Dispatch, KeywordGroups) {
  check_kinds({
      {"module m; endmodule", "Module"},
      {"macromodule m; endmodule", "Module"},
      {"interface i; endinterface", "Module"},
      {"interface class ic; endclass", unsupported("interface")},
      {"package p; endpackage", "Package"},
      {"import p::*, q::x;", "Import"},
      {"import \"DPI-C\" function void f();", "Function"},
      {"export p::*;", "Export"},
      {"timeunit 1ns; timeprecision 1ps;", "TimeUnit TimeUnit"},
      {"typedef logic [3:0] nib;", "Typedef"},
      {"parameter P = 1; localparam L = 2;", "ParamDecl ParamDecl"},
      {"parameter P = 1", "parse error: 1:16: expected `;` (found \"<eof>\")"},
      {"input a; output b; inout c;", "PortDecl PortDecl PortDecl"},
      {"assign y = a;", "ContAssign"},
      {"always @(a) b = a; always_comb b = a; always_ff @(posedge c) q <= d; always_latch if (e) q = d;",
       "Always Always Always Always"},
      {"initial x = 1; final x = 1;", "Initial Final"},
      {"genvar i;", "Genvar"},
      {"generate endgenerate", "Generate"},
      {"if (1) assign y = a;", "GenIf"},
      {"for (i = 0; i < 2; i++) assign y = a;", "GenFor"},
      {"case (s) 0: assign y = a; endcase", "GenCase"},
      {"function void f(); endfunction", "Function"},
      {"task t; endtask", "Task"},
      {"let l = 1;", "LetDecl"},
      {"class c; endclass", "Class"},
      {"modport mp (input a);", "Modport"},
      {"clocking cb @(posedge clk); endclocking", "Clocking"},
      {"default clocking cb @(posedge clk); endclocking", "Clocking"},
      {"default x;", unsupported("default")},
      {"assert property (p);", "Verbatim"},
      {"l1: assume property (p) else $error;", "Verbatim"},
      {"cover sequence (s);", unsupported("cover")},
      {"property p; a |-> b; endproperty", "Verbatim"},
      {"sequence s; a ##1 b; endsequence : s", "Verbatim"},
      {"constraint c { x > 0; }", "Verbatim"},
      {"covergroup cg; endgroup", "Verbatim"},
      {"defparam a.b = 1;", "Defparam"},
      {"static int x; const int w = 8; var logic v; automatic int k;", "DataDecl DataDecl DataDecl DataDecl"},
      {"virtual interface bus vif;", "DataDecl"},
      {"virtual class c; endclass", "Class"},
      {"pure virtual function void f();", "Function"},
      {"extern task t();", "Task"},
      {"and (y, a, b); rtranif1 (a, b, c);", "GateInstantiation GateInstantiation"},
      {"wire w; logic [1:0] l; struct packed {logic a;} s; enum {A} e; shortreal r; tri0 t;",
       "DataDecl DataDecl DataDecl DataDecl DataDecl DataDecl"},
      {"program p; endprogram", unsupported("program")},
      {"primitive p; endprimitive", unsupported("primitive")},
      {"specify endspecify", unsupported("specify")},
      {"begin end", unsupported("begin")},
      {"endmodule", unsupported("endmodule")},
      {"else", unsupported("else")},
  });
}

TEST(Dispatch, OtherLeadingTokens) {
  check_kinds({
      {"`define X 1\n`timescale 1ns/1ps\n`include \"a.vh\"\n", "Directive Directive Directive"},
      {"`ifdef A\nwire a;\n`endif\nwire b;", "Directive DataDecl Directive DataDecl"},
      {"`define BAR(a) a /* c */ + 1\nwire b;", "Directive DataDecl"},
      {"`define A 1\rwire a; // c\rwire b;", "Directive DataDecl DataDecl"},
      {"`MACRO\n", "MacroCall"},
      // A lone "\r" ends a line as "\n" does: the macro use ends its item.
      {"`MACRO\nfoo bar;", "MacroCall DataDecl"},
      {"`MACRO\rfoo bar;", "MacroCall DataDecl"},
      {"`MACRO(a, b);", "MacroCall"},
      {"`MACRO (a,\n b);", "MacroCall"},
      {"$error(\"bad\"); $fatal(1, \"x\"); $warning; $info(\"i\");", "ElabTask ElabTask ElabTask ElabTask"},
      {"$display(\"x\");", "parse error: 1:1: expected item (found \"$display\")"},
      {"42;", "parse error: 1:1: expected item (found \"42\")"},
      {"\"s\";", "parse error: 1:1: expected item (found \"\\\"s\\\"\")"},
      {";", "parse error: 1:1: expected item (found \";\")"},
      {"restrict property (p);", "Verbatim"},
      {"lbl: restrict property (p);", "Verbatim"},
  });
}

// After a type name, the token behind the declared name decides: `(` makes an instantiation, while
// `;` or `=` makes a declaration. A parameter list or one range after the instance name does not
// change this. With two ranges, as in `cell u0 [0:1][0:3] (`, the text is read as a declaration,
// so the error is a missing `;` at column 20, where the parenthesis stands. A name with nothing
// usable after it is reported at the name itself.
TEST(Dispatch, IdentifierLedLookAhead) {
  check_kinds({
      {"foo u1 (.a(b));", "Instantiation"},
      {"foo x;", "DataDecl"},
      {"foo x = 1;", "DataDecl"},
      {"foo u1 [3:0] (.a(b));", "Instantiation"},
      {"foo [3:0] x;", "DataDecl"},
      {"p::t x;", "DataDecl"},
      {"lib::fifo u0 (.a(b));", "Instantiation"},
      {"m #(8) u1 (.a(b));", "Instantiation"},
      {"m #(8) u1 [1:0] (.a(b));", "Instantiation"},
      {"m #8 u1 (a);", "parse error: 1:4: expected `(` (found \"8\")"},
      {"c #(8) obj;", "DataDecl"},
      {"m #(8) (a);", "parse error: 1:8: expected identifier (found \"(\")"},
      {"foo = 1;", "parse error: 1:1: expected declaration or instantiation (found \"foo\")"},
      {"foo;", "parse error: 1:1: expected declaration or instantiation (found \"foo\")"},
      {"cell u0 [0:1][0:3] (.a(x));", "parse error: 1:20: expected `;` (found \"(\")"},
  });
}

// `bind` is not treated as reserved: when no bind target and instance follow, it is read as an
// ordinary type name, so `bind x;` declares `x`. The last row shows the fallback at work: `bind
// top. ;` becomes a declaration of `top`, which then fails at the dot in column 9 for want of a
// `;`.
TEST(Dispatch, BindLookAhead) {
  check_kinds({
      {"bind top.u1 chk c1 (.a(b));", "Bind"},
      {"bind top : i1, i2 chk c1 (.a(b));", "Bind"},
      {"bind top chk c1 (a);", "Bind"},
      {"bind x;", "DataDecl"},
      {"bind x = 1;", "DataDecl"},
      {"bind top. ;", "parse error: 1:9: expected `;` (found \".\")"},
  });
}

TEST(Dispatch, AttributesAndTheirComments) {
  const std::string source =
      "// lead\n(* keep *) /* between */\n// own line\n(* mark = 1 *) wire w; // after\n";
  // The item's range starts at its first attribute (8), not at the comment before it (0), and ends
  // with the `;` at 67, before the trailing comment. Comments between attributes are listed as
  // leading ones, and each attribute keeps its own raw range. One range over both attributes,
  // 8..59, would cover the two comments between them a second time.
  EXPECT_EQ(strict_tree(source),
            "SourceFile 0..77\n"
            "  item: DataDecl 8..67\n"
            "    leading: comment \"// lead\" 0..7\n"
            "    leading: comment \"/* between */\" 19..32\n"
            "    leading: comment \"// own line\" 33..44\n"
            "    attribute: raw \"(* keep *)\" 8..18 col 1\n"
            "    attribute: raw \"(* mark = 1 *)\" 45..59 col 1\n"
            "    trailing: comment \"// after\" 68..76\n"
            "    net_type: \"wire\"\n"
            "    type: DataType\n"
            "    declarator: \"w\" name 65..66 65..66\n");
  // The exact dump above fixes the layout; this check proves separately that each comment lies in
  // exactly one comment or raw range.
  EXPECT_EQ(first_unconserved_comment(source, strict_tree(source)), "");
}

TEST(Dispatch, BlankLinesAroundLeadingComments) {
  const std::string source = "wire a;\n\n// one\n// two\n\n\nwire b;\n// three\nwire c;\n\nwire d;\n";
  // The flags record where blank lines stood, not how many. For `b`, `blank` on the first comment
  // and `blank_before` come from the empty line after `a`, while `blank_after_comments` comes from
  // the two empty lines before the declaration. `c` follows its comment directly and has no flag,
  // and `d` has no comment, so it gets `blank_before` alone.
  EXPECT_EQ(strict_tree(source),
            "SourceFile 0..59\n"
            "  item: DataDecl 0..7\n"
            "    net_type: \"wire\"\n"
            "    type: DataType\n"
            "    declarator: \"a\" name 5..6 5..6\n"
            "  item: DataDecl 25..32\n"
            "    leading: comment \"// one\" 9..15 blank\n"
            "    leading: comment \"// two\" 16..22\n"
            "    blank_before\n"
            "    blank_after_comments\n"
            "    net_type: \"wire\"\n"
            "    type: DataType\n"
            "    declarator: \"b\" name 30..31 30..31\n"
            "  item: DataDecl 42..49\n"
            "    leading: comment \"// three\" 33..41\n"
            "    net_type: \"wire\"\n"
            "    type: DataType\n"
            "    declarator: \"c\" name 47..48 47..48\n"
            "  item: DataDecl 51..58\n"
            "    blank_before\n"
            "    net_type: \"wire\"\n"
            "    type: DataType\n"
            "    declarator: \"d\" name 56..57 56..57\n");
}

// An assignment whose right-hand side is written in two branches.
const std::string kSplit = "`ifdef A\nassign y = (a\n`else\nassign y = (b\n`endif\n);\nwire w;\n";

// The opening directive stays an item of its own, and the text from `assign` through the final
// `);` becomes one Verbatim item, with the inner directives inside it. That text holds two `(` but
// one `)`, since each branch opens the bracket that the shared last line closes, so a plain count
// over both branches would never return to zero.
TEST(Rescan, JoinsAnItemSplitByBranches) {
  const std::string expected =
      "SourceFile 0..61\n"
      "  item: Directive 0..8\n"
      "    text: raw \"`ifdef A\" 0..8 col 1\n"
      "  item: Verbatim 9..52\n"
      "    text: raw \"assign y = (a\\n`else\\nassign y = (b\\n`endif\\n);\" 9..52 col 1\n"
      "  item: DataDecl 53..60\n"
      "    net_type: \"wire\"\n"
      "    type: DataType\n"
      "    declarator: \"w\" name 58..59 58..59\n";
  EXPECT_EQ(strict_tree(kSplit), expected);
  EXPECT_EQ(tolerant_tree(kSplit), expected);  // no diagnostic remains
}

TEST(Rescan, LeavesConditionalDepthAfterTheClosedRegion) {
  // After the rescan the region is closed: a later `endif` is a stray one and
  // an `else` with no open region is not rescanned.
  const std::string source = kSplit + "`ifdef B\nassign z = (c\n`endif\n);\n";
  // The second `ifdef` opens a fresh region, so the `endif` inside the parentheses of `z` splits
  // an item again and yields the last Verbatim. One branch boundary is enough; no `else` is
  // needed.
  EXPECT_EQ(kinds(source), "Directive Verbatim DataDecl Directive Verbatim");
  // With no region open, the ordinary error is kept, and it points at the directive that
  // interrupted the expression.
  EXPECT_EQ(kinds("assign y = (a\n`else\n);\n"), "parse error: 2:1: expected `)` (found \"`else\")");
}

// A directive between `virtual` and `class` produces no Directive item, as the expected "Class
// Verbatim" shows, but it still has to change the conditional depth. If such directives were
// missed, the first source would fail at its `else`, and the second would wrongly join the last
// assignment.
TEST(Rescan, FollowsRegionsOpenedAndClosedInADeclarationsHead) {
  // The class's head opens the region the next item is split in.
  EXPECT_EQ(kinds("virtual\n`ifdef A\nclass c; endclass\nassign y = (a\n`else\nassign y = (b\n`endif\n);\n"),
            "Class Verbatim");
  // The class's head closes the region: the later `endif` is a stray one.
  EXPECT_EQ(kinds("`ifdef A\nvirtual\n`endif\nclass c; endclass\nassign y = (a\n`endif\n);\n"),
            "parse error: 6:1: expected `)` (found \"`endif\")");
}

// The failed first attempt and the rescan both pass over the same comments, so one could be lost
// or recorded twice. `c3` and `c4` end up inside the raw text, whereas `c2` and `c5` lie outside
// it and must be attached to the item as leading and trailing comments.
TEST(Rescan, KeepsCommentsOnceAndNeedsAnOpenBracket) {
  const std::string source =
      "`ifdef A // c1\n// c2\nassign y = ( /* c3 */ a // c4\n`else\nassign y = (b\n`endif\n); // c5\n";
  std::string tree = strict_tree(source);
  EXPECT_EQ(first_unconserved_comment(source, tree), "") << tree;
  EXPECT_NE(tree.find("leading: comment \"// c2\""), std::string::npos) << tree;
  EXPECT_NE(tree.find("trailing: comment \"// c5\""), std::string::npos) << tree;
  // A missing ";" before the branch: no bracket is open, so no rescan.
  EXPECT_EQ(kinds("`ifdef A\nassign y = a\n`else\nassign y = b;\n`endif\n"),
            "parse error: 3:1: expected `;` (found \"`else\")");
  // A pattern opener counts as an open bracket.
  EXPECT_EQ(kinds("`ifdef A\nassign y = '{a\n`else\nassign y = '{b\n`endif\n};\n"), "Directive Verbatim");
}

// Skipping stops in front of `endmodule`, so the unparsed text is 12..18 and the module still
// closes normally at 28. The single diagnostic sits at 3:1, on the token found where the `;` was
// expected, not at the end of the skipped text.
TEST(Recovery, MissingSemicolonBeforeEndmodule) {
  EXPECT_EQ(tolerant_tree("module m;\n  wire w\nendmodule\n"),
            "SourceFile 0..29\n"
            "  item: Module 0..28\n"
            "    keyword: \"module\"\n"
            "    name: \"m\" 7..8\n"
            "    ports: Absent\n"
            "    item: Unparsed 12..18\n"
            "      text: raw \"wire w\" 12..18 col 3\n"
            "diag: 3:1 19..28 expected `;` (found \"endmodule\")\n");
}

// Without `endmodule`, the module's range ends with its last item at 19, not at the end of the
// text at 20, where the empty range of the diagnostic lies.
TEST(Recovery, MissingEndmoduleAtTheEnd) {
  EXPECT_EQ(tolerant_tree("module m;\n  wire w;\n"),
            "SourceFile 0..20\n"
            "  item: Module 0..19\n"
            "    keyword: \"module\"\n"
            "    name: \"m\" 7..8\n"
            "    ports: Absent\n"
            "    item: DataDecl 12..19\n"
            "      net_type: \"wire\"\n"
            "      type: DataType\n"
            "      declarator: \"w\" name 17..18 17..18\n"
            "diag: 3:1 20..20 expected `endmodule` (found \"<eof>\")\n");
  // An unclosed module does not swallow the next one.
  EXPECT_EQ(testing::diagnostics_text(
                parse_source_tolerant(text_of("module a;\nmodule b; endmodule\n")).diagnostics),
            "diag: 2:1 10..16 expected `endmodule` (found \"module\")\n");
}

// The `;` at offset 5 lies inside parentheses and does not end the skipped text, which runs to the
// `;` that closes the statement at 12. Stopping earlier would leave `b) c;` behind to cause a
// second diagnostic.
TEST(Recovery, CallWithSemicolonInsideItsParenthesesIsSkippedWhole) {
  EXPECT_EQ(tolerant_tree("foo(a; b) c;\nwire w;\n"),
            "SourceFile 0..21\n"
            "  item: Unparsed 0..12\n"
            "    text: raw \"foo(a; b) c;\" 0..12 col 1\n"
            "  item: DataDecl 13..20\n"
            "    net_type: \"wire\"\n"
            "    type: DataType\n"
            "    declarator: \"w\" name 18..19 18..19\n"
            "diag: 1:1 0..3 expected declaration or instantiation (found \"foo\")\n");
}

// Skipping ends at the first `;` outside brackets, not at a matching end keyword. The leftover
// `endclass` is therefore tried as an item of its own, fails too, and gives a second Unparsed item
// and a second diagnostic.
TEST(Recovery, UnsupportedConstructsBecomeUnparsedItems) {
  EXPECT_EQ(
      tolerant_tree("interface class ic; endclass"),
      "SourceFile 0..28\n"
      "  item: Unparsed 0..19\n"
      "    text: raw \"interface class ic;\" 0..19 col 1\n"
      "  item: Unparsed 20..28\n"
      "    text: raw \"endclass\" 20..28 col 21\n"
      "diag: 1:1 0..9 unsupported construct starting with keyword `interface` (found \"interface\")\n"
      "diag: 1:21 20..28 unsupported construct starting with keyword `endclass` (found \"endclass\")\n");
  // Comments before a failed item go to the next node; attributes and their
  // comments stay inside the skipped text.
  const std::string source = "// c1\n(* a *) /* c2 */ program p; // c3\nwire w;\n";
  std::string tree = tolerant_tree(source);
  // `c2` lies between the attribute and the rejected keyword, so the raw range 6..33 must hold it
  // and it may not be listed again as a leading comment. `c1` ends at 5, before that range, and
  // needs a node to carry it.
  EXPECT_EQ(first_unconserved_comment(source, tree), "") << tree;
  EXPECT_NE(tree.find("  item: Unparsed 6..33\n"), std::string::npos) << tree;
  EXPECT_NE(tree.find("    leading: comment \"// c1\""), std::string::npos) << tree;
}

// A failure inside a nested reader must not lose the comments that reader
// already took after the text that ends up skipped.
TEST(Recovery, CommentsAfterTheSkippedTextAreKept) {
  // In the first four sources the statement after `if (a)` is missing and the comment stands right
  // where it was expected. The last has a complete block but no `endmodule`. The comments vary
  // between block and line form, on the same line and on the next.
  const std::vector<std::string> sources = {
      "module m;\n  always begin if (a) /* c */ end\nendmodule\n",
      "module m;\n  always begin if (a) // c\n  end\nendmodule\n",
      "module m;\n  always begin if (a) // c1\n  /* c2 */ end // c3\nendmodule\n",
      "module m;\n  initial if (a) // c\nendmodule\n",
      "module m;\n  initial begin x = 1; /* c */ end\n",
  };
  for (const std::string& source : sources) {
    const std::string tree = tolerant_tree(source);
    EXPECT_EQ(first_unconserved_comment(source, tree), "") << source << tree;
  }
}

TEST(Limits, NestedItemsHitTheSharedDepth) {
  std::string deep;
  for (int i = 0; i < 70; ++i) deep += "generate ";
  for (int i = 0; i < 70; ++i) deep += "endgenerate ";
  // Each "generate " takes nine columns, so column 577 = 64 * 9 + 1 is the start of the 65th one:
  // 64 levels are accepted and the next is refused.
  EXPECT_EQ(kinds(deep), "parse error: 1:577: nesting too deep (limit 64) (found \"generate\")");
  auto tolerant = parse_source_tolerant(text_of(deep));
  // Fatal, because the next line reads the first element. That element must be the depth error
  // itself and not a consequence of it.
  ASSERT_FALSE(tolerant.diagnostics.empty());
  EXPECT_EQ(tolerant.diagnostics[0].message, "nesting too deep (limit 64) (found \"generate\")");
}

// An else-if ladder is read by a loop: it is one level of nesting however
// long, and each link ends where the whole ladder ends.
TEST(Limits, GenerateLaddersHaveNoLimit) {
  std::string ladder = "if (1) assign y = a;";
  // Together with the first `if` this makes 20001 links. The plain `else` added afterwards is not
  // an `If` alternative, so it ends the walk below without being counted.
  for (int i = 0; i < 20000; ++i) ladder += " else if (1) assign y = a;";
  ladder += " else assign y = b;";
  auto parsed = parse_source_tolerant(text_of(ladder));
  // The streamed message is evaluated only when the check fails, so `diagnostics[0]` is not read
  // while the list is empty.
  ASSERT_TRUE(parsed.diagnostics.empty()) << parsed.diagnostics[0].message;
  ASSERT_EQ(parsed.file.items.size(), 1u);
  const ast::GenIf* g = &ast::get_if<ast::item::GenIf>(parsed.file.items[0].kind)->gen_if;
  std::size_t links = 0;
  for (; g != nullptr; ++links) {
    // The text has no trailing newline, so the end of the ladder equals its size. Every link
    // reaches that far because each one contains all the links after it.
    EXPECT_EQ(g->range.end, ladder.size()) << links;
    const auto* next = std::get_if<ast::gen_else::If>(g->else_part);
    g = next != nullptr ? next->gen_if : nullptr;
  }
  EXPECT_EQ(links, 20001u);
  // Blocks inside the branches still nest.
  std::string nested = "if (1) assign y = a; else if (1) assign y = b;";
  // Each round wraps the text in one more `begin` block, giving 70 levels around the short ladder.
  // The column of the failure does not matter here, so the check looks for the message alone.
  for (int i = 0; i < 70; ++i) nested = "if (1) begin " + nested + " end";
  EXPECT_NE(kinds(nested).find("nesting too deep (limit 64)"), std::string::npos);
}

}  // namespace item_test
}  // namespace vlog_parser

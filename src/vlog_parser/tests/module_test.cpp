// Modules, interfaces and their port lists; instantiations and connections.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vlog_parser/tests/item_fixture.h"

namespace vlog_parser {
namespace module_test {

using testing::first_unconserved_comment;
using testing::strict_tree;
using testing::tolerant_tree;

// A text and the fragments looked for in its dump. A fragment may match anywhere, and neither
// order nor nesting is checked. A closing "\n" pins the end of a line: `port: "c" 16..17\n` also
// shows that no ` comma` follows.
struct Row {
  std::string source;
  std::vector<std::string> lines;  // each must appear in the strict dump
};

// Every expected line appears in the dump, and every comment is kept once.
void check_rows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    std::string tree = strict_tree(row.source);
    for (const std::string& line : row.lines) {
      // A missing fragment does not stop the loop, so one run reports the others too, each with
      // the whole dump.
      EXPECT_NE(tree.find(line), std::string::npos) << row.source << "\nmissing: " << line << "\n" << tree;
    }
    // A text that fails to parse gives an `error:` line in place of a tree, so there are no
    // comments to count. Searching from position 0 matches only at the very start, so `error:`
    // deeper in a dump does not switch the check off.
    if (tree.rfind("error:", 0) != 0) {
      EXPECT_EQ(first_unconserved_comment(row.source, tree), "") << row.source;
    }
  }
}

TEST(Module, FullHeaderAndBody) {
  const std::string source =
      "// m\nmodule m import p::*; // i\n #(parameter W = 8) /* bp */ (\n  input wire [7:0] a [2], // a\n"
      "  output reg signed [3:0] q = 0 /* q */\n); // after\n  wire w;\n  // end\nendmodule : m // t\n";
  // The whole dump is compared here, so an extra or misplaced line fails too, which the fragment
  // rows would let through. Ranges are byte offsets with the end excluded: the name `m` is 12..13.
  EXPECT_EQ(strict_tree(source),
            "SourceFile 0..184\n"
            "  item: Module 5..178\n"
            "    leading: comment \"// m\" 0..4\n"
            "    trailing: comment \"// t\" 179..183\n"
            "    keyword: \"module\"\n"
            "    name: \"m\" 12..13\n"
            "    import: HeaderImport\n"
            "      trailing: comment \"// i\" 27..31\n"
            "      path: \"p\" 21..22 :: \"*\" 24..25\n"
            "    params: params 1\n"
            "    param: \"W\" name 45..46 35..50 keyword=\"parameter\"\n"
            "      type: DataType\n"
            "      default: Number \"8\" 49..50\n"
            "    before_ports: comment \"/* bp */\" 52..60\n"
            "    ports: Ansi\n"
            "      port: \"a\" name 82..83 65..87 direction=\"input\" net_type=\"wire\" comma\n"
            "        trailing: comment \"// a\" 89..93\n"
            "        type: DataType\n"
            "          dim: Bounds 76..81\n"
            "            first: Number \"7\" 77..78\n"
            "            second: Number \"0\" 79..80\n"
            "        dim: Bounds 84..87\n"
            "          first: Number \"2\" 85..86\n"
            "      port: \"q\" name 120..121 96..125 direction=\"output\"\n"
            "        trailing: comment \"/* q */\" 126..133\n"
            "        type: DataType name=\"reg\" signing=\"signed\"\n"
            "          dim: Bounds 114..119\n"
            "            first: Number \"3\" 115..116\n"
            "            second: Number \"0\" 117..118\n"
            "        default: Number \"0\" 124..125\n"
            "    item: DataDecl 148..155\n"
            "      leading: comment \"// after\" 137..145\n"
            "      net_type: \"wire\"\n"
            "      type: DataType\n"
            "      declarator: \"w\" name 153..154 153..154\n"
            "    end: comment \"// end\" 158..164\n"
            "    end_label: \"m\" 177..178\n");
  EXPECT_EQ(first_unconserved_comment(source, strict_tree(source)), "");
}

// One entry with a direction, a type or a net type makes the list Ansi; bare names alone make it
// NonAnsi. A macro decides nothing by itself: "(`P, input a)" is Ansi, while "(`P, a)" and "(`P,
// `Q)" are NonAnsi. In `(input a, b)` the dump gives `b` no direction, since none is written on
// it.
TEST(Module, PortListEdgeCases) {
  // A directive's index is the number of ports before it: with `a` ahead of the `ifdef` and `b`
  // ahead of the `endif`, they are 1 and 2. Error columns count from one, so the `)` at offset 13
  // in `module m (a, );` is reported at 1:14.
  check_rows({
      {"module m; endmodule", {"ports: Absent\n"}},
      {"module m (); endmodule", {"ports: Empty\n"}},
      {"module m ( /* c */ ); endmodule", {"ports: Empty\n", "end: comment \"/* c */\" 11..18"}},
      {"module m (input a, b); endmodule",
       {"port: \"a\" name 16..17 10..17 direction=\"input\" comma", "port: \"b\" name 19..20 19..20\n"}},
      {"module m (bus.slave s); endmodule", {"ports: Ansi", "type: DataType name=\"bus.slave\""}},
      {"module m (bus . slave s); endmodule", {"type: DataType name=\"bus.slave\""}},
      {"module m (my_t x); endmodule", {"ports: Ansi", "type: DataType name=\"my_t\""}},
      {"module m (a, b, c); endmodule",
       {"ports: NonAnsi", "port: \"a\" 10..11 comma", "port: \"c\" 16..17\n"}},
      {"module m (var logic a); endmodule", {"ports: Ansi", "net_type=\"var\""}},
      {"module m (signed [3:0] a); endmodule", {"ports: Ansi"}},
      {"module m ((* clkbuf_sink *) input c, (* keep *) output q); endmodule",
       {"ports: Ansi", "attribute: raw \"(* clkbuf_sink *)\"", "direction=\"input\"",
        "attribute: raw \"(* keep *)\""}},
      {"module m (input var logic a); endmodule", {"net_type=\"var\"", "type: DataType name=\"logic\""}},
      {"module m (a, ); endmodule", {"error: parse error: 1:14: expected identifier (found \")\")"}},
      {"module m (a, b) // t\n; endmodule", {"port: \"b\" 13..14\n", "end: comment \"// t\""}},
      {"module m (input a) // t\n; endmodule", {"trailing: comment \"// t\" 19..23"}},
      {"module m (input a // own\n); endmodule", {"trailing: comment \"// own\" 18..24"}},
      {"module m (input a /* bs */, b); endmodule", {"before_sep: comment \"/* bs */\" 18..26"}},
      {"module m (a,\n`ifdef X\nb,\n`endif\nc); endmodule",
       {"directive: index 1\n", "text: raw \"`ifdef X\"", "directive: index 2\n", "port: \"c\""}},
      {"module m (input a,\n`ifdef X\ninput b\n`endif\n); endmodule",
       {"directive: index 2\n", "port: \"b\" name"}},
      {"module m (`P, input a); endmodule",
       {"ports: Ansi", "port: \"`P\" name 10..12 10..12 comma", "port: \"a\" name 20..21 14..21 direction"}},
      {"module m (`P, `Q, (* k *) output q); endmodule", {"ports: Ansi", "port: \"`Q\" name", "port: \"q\""}},
      {"module m (`P, a); endmodule",
       {"ports: NonAnsi", "port: \"`P\" 10..12 comma", "port: \"a\" 14..15\n"}},
      {"module m (`P, `Q); endmodule", {"ports: NonAnsi", "port: \"`Q\" 14..16\n"}},
      {"module m #(parameter W = 8) (input [W-1:0] d); endmodule", {"params: params 1", "ports: Ansi"}},
      {"module m import p::*; #(parameter N = 1) (input a); endmodule",
       {"import: HeaderImport", "params: params 1", "ports: Ansi"}},
      {"module m; endmodule : m", {"end_label: \"m\" 22..23"}},
      {"module automatic m; endmodule",
       {"error: parse error: 1:8: expected identifier (found \"automatic\")"}},
      {"interface i (input clk); modport mp (input clk); endinterface : i",
       {"keyword: \"interface\"", "item: Modport", "end_label: \"i\""}},
      {"module m; endinterface",
       {"error: parse error: 1:11: unsupported construct starting with keyword `endinterface`"}},
      {"module m; endmodule : 3", {"error: parse error: 1:23: expected identifier (found \"3\")"}},
      {"module m (input a;", {"error: parse error: 1:18: expected `)` (found \";\")"}},
      {"module m (input a) endmodule", {"error: parse error: 1:20: expected `;` (found \"endmodule\")"}},
  });
}

// One declaration is one item however many names it lists: 10..37 runs from `input` through the
// semicolon and holds both `a` and `b`. As in a header, `var` is kept as the net type, apart from
// the type.
TEST(Module, PortDeclarationsInABody) {
  check_rows({
      {"module m; input var logic [1:0] a, b; endmodule",
       {"item: PortDecl 10..37", "direction: \"input\"", "net_type: \"var\"", "declarator: \"a\"",
        "declarator: \"b\""}},
      {"module m; output reg [3:0] q; inout wire io; endmodule",
       {"direction: \"output\"", "direction: \"inout\""}},
  });
}

// Recovery skips through the semicolon, so the unparsed item is 10..18 and reading resumes at
// `wire`, offset 19. The diagnostic is narrower than the skipped text: it covers only `foo`,
// 10..13, the token that did not fit.
TEST(Module, NestedModulesAndTolerantBodies) {
  // A failing body item does not end the module in tolerant mode.
  EXPECT_EQ(tolerant_tree("module m; foo = 1; wire w; endmodule"),
            "SourceFile 0..36\n"
            "  item: Module 0..36\n"
            "    keyword: \"module\"\n"
            "    name: \"m\" 7..8\n"
            "    ports: Absent\n"
            "    item: Unparsed 10..18\n"
            "      text: raw \"foo = 1;\" 10..18 col 11\n"
            "    item: DataDecl 19..26\n"
            "      net_type: \"wire\"\n"
            "      type: DataType\n"
            "      declarator: \"w\" name 24..25 24..25\n"
            "diag: 1:11 10..13 expected declaration or instantiation (found \"foo\")\n");
}

// The parentheses after the instance name make an instantiation: `c u0 [1:0];` and `c #(1) u0;`
// have none and are read as data declarations. An empty place in an ordered list is an entry of
// zero width, so `(a, , b)` has one at 13..13 and `(a, )` one at 9..9. A named list may not end in
// a comma: `(.a(x), )` fails at the closing parenthesis.
TEST(Instantiation, Connections) {
  // Ordered parameters share the `conn` form of named ones, with an empty name of zero width, as
  // 7..7 for `8`. A macro in a named list is written the same way, with the macro as its value. A
  // comment before a comma goes to `before_sep` and one after it trails the entry just ended; `//
  // tb` is in `before_sep` although a parenthesis, not a comma, follows it.
  check_rows({
      {"fifo u0 (.clk(clk), .rst(rst));",
       {"instance: \"u0\" name 5..7 5..30", "connections: Named", "conn: \"clk\" name 10..13 9..18 comma",
        "conn: \"rst\" name 21..24 20..29\n"}},
      {"fifo #(.W(8), .D(16)) u0 (.*);",
       {"params: 2", "conn: \"W\" name 8..9 7..12 comma", "conn: \"*\" name 27..28 26..28\n"}},
      {"fifo #(8, 16) u0 (a, b);",
       {"conn: \"\" name 7..7 7..8 comma", "conn: \"\" name 10..10 10..12\n", "connections: Ordered",
        "ordered: 18..19 comma", "ordered: 21..22\n"}},
      {"and_t u0 (a, , b);", {"ordered: 10..11 comma", "ordered: 13..13 empty comma", "ordered: 15..16\n"}},
      {"c u0 (a, );", {"ordered: 6..7 comma", "ordered: 9..9 empty\n"}},
      {"c u0 ();", {"connections: Ordered\n"}},
      {"c u0 (.a(), .b);",
       {"conn: \"a\" name 7..8 6..10 comma", "value: Empty 8..10", "conn: \"b\" name 13..14 12..14\n"}},
      {"c u0 (.a( /* in */ ));", {"value: Empty 8..20", "comment: comment \"/* in */\" 10..18"}},
      {"c u0 (.a(x /* e */));", {"end: comment \"/* e */\" 11..18"}},
      {"cell u0 [3:0] (.a(x)), u1 (.a(y));",
       {"instance: \"u0\" name 5..7 5..21", "dim: Bounds 8..13", "instance: \"u1\" name 23..25 23..33"}},
      {"lib::fifo u0 (.a(b));", {"module: \"lib::fifo\" 0..9"}},
      {"lib :: fifo u0 (.a(b));", {"module: \"lib::fifo\" 0..11"}},
      {"c u0 ((* keep *) .a(x));", {"conn: \"a\" name 18..19 6..22", "attribute: raw \"(* keep *)\" 6..16"}},
      {"c u0 ((* keep *) x);", {"error: parse error: 1:7: expected expression (found \"(* keep *)\")"}},
      {"c u0 (.a(x), );", {"error: parse error: 1:14: expected expression (found \")\")"}},
      {"c u0 (.a(x)) /* bs */, /* t */ u1 (); // end",
       {"before_sep: comment \"/* bs */\"", "trailing: comment \"/* t */\"", "trailing: comment \"// end\""}},
      {"c #(.T(logic [3:0])) u0 ();", {"value: Type"}},
      {"c u0 (.a(x), // ta\n .b(y) // tb\n);",
       {"trailing: comment \"// ta\"", "before_sep: comment \"// tb\""}},
      {"c u0 (\n`ifdef X\n.a(x),\n`endif\n.b(y));", {"directive: index 0\n", "directive: index 1\n"}},
      // A macro standing as an entry may write connections of either kind;
      // the entry after it decides.
      {"c u0 (`C, .a(x));",
       {"connections: Named", "conn: \"\" name 6..6 6..8 comma", "value: Ident \"`C\" 6..8",
        "conn: \"a\" name 11..12 10..15\n"}},
      {"c u0 (`C(p, q), `D, (* k *) .a(x));",
       {"connections: Named", "value: Ident \"`C(p, q)\" 6..14", "value: Ident \"`D\" 16..18",
        "conn: \"a\" name"}},
      {"c u0 (.a(x), `C);", {"connections: Named", "value: Ident \"`C\" 13..15"}},
      {"c u0 (`C, x);", {"connections: Ordered", "ordered: 6..8 comma", "ordered: 10..11\n"}},
      {"c u0 (`C, `D);", {"connections: Ordered", "ordered: 10..12\n"}},
      {"c #() u0 ();", {"params: 0\n"}},
      {"c u0 [1:0];", {"item: DataDecl"}},
      {"c #(1) u0;", {"item: DataDecl", "params: raw \"#(1)\""}},
      {"c u0 (a;", {"error: parse error: 1:8: expected `)` (found \";\")"}},
      {"c u0 (a) u1 (b);", {"error: parse error: 1:10: expected `;` (found \"u1\")"}},
  });
}

}  // namespace module_test
}  // namespace vlog_parser

// Uses the model attributes beyond plain names: members reached through
// instances, interface ports, structs, generate blocks and calls, the
// escaped spelling of a name, and the names in text the parser keeps
// unparsed. Each case is a snippet and its symbol and reference lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "semantic_fixture.h"

namespace vlog_semantic {
namespace attribution_test {

// One row of the table. The rows fill it by position, so the order of the fields is the order of
// the values in each row. The first three are all strings: swapping two of them would still
// compile and only show as a failing comparison.
struct Case {
  // States the rule the row checks and is printed when the comparison fails; as one test runs the
  // whole table, it is what tells a failing row from the others. Long sentences are split over
  // adjacent string literals, which the language joins with nothing between them, so the space at
  // a split has to stand inside one of the literals.
  std::string name;
  // The text to analyse, whose offsets `expected` counts from 0. An escaped line break or a
  // doubled backslash in the literal is one character of the text. In the first row `module m;`
  // and its line break take 10, and `i` stands 14 into the second line, which gives 24..25. That
  // text has no line break after `endmodule`, so the module's declaration ends at 96, the length
  // of the text. Adding a character moves the offsets after it.
  std::string source;
  // The symbol lines, then the reference lines, as exact text. A symbol line has its id, kind,
  // name, name range, declaration range, the scope it is in and, if it has one, its body scope. A
  // reference line has its id, spelling, range, scope and outcome: `local` with a symbol id,
  // `paths` with a list, or `unresolved`. Ranges exclude their end. The strings are raw, so a line
  // starts at the left margin, a backslash is written once, and the line break before the closing
  // parenthesis is part of the text.
  std::string expected;
  // Handed to the fixture along with the source. The last row alone sets it, for its sequence,
  // property, `specify` and covergroup text.
  bool parse_diagnostics = false;  // the snippet holds constructs the parser does not read
};

// Absence is checked as much as presence. `a.none` in the row on struct members records `a` as ref
// 12, and the next line is ref 13, `z`: the unknown member takes no id. One recorded by mistake
// would shift the ids after it and fail the row. In the row with nested structs, `a` has body 4
// and `b`, declared with the same struct, has none, so `x.a.q` gives three references and `x.b.q`
// two.
TEST(Attribution, MembersEscapedNamesAndUnparsedText) {
  // What is known of a prefix decides the outcome of its member. In the row on hierarchical names
  // `u_a.q` reaches symbol 2, since `leaf` is declared in the text; `u_f.p` becomes `member:far`,
  // as `far` is not; `u_a.none` keeps `u_a` alone, as `leaf` has no such name. In the foreach row
  // `grid[4][item]` types `j` by its second dimension, so `j.mark` reaches symbol 2, while
  // `sized[N]` gives its key no type and `i.mark` records `i` alone. The wildcard import there
  // turns the undeclared array `none` into `paths [q::*]` instead of `unresolved`.
  const std::vector<Case> cases = {
      {"a generate-for label is declared beside the loop: `g[1].t` is its block's member",
       "module m;\n"
       "  for (genvar i = 0; i < 2; i++) begin : g logic t; end\n"
       "  assign y = g[1].t;\n"
       "endmodule",
       R"(symbol 0 module "m" 7..8 decl 0..96 in 0 body 1
symbol 1 genvar "i" 24..25 decl 24..25 in 2
symbol 2 block "g" 51..52 decl 43..65 in 1 body 3
symbol 3 variable "t" 59..60 decl 59..60 in 3
ref 0 "i" 31..32 in 2 local 1
ref 1 "i" 38..39 in 2 local 1
ref 2 "y" 75..76 in 1 unresolved
ref 3 "g" 79..80 in 1 local 2
ref 4 "t" 84..85 in 1 local 3
)",
       false},
      {"an escaped name whose body is a simple identifier is the plain name; `\\a+b ` and an escaped keyword "
       "are not",
       "module m;\n"
       "  logic data, \\a+b , \\module ;\n"
       "  assign \\data = \\a+b ;\n"
       "  assign \\module = data;\n"
       "endmodule",
       R"(symbol 0 module "m" 7..8 decl 0..99 in 0 body 1
symbol 1 variable "data" 18..22 decl 18..22 in 1
symbol 2 variable "\a+b" 24..28 decl 24..28 in 1
symbol 3 variable "\module" 31..38 decl 31..38 in 1
ref 0 "\data" 50..55 in 1 local 1
ref 1 "\a+b" 58..62 in 1 local 2
ref 2 "\module" 74..81 in 1 local 3
ref 3 "data" 84..88 in 1 local 1
)",
       false},
      {"struct members through a variable, an array element, a type alias and a package's type; unknown "
       "members and prefixes record nothing",
       "package p; typedef struct packed { logic lo; } s_t; endpackage\n"
       "module m;\n"
       "  typedef struct packed { logic lo; logic hi; } w_t;\n"
       "  typedef w_t alias_t;\n"
       "  alias_t a;\n"
       "  w_t arr [2];\n"
       "  p::s_t ps;\n"
       "  assign y = a.lo ^ arr[1].hi ^ ps.lo ^ a.none ^ z.lo;\n"
       "endmodule",
       R"(symbol 0 package "p" 8..9 decl 0..62 in 0 body 1
symbol 1 type "s_t" 47..50 decl 11..51 in 1 body 2
symbol 2 struct member "lo" 41..43 decl 41..43 in 2
symbol 3 module "m" 70..71 decl 63..254 in 0 body 3
symbol 4 type "w_t" 121..124 decl 75..125 in 3 body 4
symbol 5 struct member "lo" 105..107 decl 105..107 in 4
symbol 6 struct member "hi" 115..117 decl 115..117 in 4
symbol 7 type "alias_t" 140..147 decl 128..148 in 3
symbol 8 variable "a" 159..160 decl 159..160 in 3
symbol 9 variable "arr" 168..171 decl 168..175 in 3
symbol 10 variable "ps" 186..188 decl 186..188 in 3
ref 0 "w_t" 136..139 in 3 local 4
ref 1 "alias_t" 151..158 in 3 local 7
ref 2 "w_t" 164..167 in 3 local 4
ref 3 "p" 179..180 in 3 local 0
ref 4 "s_t" 182..185 in 3 local 1
ref 5 "y" 199..200 in 3 unresolved
ref 6 "a" 203..204 in 3 local 8
ref 7 "lo" 205..207 in 3 local 5
ref 8 "arr" 210..213 in 3 local 9
ref 9 "hi" 217..219 in 3 local 6
ref 10 "ps" 222..224 in 3 local 10
ref 11 "lo" 225..227 in 3 local 2
ref 12 "a" 230..231 in 3 local 8
ref 13 "z" 239..240 in 3 unresolved
)",
       false},
      {"members of structs written out inside a struct or as a variable's type, and of a member's named "
       "struct type, at every depth; of two names declared with one struct, the first reaches its members",
       "module m;\n"
       "  typedef struct packed { logic lo; } w_t;\n"
       "  typedef struct packed { struct packed { logic q; } a, b; w_t p; } t;\n"
       "  t x;\n"
       "  struct packed { struct packed { logic q; } c; } v;\n"
       "  assign y = x.a.q ^ x.b.q ^ x.p.lo ^ v.c.q ^ x.a.none;\n"
       "endmodule",
       R"(symbol 0 module "m" 7..8 decl 0..249 in 0 body 1
symbol 1 type "w_t" 48..51 decl 12..52 in 1 body 2
symbol 2 struct member "lo" 42..44 decl 42..44 in 2
symbol 3 type "t" 121..122 decl 55..123 in 1 body 3
symbol 4 struct member "q" 101..102 decl 101..102 in 4
symbol 5 struct member "a" 106..107 decl 106..107 in 3 body 4
symbol 6 struct member "b" 109..110 decl 109..110 in 3
symbol 7 struct member "p" 116..117 decl 116..117 in 3
symbol 8 variable "x" 128..129 decl 128..129 in 1
symbol 9 struct member "q" 171..172 decl 171..172 in 6
symbol 10 struct member "c" 176..177 decl 176..177 in 5 body 6
symbol 11 variable "v" 181..182 decl 181..182 in 1 body 5
ref 0 "w_t" 112..115 in 1 local 1
ref 1 "t" 126..127 in 1 local 3
ref 2 "y" 193..194 in 1 unresolved
ref 3 "x" 197..198 in 1 local 8
ref 4 "a" 199..200 in 1 local 5
ref 5 "q" 201..202 in 1 local 4
ref 6 "x" 205..206 in 1 local 8
ref 7 "b" 207..208 in 1 local 6
ref 8 "x" 213..214 in 1 local 8
ref 9 "p" 215..216 in 1 local 7
ref 10 "lo" 217..219 in 1 local 2
ref 11 "v" 222..223 in 1 local 11
ref 12 "c" 224..225 in 1 local 10
ref 13 "q" 226..227 in 1 local 9
ref 14 "x" 230..231 in 1 local 8
ref 15 "a" 232..233 in 1 local 5
)",
       false},
      {"interface members through an instance and an interface port; a modport names the interface's "
       "signals; an interface of another file gives a member path",
       "interface bus_if; logic valid; modport mp(input valid, output other); endinterface\n"
       "module s(bus_if.mp bus, ext_if e);\n"
       "  assign x = bus.valid ^ e.valid;\n"
       "endmodule\n"
       "module m;\n"
       "  bus_if b();\n"
       "  assign y = b.valid;\n"
       "endmodule",
       R"(symbol 0 module "bus_if" 10..16 decl 0..82 in 0 body 1
symbol 1 variable "valid" 24..29 decl 24..29 in 1
symbol 2 module "s" 90..91 decl 83..161 in 0 body 2
symbol 3 port "bus" 102..105 decl 92..105 in 2
symbol 4 port "e" 114..115 decl 107..115 in 2
symbol 5 module "m" 169..170 decl 162..217 in 0 body 3
symbol 6 instance "b" 181..182 decl 181..184 in 3
ref 0 "valid" 48..53 in 1 local 1
ref 1 "bus_if" 92..98 in 2 local 0
ref 2 "ext_if" 107..113 in 2 paths [ext_if]
ref 3 "x" 127..128 in 2 unresolved
ref 4 "bus" 131..134 in 2 local 3
ref 5 "valid" 135..140 in 2 local 1
ref 6 "e" 143..144 in 2 local 4
ref 7 "valid" 145..150 in 2 paths [member:ext_if]
ref 8 "bus_if" 174..180 in 3 local 0
ref 9 "y" 195..196 in 3 unresolved
ref 10 "b" 199..200 in 3 local 6
ref 11 "valid" 201..206 in 3 local 1
)",
       false},
      {"hierarchical names through an instance of a module of the file, or of another file as a member path",
       "module leaf(input logic d); logic q; endmodule\n"
       "module m;\n"
       "  leaf u_a(.d(1'b0));\n"
       "  far u_f();\n"
       "  assign y = u_a.q ^ u_a.d ^ u_f.p ^ u_a.none;\n"
       "endmodule",
       R"(symbol 0 module "leaf" 7..11 decl 0..46 in 0 body 1
symbol 1 port "d" 24..25 decl 12..25 in 1
symbol 2 variable "q" 34..35 decl 34..35 in 1
symbol 3 module "m" 54..55 decl 47..148 in 0 body 2
symbol 4 instance "u_a" 64..67 decl 64..77 in 2
symbol 5 instance "u_f" 85..88 decl 85..90 in 2
ref 0 "leaf" 59..63 in 2 local 0
ref 1 "d" 69..70 in 2 local 1
ref 2 "far" 81..84 in 2 paths [far]
ref 3 "y" 101..102 in 2 unresolved
ref 4 "u_a" 105..108 in 2 local 4
ref 5 "q" 109..110 in 2 local 2
ref 6 "u_a" 113..116 in 2 local 4
ref 7 "d" 117..118 in 2 local 1
ref 8 "u_f" 121..124 in 2 local 5
ref 9 "p" 125..126 in 2 paths [member:far]
ref 10 "u_a" 129..132 in 2 local 4
)",
       false},
      {"a foreach key has the type that indexes its array's dimension, through a member too, or of another "
       "file as a member path; a key of a fixed or parameter-sized dimension, or of an array the file cannot "
       "find, has none",
       "import q::*;\n"
       "class item; int hits; function void mark(); endfunction endclass\n"
       "class table_c #(parameter N = 2);\n"
       "  int kids[item]; int sized[N]; int grid[4][item]; int far_keys[far];\n"
       "  function void all(table_c t);\n"
       "    foreach (kids[k]) k.mark();\n"
       "    foreach (t.kids[k]) k.hits++;\n"
       "    foreach (sized[i]) i.mark();\n"
       "    foreach (grid[i, j]) j.mark();\n"
       "    foreach (far_keys[f]) f.mark();\n"
       "    foreach (none[n]) n.mark();\n"
       "  endfunction\n"
       "endclass",
       R"(symbol 0 class "item" 19..23 decl 13..77 in 0 body 1
symbol 1 variable "hits" 29..33 decl 29..33 in 1
symbol 2 function "mark" 49..53 decl 35..68 in 1 body 2
symbol 3 class "table_c" 84..91 decl 78..438 in 0 body 3
symbol 4 parameter "N" 104..105 decl 94..109 in 3
symbol 5 variable "kids" 118..122 decl 118..128 in 3
symbol 6 variable "sized" 134..139 decl 134..142 in 3
symbol 7 variable "grid" 148..152 decl 148..161 in 3
symbol 8 variable "far_keys" 167..175 decl 167..180 in 3
symbol 9 function "all" 198..201 decl 184..429 in 3 body 4
symbol 10 argument "t" 210..211 decl 202..211 in 4
symbol 11 variable "k" 232..233 decl 232..233 in 5
symbol 12 variable "k" 266..267 decl 266..267 in 6
symbol 13 variable "i" 299..300 decl 299..300 in 7
symbol 14 variable "i" 331..332 decl 331..332 in 8
symbol 15 variable "j" 334..335 decl 334..335 in 8
symbol 16 variable "f" 370..371 decl 370..371 in 9
symbol 17 variable "n" 402..403 decl 402..403 in 10
ref 0 "q" 7..8 in 0 paths [q]
ref 1 "item" 123..127 in 3 local 0
ref 2 "N" 140..141 in 3 local 4
ref 3 "item" 156..160 in 3 local 0
ref 4 "far" 176..179 in 3 paths [q::*]
ref 5 "table_c" 202..209 in 4 local 3
ref 6 "kids" 227..231 in 4 local 5
ref 7 "k" 236..237 in 5 local 11
ref 8 "mark" 238..242 in 5 local 2
ref 9 "t" 259..260 in 4 local 10
ref 10 "kids" 261..265 in 4 local 5
ref 11 "k" 270..271 in 6 local 12
ref 12 "hits" 272..276 in 6 local 1
ref 13 "sized" 293..298 in 4 local 6
ref 14 "i" 303..304 in 7 local 13
ref 15 "grid" 326..330 in 4 local 7
ref 16 "j" 338..339 in 8 local 15
ref 17 "mark" 340..344 in 8 local 2
ref 18 "far_keys" 361..369 in 4 local 8
ref 19 "f" 374..375 in 9 local 16
ref 20 "mark" 376..380 in 9 paths [member:far]
ref 21 "none" 397..401 in 4 paths [q::*]
ref 22 "n" 406..407 in 10 local 17
)",
       false},
      {"named arguments name the called subroutine's arguments only; an out-of-body method's end label and "
       "arguments name its prototype's",
       "class C; extern function void go(int n); endclass\n"
       "function void C::go(int n); endfunction : go\n"
       "module m;\n"
       "  function int f(int v); int w; return v; endfunction\n"
       "  task t(int n); endtask\n"
       "  initial begin t(.n(1)); C::go(.n(2)); x = f(.v(3), .w(4)); end\n"
       "endmodule",
       R"(symbol 0 class "C" 6..7 decl 0..49 in 0 body 1
symbol 1 function "go" 30..32 decl 9..40 in 1 body 2
symbol 2 argument "n" 37..38 decl 33..38 in 2
symbol 3 module "m" 102..103 decl 95..258 in 0 body 3
symbol 4 function "f" 120..121 decl 107..158 in 3 body 4
symbol 5 argument "v" 126..127 decl 122..127 in 4
symbol 6 variable "w" 134..135 decl 134..135 in 4
symbol 7 task "t" 166..167 decl 161..183 in 3 body 5
symbol 8 argument "n" 172..173 decl 168..173 in 5
ref 0 "v" 144..145 in 4 local 5
ref 1 "t" 200..201 in 6 local 7
ref 2 "n" 203..204 in 6 local 8
ref 3 "C" 210..211 in 6 local 0
ref 4 "go" 213..215 in 6 local 1
ref 5 "n" 217..218 in 6 local 2
ref 6 "x" 224..225 in 6 unresolved
ref 7 "f" 228..229 in 6 local 4
ref 8 "v" 231..232 in 6 local 5
ref 9 "C" 64..65 in 0 local 0
ref 10 "go" 67..69 in 1 local 1
ref 11 "n" 74..75 in 7 local 2
ref 12 "go" 92..94 in 0 local 1
)",
       false},
      {"a bind directive's connections stand in its target module and name ports of the bound unit",
       "module dut(input logic clk); logic data; endmodule\n"
       "bind dut chk u_c(.clk, .d(data), .e(none));\n"
       "bind far chk u_f(.d(data));",
       R"(symbol 0 module "dut" 7..10 decl 0..50 in 0 body 1
symbol 1 port "clk" 23..26 decl 11..26 in 1
symbol 2 variable "data" 35..39 decl 35..39 in 1
ref 0 "dut" 56..59 in 0 local 0
ref 1 "far" 100..103 in 0 paths [far]
ref 2 "chk" 60..63 in 0 paths [chk]
ref 3 "clk" 69..72 in 1 paths [member:chk]
ref 4 "d" 75..76 in 1 paths [member:chk]
ref 5 "data" 77..81 in 1 local 2
ref 6 "e" 85..86 in 1 paths [member:chk]
ref 7 "none" 87..91 in 1 unresolved
ref 8 "chk" 104..107 in 0 paths [chk]
)",
       false},
      {"assertions, sequences, specify, `iff` and other text kept unparsed: names found where they resolve; "
       "a sequence's formals and a covergroup's bins are not the scope's",
       "module m(input logic clk, input logic req, input logic en);\n"
       "  sequence s_a(req); @(posedge clk) req ##1 en; endsequence\n"
       "  a1: assert property (@(posedge clk) req |-> s.lo);\n"
       "  specify (req => en) = 1; endspecify\n"
       "  always @(posedge clk iff en) x <= 1;\n"
       "  let l(q) = q & en;\n"
       "  initial begin y = (z = req); end\n"
       "  covergroup cg @(posedge clk); coverpoint req { bins en = {1}; } endgroup\n"
       "endmodule",
       R"(symbol 0 module "m" 7..8 decl 0..390 in 0 body 1
symbol 1 port "clk" 21..24 decl 9..24 in 1
symbol 2 port "req" 38..41 decl 26..41 in 1
symbol 3 port "en" 55..57 decl 43..57 in 1
symbol 4 function "l" 256..257 decl 252..270 in 1 body 2
symbol 5 argument "q" 258..259 decl 258..259 in 2
ref 0 "clk" 91..94 in 1 local 1
ref 1 "en" 104..106 in 1 local 3
ref 2 "clk" 153..156 in 1 local 1
ref 3 "req" 158..161 in 1 local 2
ref 4 "req" 184..187 in 1 local 2
ref 5 "en" 191..193 in 1 local 3
ref 6 "clk" 230..233 in 1 local 1
ref 7 "en" 238..240 in 1 local 3
ref 8 "q" 263..264 in 2 local 5
ref 9 "en" 267..269 in 2 local 3
ref 10 "req" 296..299 in 3 local 2
)",
       true},
  };
  // Rows share nothing: each is analysed on its own, so ids and offsets start again from 0.
  // Reference ids need not follow the text. In the row on named arguments, the out-of-body
  // definition of `C::go` has refs 9 to 12 at offsets 64 to 94, after ref 8 at 231; in the bind
  // row `far` at 100 is ref 1, before `chk` at 60, which is ref 2. The lines of a row therefore
  // stand in id order, not in order of offset.
  for (const Case& c : cases) {
    // The result stays in `a` because its `sem` is read in the statement below. The row's own flag
    // goes with its source, so a snippet is analysed under the expectation written beside it
    // rather than one shared by the table.
    const auto a = testing::analyse(c.source, c.parse_diagnostics);
    // `lines_of_kinds` gets the expected text beside the dump, so what is compared is its result
    // for this row, not the dump as it stands. A mismatch is reported without ending the test, so
    // one run shows each row that fails. The source follows the name in the message because the
    // ranges mean little without the text they index: 84..85 is the `t` of `g[1].t` only when
    // counted in the first snippet.
    EXPECT_EQ(testing::lines_of_kinds(dump::semantics(a.sem), c.expected), c.expected) << c.name << "\n"
                                                                                       << c.source;
  }
}

}  // namespace attribution_test
}  // namespace vlog_semantic

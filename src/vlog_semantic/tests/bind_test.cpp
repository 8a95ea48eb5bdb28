// Binding of declarations into scopes and symbols, the recording of uses and
// their resolution: each case is a snippet and every dump line of the kinds
// it is about.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "semantic_fixture.h"

namespace vlog_semantic {
namespace bind_test {

// Table-driven tests that analyse short SystemVerilog snippets and compare the text dump of the
// resulting model with lines written by hand. A row goes through `run`, which passes its expected
// text both as the filter choosing dump lines and as the text to match. Ids are positions in the
// model and ranges are half-open character offsets into the snippet, so editing a source shifts
// the numbers after it. The last test bypasses the dump and walks the links from a member to its
// handle and on to the handle's written type.
struct Case {
  std::string name;
  // Adjacent literals join into one text, so offsets run on across them and a newline counts as
  // one character. In "module m; endmodule\nmodule m; ..." the first module is 0..19, the newline
  // is at 19 and the second module starts at 20.
  std::string source;
  // Holds whole dump lines, including the final newline, in dump order. A kind of line that does
  // not occur here is not compared: the first row lists no scope lines, so its scopes could change
  // without failing it. To pin down a further kind, list the lines of that kind in full.
  std::string expected;
};

// Checks rows independently with a non-fatal expectation, so one mismatch does not hide the
// results of the rows after it.
void run(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // A fresh analysis for each row, so ids start again at 0 and no snippet sees the declarations
    // of another. Packages or classes that a row needs to find must be in its own source.
    const auto a = testing::analyse(c.source);
    // The expected text does double duty: it first selects the kinds of line to keep from the
    // dump, then is what the kept lines must equal. An extra symbol or reference of a listed kind
    // therefore fails the row just as a lost one does. The source is printed on a new line after
    // the row's name so that offsets can be counted from its start.
    EXPECT_EQ(testing::lines_of_kinds(dump::semantics(a.sem), c.expected), c.expected) << c.name << "\n"
                                                                                       << c.source;
  }
}

// On a symbol line `in` is the scope that holds the name and `body` the scope the declaration
// opens; on a scope line `owner` points back to the symbol. The two need not nest alike: for `for
// (i = 0; ...) begin : a`, the loop is scope 2 and its block scope 3, yet symbol "a" is in scope 1
// with body 3, so the rest of the module can find the label. A scope without a symbol of its own,
// such as an unnamed block or a repeated module, has no owner.
TEST(Binding, DeclarationsAndScopes) {
  // Where a name is recorded decides what it can see. In the struct row `W` and `e_t` are recorded
  // in module scope 1 while the members `f` and `g` are declared in struct scope 2, so a member
  // cannot capture a name used in a type. In the loop row `arr` is looked up in scope 2, outside
  // the foreach, but `x` in scope 4, inside it; `k` there stays unresolved because it was declared
  // in the sibling scope 3. An out-of-body method's scope hangs under its class, though its text
  // lies after `endclass`.
  run({
      {"non-ANSI ports: the body declarations are uses of the header ports",
       "module m(a, b); input a; output [1:0] b; endmodule",
       R"(symbol 0 module "m" 7..8 decl 0..50 in 0 body 1
symbol 1 port "a" 9..10 decl 9..10 in 1
symbol 2 port "b" 12..13 decl 12..13 in 1
ref 0 "a" 22..23 in 1 local 1
ref 1 "b" 38..39 in 1 local 2
)"},
      {"a module declared twice: one symbol, a use at the second name, two scopes",
       "module m; endmodule\nmodule m; wire x; endmodule",
       R"(scope 0 root 0..47
scope 1 module 0..19 in 0 owner 0
scope 2 module 20..47 in 0
symbol 0 module "m" 7..8 decl 0..19 in 0 body 1
symbol 1 net "x" 35..36 decl 35..36 in 2
ref 0 "m" 27..28 in 0 local 0
)"},
      {"enum members beside the type; anonymous enum declares only its variable",
       "module m #(parameter W = 4) ();\n"
       "  typedef enum logic [W-1:0] {A, B = A} e_t;\n"
       "  enum {C, D} s;\n"
       "endmodule",
       R"(symbol 0 module "m" 7..8 decl 0..103 in 0 body 1
symbol 1 parameter "W" 21..22 decl 11..26 in 1
symbol 2 type "e_t" 72..75 decl 34..76 in 1
symbol 3 enum variant "A" 62..63 decl 62..63 in 1
symbol 4 enum variant "B" 65..66 decl 65..70 in 1
symbol 5 variable "s" 91..92 decl 91..92 in 1
ref 0 "W" 54..55 in 1 local 1
ref 1 "A" 69..70 in 1 local 3
)"},
      {"struct members in the typedef's own scope, their types and bounds outside",
       "module m;\n"
       "  typedef struct packed { logic [W-1:0] f; e_t g; } s_t;\n"
       "  s_t v;\n"
       "endmodule",
       R"(scope 0 root 0..85
scope 1 module 0..85 in 0 owner 0
scope 2 struct 12..66 in 1 owner 1
symbol 0 module "m" 7..8 decl 0..85 in 0 body 1
symbol 1 type "s_t" 62..65 decl 12..66 in 1 body 2
symbol 2 struct member "f" 50..51 decl 50..51 in 2
symbol 3 struct member "g" 57..58 decl 57..58 in 2
symbol 4 variable "v" 73..74 decl 73..74 in 1
ref 0 "W" 43..44 in 1 unresolved
ref 1 "e_t" 53..56 in 1 paths [e_t]
ref 2 "s_t" 69..72 in 1 local 1
)"},
      {"generate-for with genvar declares the loop variable, without it uses one; the label is declared "
       "beside the loop",
       "module m;\n"
       "  genvar i;\n"
       "  for (i = 0; i < 2; i++) begin : a wire w; end\n"
       "  for (genvar j = 0; j < 2; j = j + 1) wire v;\n"
       "endmodule",
       R"(scope 0 root 0..126
scope 1 module 0..126 in 0 owner 0
scope 2 generate 24..69 in 1
scope 3 generate 48..69 in 2 owner 2
scope 4 generate 72..116 in 1
scope 5 generate 109..116 in 4
symbol 0 module "m" 7..8 decl 0..126 in 0 body 1
symbol 1 genvar "i" 19..20 decl 12..21 in 1
symbol 2 block "a" 56..57 decl 48..69 in 1 body 3
symbol 3 net "w" 63..64 decl 63..64 in 3
symbol 4 genvar "j" 84..85 decl 84..85 in 4
symbol 5 net "v" 114..115 decl 114..115 in 5
ref 0 "i" 29..30 in 2 local 1
ref 1 "i" 36..37 in 2 local 1
ref 2 "i" 43..44 in 2 local 1
ref 3 "j" 91..92 in 4 local 4
ref 4 "j" 98..99 in 4 local 4
ref 5 "j" 102..103 in 4 local 4
)"},
      {"generate if/else chains and case: named blocks own their scopes",
       "module m;\n"
       "  if (p) begin : b wire x; end : b\n"
       "  else if (q) begin : c end\n"
       "  else begin wire y; end : z\n"
       "  case (p) 0: begin : d end default: wire e; endcase\n"
       "endmodule",
       R"(scope 0 root 0..164
scope 1 module 0..164 in 0 owner 0
scope 2 generate 19..44 in 1 owner 1
scope 3 generate 59..72 in 1 owner 3
scope 4 generate 80..101 in 1
scope 5 generate 116..129 in 1 owner 5
scope 6 generate 139..146 in 1
symbol 0 module "m" 7..8 decl 0..164 in 0 body 1
symbol 1 block "b" 27..28 decl 19..44 in 1 body 2
symbol 2 net "x" 34..35 decl 34..35 in 2
symbol 3 block "c" 67..68 decl 59..72 in 1 body 3
symbol 4 net "y" 91..92 decl 91..92 in 4
symbol 5 block "d" 124..125 decl 116..129 in 1 body 5
symbol 6 net "e" 144..145 decl 144..145 in 6
ref 0 "p" 16..17 in 1 unresolved
ref 1 "b" 43..44 in 1 local 1
ref 2 "q" 56..57 in 1 unresolved
ref 3 "p" 110..111 in 1 unresolved
)"},
      {"loop variables live in the loop's scope, their types outside",
       "module m;\n"
       "  initial begin\n"
       "    for (int i = 0; i < n; i++) t_t k;\n"
       "    foreach (arr[x, y]) k = x;\n"
       "    for (j = 0; ; ) ;\n"
       "  end\n"
       "endmodule",
       R"(scope 0 root 0..133
scope 1 module 0..133 in 0 owner 0
scope 2 block 20..123 in 1
scope 3 block 30..64 in 2
scope 4 block 69..95 in 2
scope 5 block 100..117 in 2
symbol 0 module "m" 7..8 decl 0..133 in 0 body 1
symbol 1 variable "i" 39..40 decl 39..40 in 3
symbol 2 variable "k" 62..63 decl 62..63 in 3
symbol 3 variable "x" 82..83 decl 82..83 in 4
symbol 4 variable "y" 85..86 decl 85..86 in 4
ref 0 "i" 46..47 in 3 local 1
ref 1 "n" 50..51 in 3 unresolved
ref 2 "i" 53..54 in 3 local 1
ref 3 "t_t" 58..61 in 3 paths [t_t]
ref 4 "arr" 78..81 in 2 unresolved
ref 5 "k" 89..90 in 4 unresolved
ref 6 "x" 93..94 in 4 local 3
ref 7 "j" 105..106 in 5 unresolved
)"},
      {"labelled statements and named blocks; end labels naming the owner",
       "module m;\n"
       "  initial begin : outer\n"
       "    lab: x = 1;\n"
       "    fork : f join : f\n"
       "    begin end : outer\n"
       "  end : outer\n"
       "endmodule : m",
       R"(scope 0 root 0..121
scope 1 module 0..121 in 0 owner 0
scope 2 block 20..107 in 1 owner 1
scope 3 block 54..71 in 2 owner 3
scope 4 block 76..93 in 2
symbol 0 module "m" 7..8 decl 0..121 in 0 body 1
symbol 1 block "outer" 28..33 decl 20..107 in 1 body 2
symbol 2 block "lab" 38..41 decl 38..49 in 2
symbol 3 block "f" 61..62 decl 54..71 in 2 body 3
ref 0 "x" 43..44 in 2 unresolved
ref 1 "f" 70..71 in 2 local 3
ref 2 "outer" 102..107 in 1 local 1
ref 3 "m" 120..121 in 0 local 0
)"},
      {"function arguments versus ports: body declarations in a function are arguments",
       "module m;\n"
       "  function int f(input x); input y; return x + y; endfunction : f\n"
       "  task t; output z; endtask\n"
       "  input y;\n"
       "endmodule",
       R"(scope 0 root 0..124
scope 1 module 0..124 in 0 owner 0
scope 2 function 12..75 in 1 owner 1
scope 3 task 78..103 in 1 owner 4
symbol 0 module "m" 7..8 decl 0..124 in 0 body 1
symbol 1 function "f" 25..26 decl 12..75 in 1 body 2
symbol 2 argument "x" 33..34 decl 27..34 in 2
symbol 3 argument "y" 43..44 decl 43..44 in 2
symbol 4 task "t" 83..84 decl 78..103 in 1 body 3
symbol 5 argument "z" 93..94 decl 93..94 in 3
symbol 6 port "y" 112..113 decl 112..113 in 1
ref 0 "x" 53..54 in 2 local 2
ref 1 "y" 57..58 in 2 local 3
ref 2 "f" 74..75 in 1 local 1
)"},
      {"an out-of-body method belongs to its class, is owned by the prototype and restates its arguments",
       "class C;\n"
       "  extern function int m(int a);\n"
       "endclass\n"
       "function int C::m(int a); int l; return a + l; endfunction",
       R"(scope 0 root 0..108
scope 1 class 0..49 in 0 owner 0
scope 2 function 11..40 in 1 owner 1
scope 3 function 50..108 in 1 owner 1
symbol 0 class "C" 6..7 decl 0..49 in 0 body 1
symbol 1 function "m" 31..32 decl 11..40 in 1 body 2
symbol 2 argument "a" 37..38 decl 33..38 in 2
symbol 3 variable "l" 80..81 decl 80..81 in 3
ref 0 "C" 63..64 in 0 local 0
ref 1 "m" 66..67 in 1 local 1
ref 2 "a" 72..73 in 3 local 2
ref 3 "a" 90..91 in 3 local 2
ref 4 "l" 94..95 in 3 local 3
)"},
      {"an out-of-body method without its class is declared where it stands", "task X::t(); endtask",
       R"(scope 0 root 0..20
scope 1 task 0..20 in 0 owner 0
symbol 0 task "t" 8..9 decl 0..20 in 0 body 1
ref 0 "X" 5..6 in 0 paths [X]
)"},
      {"an out-of-body method of a class under a package",
       "package p;\n"
       "  class C; extern task t(); endclass\n"
       "endpackage\n"
       "task p::C::t(); endtask",
       R"(scope 0 root 0..82
scope 1 package 0..58 in 0 owner 0
scope 2 class 13..47 in 1 owner 1
scope 3 task 22..38 in 2 owner 2
scope 4 task 59..82 in 2 owner 2
symbol 0 package "p" 8..9 decl 0..58 in 0 body 1
symbol 1 class "C" 19..20 decl 13..47 in 1 body 2
symbol 2 task "t" 34..35 decl 22..38 in 2 body 3
ref 0 "C" 67..68 in 0 paths [C]
ref 1 "t" 70..71 in 2 local 2
)"},
      {"let declarations open a function scope", "module m; let max(a, b) = a > b ? a : b; endmodule",
       R"(scope 0 root 0..50
scope 1 module 0..50 in 0 owner 0
scope 2 function 10..40 in 1 owner 1
symbol 0 module "m" 7..8 decl 0..50 in 0 body 1
symbol 1 function "max" 14..17 decl 10..40 in 1 body 2
symbol 2 argument "a" 18..19 decl 18..19 in 2
symbol 3 argument "b" 21..22 decl 21..22 in 2
ref 0 "a" 26..27 in 2 local 2
ref 1 "b" 30..31 in 2 local 3
ref 2 "a" 34..35 in 2 local 2
ref 3 "b" 38..39 in 2 local 3
)"},
  });
}

// Reference ids follow the order of recording, not of the text. For `import q::x` the item `x` at
// 38..39 is ref 1 and the package `q` at 35..36 is ref 2. Code that needs references by position
// cannot rely on the id alone. These rows mostly use names the snippet never declares, so they
// show which uses are recorded and which candidate paths are kept, more than where the names lead.
TEST(Binding, RecordingOfUses) {
  // What yields no reference matters as much as what does, since a surplus line fails the row. In
  // the first row `this`, `super`, `$display` and the macro leave no line, and of `a.b` only `a`
  // is recorded because its type is unknown. In a scoped name each part carries the path up to
  // itself: `a::b::c` gives a, a::b and a::b::c. Connections such as `.a(x)` carry `member:foo`,
  // which asks for a member of foo and not a top-level name. In the disable row `blk` at 44..47 is
  // the only use, as `fork` and a macro name no block.
  run({
      {"members, this, super, scoped names, system calls, macros and casts",
       "module m;\n"
       "  initial begin\n"
       "    a.b = this.c;\n"
       "    super.new();\n"
       "    x = pkg::y + a::b::c;\n"
       "    $display(d, `FOO, int'(e), t_t'(f));\n"
       "  end\n"
       "endmodule",
       R"(ref 0 "a" 30..31 in 2 unresolved
ref 1 "c" 41..42 in 2 unresolved
ref 2 "new" 54..57 in 2 unresolved
ref 3 "x" 65..66 in 2 unresolved
ref 4 "pkg" 69..72 in 2 paths [pkg]
ref 5 "y" 74..75 in 2 paths [pkg::y]
ref 6 "a" 78..79 in 2 paths [a]
ref 7 "b" 81..82 in 2 paths [a::b]
ref 8 "c" 84..85 in 2 paths [a::b::c]
ref 9 "d" 100..101 in 2 unresolved
ref 10 "e" 114..115 in 2 unresolved
ref 11 "f" 123..124 in 2 unresolved
)"},
      {"parameterised instances with .* and positional entries",
       "module m;\n"
       "  foo #(.W(8), 4) u (.a(x), .*), v [1:0] (y, , z);\n"
       "  lib::bar w ();\n"
       "endmodule",
       R"(symbol 0 module "m" 7..8 decl 0..87 in 0 body 1
symbol 1 instance "u" 28..29 decl 28..41 in 1
symbol 2 instance "v" 43..44 decl 43..59 in 1
symbol 3 instance "w" 72..73 decl 72..76 in 1
ref 0 "foo" 12..15 in 1 paths [foo]
ref 1 "W" 19..20 in 1 paths [member:foo]
ref 2 "a" 32..33 in 1 paths [member:foo]
ref 3 "x" 34..35 in 1 unresolved
ref 4 "y" 52..53 in 1 unresolved
ref 5 "z" 57..58 in 1 unresolved
ref 6 "lib::bar" 63..71 in 1 paths [top:lib::bar]
)"},
      {"disable targets are found after the keyword",
       "module m;\n"
       "  initial begin : blk\n"
       "    disable blk;\n"
       "    disable fork;\n"
       "    disable `M;\n"
       "  end\n"
       "endmodule",
       R"(ref 0 "blk" 44..47 in 2 local 1
)"},
      {"import order: the item before its package; imports kept per scope",
       "module m import p::*; ();\n"
       "  import q::x, r::*;\n"
       "  initial begin import s::y; end\n"
       "endmodule",
       R"(import 1 "p"::* 16..17
import 1 "q"::"x" 35..36
import 1 "r"::* 41..42
import 2 "s"::"y" 70..71
ref 0 "p" 16..17 in 1 paths [p]
ref 1 "x" 38..39 in 1 paths [q::x]
ref 2 "q" 35..36 in 1 paths [q]
ref 3 "r" 41..42 in 1 paths [r]
ref 4 "y" 73..74 in 2 paths [s::y]
ref 5 "s" 70..71 in 2 paths [s]
)"},
      {"data type names, qualified types and interface ports",
       "module m(bus.slave b, input p::t_t c);\n"
       "  p::q::r_t d;\n"
       "  my_t #(4) e;\n"
       "endmodule",
       R"(ref 0 "bus" 9..12 in 1 paths [bus]
ref 1 "p" 28..29 in 1 paths [p]
ref 2 "t_t" 31..34 in 1 paths [p::t_t]
ref 3 "p" 41..42 in 1 paths [p]
ref 4 "q::r_t" 41..41 in 1 paths [p::q::r_t]
ref 5 "my_t" 56..60 in 1 paths [my_t]
)"},
      {"continuous assignments, gates, defparam and bind",
       "module m;\n"
       "  assign #(D) a = b, c = d;\n"
       "  and #1 g1 (o, i1, i2), (o2, i3);\n"
       "  defparam u.W = 4;\n"
       "endmodule\n"
       "bind top.u1 chk c1 (.a(b));",
       R"(symbol 0 module "m" 7..8 decl 0..102 in 0 body 1
symbol 1 instance "g1" 47..49 decl 47..61 in 1
ref 0 "D" 21..22 in 1 unresolved
ref 1 "a" 24..25 in 1 unresolved
ref 2 "b" 28..29 in 1 unresolved
ref 3 "c" 31..32 in 1 unresolved
ref 4 "d" 35..36 in 1 unresolved
ref 5 "o" 51..52 in 1 unresolved
ref 6 "i1" 54..56 in 1 unresolved
ref 7 "i2" 58..60 in 1 unresolved
ref 8 "o2" 64..66 in 1 unresolved
ref 9 "i3" 68..70 in 1 unresolved
ref 10 "u" 84..85 in 1 unresolved
ref 11 "top.u1" 108..114 in 0 paths [top.u1]
ref 12 "chk" 115..118 in 0 paths [chk]
)"},
  });
}

// A use ends in one of four states. `local` gives the symbol id of a declaration in the snippet;
// `paths` lists candidates for a lookup beyond the file; `inherited` names a base class the file
// does not declare, with `outer` as the symbol found outside the class; `unresolved` means nothing
// was found and no path remains. A package declared in the file can settle a name either way: with
// `import p::*` and p holding only `x`, `x` becomes local 1 and `y` is unresolved rather than left
// with the path p::*.
TEST(Resolution, WithinTheFile) {
  // Candidate order is precedence, so it must be kept. In the first row `x` gets [p::x, q::*], the
  // explicit import before the wildcard, and `z` inside the initial block gets [r::*, q::*], the
  // inner scope first. A type name also ends with itself, as in [q::*, t_t], since it may be a
  // top-level class. Base classes are followed whatever the order of declaration: `l1 extends m1`
  // reads `b` as m1's symbol 7 although m1 comes later, while `m2 extends r` reads the package's
  // symbol 1. A chain that leaves the file or loops stops as `inherited`.
  run({
      {"imports without their packages leave candidates in written order",
       "module m;\n"
       "  import p::x;\n"
       "  import q::*;\n"
       "  assign a = x + z;\n"
       "  t_t v;\n"
       "  initial begin import r::*; b = z; end\n"
       "endmodule",
       R"(ref 0 "x" 22..23 in 1 paths [p::x]
ref 1 "p" 19..20 in 1 paths [p]
ref 2 "q" 34..35 in 1 paths [q]
ref 3 "a" 49..50 in 1 paths [q::*]
ref 4 "x" 53..54 in 1 paths [p::x, q::*]
ref 5 "z" 57..58 in 1 paths [q::*]
ref 6 "t_t" 62..65 in 1 paths [q::*, t_t]
ref 7 "r" 92..93 in 2 paths [r]
ref 8 "b" 98..99 in 2 paths [r::*, q::*]
ref 9 "z" 102..103 in 2 paths [r::*, q::*]
)"},
      {"port lookups: ports and parameters of a module of the file, else the module's name",
       "module a(input a); parameter P = 1; endmodule\n"
       "module top;\n"
       "  a #(.P(1), .Q(2)) u (.a(x), .b(y));\n"
       "  other o (.a(x));\n"
       "endmodule",
       R"(ref 0 "a" 60..61 in 2 local 0
ref 1 "P" 65..66 in 2 local 2
ref 2 "Q" 72..73 in 2 unresolved
ref 3 "a" 82..83 in 2 local 1
ref 4 "x" 84..85 in 2 unresolved
ref 5 "b" 89..90 in 2 unresolved
ref 6 "y" 91..92 in 2 unresolved
ref 7 "other" 98..103 in 2 paths [other]
ref 8 "a" 108..109 in 2 paths [member:other]
ref 9 "x" 110..111 in 2 unresolved
)"},
      {"a declaration wins over imports; an inner declaration over outer ones",
       "module m;\n"
       "  import p::*;\n"
       "  wire x;\n"
       "  initial begin : b int x; x = 1; end\n"
       "  assign y = x;\n"
       "endmodule",
       R"(ref 0 "p" 19..20 in 1 paths [p]
ref 1 "x" 62..63 in 2 local 3
ref 2 "y" 82..83 in 1 paths [p::*]
ref 3 "x" 86..87 in 1 local 1
)"},
      {"wildcard import of a package of the file; names of other kinds",
       "package p; int x; endpackage\n"
       "module m; import p::*; assign y = x; endmodule",
       R"(import 2 "p"::* 46..47 package 1
ref 0 "p" 46..47 in 2 local 0
ref 1 "y" 59..60 in 2 unresolved
ref 2 "x" 63..64 in 2 local 1
)"},
      {"explicit and wildcard imports; an inner import beats the module's declaration",
       "package p; int x, w; endpackage : p\n"
       "module m;\n"
       "  import p::w;\n"
       "  wire x;\n"
       "  initial begin import p::x; x = w; end\n"
       "  assign v = x;\n"
       "endmodule",
       R"(import 2 "p"::"w" 55..56 package 1
import 3 "p"::"x" 94..95 package 1
ref 0 "p" 34..35 in 0 local 0
ref 1 "w" 58..59 in 2 local 2
ref 2 "p" 55..56 in 2 local 0
ref 3 "x" 97..98 in 3 local 1
ref 4 "p" 94..95 in 3 local 0
ref 5 "x" 100..101 in 3 local 1
ref 6 "w" 104..105 in 3 local 2
ref 7 "v" 120..121 in 2 unresolved
ref 8 "x" 124..125 in 2 local 4
)"},
      {"package-qualified names and types",
       "package pkg; typedef int T; endpackage\n"
       "module m; pkg::T a; pkg::U b; other::T c; initial a = pkg::T'(1) + pkg::zz; endmodule",
       R"(ref 0 "pkg" 49..52 in 2 local 0
ref 1 "T" 54..55 in 2 local 1
ref 2 "pkg" 59..62 in 2 local 0
ref 3 "U" 64..65 in 2 unresolved
ref 4 "other" 69..74 in 2 paths [other]
ref 5 "T" 76..77 in 2 paths [other::T]
ref 6 "a" 89..90 in 2 local 3
ref 7 "pkg" 106..109 in 2 local 0
ref 8 "zz" 111..113 in 2 unresolved
)"},
      {"class inheritance, this and super: the base the file declares answers",
       "class B; int w; endclass\n"
       "class C extends B #(.N(2)) implements p::I;\n"
       "  int w;\n"
       "  function void f(); v = this.w + this.u + super.w; super.new(); endfunction\n"
       "endclass : C",
       R"(ref 0 "B" 41..42 in 0 local 0
ref 1 "N" 46..47 in 2 unresolved
ref 2 "p" 63..64 in 0 paths [p]
ref 3 "I" 66..67 in 0 paths [p::I]
ref 4 "v" 99..100 in 3 unresolved
ref 5 "w" 108..109 in 3 local 3
ref 6 "u" 117..118 in 3 unresolved
ref 7 "w" 127..128 in 3 local 1
ref 8 "new" 136..139 in 3 unresolved
ref 9 "C" 166..167 in 0 local 2
)"},
      {"a class's bases come before its package: followed as far as the file declares them",
       "package p; import q::*; int data; int level; typedef int t;\n"
       "class mid extends base; int level; function void f(); data = 1; level = 2; endfunction endclass\n"
       "class sq extends mid; function int g(); t v; return level + data + v; endfunction endclass\n"
       "class top extends p::sq; function int h(); return level; endfunction endclass\n"
       "endpackage",
       R"(symbol 0 package "p" 8..9 decl 0..335 in 0 body 1
symbol 1 variable "data" 28..32 decl 28..32 in 1
symbol 2 variable "level" 38..43 decl 38..43 in 1
symbol 3 type "t" 57..58 decl 45..59 in 1
symbol 4 class "mid" 66..69 decl 60..155 in 1 body 2
symbol 5 variable "level" 88..93 decl 88..93 in 2
symbol 6 function "f" 109..110 decl 95..146 in 2 body 3
symbol 7 class "sq" 162..164 decl 156..246 in 1 body 4
symbol 8 function "g" 191..192 decl 178..237 in 4 body 5
symbol 9 variable "v" 198..199 decl 198..199 in 5
symbol 10 class "top" 253..256 decl 247..324 in 1 body 6
symbol 11 function "h" 285..286 decl 272..315 in 6 body 7
ref 0 "q" 18..19 in 1 paths [q]
ref 1 "base" 78..82 in 1 paths [q::*, base]
ref 2 "data" 114..118 in 3 inherited "base" [] outer 1
ref 3 "level" 124..129 in 3 local 5
ref 4 "mid" 173..176 in 1 local 4
ref 5 "t" 196..197 in 5 inherited "base" [] outer 3
ref 6 "level" 208..213 in 5 local 5
ref 7 "data" 216..220 in 5 inherited "base" [] outer 1
ref 8 "v" 223..224 in 5 local 9
ref 9 "p" 265..266 in 1 local 0
ref 10 "sq" 268..270 in 1 local 7
ref 11 "level" 297..302 in 7 local 5
)"},
      {"bases in a cycle: the chain is left to the refactorings, which name the cycle",
       "package p; int x; class a extends b; endclass class b extends a; function void f(); x = 1; "
       "endfunction "
       "endclass endpackage",
       R"(symbol 0 package "p" 8..9 decl 0..122 in 0 body 1
symbol 1 variable "x" 15..16 decl 15..16 in 1
symbol 2 class "a" 24..25 decl 18..45 in 1 body 2
symbol 3 class "b" 52..53 decl 46..111 in 1 body 3
symbol 4 function "f" 79..80 decl 65..102 in 3 body 4
ref 0 "b" 34..35 in 1 local 3
ref 1 "a" 62..63 in 1 local 2
ref 2 "x" 84..85 in 4 inherited "b" [] outer 1
)"},
      {"a tree of bases declared in any order: each class reads the members above it, not a sibling's",
       "package p; int b;\n"
       "class l1 extends m1; function void g(); b = a; endfunction endclass\n"
       "class m2 extends r; function void f(); b = a; endfunction endclass\n"
       "class m1 extends r; int b; endclass\n"
       "class r; int a; endclass\n"
       "endpackage",
       R"(ref 0 "m1" 35..37 in 1 local 6
ref 1 "b" 58..59 in 3 local 7
ref 2 "a" 62..63 in 3 local 9
ref 3 "r" 103..104 in 1 local 8
ref 4 "b" 125..126 in 5 local 1
ref 5 "a" 129..130 in 5 local 9
ref 6 "r" 170..171 in 1 local 8
)"},
      {"a handle's type that a class leaves to a base of another file is the type the file declares",
       "class tid; int k; endclass int g_cnt;\n"
       "class plain extends vd; tid m3; function void f(); g_cnt = m3.k; endfunction endclass",
       R"(ref 0 "vd" 58..60 in 0 paths [vd]
ref 1 "tid" 62..65 in 2 inherited "vd" [] outer 0
ref 2 "g_cnt" 89..94 in 3 inherited "vd" [] outer 2
ref 3 "m3" 97..99 in 3 local 4
ref 4 "k" 100..101 in 3 local 1
)"},
      {"a member through a handle of a class that does not declare it is its bases'",
       "class b; int m; endclass class d extends b; endclass class e extends p::c; endclass\n"
       "module tb; d h; e g; initial $display(h.m, g.m, h.n); endmodule",
       R"(ref 0 "b" 41..42 in 0 local 0
ref 1 "p" 69..70 in 0 paths [p]
ref 2 "c" 72..73 in 0 paths [p::c]
ref 3 "d" 95..96 in 4 local 2
ref 4 "e" 100..101 in 4 local 3
ref 5 "h" 122..123 in 4 local 5
ref 6 "m" 124..125 in 4 local 1
ref 7 "g" 127..128 in 4 local 6
ref 8 "m" 129..130 in 4 inherited "p::c" []
ref 9 "h" 132..133 in 4 local 5
)"},
      {"a forward class typedef declares nothing: its name is a use of the class its scope declares",
       "package p; typedef class leaf; class base; leaf l; endclass class leaf extends base; endclass "
       "endpackage\n"
       "typedef class far;",
       R"(symbol 0 package "p" 8..9 decl 0..104 in 0 body 1
symbol 1 class "base" 37..41 decl 31..59 in 1 body 2
symbol 2 variable "l" 48..49 decl 48..49 in 2
symbol 3 class "leaf" 66..70 decl 60..93 in 1 body 3
ref 0 "leaf" 25..29 in 1 local 3
ref 1 "leaf" 43..47 in 2 local 3
ref 2 "base" 79..83 in 1 local 1
ref 3 "far" 119..122 in 0 paths [far]
)"},
  });
}

// A package passes on by `export` what it imports: an import of it reaches
// those declarations as if they were its own, through chains of packages,
// and a cycle of them ends.
TEST(Resolution, ThroughPackageExports) {
  // In the first row `x` in module u goes from t to m1 through `export *::*`, then to b through
  // `export b::*`, and ends at symbol 1. An import alone passes nothing on: in the second row t
  // imports all of b but exports only `w`, so `x` is unresolved. In the cycle row the walk through
  // a and c must stop without an answer. When the exported package is not in the file, the path
  // left for `w` is ext::*, the package that may declare it, and not t::*.
  run({
      {"a chain: a wildcard export, then an export of everything imported",
       "package b; int x; endpackage\n"
       "package m1; import b::*; export b::*; endpackage\n"
       "package t; import m1::*; export *::*; endpackage\n"
       "module u import t::*; (); int y = x + t::x; endmodule",
       R"(export 2 "b"::* 61..62 package 1
export 3 "*"::* 110..111
ref 0 "b" 48..49 in 2 local 0
ref 1 "b" 61..62 in 2 local 0
ref 2 "m1" 96..98 in 3 local 2
ref 3 "t" 143..144 in 4 local 3
ref 4 "x" 161..162 in 4 local 1
ref 5 "t" 165..166 in 4 local 3
ref 6 "x" 168..169 in 4 local 1
)"},
      {"a named export passes on its name only, and names it",
       "package b; int x; int w; endpackage\n"
       "package t; import b::*; export b::w; endpackage\n"
       "module u import t::*; (); int y = x + w; endmodule",
       R"(export 2 "b"::"w" 67..68 package 1
ref 0 "b" 54..55 in 2 local 0
ref 1 "w" 70..71 in 2 local 2
ref 2 "b" 67..68 in 2 local 0
ref 3 "t" 100..101 in 3 local 3
ref 4 "x" 118..119 in 3 unresolved
ref 5 "w" 122..123 in 3 local 2
)"},
      {"a cycle of exports ends",
       "package a; import c::*; export c::*; endpackage\n"
       "package c; import a::*; export a::*; endpackage\n"
       "module u import a::*; (); int y = w; endmodule",
       R"(ref 0 "c" 18..19 in 1 local 1
ref 1 "c" 31..32 in 1 local 1
ref 2 "a" 66..67 in 2 local 0
ref 3 "a" 79..80 in 2 local 0
ref 4 "a" 112..113 in 3 local 0
ref 5 "w" 130..131 in 3 unresolved
)"},
      {"an export of a package of another file leaves its path for the index",
       "package t; import ext::*; export ext::*; int own; endpackage\n"
       "module u import t::*; (); int y = w + own; endmodule",
       R"(ref 0 "ext" 18..21 in 1 paths [ext]
ref 1 "ext" 33..36 in 1 paths [ext]
ref 2 "t" 77..78 in 2 local 0
ref 3 "w" 95..96 in 2 paths [ext::*]
ref 4 "own" 99..102 in 2 local 1
)"},
  });
}

// An argument that a method defined out of its class body restates is the
// prototype's: one symbol for both, its uses and the named arguments of calls.
TEST(Resolution, ArgumentsOfOutOfBodyMethods) {
  // The references of `C::put` are numbered after those of module u, although the task stands
  // before the module: `C` at 62..63 is ref 5 and the module's own `C` at 115..116 is ref 0. Both
  // sides still meet on the prototype's symbols, so `.m(1)` and the `m` in the body are both local
  // 3. Arguments are matched by name: in the second row `b` takes the same place as the
  // prototype's `a` but becomes a new symbol, 3, in the definition's scope.
  run({
      {"an extern virtual task with two arguments, called by name",
       "class C; extern virtual task put(int n, int m); endclass\n"
       "task C::put(int n, int m); n = m; endtask : put\n"
       "module u; C c; initial c.put(.m(1), .n(2)); endmodule",
       R"(symbol 0 class "C" 6..7 decl 0..56 in 0 body 1
symbol 1 task "put" 29..32 decl 9..47 in 1 body 2
symbol 2 argument "n" 37..38 decl 33..38 in 2
symbol 3 argument "m" 44..45 decl 40..45 in 2
symbol 4 module "u" 112..113 decl 105..158 in 0 body 3
symbol 5 variable "c" 117..118 decl 117..118 in 3
ref 0 "C" 115..116 in 3 local 0
ref 1 "c" 128..129 in 3 local 5
ref 2 "put" 130..133 in 3 local 1
ref 3 "m" 135..136 in 3 local 3
ref 4 "n" 142..143 in 3 local 2
ref 5 "C" 62..63 in 0 local 0
ref 6 "put" 65..68 in 1 local 1
ref 7 "n" 73..74 in 4 local 2
ref 8 "m" 80..81 in 4 local 3
ref 9 "n" 84..85 in 4 local 2
ref 10 "m" 88..89 in 4 local 3
ref 11 "put" 101..104 in 0 local 1
)"},
      {"an argument the prototype does not declare is the definition's own",
       "class C; extern function void f(int a); endclass\n"
       "function void C::f(int b); b = 0; endfunction",
       R"(symbol 0 class "C" 6..7 decl 0..48 in 0 body 1
symbol 1 function "f" 30..31 decl 9..39 in 1 body 2
symbol 2 argument "a" 36..37 decl 32..37 in 2
symbol 3 argument "b" 72..73 decl 68..73 in 3
ref 0 "C" 63..64 in 0 local 0
ref 1 "f" 66..67 in 1 local 1
ref 2 "b" 76..77 in 3 local 3
)"},
  });
}

// Each member read through a handle names the reference it is read through,
// and each handle the reference naming its written type, so that a reader
// that finds the type's name meaning another class (one a pasted header
// declares) can read the member there. Shown as `member<-prefix:type` for
// the last reference named as asked, the type left empty where none.
TEST(Links, MembersLeadToTheirHandlesAndHandlesToTheirTypes) {
  // Hides the namespace's `Case` inside this test, since these rows compare links instead of dump
  // lines and do not go through `run`.
  struct Case {
    // `member` is looked up among references, not declarations, so it must be used somewhere in
    // `text`. `want` starts with that same name.
    std::string text, member, want;
  };
  // Puts the class inside a package, so that its type is written once through an import and once
  // as `p::c`. It is a std::string so that `pkg + "..."` builds the row's text.
  const std::string pkg = "package p; class c; int m; endclass endpackage\n";
  // The rows cover a handle that is a variable, an argument or a class field, then a name that is
  // no handle. With `p::c q` the type shown is `c`, the reference for the last part of the name
  // and not the package. For `k.o.m` the links go one step at a time: `m` leads to `o`, whose type
  // is `c`, and `o` leads to `k`, whose type is `w`. The last row has neither prefix nor type,
  // because `int` is a keyword and no reference names it.
  const Case cases[] = {
      {pkg + "module t; import p::*; initial begin c o = new; $display(o.m); end endmodule\n", "m", "m<-o:c"},
      {pkg + "module t; initial begin p::c q = new; $display(q.m); end endmodule\n", "q", "q<-:c"},
      {pkg + "module t; import p::*; function int f(c h); return h.m; endfunction endmodule\n", "m",
       "m<-h:c"},
      {"class c; int m; endclass class w; c o; endclass\n"
       "module t; w k; initial $display(k.o.m); endmodule\n",
       "m", "m<-o:c"},
      {"class c; int m; endclass class w; c o; endclass\n"
       "module t; w k; initial $display(k.o.m); endmodule\n",
       "o", "o<-k:w"},
      {"module t; int o; initial $display(o); endmodule\n", "o", "o<-:"},
  };
  for (const Case& c : cases) {
    const auto a = testing::analyse(c.text);
    const auto& refs = a.sem.references;
    // Optional, because index 0 is a valid reference and cannot stand for "not found".
    std::optional<std::uint32_t> at;
    for (std::uint32_t k = 0; k < refs.size(); ++k) {
      // There is no break, so a later match overwrites an earlier one and the last recorded use
      // wins. A row that uses its name more than once is judged on that last use.
      if (refs[k].name == c.member) at = k;
    }
    // Fatal, unlike the check at the end of the loop: `*at` is dereferenced below, and a row whose
    // name was never recorded has nothing to compare. It leaves the whole test, so the remaining
    // rows do not run.
    ASSERT_TRUE(at) << c.text;
    std::string got = c.member + "<-";
    // The symbol whose written type is shown: the handle's when the name is read through one,
    // otherwise the symbol of the name itself. It stays empty if that name did not resolve to a
    // declaration in the snippet, and the text then ends at the colon.
    std::optional<model::SymbolId> typed;
    // The prefix is itself a reference, so it can be looked up in the same list. For `m` in
    // `k.o.m` it is the use of `o`, not of `k`; getting to `k` takes a second call starting from
    // `o`.
    if (const auto prefix = a.sem.prefix_of(model::ReferenceId{*at})) {
      const model::Reference& r = refs[model::index(*prefix)];
      got += r.name;
      // Only a local resolution carries a symbol id to ask the type of. For `o.m` this is the
      // declaration of `o`, which leads on to the reference `c` written in `c o`.
      if (const auto* l = std::get_if<model::resolution::Local>(&r.resolution)) typed = l->symbol;
    } else if (const auto* l = std::get_if<model::resolution::Local>(&refs[*at].resolution)) {
      typed = l->symbol;  // no member: the symbol the name itself is
    }
    // Added whether or not a type follows, so a missing type is visible in the result: "o<-:"
    // differs from "o<-k:w" on both sides of the mark.
    got += ":";
    if (typed) {
      // `type_of` answers with the reference that wrote the type, not with the class symbol, so
      // the name added is the one in the source. A symbol may have no such reference: in the last
      // row `o` resolves to its declaration, yet nothing is added after the colon.
      if (const auto type = a.sem.type_of(*typed)) got += refs[model::index(*type)].name;
    }
    // Comparing one string checks the prefix and the type together, and a failure shows which of
    // the two links went wrong. It is non-fatal, so later rows still run.
    EXPECT_EQ(got, c.want) << c.text;
  }
}

}  // namespace bind_test
}  // namespace vlog_semantic

/*
 * Feeds short pieces of source to the declaration readers of the parser and compares a text dump
 * of the result with a golden text. A small wrapper function pairs one parse call with its dump
 * call, and the tables of rows go through expect_reads, which hands source and wrapper to the
 * fixture. A read that fails comes back as an "error:" line in the same string, so accepted and
 * rejected input share one table. Offsets in the dumps are zero-based byte positions with an
 * exclusive end: in "wire [7:0] a" the name is 11..12.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vlog_parser/tests/stmt_fixture.h"

namespace vlog_parser {
namespace decl_test {

// One table row. The source doubles as the failure label, since it is streamed after the
// comparison.
struct Case {
  std::string source;
  // Compared byte for byte, so indentation, the order of the dumped fields and the final line feed
  // all count.
  std::string expected;
};

using Reader = std::string (*)(parser::Parser&);

// Runs one wrapper over a whole table. The checks are EXPECT, not ASSERT, so a mismatch in one row
// does not keep the later rows from running.
void expect_reads(const std::vector<Case>& cases, Reader read) {
  for (const Case& c : cases) {
    std::string got = testing::read_all(c.source, false, read);
    EXPECT_EQ(got, c.expected) << c.source;
    // A failed read yields an error line in place of a full dump, so comments of the source have
    // nowhere to appear and the check is left out. The test is a plain search for "error:"
    // anywhere in the dump; a row whose dump held that text for another reason would lose its
    // comment check too.
    if (got.find("error:") == std::string::npos) testing::expect_comments_conserved(c.source, got);
  }
}

// The wrappers are plain functions of one signature, so they convert to the Reader pointer that
// expect_reads takes. A reader for another construct needs the same form: take the parser, return
// the dump.
std::string data_decl(parser::Parser& p) { return dump::data_decl(parser::parse_data_decl(p)); }
std::string typedef_decl(parser::Parser& p) { return dump::typedef_decl(parser::parse_typedef(p)); }
// Goes through the parser's own method for an optional type, so enumeration and structure bodies
// are tested without a declaration around them. The sources in its table therefore end with the
// type and have no name or semicolon.
std::string data_type(parser::Parser& p) { return dump::data_type(p.parse_opt_data_type()); }
std::string param_ports(parser::Parser& p) { return dump::param_port_list(parser::parse_param_port_list(p)); }
std::string param_decl(parser::Parser& p) { return dump::param_decl(parser::parse_param_decl(p)); }
std::string port_decl(parser::Parser& p) { return dump::port_decl(parser::parse_port_decl(p)); }
std::string import_list(parser::Parser& p) { return dump::import_paths(parser::parse_import_list(p)); }
// The argument true is what admits "*" in the package position. The import reader rejects "*::*"
// with "expected identifier", while this one accepts it.
std::string export_paths(parser::Parser& p) {
  return dump::import_paths(parser::parse_package_paths(p, true));
}

// Fixes which part of a declaration owns what. Dimensions before the name belong to the type and
// those after it to the declarator, and a delay is accepted after a net type but not after
// "logic". A comma must be followed by another name, and no dimension may follow an enumeration
// body here.
TEST(Declarations, DataDecl) {
  const std::vector<Case> cases = {
      {"wire [7:0] a, b = c;",
       R"d(net_type: "wire"
type: DataType
  dim: Bounds 5..10
    first: Number "7" 6..7
    second: Number "0" 8..9
declarator: "a" name 11..12 11..12 comma
declarator: "b" name 14..15 14..19
  init: Ident "c" 18..19
)d"},
      {"wire #5 w;",
       R"d(net_type: "wire"
delay: Number "5" 6..7
type: DataType
declarator: "w" name 8..9 8..9
)d"},
      {"wire #(1:2:3) w;",
       R"d(net_type: "wire"
delay: Paren 6..13
  inner: MinTypMax 7..12
    min: Number "1" 7..8
    typ: Number "2" 9..10
    max: Number "3" 11..12
type: DataType
declarator: "w" name 14..15 14..15
)d"},
      {"logic #5 w;",
       R"d(error: expected identifier (found "#")
)d"},
      {"const var int unsigned x = 1;",
       R"d(qualifier: "const"
qualifier: "var"
type: DataType name="int" signing="unsigned"
declarator: "x" name 23..24 23..28
  init: Number "1" 27..28
)d"},
      {"virtual interface bus_if vif;",
       R"d(qualifier: "virtual"
qualifier: "interface"
type: DataType name="bus_if"
declarator: "vif" name 25..28 25..28
)d"},
      {"virtual bus_if vif;",
       R"d(qualifier: "virtual"
type: DataType name="bus_if"
declarator: "vif" name 15..18 15..18
)d"},
      {"wire tri w;",
       R"d(net_type: "tri"
type: DataType
declarator: "w" name 9..10 9..10
)d"},
      {"logic mem [0:255];",
       R"d(type: DataType name="logic"
declarator: "mem" name 6..9 6..17
  dim: Bounds 10..17
    first: Number "0" 11..12
    second: Number "255" 13..16
)d"},
      {R"d(logic a, // ta
  /* bs */ b /* before comma */, c;)d",
       R"d(type: DataType name="logic"
declarator: "a" name 6..7 6..7 comma
  trailing: comment "// ta" 9..14
declarator: "b" name 26..27 26..27 comma
  leading: comment "/* bs */" 17..25
  before_sep: comment "/* before comma */" 28..46
declarator: "c" name 48..49 48..49
)d"},
      {"automatic logic [3:0] q [];",
       R"d(qualifier: "automatic"
type: DataType name="logic"
  dim: Bounds 16..21
    first: Number "3" 17..18
    second: Number "0" 19..20
declarator: "q" name 22..23 22..26
  dim: Unsized 24..26
)d"},
      {"logic a, ;",
       R"d(error: expected identifier (found ";")
)d"},
      {"logic rand x;",
       R"d(error: expected identifier (found "rand")
)d"},
      {"logic a b;",
       R"d(error: expected `;` (found "b")
)d"},
      {"enum logic [1:0] {A, B} [3:0] x;",
       R"d(error: expected identifier (found "[")
)d"},
      {"pkg::t #(.W(8)) [1:0] c [2] = 0;",
       R"d(type: DataType name="pkg::t"
  dim: Bounds 16..21
    first: Number "1" 17..18
    second: Number "0" 19..20
  params: raw "#(.W(8))" 7..15 col 8
declarator: "c" name 22..23 22..31
  dim: Bounds 24..27
    first: Number "2" 25..26
  init: Number "0" 30..31
)d"},
  };
  // Both accepted and rejected rows run through the same reader. An error row names the token at
  // which reading stopped, so a change that fails earlier or later shows up as a different "found"
  // text.
  expect_reads(cases, data_decl);
}

// A typedef dump starts with what is being named, under a label that depends on the form: type,
// enum, struct or class. A lone name, as in "typedef t;", is taken as the new name and leaves an
// empty type. The class form ends after its name, so "typedef class c [2];" fails at the bracket,
// whereas "typedef byte_t arr_t [4];" keeps its dimension.
TEST(Declarations, Typedef) {
  // The range of a structure member includes its semicolon and that of its declarator does not: in
  // "typedef struct packed { logic a; } s_t;" the member is 24..32 and the declarator 30..31.
  const std::vector<Case> cases = {
      {"typedef logic [7:0] byte_t;",
       R"d(type: DataType name="logic"
  dim: Bounds 14..19
    first: Number "7" 15..16
    second: Number "0" 17..18
name: "byte_t" 20..26
)d"},
      {"typedef byte_t arr_t [4];",
       R"d(type: DataType name="byte_t"
name: "arr_t" 15..20
dim: Bounds 21..24
  first: Number "4" 22..23
)d"},
      {"typedef enum {A, B} ab_t;",
       R"d(enum: Enum
  member: "A" name 14..15 14..15 comma
  member: "B" name 17..18 17..18
name: "ab_t" 20..24
)d"},
      {"typedef struct packed { logic a; } s_t;",
       R"d(struct: Struct "struct" packed
  member: 24..32
    type: DataType name="logic"
    declarator: "a" name 30..31 30..31
name: "s_t" 35..38
)d"},
      {"typedef union { int i; shortreal f; } u_t;",
       R"d(struct: Struct "union"
  member: 16..22
    type: DataType name="int"
    declarator: "i" name 20..21 20..21
  member: 23..35
    type: DataType name="shortreal"
    declarator: "f" name 33..34 33..34
name: "u_t" 38..41
)d"},
      {"typedef class c;",
       R"d(class: ForwardClass
name: "c" 14..15
)d"},
      {"typedef t;",
       R"d(type: DataType
name: "t" 8..9
)d"},
      {"typedef interface class c;",
       R"d(error: expected identifier (found "interface")
)d"},
      {"typedef class c [2];",
       R"d(error: expected `;` (found "[")
)d"},
  };
  expect_reads(cases, typedef_decl);
}

// Enumeration and structure bodies, read through the data-type reader.
TEST(Declarations, EnumAndStructTypes) {
  // The index of a directive is the number of members read before it, so the directives can be put
  // back between the members: with A and B in the two branches of an `ifdef, the three directives
  // have the indexes 0, 1 and 2. Members of both branches land in one list, and a directive may
  // stand between them without a comma. A comma directly before the closing brace is an error, yet
  // "C," followed by `endif and the brace is accepted.
  const std::vector<Case> cases = {
      {"enum {A, B = 2, C}",
       R"d(DataType
  extra: Enum
    member: "A" name 6..7 6..7 comma
    member: "B" name 9..10 9..14 comma
      value: Number "2" 13..14
    member: "C" name 16..17 16..17
)d"},
      {"enum logic [1:0] {IDLE, RUN}",
       R"d(DataType
  extra: Enum
    base: DataType name="logic"
      dim: Bounds 11..16
        first: Number "1" 12..13
        second: Number "0" 14..15
    member: "IDLE" name 18..22 18..22 comma
    member: "RUN" name 24..27 24..27
)d"},
      {"enum state_t {A}",
       R"d(DataType
  extra: Enum
    base: DataType name="state_t"
    member: "A" name 14..15 14..15
)d"},
      {R"d(enum {A, // ta
  // lb
  B /* bc */, `ifdef X
  C,
  `endif
  // end
})d",
       R"d(DataType
  extra: Enum
    member: "A" name 6..7 6..7 comma
      trailing: comment "// ta" 9..14
    member: "B" name 25..26 25..26 comma
      leading: comment "// lb" 17..22
      before_sep: comment "/* bc */" 27..35
    member: "C" name 48..49 48..49 comma
    directive: index 2
      text: raw "`ifdef X" 37..45 col 15
    directive: index 3
      text: raw "`endif" 53..59 col 3
    end: comment "// end" 62..68
)d"},
      {R"d(enum {
`ifdef X
A
`else
B
`endif
})d",
       R"d(DataType
  extra: Enum
    member: "A" name 16..17 16..17
    member: "B" name 24..25 24..25
    directive: index 0
      text: raw "`ifdef X" 7..15 col 1
    directive: index 1
      text: raw "`else" 18..23 col 1
    directive: index 2
      text: raw "`endif" 26..32 col 1
)d"},
      {"enum {}",
       R"d(error: expected identifier (found "}")
)d"},
      {"enum {A, B,}",
       R"d(error: expected identifier (found "}")
)d"},
      {"enum {A[4]}",
       R"d(error: expected `}` (found "[")
)d"},
      {"enum {A B}",
       R"d(error: expected `}` (found "B")
)d"},
      {"union tagged {int a;}",
       R"d(error: expected `{` (found "tagged")
)d"},
      {"struct signed packed {int a;}",
       R"d(error: expected `{` (found "packed")
)d"},
      {"struct packed signed { logic [3:0] a; logic b, c; }",
       R"d(DataType
  extra: Struct "struct" packed signing="signed"
    member: 23..37
      type: DataType name="logic"
        dim: Bounds 29..34
          first: Number "3" 30..31
          second: Number "0" 32..33
      declarator: "a" name 35..36 35..36
    member: 38..49
      type: DataType name="logic"
      declarator: "b" name 44..45 44..45 comma
      declarator: "c" name 47..48 47..48
)d"},
      {"union { int i; shortreal f; }",
       R"d(DataType
  extra: Struct "union"
    member: 8..14
      type: DataType name="int"
      declarator: "i" name 12..13 12..13
    member: 15..27
      type: DataType name="shortreal"
      declarator: "f" name 25..26 25..26
)d"},
      {"struct {}",
       R"d(DataType
  extra: Struct "struct"
)d"},
      {"struct { rand int a; }",
       R"d(error: expected identifier (found "rand")
)d"},
      {R"d(struct {
`ifdef X
 int a;
`endif
})d",
       R"d(error: expected identifier (found "`ifdef X")
)d"},
      {"struct { int a }",
       R"d(error: expected `;` (found "}")
)d"},
      {"struct { int a;",
       R"d(error: expected `}` (found "<eof>")
)d"},
      {R"d(struct { int a; // t
 // l
 int b; /* e */ })d",
       R"d(DataType
  extra: Struct "struct"
    member: 9..15
      trailing: comment "// t" 16..20
      type: DataType name="int"
      declarator: "a" name 13..14 13..14
    member: 28..34
      leading: comment "// l" 22..26
      trailing: comment "/* e */" 35..42
      type: DataType name="int"
      declarator: "b" name 32..33 32..33
)d"},
  };
  // Structures follow other rules than enumerations: "struct {}" reads while "enum {}" fails, and
  // a directive inside a structure body is an error. "packed" has to come before "signed". A
  // comment after a member's semicolon on the same line trails that member, even when the closing
  // brace follows it.
  expect_reads(cases, data_type);
}

// Covers the "#(...)" list. An entry without a keyword takes nothing over from the entry before
// it: in "#(parameter int W = 8, D = 4)" the dump of D has no keyword and an empty type. Code that
// needs the effective type of D has to work it out from the earlier entries.
TEST(Declarations, ParamPortList) {
  // The range of an entry starts at its keyword if it has one: W above is 2..21 with its name at
  // 16..17, while D is 23..28 and starts at its name. A type parameter takes a type as its
  // default, so "type T = 5" fails, and it takes no dimensions. Directives are indexed as in
  // enumerations, by the entries before them, and the last comma may stand when a directive comes
  // between it and the parenthesis.
  const std::vector<Case> cases = {
      {"#()",
       R"d(params 0
)d"},
      {"#( /* c */ )",
       R"d(params 0
end: comment "/* c */" 3..10
)d"},
      {"#(parameter int W = 8, D = 4)",
       R"d(params 2
param: "W" name 16..17 2..21 keyword="parameter" comma
  type: DataType name="int"
  default: Number "8" 20..21
param: "D" name 23..24 23..28
  type: DataType
  default: Number "4" 27..28
)d"},
      {"#(parameter type T = logic, localparam N = $bits(T))",
       R"d(params 2
param: "T" name 17..18 2..26 keyword="parameter" type_param comma
  type: DataType
  default: Type 21..26
    type: DataType name="logic"
param: "N" name 39..40 28..51 keyword="localparam"
  type: DataType
  default: Call 43..51
    callee: Ident "$bits" 43..48
    arg: item 49..50
      expr: Ident "T" 49..50
)d"},
      {"#(W = 8)",
       R"d(params 1
param: "W" name 2..3 2..7
  type: DataType
  default: Number "8" 6..7
)d"},
      {"#(parameter logic [3:0] M [2] = '{1, 2})",
       R"d(params 1
param: "M" name 24..25 2..39 keyword="parameter"
  type: DataType name="logic"
    dim: Bounds 18..23
      first: Number "3" 19..20
      second: Number "0" 21..22
  dim: Bounds 26..29
    first: Number "2" 27..28
  default: AssignPattern 32..39
    entry: entry 34..35
      value: Number "1" 34..35
    entry: entry 37..38
      value: Number "2" 37..38
)d"},
      {R"d(#(
  // lw
  parameter W = 8, // tw
  `ifdef X
  parameter D = 4,
  `endif
  // end
))d",
       R"d(params 2
param: "W" name 23..24 13..28 keyword="parameter" comma
  leading: comment "// lw" 5..10
  trailing: comment "// tw" 30..35
  type: DataType
  default: Number "8" 27..28
param: "D" name 59..60 49..64 keyword="parameter" comma
  type: DataType
  default: Number "4" 63..64
directive: index 1
  text: raw "`ifdef X" 38..46 col 3
directive: index 2
  text: raw "`endif" 68..74 col 3
end: comment "// end" 77..83
)d"},
      {R"d(#(a /* b */, // t
 b))d",
       R"d(params 2
param: "a" name 2..3 2..3 comma
  before_sep: comment "/* b */" 4..11
  trailing: comment "// t" 13..17
  type: DataType
param: "b" name 19..20 19..20
  type: DataType
)d"},
      {"#(a, )",
       R"d(error: expected identifier (found ")")
)d"},
      {"#(type T = 5)",
       R"d(error: expected identifier (found "5")
)d"},
      {"#(type T [2])",
       R"d(error: expected `)` (found "[")
)d"},
      {"#(parameter)",
       R"d(error: expected identifier (found ")")
)d"},
      {"# 5",
       R"d(error: expected `(` (found "5")
)d"},
  };
  expect_reads(cases, param_ports);
}

// Covers a parameter declaration outside a port list. Here one keyword and one type stand at the
// head for the whole declaration: "localparam int A = 1, B = 2" dumps a single type and two
// declarators, unlike the port list, where the type is stored per entry.
TEST(Declarations, ParamDecl) {
  // The rows end without a semicolon and still read, so this reader does not demand one. Values
  // keep their written form: "8'hff" stays one number at 20..25, and "-1" is a unary minus at
  // 22..24 over the number at 23..24.
  const std::vector<Case> cases = {
      {"parameter type T = int",
       R"d(keyword: "parameter"
type_param
type: DataType
declarator: "T" name 15..16 15..22
  init: Type 19..22
    type: DataType name="int"
)d"},
      {"localparam int A = 1, B = 2",
       R"d(keyword: "localparam"
type: DataType name="int"
declarator: "A" name 15..16 15..20 comma
  init: Number "1" 19..20
declarator: "B" name 22..23 22..27
  init: Number "2" 26..27
)d"},
      {"parameter [7:0] P = 8'hff",
       R"d(keyword: "parameter"
type: DataType
  dim: Bounds 10..15
    first: Number "7" 11..12
    second: Number "0" 13..14
declarator: "P" name 16..17 16..25
  init: Number "8'hff" 20..25
)d"},
      {"parameter type T = 5",
       R"d(error: expected identifier (found "5")
)d"},
      {"localparam signed S = -1",
       R"d(keyword: "localparam"
type: DataType signing="signed"
declarator: "S" name 18..19 18..24
  init: Unary "-" 22..24
    operand: Number "1" 23..24
)d"},
  };
  expect_reads(cases, param_decl);
}

// Unlike a parameter declaration, a port declaration must end in a semicolon, which is why "input
// a" fails at the end of the input. The words "var" and "wire" go to the net type, but "reg" is
// dumped as the name of the data type.
TEST(Declarations, PortDecl) {
  // In the last row "bus" is followed by a dot, not by a name or a semicolon, so the read stops
  // there; a port with an interface and modport does not go through this reader.
  const std::vector<Case> cases = {
      {"input var logic [1:0] a, b;",
       R"d(direction: "input"
net_type: "var"
type: DataType name="logic"
  dim: Bounds 16..21
    first: Number "1" 17..18
    second: Number "0" 19..20
declarator: "a" name 22..23 22..23 comma
declarator: "b" name 25..26 25..26
)d"},
      {"output reg signed [3:0] q = 0;",
       R"d(direction: "output"
type: DataType name="reg" signing="signed"
  dim: Bounds 18..23
    first: Number "3" 19..20
    second: Number "0" 21..22
declarator: "q" name 24..25 24..29
  init: Number "0" 28..29
)d"},
      {"inout wire w;",
       R"d(direction: "inout"
net_type: "wire"
type: DataType
declarator: "w" name 11..12 11..12
)d"},
      {"input a",
       R"d(error: expected `;` (found "<eof>")
)d"},
      {"input bus.slave s;",
       R"d(error: expected `;` (found ".")
)d"},
  };
  expect_reads(cases, port_decl);
}

// A path has two sides joined by "::", and in an import the wildcard is accepted on the right side
// but not on the left. Every comma needs a further path, and the closing semicolon is required.
TEST(Declarations, ImportList) {
  // The two sides have ranges of their own: in "import p::*, q::x;" p is 7..8 and the star 10..11,
  // with the separator in neither.
  const std::vector<Case> cases = {
      {"import p::*, q::x;",
       R"d(path: "p" 7..8 :: "*" 10..11
path: "q" 13..14 :: "x" 16..17
)d"},
      {"import *::*;",
       R"d(error: expected identifier (found "*")
)d"},
      {"import p::a, ;",
       R"d(error: expected identifier (found ";")
)d"},
      {"import p;",
       R"d(error: expected `::` (found ";")
)d"},
      {"import p::x",
       R"d(error: expected `;` (found "<eof>")
)d"},
  };
  expect_reads(cases, import_list);
}

// As exports read them: "*" may stand for the package.
TEST(Declarations, WildcardPackagePaths) {
  // The rows hold neither a keyword nor a semicolon, so the first path starts at offset 0; this
  // reader deals with the paths alone.
  const std::vector<Case> cases = {
      {"*::*",
       R"d(path: "*" 0..1 :: "*" 3..4
)d"},
      {"*::x",
       R"d(path: "*" 0..1 :: "x" 3..4
)d"},
      {"p::*",
       R"d(path: "p" 0..1 :: "*" 3..4
)d"},
  };
  expect_reads(cases, export_paths);
}

// A parameter list is optional, and its absence must leave the parser where it was. The input
// starts at "(", as a plain port list would, so a caller can go on to read that list from the same
// token.
TEST(Declarations, AbsentParamPortListConsumesNothing) {
  // Uses the parser directly, because the dump that read_all returns does not tell the position.
  testing::ParserRun run("(a)");
  parser::ParamPortList list = parser::parse_param_port_list(run.p());
  // An empty optional means there was no "#" list. That differs from "#()", which gives a list of
  // zero parameters and dumps as "params 0".
  EXPECT_FALSE(list.params.has_value());
  EXPECT_EQ(run.p().pos(), 0u);
}

// A macro use is kept as raw text with its arguments unread. Its parenthesis may follow after
// blanks on the same line but not on the next one: "`bar (a" is an unclosed argument list, while
// "`bar" with "(a)" on the next line is a use without arguments. The semicolon is reported as a
// flag and lies outside the range.
TEST(Declarations, MacroCall) {
  // In the third row the text runs over a line end and holds a comment and nested parentheses; the
  // range 0..22 ends after the outer closing parenthesis, and the semicolon at 22 sets the flag.
  const std::vector<Case> cases = {
      {"`foo(a, b);", "raw \"`foo(a, b)\" 0..10 col 1 semicolon\n"},
      {"`foo", "raw \"`foo\" 0..4 col 1\n"},
      {"`bar (a, /* c */\n (b));", "raw \"`bar (a, /* c */\\n (b))\" 0..22 col 1 semicolon\n"},
      {"`bar\n(a);", "raw \"`bar\" 0..4 col 1\nerror: expected `;` (found \"(\")\n"},
      {"`bar (a", "error: expected `)` (found \"<eof>\")\n"},
  };
  for (const Case& c : cases) {
    std::string got = testing::read_all(c.source, false, [](parser::Parser& p) {
      // In the fourth row the reader is entered a second time, at the "(" left over after `bar.
      // This check turns that into a fixed error, which is why the expected text has a raw line
      // and then an error line.
      if (p.at_sym("(")) p.fail("expected `;`");
      parser::MacroCallText call = parser::parse_macro_call(p);
      // The text is quoted before it is printed, so a line feed inside the arguments shows as \n
      // and the record stays on one line.
      return fmt::format("raw {} {}..{} col {}{}\n", parser::quote(call.text.text), call.text.range.start,
                         call.text.range.end, call.text.column, call.semicolon ? " semicolon" : "");
    });
    EXPECT_EQ(got, c.expected) << c.source;
  }
}

}  // namespace decl_test
}  // namespace vlog_parser

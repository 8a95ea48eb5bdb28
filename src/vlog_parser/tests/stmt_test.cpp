/*
 * Fixes the exact tree dump, error or diagnostics that the statement readers give for small
 * sources. Nearly every test is a table of source and expected text run through expect_stmts,
 * which reads statements until the end of the source, either strictly, where the first failure
 * ends the run, or tolerantly, where a failed statement becomes an Unparsed node and a diag line.
 * Each result without an error is also checked for lost or repeated comments. One test walks the
 * tree itself, because the detail it checks does not show in the dump.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vlog_parser/parser/parse.h"
#include "vlog_parser/tests/stmt_fixture.h"

namespace vlog_parser {
namespace stmt_test {

using testing::stmts;

// One table row. The expected text is compared in full, with its line breaks and final newline,
// and ranges are byte offsets into the source with the end excluded. The expected trees are raw
// strings, so their left margin and indentation are data and must not be reformatted. They use the
// delimiter `d` because a dump can contain a bracket followed by a quote, as in `raw "#(8)"`,
// which would end a plain raw string.
struct Case {
  std::string source;
  std::string expected;
};

// Runs a table in one mode. Failures are reported with EXPECT, so one bad row does not hide those
// after it, and each message shows the source it came from.
void expect_stmts(const std::vector<Case>& cases, bool tolerant = false) {
  for (const Case& c : cases) {
    // The source is read to its end, so a row may yield several trees one after another, followed
    // by any left-over comments and diagnostics.
    std::string got = stmts(c.source, tolerant);
    EXPECT_EQ(got, c.expected) << c.source;
    // After an error the rest of the source was never read, so its comments cannot be in the dump
    // and the check is left out. Diagnostics of a tolerant run are printed as "diag:" and do not
    // switch it off.
    if (got.find("error:") == std::string::npos) testing::expect_comments_conserved(c.source, got);
  }
}

// One row per statement kind except Unparsed (see Recovery).
TEST(Statements, EveryKind) {
  // Several rows pin choices that are easy to break. At statement level `x <= ...` is an
  // assignment and not a comparison. The second loop variable in `for (int i = 0, j = 0; ...)` has
  // no type of its own. The range of a foreach array stops before the bracket with the loop
  // variables. A declarator shows the range of its name and then its full range, so `P = 1` has
  // 14..15 and 14..19. The raw text of a macro call ends before its `;`, which is recorded
  // separately, while the node's range includes it.
  const std::vector<Case> cases = {
      {"begin : b x = 1; end : b",
       R"d(Block 0..24
  label: "b" 8..9
  stmt: Assign 10..16
    lhs: Ident "x" 10..11
    op: "="
    rhs: Number "1" 14..15
  end_label: "b" 23..24
)d"},
      {R"d(fork : f
  a();
join_none : f)d",
       R"d(Fork 0..29
  label: "f" 7..8
  stmt: ExprStmt 11..15
    expr: Call 11..14
      callee: Ident "a" 11..12
  join: "join_none"
  end_label: "f" 28..29
)d"},
      {"if (a) x = 1; else x = 2;",
       R"d(If 0..25
  cond: Ident "a" 4..5
  then: Assign 7..13
    lhs: Ident "x" 7..8
    op: "="
    rhs: Number "1" 11..12
  else: Assign 19..25
    lhs: Ident "x" 19..20
    op: "="
    rhs: Number "2" 23..24
)d"},
      {"unique case (s) 0: a = 1; default: a = 0; endcase",
       R"d(Case 0..49
  qualifier: "unique"
  keyword: "case"
  subject: Ident "s" 13..14
  item: CaseItem 16..25
    label: item 16..17
      expr: Number "0" 16..17
    body: Assign 19..25
      lhs: Ident "a" 19..20
      op: "="
      rhs: Number "1" 23..24
  item: CaseItem default 26..41
    body: Assign 35..41
      lhs: Ident "a" 35..36
      op: "="
      rhs: Number "0" 39..40
)d"},
      {"for (int i = 0, j = 0; i < n; i++, j += 2) ;",
       R"d(For 0..44
  init: ForInit
    type: DataType name="int"
    assign: SimpleAssign "="
      lhs: Ident "i" 9..10
      rhs: Number "0" 13..14
  init: ForInit
    assign: SimpleAssign "="
      lhs: Ident "j" 16..17
      rhs: Number "0" 20..21
  cond: Binary "<" 23..28
    lhs: Ident "i" 23..24
    rhs: Ident "n" 27..28
  step: PostIncDec "++" 30..33
    operand: Ident "i" 30..31
  step: SimpleAssign "+="
    lhs: Ident "j" 35..36
    rhs: Number "2" 40..41
  body: Null 43..44
)d"},
      {"while (a) x++;",
       R"d(While 0..14
  cond: Ident "a" 7..8
  body: ExprStmt 10..14
    expr: PostIncDec "++" 10..13
      operand: Ident "x" 10..11
)d"},
      {"do x++; while (x < 3);",
       R"d(DoWhile 0..22
  body: ExprStmt 3..7
    expr: PostIncDec "++" 3..6
      operand: Ident "x" 3..4
  cond: Binary "<" 15..20
    lhs: Ident "x" 15..16
    rhs: Number "3" 19..20
)d"},
      {"repeat (n) @(posedge clk);",
       R"d(Repeat 0..26
  count: Ident "n" 8..9
  body: Timed 11..26
    control: Event
      list: List
        entry: entry edge="posedge"
          expr: Ident "clk" 21..24
)d"},
      {"forever #5 clk = ~clk;",
       R"d(Forever 0..22
  body: Timed 8..22
    control: Delay
      value: Number "5" 9..10
    stmt: Assign 11..22
      lhs: Ident "clk" 11..14
      op: "="
      rhs: Unary "~" 17..21
        operand: Ident "clk" 18..21
)d"},
      {"foreach (m.arr[i, j]) ;",
       R"d(Foreach 0..23
  array: Member "arr" 9..14
    base: Ident "m" 9..10
  var: "i" 15..16
  var: "j" 18..19
  body: Null 22..23
)d"},
      {"randcase 1: a(); 3: b(); endcase",
       R"d(RandCase 0..32
  item: CaseItem 9..16
    label: item 9..10
      expr: Number "1" 9..10
    body: ExprStmt 12..16
      expr: Call 12..15
        callee: Ident "a" 12..13
  item: CaseItem 17..24
    label: item 17..18
      expr: Number "3" 17..18
    body: ExprStmt 20..24
      expr: Call 20..23
        callee: Ident "b" 20..21
)d"},
      {"wait fork;",
       R"d(WaitFork 0..10
)d"},
      {"import p::*, q::x;",
       R"d(Import 0..18
  path: "p" 7..8 :: "*" 10..11
  path: "q" 13..14 :: "x" 16..17
)d"},
      {"a : b = 1;",
       R"d(Labeled 0..10
  label: "a" 0..1
  stmt: Assign 4..10
    lhs: Ident "b" 4..5
    op: "="
    rhs: Number "1" 8..9
)d"},
      {"x <= @(posedge clk) y;",
       R"d(Assign 0..22
  lhs: Ident "x" 0..1
  op: "<="
  timing: Event
    list: List
      entry: entry edge="posedge"
        expr: Ident "clk" 15..18
  rhs: Ident "y" 20..21
)d"},
      {"force a = b;",
       R"d(ProcContAssign 0..12
  keyword: "force"
  lhs: Ident "a" 6..7
  rhs: Ident "b" 10..11
)d"},
      {"#5 x = 1;",
       R"d(Timed 0..9
  control: Delay
    value: Number "5" 1..2
  stmt: Assign 3..9
    lhs: Ident "x" 3..4
    op: "="
    rhs: Number "1" 7..8
)d"},
      {"wait (x) y = 1;",
       R"d(Wait 0..15
  cond: Ident "x" 6..7
  stmt: Assign 9..15
    lhs: Ident "y" 9..10
    op: "="
    rhs: Number "1" 13..14
)d"},
      {"obj.method();",
       R"d(ExprStmt 0..13
  expr: Call 0..12
    callee: Member "method" 0..10
      base: Ident "obj" 0..3
)d"},
      {"-> ev;",
       R"d(Trigger 0..6
  event: Ident "ev" 3..5
)d"},
      {"static logic [3:0] v;",
       R"d(DataDecl 0..21
  qualifier: "static"
  type: DataType name="logic"
    dim: Bounds 13..18
      first: Number "3" 14..15
      second: Number "0" 16..17
  declarator: "v" name 19..20 19..20
)d"},
      {"parameter int P = 1, Q = 2;",
       R"d(ParamDecl 0..27
  keyword: "parameter"
  type: DataType name="int"
  declarator: "P" name 14..15 14..19 comma
    init: Number "1" 18..19
  declarator: "Q" name 21..22 21..26
    init: Number "2" 25..26
)d"},
      {"input var logic [1:0] a, b;",
       R"d(PortDecl 0..27
  direction: "input"
  net_type: "var"
  type: DataType name="logic"
    dim: Bounds 16..21
      first: Number "1" 17..18
      second: Number "0" 19..20
  declarator: "a" name 22..23 22..23 comma
  declarator: "b" name 25..26 25..26
)d"},
      {"return x + 1;",
       R"d(Return 0..13
  value: Binary "+" 7..12
    lhs: Ident "x" 7..8
    rhs: Number "1" 11..12
)d"},
      {"break;",
       R"d(Break 0..6
)d"},
      {"continue;",
       R"d(Continue 0..9
)d"},
      {"disable top . u1.blk;",
       R"d(Disable 0..21
  target: "top.u1.blk"
)d"},
      {"`define X 1",
       R"d(Directive 0..11
  text: raw "`define X 1" 0..11 col 1
)d"},
      {"`foo(a, b);",
       R"d(MacroCall 0..11
  text: raw "`foo(a, b)" 0..10 col 1
  semicolon
)d"},
      {R"d(a1 : assert property (req |-> ack) else $error("no ack");)d",
       R"d(ConcurrentAssertion 0..57
  text: raw "a1 : assert property (req |-> ack) else $error(\"no ack\");" 0..57 col 1
)d"},
      {R"d(assert (x) $display("ok"); else $error("no");)d",
       R"d(ImmediateAssertion 0..45
  keyword: "assert"
  cond: Ident "x" 8..9
  pass: ExprStmt 11..26
    expr: Call 11..25
      callee: Ident "$display" 11..19
      arg: item 20..24
        expr: StringLit "\"ok\"" 20..24
  fail: ExprStmt 32..45
    expr: Call 32..44
      callee: Ident "$error" 32..38
      arg: item 39..43
        expr: StringLit "\"no\"" 39..43
)d"},
      {";",
       R"d(Null 0..1
)d"},
  };
  // Strict mode: a kind that stopped parsing would show up as an "error:" line in place of its
  // tree. A label before a concurrent assertion is part of its raw text, whereas `a : b = 1;`
  // gives a Labeled node around the assignment.
  expect_stmts(cases);
}

TEST(Statements, FormsAndErrors) {
  // Many rows come in pairs that differ by one token. `my_type[3] = 0;` is an assignment, but
  // `my_type t;` is a declaration, because a second name follows the first. A macro with a line
  // break after it is a call by itself, and with a name on the same line it is the type of a
  // declaration. A macro's argument list may continue on the next line. An attribute belongs to
  // its statement, so `(* full_case *) ;` has the range 0..17 although the `;` alone is one byte.
  const std::vector<Case> cases = {
      {"a1 : assert (x);",
       R"d(Labeled 0..16
  label: "a1" 0..2
  stmt: ImmediateAssertion 5..16
    keyword: "assert"
    cond: Ident "x" 13..14
)d"},
      {"restrict property (p);",
       R"d(ConcurrentAssertion 0..22
  text: raw "restrict property (p);" 0..22 col 1
)d"},
      {"cover sequence (s);",
       R"d(error: expected `(` (found "sequence")
)d"},
      {"#5;",
       R"d(Timed 0..3
  control: Delay
    value: Number "5" 1..2
)d"},
      {"@(e);",
       R"d(Timed 0..5
  control: Event
    list: List
      entry: entry
        expr: Ident "e" 2..3
)d"},
      {"@*;",
       R"d(Timed 0..3
  control: Event
    list: Star
)d"},
      {"x = #5 y;",
       R"d(Assign 0..9
  lhs: Ident "x" 0..1
  op: "="
  timing: Delay
    value: Number "5" 5..6
  rhs: Ident "y" 7..8
)d"},
      {"x = #(1:2:3) y;",
       R"d(Assign 0..15
  lhs: Ident "x" 0..1
  op: "="
  timing: Delay
    value: Paren 5..12
      inner: MinTypMax 6..11
        min: Number "1" 6..7
        typ: Number "2" 8..9
        max: Number "3" 10..11
  rhs: Ident "y" 13..14
)d"},
      {"a + b;",
       R"d(error: expected `;` (found "+")
)d"},
      {"my_type[3] = 0;",
       R"d(Assign 0..15
  lhs: Index 0..10
    base: Ident "my_type" 0..7
    index: Number "3" 8..9
  op: "="
  rhs: Number "0" 13..14
)d"},
      {"void'(f());",
       R"d(ExprStmt 0..11
  expr: Cast 0..10
    target: Ident "void" 0..4
    operand: Call 6..9
      callee: Ident "f" 6..7
)d"},
      {"int i = 0;",
       R"d(DataDecl 0..10
  type: DataType name="int"
  declarator: "i" name 4..5 4..9
    init: Number "0" 8..9
)d"},
      {"my_type t;",
       R"d(DataDecl 0..10
  type: DataType name="my_type"
  declarator: "t" name 8..9 8..9
)d"},
      {"pkg::t #(8) [1:0] c;",
       R"d(DataDecl 0..20
  type: DataType name="pkg::t"
    dim: Bounds 12..17
      first: Number "1" 13..14
      second: Number "0" 15..16
    params: raw "#(8)" 7..11 col 8
  declarator: "c" name 18..19 18..19
)d"},
      {"x++;",
       R"d(ExprStmt 0..4
  expr: PostIncDec "++" 0..3
    operand: Ident "x" 0..1
)d"},
      {"f(a);",
       R"d(ExprStmt 0..5
  expr: Call 0..4
    callee: Ident "f" 0..1
    arg: item 2..3
      expr: Ident "a" 2..3
)d"},
      {"return;",
       R"d(Return 0..7
)d"},
      {"wait (x);",
       R"d(Wait 0..9
  cond: Ident "x" 6..7
)d"},
      {"disable fork;",
       R"d(Disable 0..13
  target: "fork"
)d"},
      {"release a;",
       R"d(ProcContAssign 0..10
  keyword: "release"
  lhs: Ident "a" 8..9
)d"},
      {"deassign a;",
       R"d(ProcContAssign 0..11
  keyword: "deassign"
  lhs: Ident "a" 9..10
)d"},
      {"assert (x);",
       R"d(ImmediateAssertion 0..11
  keyword: "assert"
  cond: Ident "x" 8..9
)d"},
      {R"d(assert (x) else $error("no");)d",
       R"d(ImmediateAssertion 0..29
  keyword: "assert"
  cond: Ident "x" 8..9
  fail: ExprStmt 16..29
    expr: Call 16..28
      callee: Ident "$error" 16..22
      arg: item 23..27
        expr: StringLit "\"no\"" 23..27
)d"},
      {"##1;",
       R"d(error: expected expression (found "##")
)d"},
      {"assign a = b;",
       R"d(error: unsupported statement starting with keyword `assign` (found "assign")
)d"},
      {"typedef int t;",
       R"d(error: unsupported statement starting with keyword `typedef` (found "typedef")
)d"},
      {"end",
       R"d(error: unsupported statement starting with keyword `end` (found "end")
)d"},
      {"wait x;",
       R"d(error: expected `(` (found "x")
)d"},
      {"disable a.;",
       R"d(error: expected identifier (found ";")
)d"},
      {R"d(`bar (a,
 b))d",
       R"d(MacroCall 0..12
  text: raw "`bar (a,\n b)" 0..12 col 1
)d"},
      {R"d(`mac
x = 1;)d",
       R"d(MacroCall 0..4
  text: raw "`mac" 0..4 col 1
Assign 5..11
  lhs: Ident "x" 5..6
  op: "="
  rhs: Number "1" 9..10
)d"},
      {"`mac x;",
       R"d(DataDecl 0..7
  type: DataType name="`mac"
  declarator: "x" name 5..6 5..6
)d"},
      {"begin end",
       R"d(Block 0..9
)d"},
      {"begin x = 1;",
       R"d(error: expected `end` (found "<eof>")
)d"},
      {"foo : begin end",
       R"d(Labeled 0..15
  label: "foo" 0..3
  stmt: Block 6..15
)d"},
      {"(* full_case *) ;",
       R"d(Null 0..17
  attribute: raw "(* full_case *)" 0..15 col 1
)d"},
  };
  // In the error rows nothing but the message is printed, even when part of the statement was
  // read: "begin x = 1;" fails at the end of the text before its block is complete, so the inner
  // assignment never reaches the dump. `a + b;` fails at the `+` because the statement's
  // expression is not read on as a sum. `assign` and `typedef` are rejected by name here, as
  // neither is accepted as a statement.
  expect_stmts(cases);
}

// Builds both source and expectation for each operator, so the offsets follow from the operator's
// length.
TEST(Statements, AssignmentOperators) {
  // Includes operators that begin with other operators. `<<<=` has to arrive as one token; split
  // into `<<` and `<=` it would not give this tree.
  for (std::string op :
       {"=", "<=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>=", "<<<=", ">>>="}) {
    std::string source = "x " + op + " 1;";
    // The target sits at offset 0 and the operator at 2, so the number starts at the operator's
    // length plus 3. For `<<=` the source is "x <<= 1;", which is 8 bytes long, and the number has
    // the range 6..7.
    std::string expected = "Assign 0.." + std::to_string(source.size()) +
                           "\n  lhs: Ident \"x\" 0..1\n  op: \"" + op + "\"\n  rhs: Number \"1\" " +
                           std::to_string(op.size() + 3) + ".." + std::to_string(op.size() + 4) + "\n";
    EXPECT_EQ(stmts(source), expected) << source;
  }
}

// Fixes which node, and which slot of it, receives a comment from each position around and inside
// a statement.
TEST(Statements, Comments) {
  // A comment after the statement's end on the same line is its trailing one and lies outside its
  // range: 33..37 against 0..32 in the first row. Comments around an operator go to before_op and
  // after_op. One after `begin`, `fork` or a closing parenthesis leads the statement that follows,
  // and one before `end` or `join` stays with the block, marked "blank" if an empty line precedes
  // it. Comments between attributes join the leading list, although they lie inside the
  // statement's range.
  const std::vector<Case> cases = {
      {R"d(x /* a */
// b
= // c
/* d */ 1; // e)d",
       R"d(Assign 0..32
  trailing: comment "// e" 33..37
  lhs: Ident "x" 0..1
  before_op: comment "/* a */" 2..9
  before_op: comment "// b" 10..14
  op: "="
  after_op: comment "// c" 17..21
  after_op: comment "/* d */" 22..29
  rhs: Number "1" 30..31
)d"},
      {R"d(begin // after begin
  // lead
  x = 1; // t1

  // before end
end // after end)d",
       R"d(Block 0..66
  trailing: comment "// after end" 67..79
  stmt: Assign 33..39
    leading: comment "// after begin" 6..20
    leading: comment "// lead" 23..30
    trailing: comment "// t1" 40..45
    lhs: Ident "x" 33..34
    op: "="
    rhs: Number "1" 37..38
  end: comment "// before end" 49..62 blank
)d"},
      {R"d((* full *) /* c */ (* b *) // t
x = 1; // after)d",
       R"d(Assign 0..38
  leading: comment "/* c */" 11..18
  leading: comment "// t" 27..31
  attribute: raw "(* full *)" 0..10 col 1
  attribute: raw "(* b *)" 19..26 col 20
  trailing: comment "// after" 39..47
  lhs: Ident "x" 32..33
  op: "="
  rhs: Number "1" 36..37
)d"},
      {R"d(fork // f
 a(); // t
 // e
join // j)d",
       R"d(Fork 0..31
  trailing: comment "// j" 32..36
  stmt: ExprStmt 11..15
    leading: comment "// f" 5..9
    trailing: comment "// t" 16..20
    expr: Call 11..14
      callee: Ident "a" 11..12
  end: comment "// e" 22..26
  join: "join"
)d"},
      {R"d(if (a) // after paren
  x = 1;
/* e */ else // after else
  y = 2;)d",
       R"d(If 0..66
  cond: Ident "a" 4..5
  then: Assign 24..30
    leading: comment "// after paren" 7..21
    lhs: Ident "x" 24..25
    op: "="
    rhs: Number "1" 28..29
  before_else: comment "/* e */" 31..38
  else: Assign 60..66
    leading: comment "// after else" 44..57
    lhs: Ident "y" 60..61
    op: "="
    rhs: Number "2" 64..65
)d"},
      {R"d(for (int i = 0; /* c */ i < 2; i++) // t
 x = i;)d",
       R"d(For 0..48
  init: ForInit
    type: DataType name="int"
    assign: SimpleAssign "="
      lhs: Ident "i" 9..10
      rhs: Number "0" 13..14
  cond: Binary "<" 24..29
    lhs: Ident "i" 24..25
    rhs: Number "2" 28..29
  step: PostIncDec "++" 31..34
    operand: Ident "i" 31..32
  body: Assign 42..48
    leading: comment "/* c */" 16..23
    leading: comment "// t" 36..40
    lhs: Ident "x" 42..43
    op: "="
    rhs: Ident "i" 46..47
)d"},
      {"a /* a */ : /* b */ x = 1;",
       R"d(Labeled 0..26
  label: "a" 0..1
  stmt: Assign 20..26
    leading: comment "/* a */" 2..9
    leading: comment "/* b */" 12..19
    lhs: Ident "x" 20..21
    op: "="
    rhs: Number "1" 24..25
)d"},
  };
  // In the `for` row the comment in the header is given to the body, ahead of the one after the
  // parenthesis, so source order is kept. In the labelled row the comments on both sides of the
  // colon go to the inner statement.
  expect_stmts(cases);
}

// Covers the three closing keywords, the optional end label and an empty body.
TEST(Statements, ForkStrict) {
  // The message depends on what stands where `join` should be. At the end of the text the fork
  // reports the missing `join`. Any other token is first tried as a statement, so `endmodule` is
  // reported as an unsupported one. A colon after the closing keyword makes the label compulsory,
  // which is why "join : " with nothing behind it fails.
  const std::vector<Case> cases = {
      {"fork a(); join",
       R"d(Fork 0..14
  stmt: ExprStmt 5..9
    expr: Call 5..8
      callee: Ident "a" 5..6
  join: "join"
)d"},
      {"fork a(); join_any : f",
       R"d(Fork 0..22
  stmt: ExprStmt 5..9
    expr: Call 5..8
      callee: Ident "a" 5..6
  join: "join_any"
  end_label: "f" 21..22
)d"},
      {"fork join_none",
       R"d(Fork 0..14
  join: "join_none"
)d"},
      {"fork a(); endmodule",
       R"d(error: unsupported statement starting with keyword `endmodule` (found "endmodule")
)d"},
      {"fork a();",
       R"d(error: expected `join` (found "<eof>")
)d"},
      {"fork : f a(); join : ",
       R"d(error: expected identifier (found "<eof>")
)d"},
  };
  // Compare "fork a(); endmodule" here with the same text in the tolerant table below, where the
  // fork survives.
  expect_stmts(cases);
}

TEST(Statements, ForkTolerant) {
  // A missing `join` closes the fork after its last statement, so its range ends at 9 and not at
  // the next keyword, and the node still says "join". The keyword that stopped it is left for the
  // enclosing reader. In "begin fork a(); end" the `end` closes the block, giving one diagnostic.
  // At the top level nobody wants `endmodule`, so it becomes an Unparsed statement with a second
  // diagnostic at the same place.
  const std::vector<Case> cases = {
      {"fork a(); endmodule",
       R"d(Fork 0..9
  stmt: ExprStmt 5..9
    expr: Call 5..8
      callee: Ident "a" 5..6
  join: "join"
Unparsed 10..19
  text: raw "endmodule" 10..19 col 11
diag: 1:11 10..19 expected `join` (found "endmodule")
diag: 1:11 10..19 unsupported statement starting with keyword `endmodule` (found "endmodule")
)d"},
      {"begin fork a(); end",
       R"d(Block 0..19
  stmt: Fork 6..15
    stmt: ExprStmt 11..15
      expr: Call 11..14
        callee: Ident "a" 11..12
    join: "join"
diag: 1:17 16..19 expected `join` (found "end")
)d"},
      {"fork a(); join",
       R"d(Fork 0..14
  stmt: ExprStmt 5..9
    expr: Call 5..8
      callee: Ident "a" 5..6
  join: "join"
)d"},
  };
  // The `true` turns recovery on. The complete fork in the last row must give the same tree as in
  // strict mode, with no diagnostic.
  expect_stmts(cases, true);
}

// Failed statements become Unparsed ones; the comments before them are kept.
TEST(Statements, Recovery) {
  // A failed statement costs only itself. In the first row the comment before it stays on the
  // Unparsed node, and the one behind it on the same line moves to the next statement. In `x =
  // f(a; b);` the error is at the `;` at offset 13, already inside the parentheses, so the skip
  // ends right there and the remaining `b);` fails a second time. When attributes were read before
  // the failure, the raw text starts at the first of them and takes in the comment that follows,
  // which is then not listed again.
  const std::vector<Case> cases = {
      {R"d(begin // c0
  x = 1;
  // c1
  assign a = b; // c2
  y = 2;
end)d",
       R"d(Block 0..63
  stmt: Assign 14..20
    leading: comment "// c0" 6..11
    lhs: Ident "x" 14..15
    op: "="
    rhs: Number "1" 18..19
  stmt: Unparsed 31..44
    leading: comment "// c1" 23..28
    text: raw "assign a = b;" 31..44 col 3
  stmt: Assign 53..59
    leading: comment "// c2" 45..50
    lhs: Ident "y" 53..54
    op: "="
    rhs: Number "2" 57..58
diag: 4:3 31..37 unsupported statement starting with keyword `assign` (found "assign")
)d"},
      {"begin case (x) 1: a = 1; end",
       R"d(Block 0..28
  stmt: Case 6..24
    keyword: "case"
    subject: Ident "x" 12..13
    item: CaseItem 15..24
      label: item 15..16
        expr: Number "1" 15..16
      body: Assign 18..24
        lhs: Ident "a" 18..19
        op: "="
        rhs: Number "1" 22..23
diag: 1:26 25..28 expected `endcase` (found "end")
)d"},
      {"begin x = 1; endmodule",
       R"d(Block 0..12
  stmt: Assign 6..12
    lhs: Ident "x" 6..7
    op: "="
    rhs: Number "1" 10..11
Unparsed 13..22
  text: raw "endmodule" 13..22 col 14
diag: 1:14 13..22 expected `end` (found "endmodule")
diag: 1:14 13..22 unsupported statement starting with keyword `endmodule` (found "endmodule")
)d"},
      {"begin x = f(a; b); y = 1; end",
       R"d(Block 0..29
  stmt: Unparsed 6..14
    text: raw "x = f(a;" 6..14 col 7
  stmt: Unparsed 15..18
    text: raw "b);" 15..18 col 16
  stmt: Assign 19..25
    lhs: Ident "y" 19..20
    op: "="
    rhs: Number "1" 23..24
diag: 1:14 13..14 expected `)` (found ";")
diag: 1:17 16..17 expected `;` (found ")")
)d"},
      {"case (x) 1: assign a = b; 2: ; endcase",
       R"d(Case 0..38
  keyword: "case"
  subject: Ident "x" 6..7
  item: CaseItem 9..25
    label: item 9..10
      expr: Number "1" 9..10
    body: Unparsed 12..25
      text: raw "assign a = b;" 12..25 col 13
  item: CaseItem 26..30
    label: item 26..27
      expr: Number "2" 26..27
    body: Null 29..30
diag: 1:13 12..18 unsupported statement starting with keyword `assign` (found "assign")
)d"},
      {R"d(begin (* a *) // c
 assign x = 1; end)d",
       R"d(Block 0..37
  stmt: Unparsed 6..33
    text: raw "(* a *) // c\n assign x = 1;" 6..33 col 7
diag: 2:2 20..26 unsupported statement starting with keyword `assign` (found "assign")
)d"},
      {"begin : b if (a) x = 1; else; y = ; end : b",
       R"d(Block 0..43
  label: "b" 8..9
  stmt: If 10..29
    cond: Ident "a" 14..15
    then: Assign 17..23
      lhs: Ident "x" 17..18
      op: "="
      rhs: Number "1" 21..22
    else: Null 28..29
  stmt: Unparsed 30..35
    text: raw "y = ;" 30..35 col 31
  end_label: "b" 42..43
diag: 1:35 34..35 expected expression (found ";")
)d"},
  };
  // Blocks and cases around a failure keep their shape. A missing `endcase` ends the case at its
  // last item and leaves `end` to the block. An Unparsed case body leaves the next label readable,
  // and a block still gets its end label after a bad statement inside it.
  expect_stmts(cases, true);
}

TEST(Statements, ConditionalsAndCases) {
  // An `else` belongs to the nearest `if`: in "if (a) if (b) x = 1; else x = 2;" it hangs on the
  // inner one, and both ranges end at 32. A linked `else if` is printed at the indent of the first
  // `if`, so its cond and then lines line up with those above. Its range starts at its own
  // qualifier, 35 for `unique`, after the comment that leads it. A comment on the line of the
  // then-branch trails that branch, while one on its own line is stored before the `else`.
  const std::vector<Case> cases = {
      {"if (a) x = 1;",
       R"d(If 0..13
  cond: Ident "a" 4..5
  then: Assign 7..13
    lhs: Ident "x" 7..8
    op: "="
    rhs: Number "1" 11..12
)d"},
      {R"d(if (a) x = 1; // c
// own line
else x = 2;)d",
       R"d(If 0..42
  cond: Ident "a" 4..5
  then: Assign 7..13
    trailing: comment "// c" 14..18
    lhs: Ident "x" 7..8
    op: "="
    rhs: Number "1" 11..12
  before_else: comment "// own line" 19..30
  else: Assign 36..42
    lhs: Ident "x" 36..37
    op: "="
    rhs: Number "2" 40..41
)d"},
      {"if (a) if (b) x = 1; else x = 2;",
       R"d(If 0..32
  cond: Ident "a" 4..5
  then: If 7..32
    cond: Ident "b" 11..12
    then: Assign 14..20
      lhs: Ident "x" 14..15
      op: "="
      rhs: Number "1" 18..19
    else: Assign 26..32
      lhs: Ident "x" 26..27
      op: "="
      rhs: Number "2" 30..31
)d"},
      {"priority if (a) x = 1; else if (b) x = 2;",
       R"d(If 0..41
  qualifier: "priority"
  cond: Ident "a" 13..14
  then: Assign 16..22
    lhs: Ident "x" 16..17
    op: "="
    rhs: Number "1" 20..21
  else: If 28..41
  cond: Ident "b" 32..33
  then: Assign 35..41
    lhs: Ident "x" 35..36
    op: "="
    rhs: Number "2" 39..40
)d"},
      // A ladder is read by a loop; each link keeps the comments, qualifier
      // and range a nested reading gives it.
      {R"d(if (a) x = 1;
/* e */ else /* l */ unique if (b) x = 2;
else if (c) begin end
else x = 3; // t)d",
       R"d(If 0..89
  cond: Ident "a" 4..5
  then: Assign 7..13
    lhs: Ident "x" 7..8
    op: "="
    rhs: Number "1" 11..12
  before_else: comment "/* e */" 14..21
  else: If 35..89
    leading: comment "/* l */" 27..34
    qualifier: "unique"
  cond: Ident "b" 46..47
  then: Assign 49..55
    lhs: Ident "x" 49..50
    op: "="
    rhs: Number "2" 53..54
  else: If 61..89
  cond: Ident "c" 65..66
  then: Block 68..77
  else: Assign 83..89
    trailing: comment "// t" 90..94
    lhs: Ident "x" 83..84
    op: "="
    rhs: Number "3" 87..88
)d"},
      {"unique0 case (s) default x = 0; endcase",
       R"d(Case 0..39
  qualifier: "unique0"
  keyword: "case"
  subject: Ident "s" 14..15
  item: CaseItem default 17..31
    body: Assign 25..31
      lhs: Ident "x" 25..26
      op: "="
      rhs: Number "0" 29..30
)d"},
      {"casez (op) 4'b1???: x = 1; endcase",
       R"d(Case 0..34
  keyword: "casez"
  subject: Ident "op" 7..9
  item: CaseItem 11..26
    label: item 11..18
      expr: Number "4'b1???" 11..18
    body: Assign 20..26
      lhs: Ident "x" 20..21
      op: "="
      rhs: Number "1" 24..25
)d"},
      {"casex (op) 1, 2 : x = 1; endcase",
       R"d(Case 0..32
  keyword: "casex"
  subject: Ident "op" 7..9
  item: CaseItem 11..24
    label: item 11..12
      expr: Number "1" 11..12
    label: item 14..15
      expr: Number "2" 14..15
    body: Assign 18..24
      lhs: Ident "x" 18..19
      op: "="
      rhs: Number "1" 22..23
)d"},
      {"case (x) inside [0:3], 7: y = 1; endcase",
       R"d(Case 0..40
  keyword: "case"
  subject: Ident "x" 6..7
  inside
  item: CaseItem 16..32
    label: item 16..21
      expr: ValueRange 16..21
        lo: Number "0" 17..18
        hi: Number "3" 19..20
    label: item 23..24
      expr: Number "7" 23..24
    body: Assign 26..32
      lhs: Ident "y" 26..27
      op: "="
      rhs: Number "1" 30..31
)d"},
      {"case (x) endcase",
       R"d(Case 0..16
  keyword: "case"
  subject: Ident "x" 6..7
)d"},
      {"unique begin x = 1; end",
       R"d(error: expected `(` (found "x")
)d"},
      {"case (x) 1 x = 1; endcase",
       R"d(error: expected `:` (found "x")
)d"},
      {"case (x) 1: a = 1;",
       R"d(error: expected `endcase` (found "<eof>")
)d"},
      {R"d(case (s) // cs
  // before item
  0: a = 1; // t
  // end c
endcase)d",
       R"d(Case 0..67
  keyword: "case"
  subject: Ident "s" 6..7
  item: CaseItem 34..43
    leading: comment "// cs" 9..14
    leading: comment "// before item" 17..31
    label: item 34..35
      expr: Number "0" 34..35
    body: Assign 37..43
      trailing: comment "// t" 44..48
      lhs: Ident "a" 37..38
      op: "="
      rhs: Number "1" 41..42
  end: comment "// end c" 51..59
)d"},
  };
  // The case rows also fix what a label may be: several values separated by commas, a range after
  // `inside`, or `default` with no colon. For a value label the colon is required, so `1 x = 1;`
  // fails at the `x`. A missing `endcase`, which the tolerant reader repairs, is an error here.
  expect_stmts(cases);
}

// Whether the ":" after `default` was written, for procedural and generate
// case items alike; labelled items always have one.
TEST(Statements, DefaultColonIsRecorded) {
  // The dump prints a `default` item the same way with or without its colon, so this table holds
  // flags to compare with the tree and not a dump.
  struct Row {
    std::string source;
    std::vector<bool> colons;  // per case item, in order
  };
  // Generate cases exist only among a module's items, so the rows are whole modules and go through
  // parse_source. Both kinds get a value label next to a bare `default`, and a `default` with a
  // colon alone.
  const std::vector<Row> rows = {
      {"module m; initial case (s) 0: x = 1; default x = 0; endcase endmodule", {true, false}},
      {"module m; initial case (s) default : x = 0; endcase endmodule", {true}},
      {"module m; case (P) 0: assign y = a; default assign y = b; endcase endmodule", {true, false}},
      {"module m; case (P) default: assign y = b; endcase endmodule", {true}},
  };
  for (const Row& row : rows) {
    auto parsed = parse_source(std::make_shared<const std::string>(row.source));
    ASSERT_TRUE(parsed.ok()) << row.source;
    // Each row holds exactly one module with one item. The pointers are used without a test for
    // null, so a new row has to keep that shape.
    const auto& module = *ast::get_if<ast::item::Module>(parsed.value().items[0].kind);
    std::vector<bool> got;
    // A case directly in the module is a generate case. Anything else is taken to be an `initial`
    // whose statement is the case itself, with no block around it.
    if (const auto* gen = ast::get_if<ast::item::GenCase>(module.items[0].kind)) {
      for (const ast::GenCaseItem& item : gen->items) got.push_back(item.colon);
    } else {
      const ast::Stmt& body = *ast::get_if<ast::item::Initial>(module.items[0].kind)->stmt;
      for (const ast::CaseItem& item : ast::get_if<ast::stmt::Case>(body.kind)->items)
        got.push_back(item.colon);
    }
    // Comparing the whole vectors also checks the number of items and their order.
    EXPECT_EQ(got, row.colons) << row.source;
  }
}

TEST(Statements, Loops) {
  // The three parts of a `for` header follow different rules. Each may be empty. An initialiser
  // must use a plain `=`, so `i += 1` and a bare `i` are errors there, while a step also takes
  // other assignment operators: `i <= i + 1` is an assignment in that place. In `foreach` only the
  // last bracket holds loop variables and earlier ones are indices, so `arr[2][k]` has the array
  // `arr[2]` with range 9..15 and the variable `k`.
  const std::vector<Case> cases = {
      {"for (;;) ;",
       R"d(For 0..10
  body: Null 9..10
)d"},
      {"for (my_t i = 0; i < 2; i = i + 1) ;",
       R"d(For 0..36
  init: ForInit
    type: DataType name="my_t"
    assign: SimpleAssign "="
      lhs: Ident "i" 10..11
      rhs: Number "0" 14..15
  cond: Binary "<" 17..22
    lhs: Ident "i" 17..18
    rhs: Number "2" 21..22
  step: SimpleAssign "="
    lhs: Ident "i" 24..25
    rhs: Binary "+" 28..33
      lhs: Ident "i" 28..29
      rhs: Number "1" 32..33
  body: Null 35..36
)d"},
      {"for (i = 0; i < 2; i <= i + 1) ;",
       R"d(For 0..32
  init: ForInit
    assign: SimpleAssign "="
      lhs: Ident "i" 5..6
      rhs: Number "0" 9..10
  cond: Binary "<" 12..17
    lhs: Ident "i" 12..13
    rhs: Number "2" 16..17
  step: SimpleAssign "<="
    lhs: Ident "i" 19..20
    rhs: Binary "+" 24..29
      lhs: Ident "i" 24..25
      rhs: Number "1" 28..29
  body: Null 31..32
)d"},
      {"for (i; ;) ;",
       R"d(error: expected `=` (found ";")
)d"},
      {"for (i += 1; ;) ;",
       R"d(error: expected `=` (found "+=")
)d"},
      {"for (var int i = 0;;) ;",
       R"d(error: unexpected keyword `var` in expression (found "var")
)d"},
      {"do x++; (x);",
       R"d(error: expected `while` (found "(")
)d"},
      {"do begin end while (a)",
       R"d(error: expected `;` (found "<eof>")
)d"},
      {"foreach (arr[i]) ;",
       R"d(Foreach 0..18
  array: Ident "arr" 9..12
  var: "i" 13..14
  body: Null 17..18
)d"},
      {"foreach (arr[2][k]) ;",
       R"d(Foreach 0..21
  array: Index 9..15
    base: Ident "arr" 9..12
    index: Number "2" 13..14
  var: "k" 16..17
  body: Null 20..21
)d"},
      {"foreach (p::tbl[i]) ;",
       R"d(Foreach 0..21
  array: Scoped "tbl" 9..15
    base: Ident "p" 9..10
  var: "i" 16..17
  body: Null 20..21
)d"},
      {"foreach (arr[]) ;",
       R"d(Foreach 0..17
  array: Ident "arr" 9..12
  body: Null 16..17
)d"},
      {"foreach (a[f(1)][i]) ;",
       R"d(Foreach 0..22
  array: Index 9..16
    base: Ident "a" 9..10
    index: Call 11..15
      callee: Ident "f" 11..12
      arg: item 13..14
        expr: Number "1" 13..14
  var: "i" 17..18
  body: Null 21..22
)d"},
      {"foreach (arr[, j]) ;",
       R"d(error: expected identifier (found ",")
)d"},
      {"foreach (arr[i) ;",
       R"d(error: expected `]` (found ")")
)d"},
      {"repeat (3) ;",
       R"d(Repeat 0..12
  count: Number "3" 8..9
  body: Null 11..12
)d"},
      {"while (a) ;",
       R"d(While 0..11
  cond: Ident "a" 7..8
  body: Null 10..11
)d"},
  };
  // The error rows mark the edges: a `do` body must be followed by `while`, and its condition by a
  // `;`. An empty foreach bracket is accepted and gives no variables, but a name left out before a
  // comma is an error.
  expect_stmts(cases);
}

}  // namespace stmt_test
}  // namespace vlog_parser

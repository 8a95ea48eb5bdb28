// The item dispatcher's choice of reader for the SystemVerilog keywords,
// alone and after member qualifiers.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "vlog_parser/tests/sv_item_fixture.h"

namespace vlog_parser {
namespace sv_dispatch_test {

// The position of a name is the `index()` of the item kind it stands for, so 0 must stay "Module",
// 10 "DataDecl" and 30 "Verbatim". A kind inserted in the middle needs its name at the same place
// here, or the names after it shift and rows fail with the wrong word. `operator[]` does not check
// its bound, so a kind added at the end needs an entry too.
constexpr std::array<std::string_view, 33> kKindNames = {
    "Module",   "Package",  "Directive",     "MacroCall",         "ElabTask", "Import",     "Export",
    "TimeUnit", "Typedef",  "ParamDecl",     "DataDecl",          "PortDecl", "ContAssign", "Always",
    "Initial",  "Final",    "Instantiation", "GateInstantiation", "Bind",     "Genvar",     "Generate",
    "GenIf",    "GenFor",   "GenCase",       "Function",          "Task",     "LetDecl",    "Class",
    "Modport",  "Clocking", "Verbatim",      "Defparam",          "Unparsed"};

// Strictly parses the source and joins the kind names of its top-level items with single spaces.
// Items nested in a package, class or module are not visited, and a source without items gives an
// empty string.
std::string kinds(const std::string& source) {
  auto parsed = parse_source(testing::text_of(source));
  // A failed parse yields its error display as the result, so one expected column can hold either
  // kinds or a message. The return also keeps `value()` from being reached without a value.
  if (!parsed.ok()) return parsed.error().display();
  std::string out;
  for (const ast::Item& it : parsed.value().items) {
    // The space goes in before every name but the first, so two declarations give "DataDecl
    // DataDecl" with nothing trailing.
    if (!out.empty()) out += ' ';
    out += kKindNames[it.kind.index()];
  }
  return out;
}

// `expected` is compared whole with what `kinds` returns: a space-separated list for a source that
// parses, or the full error text with its position for one that does not.
struct Row {
  std::string source;
  std::string expected;
};

TEST(SvDispatch, KeywordsAndQualifiers) {
  // The word after the leading keyword often decides: `import` with a DPI string and a prototype
  // is a Function or Task, while `import p::*` is an Import. `default` is accepted before
  // `clocking` but rejected before `x`, and that error points at `default` itself, 1:1.
  // Constraints and covergroups come out as Verbatim with or without a qualifier before them.
  const std::vector<Row> rows = {
      {"package p; endpackage", "Package"},
      {"import \"DPI-C\" function void f();", "Function"},
      {"import \"DPI-C\" task t();", "Task"},
      {"import p::*;", "Import"},
      {"export p::*;", "Export"},
      {"function void f(); endfunction", "Function"},
      {"task t; endtask", "Task"},
      {"let l = 1;", "LetDecl"},
      {"class c; endclass", "Class"},
      {"clocking cb @(posedge clk); endclocking", "Clocking"},
      {"default clocking cb @(posedge clk); endclocking", "Clocking"},
      {"constraint c { x > 0; }", "Verbatim"},
      {"covergroup cg; endgroup", "Verbatim"},
      {"virtual class c; endclass", "Class"},
      {"pure virtual function void f();", "Function"},
      {"extern task t();", "Task"},
      {"static constraint c { x > 0; }", "Verbatim"},
      {"protected covergroup cg; endgroup", "Verbatim"},
      {"static int x; rand bit b;", "DataDecl DataDecl"},
      {"default x;",
       "parse error: 1:1: unsupported construct starting with keyword `default` (found \"default\")"},
      {"interface class ic; endclass",
       "parse error: 1:1: unsupported construct starting with keyword `interface` (found \"interface\")"},
      {"endgroup",
       "parse error: 1:1: unsupported construct starting with keyword `endgroup` (found \"endgroup\")"},
  };
  // The source is streamed into the failure text because the rows have no names, and EXPECT lets
  // the remaining rows run after a mismatch.
  for (const Row& row : rows) EXPECT_EQ(kinds(row.source), row.expected) << row.source;
}

// A whole SystemVerilog file of packages, classes, DPI, clocking blocks and
// assertions parses without diagnostics, tolerantly into the same tree, and
// keeps every comment once; every prefix of it parses tolerantly.
const char* const kSvFile =
    "// A package with classes, DPI and clocking.\n"
    "package bus_pkg;\n"
    "  import \"DPI-C\" context function int c_step(input int n, output int r[4]);\n"
    "  import \"DPI-C\" pure sq = function real square(real x);\n"
    "  export \"DPI-C\" function sv_log;\n"
    "  export \"DPI-C\" c_tick = task tick;\n"
    "\n"
    "  typedef enum {IDLE, BUSY} state_t;\n"
    "\n"
    "  function automatic void sv_log(string msg);\n"
    "    $display(\"%s\", msg);\n"
    "  endfunction\n"
    "\n"
    "  task tick();\n"
    "    #1;\n"
    "  endtask : tick\n"
    "\n"
    "  virtual class base #(type T = int, int W = 8) implements printable;\n"
    "    protected T data;\n"
    "    rand bit [W-1:0] addr;\n"
    "    constraint addr_c { addr inside {[0:15]}; if (W > 4) { addr[0] == 0; } }\n"
    "    extern function new(string name = \"base\");\n"
    "    pure virtual function void print();\n"
    "    static local int count = 0;\n"
    "  endclass : base\n"
    "\n"
    "  class derived extends base #(.T(byte), .W(4));\n"
    "    covergroup cg @(posedge clk);\n"
    "      coverpoint addr { bins lo = {[0:7]}; }\n"
    "    endgroup\n"
    "    function void print(); // prints\n"
    "      void'(randomize() with { addr == '{4'h1, 4'h2}[0]; });\n"
    "    endfunction\n"
    "  endclass\n"
    "\n"
    "  function base::new(string name = \"base\");\n"
    "    count++;\n"
    "  endfunction\n"
    "\n"
    "  let maxv(a, b) = a > b ? a : b;\n"
    "endpackage : bus_pkg\n"
    "\n"
    "interface bus_if(input logic clk);\n"
    "  logic req, ack;\n"
    "  clocking cb @(posedge clk);\n"
    "    default input #1 output #2;\n"
    "    input ack;\n"
    "    output req;\n"
    "  endclocking\n"
    "  default clocking cb;\n"
    "  modport drv (clocking cb);\n"
    "endinterface\n"
    "\n"
    "module top;\n"
    "  import bus_pkg::*;\n"
    "  export bus_pkg::*;\n"
    "  bus_if bi(.clk(clk));\n"
    "  a1: assert property (@(posedge clk) bi.req |-> ##[1:3] bi.ack) else $error(\"no ack\");\n"
    "  cover property (@(posedge clk) bi.ack);\n"
    "endmodule\n";

// Directives among and after the qualifiers do not change what they lead.
TEST(SvDispatch, DirectivesAmongQualifiers) {
  // Where a directive stands decides whether it is counted. In the first row the `ifndef` comes
  // before any qualifier and becomes an item of its own, while the `endif` after `virtual` adds
  // none, giving "Directive Class". In the third row `extern` still makes the task a bare
  // prototype, so `wire w;` is read as a separate DataDecl and not as part of a task body.
  const std::vector<Row> rows = {
      {"`ifndef D\nvirtual\n`endif\nclass c; endclass", "Directive Class"},
      {"static\n`ifdef X\nautomatic\n`endif\nfunction void f(); endfunction", "Function"},
      {"`ifdef X\nextern\n`endif\nvirtual\n`ifdef Y\n`else\n`endif\ntask t();\nwire w;",
       "Directive Task DataDecl"},
      {"protected\n`ifdef Y\nrand\n`endif\nint y;", "DataDecl"},
      {"static\n`ifdef X\n`endif\nconstraint c { x > 0; }", "Verbatim"},
      {"local\n`undef W\ncovergroup cg; endgroup", "Verbatim"},
      // An include may paste anything: the declaration is not read across it.
      {"virtual\n`include \"q.svh\"\nclass c; endclass",
       "parse error: 2:1: expected identifier (found \"`include \\\"q.svh\\\"\")"},
      // A net keyword after such a directive could not be printed back in place.
      {"static\n`ifdef X\n`endif\nwire w;", "parse error: 4:1: expected identifier (found \"wire\")"},
  };
  for (const Row& row : rows) EXPECT_EQ(kinds(row.source), row.expected) << row.source;
}

// The tolerant dump carries its diagnostics after the tree, so equality with the strict dump shows
// both that the trees agree and that nothing was reported.
TEST(SvFile, WholeFileParsesStrictlyAndTolerantlyAlike) {
  const std::string source = kSvFile;
  // Three names for three top-level constructs: the interface is a Module item, like the module
  // after it. A syntax error in the sample would show up here as its message.
  EXPECT_EQ(kinds(source), "Package Module Module");
  std::string strict = testing::strict_tree(source);
  EXPECT_EQ(testing::tolerant_tree(source), strict);
  // Checking the strict dump alone is enough, since the line above has compared the tolerant one
  // with it.
  EXPECT_EQ(testing::first_unconserved_comment(source, strict), "");
}

// Takes prefixes of 0, 7, 14 and so on bytes, starting with the empty text. Cuts fall wherever the
// step lands, even inside a token: the one at 7 ends within the opening line comment.
TEST(SvFile, EveryPrefixParsesTolerantly) {
  const std::string source = kSvFile;
  for (std::size_t n = 0; n <= source.size(); n += 7) {
    auto parsed = parse_source_tolerant(testing::text_of(source.substr(0, n)));
    // The file node must reach the end of the text however abruptly it stops, so no unread tail is
    // left outside the tree.
    EXPECT_EQ(parsed.file.range.end, n);
  }
}

TEST(SvFile, CommentsBetweenAnyTwoTokensAreKeptOnce) {
  // Comment letters restart at `a` in each source and follow its order, so a lost or doubled
  // comment can be told from its neighbours and traced to one gap. Gaps around optional parts,
  // such as the label after an end keyword, have their own letters because a reader can drop a
  // comment there while keeping the others.
  const std::vector<std::string> sources = {
      "package /*a*/ p /*b*/; /*c*/ endpackage /*d*/ : /*e*/ p /*f*/",
      "export /*a*/ \"DPI-C\" /*b*/ c /*c*/ = /*d*/ task /*e*/ t /*f*/; /*g*/",
      "export /*a*/ * /*b*/ :: /*c*/ * /*d*/ , /*e*/ p::x /*f*/;",
      "import /*a*/ \"DPI-C\" /*b*/ context /*c*/ function /*d*/ void /*e*/ f /*f*/ ( /*g*/ ) /*h*/;",
      "function /*a*/ void /*b*/ A /*c*/ :: /*d*/ f ( /*e*/ int /*f*/ a /*g*/ = /*h*/ 1 /*i*/ ) /*j*/;"
      " /*k*/ endfunction /*l*/ : /*m*/ f /*n*/ ; /*o*/",
      "class /*a*/ C /*b*/ # /*c*/ ( /*d*/ int /*e*/ N /*f*/ ) /*g*/ extends /*h*/ B /*i*/ # /*j*/ ( /*k*/ N "
      "/*l*/ )"
      " /*m*/ implements /*n*/ I /*o*/ , /*p*/ J /*q*/ ; /*r*/ endclass /*s*/ : /*t*/ C /*u*/",
      "default /*a*/ clocking /*b*/ cb /*c*/ @ /*d*/ ( /*e*/ posedge /*f*/ clk /*g*/ ) /*h*/ ; /*i*/"
      " input /*j*/ # /*k*/ 1 /*l*/ a /*m*/ , /*n*/ b /*o*/ ; /*p*/ endclocking /*q*/ : /*r*/ cb /*s*/",
      "let /*a*/ x /*b*/ ( /*c*/ y /*d*/ ) /*e*/ = /*f*/ y /*g*/ ; /*h*/",
      "static /*a*/ constraint /*b*/ c /*c*/ { /*d*/ } /*e*/ ; /*f*/",
      "covergroup /*a*/ cg /*b*/ ; /*c*/ endgroup /*d*/ : /*e*/ cg /*f*/ ; /*g*/",
  };
  for (const std::string& source : sources) {
    std::string tree = testing::strict_tree(source);
    // With a start position of 0, `rfind` matches only at the very beginning, so this asks whether
    // the dump starts with "error:" and ignores the word further in. It comes before the comment
    // check so that a parse failure is reported as one.
    EXPECT_EQ(tree.rfind("error:", 0), std::string::npos) << source << "\n" << tree;
    EXPECT_EQ(testing::first_unconserved_comment(source, tree), "") << source << "\n" << tree;
  }
}

}  // namespace sv_dispatch_test
}  // namespace vlog_parser

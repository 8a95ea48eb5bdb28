// Packages, import and export declarations and the DPI linkage of exports.

#include <gtest/gtest.h>

#include <string>

#include "vlog_parser/tests/sv_item_fixture.h"

namespace vlog_parser {
namespace package_test {

using testing::check_dump_rows;
using testing::check_error_rows;
using testing::first_unconserved_comment;
using testing::strict_tree;
using testing::tolerant_tree;

// The comment after the header's semicolon leads the import, not the package. `// w` follows an
// item on its line and trails it, while `// before end` has no item after it and is kept as the
// package's end comment. The package's range stops at its label, 87, so `// t` at 88..92 lies
// outside.
TEST(Package, BodyCommentsAndLabel) {
  const std::string source =
      "package p; // after header\n  import q::*;\n  wire w; // w\n  // before end\nendpackage : p // t\n";
  EXPECT_EQ(strict_tree(source),
            "SourceFile 0..93\n"
            "  item: Package 0..87\n"
            "    trailing: comment \"// t\" 88..92\n"
            "    keyword: \"package\"\n"
            "    name: \"p\" 8..9\n"
            "    item: Import 29..41\n"
            "      leading: comment \"// after header\" 11..26\n"
            "      path: \"q\" 36..37 :: \"*\" 39..40\n"
            "    item: DataDecl 44..51\n"
            "      trailing: comment \"// w\" 52..56\n"
            "      net_type: \"wire\"\n"
            "      type: DataType\n"
            "      declarator: \"w\" name 49..50 49..50\n"
            "    end: comment \"// before end\" 59..72\n"
            "    end_label: \"p\" 86..87\n");
  EXPECT_EQ(first_unconserved_comment(source, strict_tree(source)), "");
}

// What follows `export` picks the form: a string starts a DPI export, anything else a list of
// package paths. The linkage keeps its quotes in the dump. A C name is recorded apart from the
// exported one: `c_f` at 15..18, `t` at 26..27.
TEST(Package, EdgeCases) {
  check_dump_rows({
      {"package p; endpackage", {"  item: Package 0..21\n    keyword: \"package\"\n    name: \"p\" 8..9\n"}},
      // The label is not compared with the name.
      {"package p; endpackage : q", {"    end_label: \"q\" 24..25\n"}},
      // The body is read by the general item reader.
      {"package p; module m; endmodule endpackage", {"    item: Module 11..30\n"}},
      {"import p::*, q::x;",
       {"    path: \"p\" 7..8 :: \"*\" 10..11\n    path: \"q\" 13..14 :: \"x\" 16..17\n"}},
      {"export *::*;", {"    export: Package\n      path: \"*\" 7..8 :: \"*\" 10..11\n"}},
      {"export *::x, p::y;",
       {"      path: \"*\" 7..8 :: \"x\" 10..11\n      path: \"p\" 13..14 :: \"y\" 16..17\n"}},
      {"export \"DPI-C\" function f;",
       {"    export: Dpi linkage=\"\\\"DPI-C\\\"\" kind=\"function\"\n      name: \"f\" 24..25\n"}},
      {"export \"DPI-C\" c_f = task t;",
       {"    export: Dpi linkage=\"\\\"DPI-C\\\"\" kind=\"task\"\n      name: \"t\" 26..27\n"
        "      c_name: \"c_f\" 15..18\n"}},
      // Any string is accepted as the linkage.
      {"export \"DPI\" function f;", {"export: Dpi linkage=\"\\\"DPI\\\"\" kind=\"function\"\n"}},
  });
}

// The position is that of the first token that does not fit, or one past the last character at the
// end of the text: `package p;` is ten bytes long, so 1:11. A comma demands another path, so
// `import p::a, ;` fails at the semicolon. Without a linkage string, `export function f;` is read
// as a package export and wants an identifier.
TEST(Package, Errors) {
  check_error_rows({
      {"package p; endpackage :", "parse error: 1:24: expected identifier (found \"<eof>\")"},
      {"package ; endpackage", "parse error: 1:9: expected identifier (found \";\")"},
      {"package p endpackage", "parse error: 1:11: expected `;` (found \"endpackage\")"},
      {"package p;", "parse error: 1:11: expected `endpackage` (found \"<eof>\")"},
      {"import *::*;", "parse error: 1:8: expected identifier (found \"*\")"},
      {"import p::a, ;", "parse error: 1:14: expected identifier (found \";\")"},
      {"import p;", "parse error: 1:9: expected `::` (found \";\")"},
      {"export p::x", "parse error: 1:12: expected `;` (found \"<eof>\")"},
      {"export \"DPI-C\" f;",
       "parse error: 1:16: expected `function` or `task` in a DPI export (found \"f\")"},
      {"export function f;", "parse error: 1:8: expected identifier (found \"function\")"},
      {"export \"DPI-C\" function;", "parse error: 1:24: expected identifier (found \";\")"},
  });
}

// The strict parse accepts a module inside a package, but here the keyword is taken as a sign that
// `endpackage` is absent. The package therefore ends after `wire w;`, at 18, and the module starts
// at 19 beside it, not within it.
TEST(Package, TolerantBodyEndsAtSynchronisingKeywords) {
  // A module inside the body ends the package; the module is the next item.
  std::string tree = tolerant_tree("package p; wire w; module m; endmodule endpackage");
  EXPECT_NE(tree.find("  item: Package 0..18\n"), std::string::npos) << tree;
  EXPECT_NE(tree.find("  item: Module 19..38\n"), std::string::npos) << tree;
  // The diagnostic covers just the keyword `module`, 19..25, not the module that follows from it.
  EXPECT_NE(tree.find("diag: 1:20 19..25 expected `endpackage` (found \"module\")\n"), std::string::npos)
      << tree;
  // The stray `endpackage` after the module fails as an item of its own.
  EXPECT_NE(tree.find("unsupported construct starting with keyword `endpackage`"), std::string::npos) << tree;
}

}  // namespace package_test
}  // namespace vlog_parser

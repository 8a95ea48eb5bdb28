// Fixture tables of the naming and declaration rules.

#include <gtest/gtest.h>

#include "lint_fixture.h"

namespace vlog_linter {
namespace naming_rules_test {

using testing::check_cases;

// Each table runs one naming or declaration rule over small SystemVerilog sources and states the
// exact report expected, where an empty string means the rule stays silent. A row holds a
// description, an optional file name, the source and the report. A report line gives the 1-based
// line and column, the rule id, a 0-based half-open byte range into the whole source, and the
// message, so an edit to a source moves the numbers of what follows it. The last test calls the
// rules directly, without the lint run, to see the order in which they find things.
TEST(EnumNameStyle, Fixtures) {
  // The byte range counts from the start of the source, not of the line. In the module and package
  // row the first line takes 42 bytes and `Worse` stands at index 28 of the second, which gives
  // column 29 and range 70..75. `_e` alone fails although it has the suffix, because something
  // must come before it. An escaped name such as `\State ` is exempt, and a struct or plain
  // typedef is left alone even when its name is in camel case.
  check_cases(
      {"enum-name-style"},
      {
          {"lower snake with _e passes", {}, "typedef enum {A, B} state_e;\n", ""},
          {"_t passes", {}, "typedef enum logic [1:0] {A} state_t;\n", ""},
          {"upper case",
           {},
           "typedef enum {A, B} State_e;\n",
           "1:21 enum-name-style 20..27 enum `State_e` is not lower_snake_case ending in `_e` or `_t`\n"},
          {"no suffix",
           {},
           "typedef enum {A} s;\n",
           "1:18 enum-name-style 17..18 enum `s` is not lower_snake_case ending in `_e` or `_t`\n"},
          {"suffix alone is too short for a name",
           {},
           "typedef enum {A} _e;\n",
           "1:18 enum-name-style 17..19 enum `_e` is not lower_snake_case ending in `_e` or `_t`\n"},
          {"escaped", {}, "typedef enum {A} \\State ;\n", ""},
          {"inside a module and a package",
           {},
           "module m; typedef enum {A} Bad; endmodule\npackage p; typedef enum {B} Worse; endpackage\n",
           "1:28 enum-name-style 27..30 enum `Bad` is not lower_snake_case ending in `_e` or `_t`\n"
           "2:29 enum-name-style 70..75 enum `Worse` is not lower_snake_case ending in `_e` or `_t`\n"},
          {"structs and plain typedefs are not judged",
           {},
           "typedef struct {logic a;} Foo;\ntypedef logic [3:0] Bar;\n",
           ""},
      });
}

// The accepted suffix is narrower here than for enums: `pixel_e` fails on a struct, and `pixel_u`
// fails on a union, since `_t` is the one ending allowed. The message names the construct by its
// own keyword, `struct` or `union`, so both wordings are pinned. The `State` row keeps the two
// typedef rules apart: a badly named enum must not be reported twice when both rules run.
TEST(StructUnionNameStyle, Fixtures) {
  check_cases(
      {"struct-union-name-style"},
      {
          {"packed struct passes", {}, "typedef struct packed {logic a;} pixel_t;\n", ""},
          {"union reported with its keyword",
           {},
           "typedef union packed {logic a;} pixel_u;\n",
           "1:33 struct-union-name-style 32..39 union `pixel_u` is not lower_snake_case ending in `_t`\n"},
          {"struct in camel case",
           {},
           "typedef struct {int a;} Pixel_t;\n",
           "1:25 struct-union-name-style 24..31 struct `Pixel_t` is not lower_snake_case ending in `_t`\n"},
          {"_e is not enough for a struct",
           {},
           "typedef struct {int a;} pixel_e;\n",
           "1:25 struct-union-name-style 24..31 struct `pixel_e` is not lower_snake_case ending in `_t`\n"},
          {"escaped", {}, "typedef struct {int a;} \\Pixel ;\n", ""},
          {"enums are not judged", {}, "typedef enum {A} State;\n", ""},
      });
}

// There is no suffix to check, so `fifo_2x` passes with its digit inside the name. Interfaces and
// macromodules are judged by the same rule, but the message says `module` for them too, unlike
// module-filename, which says `interface`. The range covers the name alone: in `interface Bus` it
// is 10..13, just after the keyword and its space.
TEST(ModuleNameStyle, Fixtures) {
  check_cases({"module-name-style"},
              {
                  {"snake passes", {}, "module fifo_2x; endmodule\n", ""},
                  {"camel",
                   {},
                   "module Fifo; endmodule\n",
                   "1:8 module-name-style 7..11 module `Fifo` is not lower_snake_case\n"},
                  {"interface and macromodule say module",
                   {},
                   "interface Bus; endinterface\nmacromodule Mm; endmodule\n",
                   "1:11 module-name-style 10..13 module `Bus` is not lower_snake_case\n"
                   "2:13 module-name-style 40..42 module `Mm` is not lower_snake_case\n"},
                  {"escaped", {}, "module \\Top ; endmodule\n", ""},
              });
}

// A name passes if it is CamelCase or ALL_CAPS, so `Width`, `MAX_DEPTH` and `W_2` are fine, while
// `C_d` mixes the two styles and fails. Each declarator is judged by itself: in `A = 1, b = 2, C_d
// = 3` the last two get a report each. A type parameter is skipped in a header port list but
// judged as a module item, so the two rows with `type t` expect opposite results.
TEST(ParameterNameStyle, Fixtures) {
  // The message quotes the keyword that was written, and a header port without one is called
  // `parameter`, in modules and classes alike. A macro use in a port list is skipped as an entry,
  // with or without arguments, and must not hide the ports beside it: `q` after `PARAMS` and `p`
  // after `PAR(x)` are still reported.
  check_cases(
      {"parameter-name-style"},
      {
          {"camel and caps pass",
           {},
           "module m; parameter Width = 1; localparam MAX_DEPTH = 2; endmodule\n",
           ""},
          {"localparam keyword in the message",
           {},
           "module m; localparam max_depth = 2; endmodule\n",
           "1:22 parameter-name-style 21..30 `localparam` `max_depth` is neither CamelCase nor ALL_CAPS\n"},
          {"every declarator",
           {},
           "module m; parameter int A = 1, b = 2, C_d = 3; endmodule\n",
           "1:32 parameter-name-style 31..32 `parameter` `b` is neither CamelCase nor ALL_CAPS\n"
           "1:39 parameter-name-style 38..41 `parameter` `C_d` is neither CamelCase nor ALL_CAPS\n"},
          {"header ports: type parameters skipped, bare ports say parameter",
           {},
           "module m #(W_2 = 1, parameter type t = int, localparam lw = 2) (); endmodule\n",
           "1:56 parameter-name-style 55..57 `localparam` `lw` is neither CamelCase nor ALL_CAPS\n"},
          {"bare header port",
           {},
           "module m #(w = 1) (); endmodule\n",
           "1:12 parameter-name-style 11..12 `parameter` `w` is neither CamelCase nor ALL_CAPS\n"},
          {"item-level type parameter judged",
           {},
           "module m; parameter type t = int; endmodule\n",
           "1:26 parameter-name-style 25..26 `parameter` `t` is neither CamelCase nor ALL_CAPS\n"},
          {"items, statements and header ports",
           {},
           "module m #(p = 1); function f; localparam q = 1; endfunction parameter r = 1; endmodule\n",
           "1:12 parameter-name-style 11..12 `parameter` `p` is neither CamelCase nor ALL_CAPS\n"
           "1:43 parameter-name-style 42..43 `localparam` `q` is neither CamelCase nor ALL_CAPS\n"
           "1:72 parameter-name-style 71..72 `parameter` `r` is neither CamelCase nor ALL_CAPS\n"},
          {"class parameter ports",
           {},
           "class c #(int n = 1); endclass\n",
           "1:15 parameter-name-style 14..15 `parameter` `n` is neither CamelCase nor ALL_CAPS\n"},
          {"escaped", {}, "module m; parameter \\w = 1; endmodule\n", ""},
          {"macro entries of parameter port lists skipped",
           {},
           "`define PARAMS parameter int P = 2\n"
           "module m #(`PARAMS, parameter int Q = 3) (input logic a);\nendmodule\n"
           "module n #(parameter int Q = 3, `PARAMS) (); endmodule\n"
           "class c #(`PARAMS, int q = 3); endclass\n"
           "module o #(`PAR(x), p = 1) (); endmodule\n",
           "5:24 parameter-name-style 181..182 `parameter` `q` is neither CamelCase nor ALL_CAPS\n"
           "6:21 parameter-name-style 218..219 `parameter` `p` is neither CamelCase nor ALL_CAPS\n"},
      });
}

// A declaration needs a real type such as `int`, `logic` or `type`. A packed range or `signed`
// alone does not count, so `[7:0] W` is reported while `logic [3:0] C` passes. The report lands on
// the name and is repeated for each declarator, so `parameter A = 1, B = 2` gives two lines, at
// 20..21 and 27..28. In a header only ports with a keyword are judged: `A = 1` is left alone and
// `parameter B = 2` is reported.
TEST(ExplicitParameterStorageType, Fixtures) {
  check_cases(
      {"explicit-parameter-storage-type"},
      {
          {"typed declarations pass",
           {},
           "module m; parameter int A = 1, B = 2; parameter logic [3:0] C = 0; parameter type T = int; "
           "endmodule\n",
           ""},
          {"every declarator of an untyped declaration",
           {},
           "module m; parameter A = 1, B = 2; endmodule\n",
           "1:21 explicit-parameter-storage-type 20..21 `parameter` has no storage type: `A`\n"
           "1:28 explicit-parameter-storage-type 27..28 `parameter` has no storage type: `B`\n"},
          {"a packed range is no type",
           {},
           "module m; localparam [7:0] W = 8; endmodule\n",
           "1:28 explicit-parameter-storage-type 27..28 `localparam` has no storage type: `W`\n"},
          {"signing alone is no type",
           {},
           "module m; parameter signed S = -1; endmodule\n",
           "1:28 explicit-parameter-storage-type 27..28 `parameter` has no storage type: `S`\n"},
          {"header ports: only with a keyword",
           {},
           "module m #(A = 1, parameter B = 2, parameter int C = 3, parameter type T = int) (); endmodule\n",
           "1:29 explicit-parameter-storage-type 28..29 `parameter` has no storage type: `B`\n"},
          {"items, header ports and statements",
           {},
           "module m #(parameter P = 1); task t; localparam Q = 1; endtask parameter R = 1; endmodule\n",
           "1:22 explicit-parameter-storage-type 21..22 `parameter` has no storage type: `P`\n"
           "1:49 explicit-parameter-storage-type 48..49 `localparam` has no storage type: `Q`\n"
           "1:74 explicit-parameter-storage-type 73..74 `parameter` has no storage type: `R`\n"},
      });
}

// The name is compared, with case, to the last path component cut at its last dot: `a.b.sv` has
// the stem `a.b`, so module `a` is a mismatch. An escaped name is reported with its backslash,
// which its range 7..11 includes. The rule needs exactly one module or interface to judge, so two
// modules or a lone package give nothing, and a package beside a single module is ignored.
TEST(ModuleFilename, Fixtures) {
  // Silence is also expected when no stem can be had: no file name, a path ending in `..`, or a
  // stem that is not valid UTF-8. A bad byte in the extension does not stop the comparison, and
  // the message shows it as the replacement character U+FFFD, written here as its three UTF-8
  // bytes.
  check_cases({"module-filename"},
              {
                  {"mismatch", "rtl/fifo.sv", "module fifo_top; endmodule\n",
                   "1:8 module-filename 7..15 module `fifo_top` does not match file name `fifo.sv`\n"},
                  {"match", "rtl/fifo.sv", "module fifo; endmodule\n", ""},
                  {"case matters", "Fifo.sv", "module fifo; endmodule\n",
                   "1:8 module-filename 7..11 module `fifo` does not match file name `Fifo.sv`\n"},
                  {"stem before the last dot", "a.b.sv", "module a; endmodule\n",
                   "1:8 module-filename 7..8 module `a` does not match file name `a.b.sv`\n"},
                  {"stem a.b matches", "a.b.sv", "module \\a.b ; endmodule\n",
                   "1:8 module-filename 7..11 module `\\a.b` does not match file name `a.b.sv`\n"},
                  {"interface keyword in the message", "bus.sv", "interface bus_if; endinterface\n",
                   "1:11 module-filename 10..16 interface `bus_if` does not match file name `bus.sv`\n"},
                  {"two modules", "fifo.sv", "module a; endmodule\nmodule b; endmodule\n", ""},
                  {"no module", "fifo.sv", "package p; endpackage\n", ""},
                  {"no file name", std::nullopt, "module a; endmodule\n", ""},
                  {"no last component", "rtl/..", "module a; endmodule\n", ""},
                  {"package beside the module does not count", "fifo.sv",
                   "package p; endpackage\nmodule top; endmodule\n",
                   "2:8 module-filename 29..32 module `top` does not match file name `fifo.sv`\n"},
                  {"invalid UTF-8 stem", "f\xff.sv", "module a; endmodule\n", ""},
                  {"invalid UTF-8 extension is replaced in the message", "b.s\xff", "module a; endmodule\n",
                   "1:8 module-filename 7..8 module `a` does not match file name `b.s\xef\xbf\xbd`\n"},
              });
}

// The lint run sorts by position; the rules' own order shows on check.
std::string messages_of_check(std::string_view id, const std::string& source) {
  const testing::Parsed p(source);
  auto ctx = p.context();
  std::string out;
  // The id must be a registered one, since the looked-up rule is used without a null check. Only
  // the messages are kept, one per line, so a comparison of the result checks order as well as
  // content.
  for (const auto& v : registry::rule_by_name(id)->check(ctx)) out += v.message + "\n";
  return out;
}

TEST(ParameterRules, PassOrder) {
  // The source declares p, q, r in that order, but the expected text starts with r: module items
  // come first, then declarations inside functions and tasks, then header ports. The fixture row
  // with the same source expects p, q, r because the report there is sorted.
  const std::string source =
      "module m #(p = 1); function f; localparam q = 1; endfunction parameter r = 1; endmodule\n";
  EXPECT_EQ(messages_of_check("parameter-name-style", source),
            "`parameter` `r` is neither CamelCase nor ALL_CAPS\n"
            "`localparam` `q` is neither CamelCase nor ALL_CAPS\n"
            "`parameter` `p` is neither CamelCase nor ALL_CAPS\n");
  // This rule goes through the places in another order than the previous one: items, then header
  // ports, then statements, hence R, P, Q.
  const std::string typed =
      "module m #(parameter P = 1); task t; localparam Q = 1; endtask parameter R = 1; endmodule\n";
  EXPECT_EQ(messages_of_check("explicit-parameter-storage-type", typed),
            "`parameter` has no storage type: `R`\n"
            "`parameter` has no storage type: `P`\n"
            "`localparam` has no storage type: `Q`\n");
}

}  // namespace naming_rules_test
}  // namespace vlog_linter

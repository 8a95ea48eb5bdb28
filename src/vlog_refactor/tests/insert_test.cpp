/*
 * Checks the steps by which a port or a connection is added to a parenthesised list in source
 * text. The list's opening parenthesis and the ranges of its entries are found first, and
 * append_to_list turns them into edits that follow the layout already there. Around that stand the
 * conditions for editing: guard_conditionals refuses a place inside a conditional arm or leaves a
 * note, and name_visible tells whether a name can be connected at a place. Most tests are tables
 * of a text and its expected result, with places given as byte offsets.
 */
#include "vlog_refactor/ports/insert.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/parser/parse.h"
#include "vlog_refactor/ports/signals.h"

namespace vlog_refactor::ports {
namespace insert_test {

namespace ast = vlog_parser::ast;

// The tolerant parse hands back a tree rather than a result to test, so a text that lacks what a
// test needs shows up later, as in append_port when the module is not found.
vlog_parser::TolerantParse parsed(const std::string& text) {
  return vlog_parser::parse_source_tolerant(std::make_shared<const std::string>(text));
}

// The reference points into the tree, so callers keep the tree in a local variable for as long as
// they use the instance. A text without an instantiation makes at(0) throw instead of reading past
// the end.
const ast::Instance& first_instance(const vlog_parser::TolerantParse& tree) {
  std::vector<const ast::Instantiation*> all;
  collect_instantiations(tree.file.items, all);
  return all.at(0)->instances[0];
}

// Refused edits turn into a marker text that equals no expected result, so a refusal fails the
// comparison and is readable in its message.
std::string applied(const std::string& text, const std::vector<TextEdit>& edits) {
  return vlog_refactor::apply(text, edits).value_or("<edits do not apply>");
}

// Appends `input c` to the header of module m, its "(" known or not.
std::string append_port(const std::string& text, bool open_known) {
  const auto tree = parsed(text);
  const auto module = ast::find_module(tree.file.items, "m");
  // An ASSERT cannot be used in a function that returns a value, so the failure is recorded with
  // EXPECT and the function leaves by hand before module is dereferenced.
  EXPECT_TRUE(module) << text;
  if (!module) return {};
  const std::vector<DeclaredPort> ports = declared_ports(*module->first);
  const std::vector<TextRange> spans = element_spans(ports);
  std::optional<std::uint32_t> open;
  // The first "(" of the text is the port list's only while the module has no parameter list
  // before it, which holds for the texts given here.
  if (open_known) open = static_cast<std::uint32_t>(text.find('('));
  return applied(text, append_to_list(text, open, spans, "input c"));
}

TEST(AppendToList, FollowsTheHeadersLayout) {
  struct Case {
    std::string text;
    bool open_known;
    std::string expected;
  };
  // The comma and the new entry can land in different places. For `input b // last` the comma goes
  // right after `input b` and the entry after the comment on a new line; put behind the comment on
  // the same line, either would become part of it.
  const std::vector<Case> cases = {
      {"module m(input a, input b);", true, "module m(input a, input b, input c);"},
      {"module m(\n  input a,\n  input b\n);", true, "module m(\n  input a,\n  input b,\n  input c\n);"},
      {"module m(\n\tinput a,\n\tinput b\n  );", true, "module m(\n\tinput a,\n\tinput b,\n\tinput c\n  );"},
      // A line comment stays on its entry's line; the new entry goes below it, whatever the layout.
      {"module m(\n  input a, // first\n  input b // last\n);", true,
       "module m(\n  input a, // first\n  input b, // last\n  input c\n);"},
      {"module m(input a, input b // last\n);", true, "module m(input a, input b, // last\ninput c\n);"},
      // Block comments on the entry's line are stepped over; one that spans lines is not.
      {"module m(input a, input b /* x */ /*y*/);", true,
       "module m(input a, input b /* x */ /*y*/, input c);"},
      {"module m(\n  input a,\n  input b /* x\n  y */\n);", true,
       "module m(\n  input a,\n  input b,\n  input c /* x\n  y */\n);"},
      // One entry: its line after "(" makes the list one entry per line, unless "(" is not known.
      {"module m(\n  input a\n);", true, "module m(\n  input a,\n  input c\n);"},
      {"module m(\n  input a\n);", false, "module m(\n  input a, input c\n);"},
      {"module m(input a);", true, "module m(input a, input c);"},
      // Empty lists take the element right before ")".
      {"module m();", true, "module m(input c);"},
      {"module m( );", true, "module m( input c);"},
      {"module m();", false, "module m();"},
      // An entry that does not begin its line gives no indentation.
      {"module m(input a,\n  /* c */ input b\n);", true,
       "module m(input a,\n  /* c */ input b,\ninput c\n);"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(append_port(c.text, c.open_known), c.expected);
  }
}

TEST(AppendToList, ConnectionLists) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"module t; leaf u (.a(x), .b(y)); endmodule", "module t; leaf u (.a(x), .b(y), .c(c)); endmodule"},
      {"module t;\n  leaf u (\n    .a(x)\n  );\nendmodule",
       "module t;\n  leaf u (\n    .a(x),\n    .c(c)\n  );\nendmodule"},
      {"module t; leaf u (); endmodule", "module t; leaf u (.c(c)); endmodule"},
      {"module t; leaf u ( x , y ); endmodule", "module t; leaf u ( x , y, .c(c) ); endmodule"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto tree = parsed(c.text);
    const ast::Instance& inst = first_instance(tree);
    // Named and ordered connections are different alternatives of one variant, but append_to_list
    // needs only their ranges in source order. std::get throws if the instance holds neither.
    std::vector<TextRange> spans;
    if (const auto* named = std::get_if<ast::connections::Named>(&inst.connections)) {
      for (const ast::Connection& k : named->entries) spans.push_back(k.range);
    } else {
      for (const ast::OrderedConn& k : std::get<ast::connections::Ordered>(inst.connections).entries)
        spans.push_back(k.range);
    }
    // With no entries there is no first start to search back from, so the flag is false and the 0
    // is only a filler. The search then works from the instance's end, as for `leaf u ()`.
    const auto open =
        conn_list_open(c.text, inst.range.end, !spans.empty(), spans.empty() ? 0 : spans.front().start);
    ASSERT_TRUE(open);
    EXPECT_EQ(applied(c.text, append_to_list(c.text, open, spans, ".c(c)")), c.expected);
  }
}

TEST(AfterSameLineComments, StopsBeforeBlanksUnlessACommentFollows) {
  struct Case {
    std::string text;
    std::uint32_t offset;
    std::uint32_t expected;
    // True when the stop lies behind a line comment. Whatever is inserted there must begin with a
    // line break, or it would be swallowed by the comment.
    bool line_comment;
  };
  const std::vector<Case> cases = {
      {"a  ,b", 1, 1, false},
      {"a // c\nb", 1, 6, true},
      {"a // c", 1, 6, true},
      {"a /* x */ /* y */ ,", 1, 17, false},
      {"a /* x */ // c\n", 1, 14, true},
      {"a /*/ b", 1, 5, false},  // "/*/" is a comment closed by its own star
      {"a /* x\n */ b", 1, 1, false},
      {"a /* x", 1, 1, false},
      {"a ", 1, 1, false},
      {"a", 5, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(after_same_line_comments(c.text, c.offset), std::make_pair(c.expected, c.line_comment));
  }
}

TEST(LineIndent, BlanksBeforeTheOffsetOnly) {
  const std::string text = "x\n  \tb\n  a b\n\xC3\xA9";
  // Offset 5 is the b of the second line; bytes 2 to 4 before it are two spaces and a tab, and
  // they are returned as written so that a new line can copy them.
  EXPECT_EQ(line_indent(text, 5), "  \t");
  EXPECT_EQ(line_indent(text, 11), "");  // `a ` stands before b
  EXPECT_EQ(line_indent(text, 0), "");
  EXPECT_EQ(line_indent(text, 14), "");  // inside a character
  // An offset past the end gives no indentation rather than an error.
  EXPECT_EQ(line_indent(text, 99), "");
}

TEST(SkipGroup, FindsTheMatchingParenthesis) {
  const auto tokens = vlog_parser::lexer::tokenize("( a ( b ) ) c ( d");
  ASSERT_TRUE(tokens);
  const auto all = tokens->tokens();
  // The second value is the index just past the matching parenthesis. From token 0 the depth goes
  // to 2 at token 2 and back to 0 at token 5, so the answer is 6; from token 2 the inner group
  // alone ends at 4, giving 5.
  EXPECT_EQ(skip_group(all, 0), std::make_pair(true, std::size_t{6}));
  EXPECT_EQ(skip_group(all, 2), std::make_pair(true, std::size_t{5}));
  // Token 1 is `a`, and a group must start on an opening parenthesis. An index past the last token
  // fails in the same way.
  EXPECT_FALSE(skip_group(all, 1).first);
  EXPECT_FALSE(skip_group(all, 7).first);  // never closed
  EXPECT_FALSE(skip_group(all, 99).first);
}

TEST(ConnListOpen, FindsTheParenthesisOrNothing) {
  const std::string text = "leaf #(.W(1)) u (.a(x));";
  // The first connection starts at 17, so the parenthesis is the one at 16 and not the one at 6,
  // which opens the parameter list.
  EXPECT_EQ(conn_list_open(text, 23, true, 17), std::optional<std::uint32_t>(16));
  EXPECT_EQ(conn_list_open("leaf u ();", 9, false, 0), std::optional<std::uint32_t>(7));
  EXPECT_EQ(conn_list_open("leaf u ;", 7, false, 0), std::nullopt);
  // The entry starts at offset 0 with nothing before it, and the parenthesis inside the entry at 2
  // must not be taken for the list's.
  EXPECT_EQ(conn_list_open(".a(x)", 5, true, 0), std::nullopt);
  // The message shows only the last part of the path.
  EXPECT_EQ(missing_parens("u", "rtl/top.sv"),
            "tarvek cannot find the connection list of `u` in top.sv; no edits were made.");
}

// The directives of `text`: every line that starts with a backtick. The edit
// lands at the "@".
struct Guarded {
  std::vector<Directive> directives;
  std::uint32_t offset = 0;
};

// A directive is recognised only by a backtick in the first column, and its range ends before the
// newline. Trailing blanks stay in the text, so the case with "`ifdef A  " also shows that the
// note drops them. Each text needs an "@", since without one the offset would be meaningless.
Guarded directives_of(const std::string& text) {
  Guarded g;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (text[start] == '`') {
      g.directives.push_back({text.substr(start, end - start),
                              {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end)}});
    }
    start = end + 1;
  }
  g.offset = static_cast<std::uint32_t>(text.find('@'));
  return g;
}

TEST(GuardConditionals, RefusesEditsInsideAnArm) {
  const std::string desc = "`leaf`'s port list";
  const std::string inside =
      "`leaf`'s port list is conditionally compiled, and the new port would land inside the arm opened by "
      "{}; a port "
      "added to one arm of an `ifdef does not exist in the other, so tarvek made no edits — place it by "
      "hand.";
  const std::string noted =
      "`leaf`'s port list carries compiler directives ({}), so what ports it declares depends on the "
      "configuration; "
      "tarvek added the port outside every conditional arm.";
  // Fills the one placeholder in a copy, so both patterns can be used again. A pattern without
  // "{}" would make replace throw.
  const auto fill = [](const std::string& pattern, const std::string& arg) {
    std::string s = pattern;
    return s.replace(s.find("{}"), 2, arg);
  };
  struct Case {
    std::string text;
    std::string expected;  // the refusal, the note, or "" for neither
  };
  // Only conditionals still open at the "@" refuse the edit. With `ifndef A, `ifdef B and one
  // `endif before it, B is closed again and the refusal names A; an `else keeps its region open
  // and the opening `ifdef is named. Otherwise the first directive is named and the rest are
  // counted, so an `ifdef with its `endif reads "and 1 more".
  const std::vector<Case> cases = {
      {"a\n@", ""},
      {"`ifdef A\nb\n`endif\n@", fill(noted, "``ifdef A` at leaf.sv:1, and 1 more")},
      {"`ifdef A\nb\n@", fill(inside, "``ifdef A` at leaf.sv:1")},
      {"`ifndef A\n`ifdef B\n`endif\n@\n`endif", fill(inside, "``ifndef A` at leaf.sv:1")},
      {"`ifdef A\n`else\n@\n`endif", fill(inside, "``ifdef A` at leaf.sv:1")},
      {"`ifdef A\n`endif\n`ifdef B\n@\n`endif", fill(inside, "``ifdef B` at leaf.sv:3")},
      {"x\n`endif\n@",
       "the compiler directives in `leaf`'s port list do not balance, so tarvek cannot tell whether a new "
       "port "
       "would be conditionally compiled; it made no edits."},
      // Directives after the edit never refuse, but are noted and counted.
      {"@\n`ifdef A  \n`elsif B\n`endif", fill(noted, "``ifdef A` at leaf.sv:2, and 2 more")},
      {"`define W 8\n@", fill(noted, "``define W 8` at leaf.sv:1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Guarded g = directives_of(c.text);
    std::vector<std::string> notes;
    const auto r = guard_conditionals(g.directives, g.offset, desc, c.text, "rtl/leaf.sv", notes);
    // A result carries at most one note, while a refusal speaks through its error and leaves the
    // notes empty.
    if (r) {
      EXPECT_EQ(notes.empty() ? "" : notes.at(0), c.expected);
      EXPECT_LE(notes.size(), 1u);
    } else {
      EXPECT_EQ(r.error(), c.expected);
      EXPECT_TRUE(notes.empty());
    }
  }
}

// The directives the parser records between connections guard appends to
// connection lists as they guard port lists.
TEST(GuardConditionals, ConnectionListDirectives) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"module t;\n  leaf u (\n    .a(x)\n`ifdef X\n    , .b(y)\n`endif\n  );\nendmodule\n", false},
      {"module t;\n  leaf u (\n`ifdef X\n    .b(y),\n`endif\n    .a(x)\n  );\nendmodule\n", true},
  };
  for (const auto& [text, passes] : cases) {
    SCOPED_TRACE(text);
    const auto tree = parsed(text);
    const ast::Instance& inst = first_instance(tree);
    const auto& named = std::get<ast::connections::Named>(inst.connections).entries;
    const std::vector<Directive> directives = list_directives(inst.connection_directives);
    ASSERT_EQ(directives.size(), 2u);
    std::vector<std::string> notes;
    // The offset is the end of the last connection, where an append would land. In the first text
    // that is `.b(y)`, between `ifdef and `endif, so it is refused; in the second it is `.a(x)`,
    // after the region has closed, so it passes with a note.
    const auto r = guard_conditionals(directives, named[named.size() - 1].range.end, "the connections of `u`",
                                      text, "t.sv", notes);
    EXPECT_EQ(r.ok(), passes);
    EXPECT_EQ(notes.size(), passes ? 1u : 0u);
  }
}

TEST(Directives, BodyAndFirstLine) {
  const std::string text =
      "module m;\n`ifdef A\n  wire w;\n`endif\n  generate\n`ifdef B\n`endif\n  endgenerate\nendmodule";
  const auto tree = parsed(text);
  const auto module = ast::find_module(tree.file.items, "m");
  ASSERT_TRUE(module);
  const std::vector<Directive> body = body_directives(module->first->items);
  // The pair around B stands inside the generate region, not directly among the module's items, so
  // two directives are expected and not four.
  ASSERT_EQ(body.size(), 2u);
  EXPECT_EQ(body[0].text, "`ifdef A");
  EXPECT_EQ(body[0].range.start, text.find("`ifdef A"));
  EXPECT_EQ(body[1].text, "`endif");

  // Leading blanks and empty lines are skipped, then the line is cut at its end without the
  // carriage return or trailing blanks. A continuation backslash is kept, and empty text gives
  // empty text.
  const std::vector<std::pair<std::string, std::string>> lines = {{"  `define X \\\r\n  1", "`define X \\"},
                                                                  {"`ifdef A  ", "`ifdef A"},
                                                                  {"\n\n`endif\n", "`endif"},
                                                                  {"", ""}};
  for (const auto& [in, out] : lines) EXPECT_EQ(first_line(in), out) << in;
}

// A directive among a declaration's qualifiers stands in the body as one
// between two items does: the region it opens or closes is the body's.
TEST(Directives, AmongTheQualifiersOfABodyDeclaration) {
  const std::string text =
      "module m(a);\n`ifdef A\n  static\n`endif\n  int k;\n  static\n`ifdef B\n  automatic\n`endif\n"
      "  function void f(); endfunction\nendmodule";
  const auto tree = parsed(text);
  const auto module = ast::find_module(tree.file.items, "m");
  ASSERT_TRUE(module);
  std::vector<std::string> texts;
  for (const Directive& d : body_directives(module->first->items)) texts.push_back(d.text);
  // The order is that of the source: the pair before `int k` first, then the pair before the
  // function. A guard that matches openings with closings depends on it.
  EXPECT_EQ(texts, (std::vector<std::string>{"`ifdef A", "`endif", "`ifdef B", "`endif"}));
}

// Only what a port can be connected to counts: nets, variables and ports, the
// nearest declaration deciding. A parameter, a genvar or an argument never does.
TEST(NameVisible, NetsVariablesAndPortsFromTheInnermostScopeOutwards) {
  const std::string text =
      "package pk; logic from_pkg; endpackage\n"
      "module leaf; endmodule\n"
      "module top(input logic clk);\n"
      "  import pk::*;\n"
      "  parameter P = 1;\n"
      "  localparam L = 2;\n"
      "  logic v;\n"
      "  genvar g;\n"
      "  leaf inst ();\n"
      "  function automatic int f(input int arg); return arg; endfunction\n"
      "  for (g = 0; g < 2; g++) begin : blk\n"
      "    wire here;\n"
      "  end\n"
      "endmodule\n";
  const std::vector<scope::Source> sources = {{"top.sv", text}};
  scope::Scope scope = scope::Scope::build(sources);
  const auto in_block = static_cast<std::uint32_t>(text.find("wire here"));
  const auto in_function = static_cast<std::uint32_t>(text.find("return arg"));
  struct Case {
    std::uint32_t offset;
    std::string name;
    bool visible;
  };
  // From inside blk the search goes outwards, so `v` and `clk` of the module are found as well as
  // `here`. `from_pkg` is a variable, yet the wildcard import does not make it count. Offset 0
  // lies in the package, where the module's `v` cannot be seen.
  const std::vector<Case> cases = {
      {in_block, "P", false},    {in_block, "L", false},       {in_block, "g", false},
      {in_block, "here", true},  {in_block, "v", true},        {in_block, "clk", true},
      {in_block, "inst", false}, {in_block, "leaf", false},    {in_block, "from_pkg", false},
      {in_block, "f", false},    {in_function, "arg", false},  {in_block, "arg", false},
      {0, "v", false},           {in_block, "missing", false},
  };
  for (const Case& c : cases) {
    const Refusable<bool> visible = name_visible(scope, 0, c.offset, c.name);
    // This tests that an answer was given at all, not that it is true; the answer itself is the
    // dereferenced value compared next.
    ASSERT_TRUE(visible) << c.name << " at " << c.offset;
    EXPECT_EQ(*visible, c.visible) << c.name << " at " << c.offset;
  }
  // There is one source, so index 5 names none; that is answered with false and not with a
  // refusal.
  const Refusable<bool> past = name_visible(scope, 5, in_block, "v");
  ASSERT_TRUE(past);
  EXPECT_FALSE(*past);
  const vlog_parser::line_index::LineIndex lines(text);
  EXPECT_EQ(at_site("inst", "rtl/top.sv", lines, static_cast<std::uint32_t>(text.find("inst"))),
            "`inst` (top.sv:9)");
  EXPECT_EQ(at_site("u", "top.sv", lines, 99999), "`u` (top.sv:15)");
}

}  // namespace insert_test
}  // namespace vlog_refactor::ports

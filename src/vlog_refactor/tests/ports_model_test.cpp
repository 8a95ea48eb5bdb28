/*
 * Exercises the model behind port refactorings on small Verilog texts held in memory as path and
 * text pairs. It starts with finding a module by name or position, goes on to gathering
 * instantiations and summarising a module's ports and connections as a shape, and ends with a plan
 * of edits. A plan keys its edits and expected shapes by source index; settling orders them and
 * refuses overlaps, and finishing answers by path once the edited text shows those shapes.
 * Refusals are compared word for word, so rewording a message breaks these tests.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vlog_parser/parser/parse.h"
#include "vlog_refactor/ports/model.h"

namespace vlog_refactor::ports {
namespace ports_model_test {

namespace ast = vlog_parser::ast;
using scope::Scope;
using scope::Source;

vlog_parser::TolerantParse parsed(const std::string& text) {
  return vlog_parser::parse_source_tolerant(std::make_shared<const std::string>(text));
}

// Gives the offset of the first occurrence, so a needle must be long enough to pick the intended
// one. A missing needle only records a failure: the test runs on with the truncated npos as its
// offset.
std::uint32_t at(const std::string& text, const std::string& needle) {
  const std::size_t found = text.find(needle);
  EXPECT_NE(found, std::string::npos) << needle;
  return static_cast<std::uint32_t>(found);
}

// (The parser reads no module declared inside another one or a package.)
TEST(FindModule, FirstOfTheNameAndInnermostAtAnOffset) {
  const std::string text =
      "module outer;\n  wire y;\nendmodule\n"
      "module inner; wire x; endmodule\n"
      "module inner; endmodule\n"
      "package p; endpackage\n";
  const auto tree = parsed(text);
  const auto inner = ast::find_module(tree.file.items, "inner");
  ASSERT_TRUE(inner);
  // The pair holds the declaration and its whole range, which starts at the `module` keyword; the
  // name's own range starts seven bytes later. The longer needles tell the first `inner` from the
  // second.
  EXPECT_EQ(inner->second.start, at(text, "module inner; wire"));
  EXPECT_EQ(inner->first->name_range.start, at(text, "inner; wire"));
  EXPECT_FALSE(ast::find_module(tree.file.items, "p"));
  EXPECT_FALSE(ast::find_module(tree.file.items, "missing"));

  // A position on the `module` keyword already counts as inside. The last needle begins at the
  // newline between `endmodule` and the next `module`, which belongs to neither.
  const std::vector<std::pair<std::string, std::optional<std::string>>> positions = {
      {"wire x", "inner"},
      {"wire y", "outer"},
      {"module outer", "outer"},
      {"package p", std::nullopt},
      {"\nmodule inner; wire", std::nullopt},
  };
  for (const auto& [needle, expected] : positions) {
    EXPECT_EQ(module_at(tree.file.items, at(text, needle)), expected) << needle;
  }
  // An offset equal to the text's size, as with a cursor at the very end, is valid input and lies
  // in no module.
  EXPECT_EQ(module_at(tree.file.items, static_cast<std::uint32_t>(text.size())), std::nullopt);
}

TEST(LocateModule, ByNameOrPosition) {
  const std::vector<Source> sources = {
      {"rtl/leaf.sv", "module leaf(input a);\n  wire w;\nendmodule\npackage pk; endpackage\n"},
      {"rtl/dup_a.sv", "module dup; endmodule\n"},
      {"rtl/dup_b.sv", "module dup; wire inside; endmodule\n"},
      {"rtl/nest.sv", "module outer;\nendmodule\nmodule inner; wire z; endmodule\n"},
  };
  // Source numbers follow path order, not the order of this list: dup_a.sv is 0, dup_b.sv 1,
  // leaf.sv 2 and nest.sv 3, which is why `leaf` is expected at 2 although it is listed first.
  Scope scope = Scope::build(sources);
  struct Case {
    ModuleTarget target;
    std::string expected;  // "name@source" or the refusal
  };
  // Offset 25 in leaf.sv falls in `wire`, since the header line takes bytes 0 to 21 with its
  // newline. Offset 15 in dup_b.sv falls in the `wire` of the second `dup`.
  const std::vector<Case> cases = {
      {module_target::Named{"leaf"}, "leaf@2"},
      {module_target::At{"rtl/leaf.sv", 25}, "leaf@2"},
      {module_target::At{"rtl/nest.sv", at(sources[3].second, "wire z")}, "inner@3"},
      {module_target::Named{"pk"}, "tarvek indexes no module named `pk`."},
      {module_target::Named{"none"}, "tarvek indexes no module named `none`."},
      {module_target::Named{"dup"},
       "`dup` is declared in more than one indexed file; tarvek will not guess which module's ports these "
       "are."},
      // Even a position inside one of the two declarations does not choose.
      {module_target::At{"rtl/dup_b.sv", 15},
       "`dup` is declared in more than one indexed file; tarvek will not guess which module's ports these "
       "are."},
      {module_target::At{"rtl/leaf.sv", at(sources[0].second, "package")},
       "there is no module declaration at this position."},
      {module_target::At{"elsewhere/x.sv", 0},
       "x.sv is not one of the files tarvek indexes; nothing outside the project scope can be refactored."},
  };
  for (const Case& c : cases) {
    const auto r = locate_module(scope, c.target);
    // Success and refusal are folded into one string, so a case that should be refused but
    // resolves shows the module it resolved to.
    const std::string got = r ? r->name + "@" + std::to_string(r->source) : r.error();
    EXPECT_EQ(got, c.expected);
  }
}

TEST(CollectInstantiations, WalksGenerateConstructsAndBinds) {
  const std::string text =
      "module top;\n"
      "  a ua ();\n"
      "  generate if (P) begin b ub (); end else if (Q) begin c uc (); end else begin d ud (); end "
      "endgenerate\n"
      "  for (genvar i = 0; i < 2; i++) begin : g e ue (); end\n"
      "  case (M) 0: begin f uf (); end default: g ug (); endcase\n"
      "  function void fn(); endfunction\n"
      "  class k; endclass\n"
      "endmodule\n"
      "bind top h uh (.x(y));\n"
      "package p; endpackage\n";
  const auto tree = parsed(text);
  // These pointers lead into the parse, so `tree` has to outlive them.
  std::vector<const ast::Instantiation*> found;
  collect_instantiations(tree.file.items, found);
  std::string names;
  for (const ast::Instantiation* i : found) names += std::string(i->module) + " ";
  // Both arms of each condition are walked, as no parameter is evaluated, and the order is that of
  // the text. The function, class and package add nothing, while the file-level bind adds the
  // module it instantiates, `h`, not its target `top`.
  EXPECT_EQ(names, "a b c d e f g h ");
}

TEST(Shape, ConnectionNamesAndPorts) {
  const std::string text =
      "module leaf(input a, output b); endmodule\n"
      "module top;\n"
      "  leaf u1 (.a(x), .b()), u2 (.*);\n"
      "  leaf u3 (), u4 (x, y);\n"
      "  other o (.a(x));\n"
      "endmodule\n";
  const Shape leaf = shape(text, "leaf");
  ASSERT_TRUE(leaf.ports);
  EXPECT_EQ(*leaf.ports, (std::vector<std::string>{"a", "b"}));
  using Conn = std::pair<std::string, std::vector<std::string>>;
  // A named connection counts even when empty, as `.b()` does; `.*` becomes "*", and a positional
  // connection becomes an empty name, so `u4 (x, y)` gives two. Instances sharing one statement
  // get separate entries.
  EXPECT_EQ(leaf.instances,
            (std::vector<Conn>{{"u1", {"a", "b"}}, {"u2", {"*"}}, {"u3", {}}, {"u4", {"", ""}}}));
  const Shape other = shape(text, "other");
  // Ports are absent, not an empty list, when the text does not declare the module; its instances
  // are still collected.
  EXPECT_FALSE(other.ports);
  EXPECT_EQ(other.instances, (std::vector<Conn>{{"o", {"a"}}}));
  // The ranges are those of the names in the header, `a` at byte 9 and `b` at 12, not of the body
  // declarations. The temporary parse lives until the whole comparison ends, so the pointer into
  // it stays valid.
  EXPECT_EQ(declared_ports(
                *ast::find_module(parsed("module n(a, b); input a, b; endmodule").file.items, "n")->first),
            (std::vector<DeclaredPort>{{"a", {9, 10}}, {"b", {12, 13}}}));
}

TEST(PortPlan, AddKeepsOneEntryPerFileInFirstEditOrder) {
  Plan plan;
  plan.add(3, {TextEdit{{5, 5}, "x"}});
  plan.add(1, {});
  plan.add(1, {TextEdit{{0, 1}, "y"}});
  plan.add(3, {TextEdit{{2, 2}, "z"}});
  ASSERT_EQ(plan.edits.size(), 2u);
  EXPECT_EQ(plan.edits[0].first, 3u);
  // Edits keep the order they were added in, 5 before 2; sorting is left to settling.
  EXPECT_EQ(plan.edits[0].second, (std::vector<TextEdit>{{{5, 5}, "x"}, {{2, 2}, "z"}}));
  EXPECT_EQ(plan.edits[1].first, 1u);
}

TEST(Settle, OverlapsAreRefusedTouchingEditsAreNot) {
  struct Case {
    std::vector<TextEdit> edits;
    bool ok;
  };
  // Ranges are half-open: {2, 4} and {4, 6} share no byte, whereas {2, 5} and {4, 6} share byte 4.
  const std::vector<Case> cases = {
      {{{{4, 6}, "b"}, {{2, 4}, "a"}}, true},  // touching
      {{{{3, 3}, "1"}, {{3, 3}, "2"}, {{1, 3}, "0"}},
       true},                                   // insertions at one offset, after a touching edit
      {{{{2, 5}, "a"}, {{4, 6}, "b"}}, false},  // one byte of overlap
      {{{{2, 6}, "a"}, {{3, 3}, "b"}}, false},  // an insertion inside a replacement
  };
  for (const Case& c : cases) {
    const auto r = settle({{7, c.edits}});
    ASSERT_EQ(r.ok(), c.ok) << c.edits.size();
    if (!r) {
      EXPECT_EQ(r.error(), "two of the edits tarvek computed overlap, so it made none.");
    }
  }
  // Files come out by source index and edits by start. The two insertions at 3 keep their given
  // order, which decides the resulting text: "1" lands before "2".
  const auto r = settle({{2, {{{3, 3}, "1"}, {{3, 3}, "2"}, {{1, 3}, "0"}}}, {0, {{{0, 0}, "z"}}}});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ((*r)[0].first, 0u);
  EXPECT_EQ((*r)[1].second, (std::vector<TextEdit>{{{1, 3}, "0"}, {{3, 3}, "1"}, {{3, 3}, "2"}}));
}

class Finish : public ::testing::Test {
 protected:
  const std::string leaf_ = "module leaf(input a);\nendmodule\n";
  const std::string top_ = "module top;\n  wire x, y;\n  leaf u (.a(x));\nendmodule\n";
  // Declared after the two texts because members are initialised in declaration order. The paths
  // are listed in reverse so that list order and scope order differ.
  const std::vector<Source> sources_ = {{"z/top.sv", top_}, {"a/leaf.sv", leaf_}};
  const std::string action_ = "adding port `b` to `leaf`";

  // Adds port b to leaf and connects it in top.
  Plan add_b() const {
    Plan plan;
    // Just past the parenthesis closing `.a(x)`, so the insertion yields `.a(x), .b(y)`.
    const auto top_close = static_cast<std::uint32_t>(top_.find("(x)") + 3);
    plan.add(1, {TextEdit{{top_close, top_close}, ", .b(y)"}});
    // Between `a` and the closing parenthesis of the header, giving `input a, input b`.
    const auto leaf_close = static_cast<std::uint32_t>(leaf_.find("a)") + 1);
    plan.add(0, {TextEdit{{leaf_close, leaf_close}, ", input b"}});
    plan.notes.push_back("a note.");
    plan.instantiations = 1;
    // What each file must show for `leaf` after the edits: source 0 declares a and b and has no
    // instance, source 1 connects both on `u` and declares no `leaf`.
    plan.shapes.push_back({0, Shape{{}, std::vector<std::string>{"a", "b"}}});
    plan.shapes.push_back({1, Shape{{{"u", {"a", "b"}}}, std::nullopt}});
    return plan;
  }
};

TEST_F(Finish, AnswersEditsByPathWithNotesAndCount) {
  Scope scope = Scope::build(sources_);
  // Scope order: a/leaf.sv is source 0, z/top.sv source 1.
  Plan plan = add_b();
  plan.add(0, {TextEdit{{6, 7}, "  "}});  // before the port, added after it
  const auto r = finish(scope, std::move(plan), "leaf", action_);
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(r->edit.edits.size(), 2u);
  // The plan edited source 1 first, yet the answer runs in path order.
  EXPECT_EQ(r->edit.edits[0].first, "a/leaf.sv");
  EXPECT_EQ(r->edit.edits[1].first, "z/top.sv");
  EXPECT_EQ(r->edit.notes, std::vector<std::string>{"a note."});
  EXPECT_EQ(r->instantiations, 1u);
  ASSERT_EQ(r->edit.edits[0].second.size(), 2u);
  EXPECT_EQ(r->edit.edits[0].second[0].range, (TextRange{6, 7}));
  EXPECT_EQ(*vlog_refactor::apply(leaf_, r->edit.edits[0].second),
            "module  leaf(input a, input b);\nendmodule\n");
}

TEST_F(Finish, Refusals) {
  Scope scope = Scope::build(sources_);
  // Takes the plan by value, so the move consumes a copy and a caller can alter its plan and ask
  // again, as `unedited` does below.
  const auto refusal = [&](Plan plan) {
    const auto r = finish(scope, std::move(plan), "leaf", action_);
    return r ? std::string("passed") : r.error();
  };
  Plan empty = add_b();
  empty.edits.clear();
  EXPECT_EQ(refusal(empty), "tarvek found nothing to change for adding port `b` to `leaf`.");

  Plan overlapping = add_b();
  // The two replacements share byte 5.
  overlapping.add(0, {TextEdit{{0, 6}, "module"}, TextEdit{{5, 7}, "e "}});
  EXPECT_EQ(refusal(overlapping), "two of the edits tarvek computed overlap, so it made none.");

  Plan wrong_shape = add_b();
  wrong_shape.shapes[1].second.instances[0].second = {"a"};
  EXPECT_EQ(refusal(wrong_shape),
            "adding port `b` to `leaf` would not leave top.sv with the signature tarvek intended; no edits "
            "were made.");

  // A file that got no edit is checked against its own text.
  Plan unedited = add_b();
  // The first entry is top.sv's, because add_b adds that edit first. Its text then still connects
  // only `a`, which misses the expected shape until that is narrowed to match.
  unedited.edits.erase(unedited.edits.begin());
  EXPECT_EQ(refusal(unedited),
            "adding port `b` to `leaf` would not leave top.sv with the signature tarvek intended; no edits "
            "were made.");
  unedited.shapes[1].second.instances[0].second = {"a"};
  EXPECT_EQ(refusal(unedited), "passed");

  Plan stray = add_b();
  // The scope holds sources 0 and 1 only, so index 9 has no text to read.
  stray.shapes.push_back({9, Shape{}});
  EXPECT_EQ(refusal(stray), "tarvek could not re-read a file it edited for adding port `b` to `leaf`.");

  // The splice verification's refusal comes through unchanged.
  Plan unlexable = add_b();
  // Opens a block comment that nothing in leaf.sv closes. The expected shape would not be met
  // either, so the message also shows that lexing is checked first.
  unlexable.add(0, {TextEdit{{0, 0}, "/* "}});
  EXPECT_EQ(refusal(unlexable),
            "leaf.sv would no longer lex after adding port `b` to `leaf`; no edits were made.");
}

}  // namespace ports_model_test
}  // namespace vlog_refactor::ports

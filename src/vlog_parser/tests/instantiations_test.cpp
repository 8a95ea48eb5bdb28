// The module declarations and instantiations of a tree, as the design
// hierarchy and the port operations walk them.

#include "vlog_parser/tree/instantiations.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vlog_parser/parser/parse.h"
#include "vlog_parser/tree/modules.h"

namespace vlog_parser::ast {
namespace instantiations_test {

SourceFile parse(std::string text) {
  return parse_source_tolerant(std::make_shared<const std::string>(std::move(text))).file;
}

// "inst<enclosing>" for each walker entry, "-" for none.
std::string walked(const SourceFile& file) {
  std::vector<EnclosedInstantiation> entries;
  collect_instantiations(file.items, std::nullopt, entries);
  std::string out;
  for (const auto& e : entries) {
    out += fmt::format("{}<{}> ", e.instantiation->module, e.decl ? e.decl->module->name : "-");
  }
  return out;
}

std::string collected(const SourceFile& file) {
  std::vector<ModuleDecl> decls;
  collect_modules(file.items, decls);
  std::string out;
  for (const auto& d : decls) out += fmt::format("{} ", d.module->name);
  return out;
}

// The same instantiations without their declarations.
std::string listed(const SourceFile& file) {
  std::vector<const Instantiation*> found;
  collect_instantiations(file.items, found);
  std::string out;
  for (const Instantiation* i : found) out += fmt::format("{} ", i->module);
  return out;
}

std::string without_declarations(const std::string& walk) {
  std::string out;
  bool inside = false;
  for (char c : walk) {
    if (c == '<') inside = true;
    if (!inside) out += c;
    if (c == '>') inside = false;
  }
  return out;
}

TEST(Instantiations, WalkAndCollectFollowTheDesignHierarchy) {
  struct Case {
    std::string text;
    std::string walk;
    std::string collect;
  };
  const Case cases[] = {
      {"module a; b u1(); c u2(); endmodule\nmodule d; b u3(); endmodule\n", "b<a> c<a> b<d> ", "a d "},
      // Every generate construct holds instantiations; the whole else chain counts.
      {"module g;\n generate x u0(); endgenerate\n"
       " if (P) begin x u1(); end else if (Q) begin y u2(); end else z u3();\n"
       " for (genvar i = 0; i < 2; i++) begin : l w u4(); end\n"
       " case (P) 0: v u5(); default: begin t u6(); end endcase\nendmodule\n",
       "x<g> x<g> y<g> z<g> w<g> v<g> t<g> ", "g "},
      // Classes, functions and tasks are not walked; packages are, without a declaration.
      {"package p; q u0(); endpackage\nmodule m;\n function void f(); endfunction\nendmodule\n"
       "class k; endclass\n",
       "q<-> ", "m "},
      // Nested declarations enclose their own instantiations; interfaces are modules.
      {"module outer; a u1(); module inner; b u2(); endmodule endmodule\n"
       "interface bus; d u4(); endinterface\n",
       "a<outer> b<inner> d<bus> ", "outer inner bus "},
      // A bind carries an instantiation; a package-scoped name is joined.
      {"module top; bind top chk u0(); p::leaf u1(); endmodule\n", "chk<top> p::leaf<top> ", "top "},
      {"top u0();\n", "top<-> ", ""},
  };
  for (const Case& c : cases) {
    const auto file = parse(c.text);
    EXPECT_EQ(walked(file), c.walk) << c.text;
    EXPECT_EQ(collected(file), c.collect) << c.text;
    EXPECT_EQ(listed(file), without_declarations(c.walk)) << c.text;
  }
}

// Macro invocations standing as items, where a macro may write instances,
// are found where the walk finds instantiations, and nowhere else.
TEST(Instantiations, ItemMacroCallsFollowTheSameWalk) {
  const auto file = parse(
      "`MK_TOP\nmodule a;\n  `MK_LEAF\n  if (1) begin : g\n    `MK(u_b)\n  end\n"
      "  initial begin\n    `LOG(\"x\")\n  end\n  `LEAF_T u_c();\nendmodule\n");
  std::vector<EnclosedMacroCall> calls;
  collect_item_macro_calls(file.items, std::nullopt, calls);
  std::string out;
  for (const EnclosedMacroCall& c : calls) {
    out += fmt::format("{}<{}> ", c.call->text.text, c.decl ? c.decl->module->name : "-");
  }
  EXPECT_EQ(out, "`MK_TOP<-> `MK_LEAF<a> `MK(u_b)<a> ");
  EXPECT_EQ(walked(file), "`LEAF_T<a> ");
}

TEST(FindModule, PrefersTheDeclarationNamedAtTheGivenRange) {
  const std::string text =
      "module m; endmodule\n"
      "module outer; module m; endmodule endmodule\n"
      "package p; endpackage\n";
  const auto file = parse(text);
  const auto first_name = static_cast<std::uint32_t>(text.find("m;"));
  const auto nested_name = static_cast<std::uint32_t>(text.find("m;", first_name + 1));
  struct Case {
    std::optional<TextRange> name_at;
    std::uint32_t expected;  // where the found module's name starts
  };
  const Case cases[] = {
      {std::nullopt, first_name},
      {TextRange{nested_name, nested_name + 1}, nested_name},
      {TextRange{first_name, first_name + 1}, first_name},
      // No module of the name lies there: the first one.
      {TextRange{nested_name, nested_name + 2}, first_name},
  };
  for (const Case& c : cases) {
    const auto found = find_module(file.items, "m", c.name_at);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first->name_range.start, c.expected) << (c.name_at ? c.name_at->start : 0);
  }
  EXPECT_FALSE(find_module(file.items, "p", std::nullopt));
}

}  // namespace instantiations_test
}  // namespace vlog_parser::ast

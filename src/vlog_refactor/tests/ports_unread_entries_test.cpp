// The entries of port and connection lists that tarvek does not read, and
// how refusals name them.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "vlog_parser/tree/instantiations.h"
#include "vlog_refactor/ports/model.h"
#include "vlog_refactor/ports/unread_entries.h"

namespace vlog_refactor::ports {
namespace ports_unread_entries_test {

struct Case {
  std::string text;
  std::string expected;  // the description of the first unread entry; empty for none
};

std::string described(const std::optional<Directive>& entry, const std::string& text) {
  return entry ? describe_unread(*entry, "f.sv", text) : std::string();
}

TEST(UnreadEntries, PortListEntriesThatMayDeclarePorts) {
  const Case cases[] = {
      {"module m(input a, `P, output c);", "the macro `P` at f.sv:1"},
      {"module m(a, `P(x, y), c);\n  input a;\n  output c;", "the macro `P` at f.sv:1"},
      // Kept apart as a directive on a line of its own.
      {"module m(\n  input a,\n  `P\n  output c);", "the macro `P` at f.sv:3"},
      {"module m(\n  input a,\n`include \"p.svh\"\n  output c);", "the header `p.svh` included at f.sv:3"},
      {"module m(\n  input a,\n`include \"p.svh\"\n  `P\n  output c);",
       "the header `p.svh` included at f.sv:3"},
      // Conditional compilation chooses among the entries written; it writes none.
      {"module m(\n`ifdef X\n  input a,\n`endif\n  output c);", ""},
      {"module m(input a, output c);", ""},
  };
  for (const Case& c : cases) {
    const std::string text = c.text + "\nendmodule\n";
    const auto parsed = tolerant_tree(text);
    const auto m = vlog_parser::ast::find_module(parsed.file.items, "m");
    ASSERT_TRUE(m) << c.text;
    EXPECT_EQ(described(unread_port_entry(*m->first), text), c.expected) << c.text;
  }
}

TEST(UnreadEntries, NamedConnectionEntriesThatMayConnectPorts) {
  const Case cases[] = {
      {"leaf u(.a(a), `C);", "the macro `C` at f.sv:2"},
      {"leaf u(.a(a), `C(x), .c(c));", "the macro `C` at f.sv:2"},
      {"leaf u(`C, .a(a));", "the macro `C` at f.sv:2"},
      {"leaf u(`C(x), `D, .a(a));", "the macro `C` at f.sv:2"},
      {"leaf u(.a(a),\n  `C\n);", "the macro `C` at f.sv:3"},
      {"leaf u(\n  `C\n  .a(a));", "the macro `C` at f.sv:3"},
      {"leaf u(.a(a),\n`include \"c.svh\"\n);", "the header `c.svh` included at f.sv:3"},
      // A macro inside a connection's value connects that port only.
      {"leaf u(.a(`SIG), .c(c));", ""},
      {"leaf u(\n`ifdef X\n  .a(a),\n`endif\n  .c(c));", ""},
      // Positional lists have no names to miss.
      {"leaf u(a, `C);", ""},
  };
  for (const Case& c : cases) {
    const std::string text = "module top;\n" + c.text + "\nendmodule\n";
    const auto parsed = tolerant_tree(text);
    std::vector<const vlog_parser::ast::Instantiation*> all;
    collect_instantiations(parsed.file.items, all);
    ASSERT_EQ(all.size(), 1u) << c.text;
    EXPECT_EQ(described(unread_connection(*all[0]->instances.begin()), text), c.expected) << c.text;
  }
}

}  // namespace ports_unread_entries_test
}  // namespace vlog_refactor::ports

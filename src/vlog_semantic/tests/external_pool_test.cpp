// External resolution on a pool of threads gives the targets one thread
// gives, with any number of workers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/worker_pool.h"
#include "vlog_semantic/external.h"
#include "vlog_semantic/tests/semantic_fixture.h"
#include "vlog_semantic/tests/workspace_fixture.h"

namespace vlog_semantic::workspace {
namespace external_pool_test {

// Each entry of the table in its order, then the answer of get() for every
// reference: "id: target files".
std::string shown(const ExternalResolutions& ext, std::size_t references) {
  const auto files = [](const ExternalTarget& t) {
    std::string out;
    if (const auto* one = std::get_if<target::Single>(&t)) out += " " + std::to_string(index(one->def.file));
    if (const auto* many = std::get_if<target::Multiple>(&t)) {
      for (const Def& d : many->defs) out += " " + std::to_string(index(d.file));
    }
    if (std::holds_alternative<target::Missing>(t)) out += " missing";
    return out;
  };
  std::string out;
  for (const auto& [id, t] : ext.targets) out += std::to_string(model::index(id)) + ":" + files(t) + "\n";
  out += "--\n";
  for (std::uint32_t i = 0; i < references; ++i) {
    const ExternalTarget* t = ext.get(model::ReferenceId{i});
    out += std::to_string(i) + ":" + (t != nullptr ? files(*t) : " none") + "\n";
  }
  return out;
}

// A file whose references (many thousands, so many runs' worth) resolve
// locally, to one definition, to several, to none, and through a class
// whose base is indexed.
std::string many_open_names(int modules) {
  std::string out = "import p::*;\n";
  for (int m = 0; m < modules; ++m) {
    const std::string n = std::to_string(m);
    out += "module top" + n + ";\n  foo u (.a(x), .b());\n  dup d ();\n  int y = z" + n + " + x + t'(1);\n";
    out += "  assign y = y;\nendmodule\n";
    out += "class D" + n + " extends B; function void f(); w = 1; u" + n + " = 2; endfunction endclass\n";
  }
  return out;
}

TEST(ResolveExternal, OnAPoolAsAlone) {
  const WorkspaceIndex index = testing::build({
      {"lib.sv",
       "package p; int x; typedef int t; endpackage\n"
       "module foo #(parameter W = 1) (input a, output b); endmodule\n"
       "class B; int w; endclass\n"},
      {"twice_2.sv", "module dup; endmodule"},
      {"twice_1.sv", "module dup; endmodule // first"},
  });
  const auto a = vlog_semantic::testing::analyse(many_open_names(2000));
  ASSERT_GT(a.sem.references.size(), 20000u);
  const std::string alone = shown(resolve_external(a.sem.references, index), a.sem.references.size());
  // One definition, two, none found, and not looked up.
  for (const char* seen : {": 0\n", ": 1 2\n", ": missing\n", ": none\n"}) {
    EXPECT_NE(alone.find(seen), std::string::npos) << seen;
  }
  for (const unsigned workers : {1u, 3u, 7u}) {
    support::WorkerPool pool(workers);
    EXPECT_EQ(shown(resolve_external(a.sem.references, index, &pool), a.sem.references.size()), alone)
        << workers << " workers";
  }
}

}  // namespace external_pool_test
}  // namespace vlog_semantic::workspace

// Writes an instantiation of every module of the real-world corpus
// (scripts/corpus, found through TARVEK_CORPUS_DIR) and parses it inside a
// wrapper module: every rendered plan must parse without a problem.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "testing/corpus.h"
#include "vlog_parser/parser/parse.h"
#include "vlog_refactor/instantiate/plan.h"

namespace vlog_refactor::instantiate {
namespace plan_corpus_test {

namespace ast = vlog_parser::ast;

// Appends in source order, an outer module before those nested in it, and goes down into modules
// and packages only. The names are copied into strings of their own.
void module_names_in(ast::List<ast::Item> items, std::vector<std::string>& out) {
  for (const ast::Item& item : items) {
    if (const auto* m = ast::get_if<ast::item::Module>(item.kind)) {
      out.emplace_back(m->name);
      module_names_in(m->items, out);
    } else if (const auto* p = ast::get_if<ast::item::Package>(item.kind)) {
      module_names_in(p->items, out);
    }
  }
}

TEST(Corpus, EveryRenderedPlanParsesInsideAWrapper) {
  int modules = 0;
  int with_ports = 0;
  for (const auto& file : tarvek_testing::corpus_files()) {
    const std::string text = tarvek_testing::read(file);
    const auto parsed = vlog_parser::parse_source_tolerant(std::make_shared<const std::string>(text));
    std::vector<std::string> names;
    module_names_in(parsed.file.items, names);
    for (const std::string& name : names) {
      // The tolerant parse can leave a module without a name, and there is nothing to look up for
      // it.
      if (name.empty()) continue;
      SCOPED_TRACE(file.string() + ": " + name);
      // Without semantics or a position in a document, no port can be matched to a name in scope.
      // A refusal here ends the whole test, while a parse problem below is recorded and the loop
      // goes on.
      const auto plan = instantiation_plan(name, text, nullptr, 0);
      ASSERT_TRUE(plan.ok()) << plan.error();
      const std::string rendered = plan->render({"  ", "  "});
      const std::string wrapper = "module __tarvek_wrapper;\n  " + rendered + "\nendmodule\n";
      const auto back = vlog_parser::parse_source_tolerant(std::make_shared<const std::string>(wrapper));
      // The streamed message is evaluated only when the expectation fails, so `front()` is not
      // called on an empty list.
      EXPECT_TRUE(back.diagnostics.empty()) << wrapper << "\n" << back.diagnostics.front().message;
      ++modules;
      if (!plan->ports.empty()) ++with_ports;
    }
  }
  RecordProperty("modules", modules);
  // The counts show how much the run covered, which a bare pass does not.
  std::printf("corpus plans: %d modules, %d with ports\n", modules, with_ports);
}

}  // namespace plan_corpus_test
}  // namespace vlog_refactor::instantiate

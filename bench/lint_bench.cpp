// Cost of linting next to the parse it stands on, one thread, file by file
// over the real-world corpus, in MB/s: tokenize + tolerant parse; the
// default rules; the three signal rules alone (signal table included); and
// all sixteen rules. Linting runs on files parsed and analysed beforehand
// and borrows their semantic model, as the server's diagnostics do.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "corpus_input.h"
#include "vlog_linter/context.h"
#include "vlog_linter/lint.h"
#include "vlog_linter/registry.h"
#include "vlog_parser/lexer/line_index.h"
#include "vlog_parser/parser/parse.h"
#include "vlog_semantic/analyze.h"

namespace {

// One corpus file as an open document holds it.
struct Document {
  std::shared_ptr<const std::string> text;
  vlog_parser::lexer::TokenList tokens;
  vlog_parser::TolerantParse parse;
  vlog_parser::line_index::LineIndex lines;
  vlog_semantic::Semantics semantics;
};

// The corpus files that lex (a file that does not lex has no tokens to lint).
const std::vector<std::unique_ptr<Document>>& documents() {
  static const std::vector<std::unique_ptr<Document>> docs = [] {
    std::vector<std::unique_ptr<Document>> out;
    for (std::string& source : tarvek_bench::corpus_texts()) {
      auto text = std::make_shared<const std::string>(std::move(source));
      auto tokens = vlog_parser::lexer::tokenize(*text);
      if (!tokens.ok()) continue;
      auto parse = vlog_parser::parser::parse_tolerant(*tokens, text);
      auto semantics = vlog_semantic::analyze(parse.file, *text);
      vlog_parser::line_index::LineIndex lines(*text);
      out.push_back(std::make_unique<Document>(Document{text, std::move(tokens).value(), std::move(parse),
                                                        std::move(lines), std::move(semantics)}));
    }
    return out;
  }();
  return docs;
}

std::size_t total_bytes() {
  std::size_t bytes = 0;
  for (const auto& doc : documents()) bytes += doc->text->size();
  return bytes;
}

void BM_TokenizeParseCorpus(benchmark::State& state) {
  if (documents().empty())
    return state.SkipWithError("no corpus: run scripts/corpus and set TARVEK_CORPUS_DIR");
  for (auto _ : state) {
    for (const auto& doc : documents()) {
      auto tokens = vlog_parser::lexer::tokenize(*doc->text);
      auto parse = vlog_parser::parser::parse_tolerant(*tokens, doc->text);
      benchmark::DoNotOptimize(parse.file.items.size());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes()));
}

void run_lint(benchmark::State& state, const vlog_linter::registry::RuleList& rules) {
  if (documents().empty())
    return state.SkipWithError("no corpus: run scripts/corpus and set TARVEK_CORPUS_DIR");
  std::size_t findings = 0;
  for (auto _ : state) {
    findings = 0;
    for (const auto& doc : documents()) {
      auto ctx = vlog_linter::context::LintContext::from_parse(*doc->text, doc->tokens.tokens(),
                                                               doc->parse.file, doc->lines, std::nullopt);
      ctx.borrow_semantics(doc->semantics);
      findings += vlog_linter::lint(ctx, rules).size();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total_bytes()));
  state.counters["findings"] = static_cast<double>(findings);
}

void BM_LintDefaultRules(benchmark::State& state) { run_lint(state, vlog_linter::registry::default_rules()); }

void BM_LintSignalRules(benchmark::State& state) {
  vlog_linter::registry::RuleList rules;
  for (const char* id : {"multiply-driven", "undriven-net", "unused-signal"})
    rules.push_back(vlog_linter::registry::rule_by_name(id));
  run_lint(state, rules);
}

void BM_LintAllRules(benchmark::State& state) { run_lint(state, vlog_linter::registry::all_rules()); }

}  // namespace

BENCHMARK(BM_TokenizeParseCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LintDefaultRules)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LintSignalRules)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LintAllRules)->Unit(benchmark::kMillisecond);

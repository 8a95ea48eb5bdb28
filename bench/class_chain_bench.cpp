// References at a member used all down a chain of classes in one package:
// `class c0; int top_v; endclass`, then each `ci` extends `c(i-1)` and
// assigns `top_v` in a method of its own. The chain is read once for all
// the uses below it, so the cost grows about linearly with the classes (four
// times the classes, at most about five times the time). Cold: the file
// parsed and analysed for the request; warm: its analysis kept by the
// scope's cache, as a server keeps it between requests. Across files: `c0`
// extends a class of another file that declares `top_v`, so that every use
// is left to the chain the search follows, not the file's analysis.
// In a cycle: two classes extend each other and one of them holds every
// method, each assigning a package variable of its own; no base can declare
// those names, so each is looked up once around the cycle, not once per
// class of the file.

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "vlog_refactor/references/references.h"
#include "vlog_refactor/scope/scope.h"

namespace {

using vlog_refactor::scope::Source;

constexpr std::string_view kPath = "/bench/chain_pkg.sv";
constexpr std::string_view kRootPath = "/bench/a_root.sv";

// The package of `classes` classes, and the offset of `top_v` in `c0`; with
// `across`, `c0` extends `root_c` of a file of its own, which declares
// `top_v` (at the offset, in that file).
std::pair<std::vector<Source>, std::uint32_t> chain(std::int64_t classes, bool across = false) {
  if (across) {
    auto [sources, offset] = chain(classes);
    std::string& text = sources.front().second;
    text.replace(text.find("class c0; int top_v;"), 20, "class c0 extends root_c;");
    const std::string root = "package root_pkg; class root_c; int top_v; endclass endpackage\n";
    text.insert(text.find('\n') + 1, "  import root_pkg::*;\n");
    sources.insert(sources.begin(), Source{std::string(kRootPath), root});
    return {sources, static_cast<std::uint32_t>(root.find("top_v"))};
  }
  std::string text = "package chain_pkg;\n  class c0; int top_v; endclass\n";
  for (std::int64_t i = 1; i < classes; ++i) {
    text += "  class c" + std::to_string(i) + " extends c" + std::to_string(i - 1) + "; function void f" +
            std::to_string(i) + "(); top_v = " + std::to_string(i) + "; endfunction endclass\n";
  }
  text += "endpackage\n";
  const auto offset = static_cast<std::uint32_t>(text.find("top_v"));
  return {{Source{std::string(kPath), std::move(text)}}, offset};
}

// The package of `functions` variables `gI` and the cycle `b`, `a` whose
// `a` holds `fI` assigning `gI`, and the offset of `g0`.
std::pair<std::vector<Source>, std::uint32_t> cycle(std::int64_t functions) {
  std::string text = "package cycle_pkg;\n";
  for (std::int64_t i = 0; i < functions; ++i) text += "  int g" + std::to_string(i) + ";\n";
  text += "  class b extends a; endclass\n  class a extends b;\n";
  for (std::int64_t i = 0; i < functions; ++i) {
    const std::string n = std::to_string(i);
    text += "    function void f" + n + "(); g" + n + " = 1; endfunction\n";
  }
  text += "  endclass\nendpackage\n";
  const auto offset = static_cast<std::uint32_t>(text.find("g0"));
  return {{Source{std::string(kPath), std::move(text)}}, offset};
}

void check(benchmark::State& state, std::size_t found) {
  if (found != static_cast<std::size_t>(state.range(0))) state.SkipWithError("not every use was found");
}

void BM_ClassChainReferencesCold(benchmark::State& state) {
  const auto [sources, offset] = chain(state.range(0));
  for (auto _ : state) {
    const auto found = vlog_refactor::references::find_references(sources, kPath, offset, true);
    benchmark::DoNotOptimize(found);
    check(state, found ? found->size() : 0);
  }
  state.counters["classes"] = static_cast<double>(state.range(0));
}

void BM_ClassChainReferencesWarm(benchmark::State& state) {
  const auto [sources, offset] = chain(state.range(0));
  vlog_refactor::scope::Cache cache;
  (void)vlog_refactor::references::find_references(sources, kPath, offset, true, &cache);
  for (auto _ : state) {
    const auto found = vlog_refactor::references::find_references(sources, kPath, offset, true, &cache);
    benchmark::DoNotOptimize(found);
    check(state, found ? found->size() : 0);
  }
  state.counters["classes"] = static_cast<double>(state.range(0));
}

void BM_ClassChainAcrossFilesReferencesWarm(benchmark::State& state) {
  const auto [sources, offset] = chain(state.range(0), true);
  vlog_refactor::scope::Cache cache;
  (void)vlog_refactor::references::find_references(sources, kRootPath, offset, true, &cache);
  for (auto _ : state) {
    const auto found = vlog_refactor::references::find_references(sources, kRootPath, offset, true, &cache);
    benchmark::DoNotOptimize(found);
    check(state, found ? found->size() : 0);
  }
  state.counters["classes"] = static_cast<double>(state.range(0));
}

// References at `g0` (its declaration and its one use), cold.
void BM_ClassCycleReferencesCold(benchmark::State& state) {
  const auto [sources, offset] = cycle(state.range(0));
  for (auto _ : state) {
    const auto found = vlog_refactor::references::find_references(sources, kPath, offset, true);
    benchmark::DoNotOptimize(found);
    if (!found || found->size() != 2) state.SkipWithError("the use of g0 was not found");
  }
  state.counters["functions"] = static_cast<double>(state.range(0));
}

BENCHMARK(BM_ClassChainReferencesCold)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassChainReferencesWarm)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassChainAcrossFilesReferencesWarm)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassCycleReferencesCold)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace

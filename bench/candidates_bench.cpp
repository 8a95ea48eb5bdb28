// The completion candidates of the 5,000-file synthetic workspace (about
// 40 MB: 60,000 modules, 360,000 members, 60,000 macros and as many words)
// made from nothing, as at start-up, on a pool of `range(0)` workers besides
// the calling thread. The index and the words of every file are made once;
// each iteration hands a fresh updater the same seeds.

#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

#include "support/worker_pool.h"
#include "tarvek_server/project/candidates.h"
#include "vlog_semantic/index_builder.h"
#include "workspace_input.h"

namespace {

using tarvek_server::candidates::Candidates;
using tarvek_server::candidates::SourceText;
using tarvek_server::candidates::Updater;
namespace workspace = vlog_semantic::workspace;

struct Indexed {
  std::vector<tarvek_bench::WorkspaceFile> files = tarvek_bench::synthetic_workspace(5000, 8000);
  workspace::IndexBuilder builder;
  std::vector<std::optional<Updater::Seed>> seeds;  // by file id
  std::vector<SourceText> texts;

  Indexed() {
    std::vector<workspace::FileText> input;
    for (const auto& f : files) {
      input.push_back({f.path, f.text});
      texts.push_back({f.path, f.text});
    }
    seeds.resize(input.size());
    workspace::ParseHooks hooks;
    hooks.tokens = [&](workspace::FileId id, const workspace::FileText& file,
                       const vlog_parser::lexer::TokenList* tokens) {
      seeds[workspace::index(id)] = Updater::seed_of(file, tokens);
    };
    builder.update(input, hooks, {});
  }
};

const Indexed& indexed() {
  static const Indexed kIndexed;
  return kIndexed;
}

void BM_CandidatesFromNothing5000(benchmark::State& state) {
  const Indexed& in = indexed();
  support::WorkerPool pool(static_cast<unsigned>(state.range(0)));
  std::size_t units = 0;
  for (auto _ : state) {
    state.PauseTiming();  // seeding and dropping the lists are not part of making them
    auto updater = std::make_unique<Updater>();
    for (std::size_t id = 0; id < in.seeds.size(); ++id) {
      if (in.seeds[id]) updater->seed(in.builder.index().files[id], *in.seeds[id]);
    }
    Candidates out;
    state.ResumeTiming();
    updater->update(in.builder.index(), in.builder.changes(), in.texts, out, &pool);
    state.PauseTiming();
    units = out.units.size();
    out = {};
    updater.reset();
    state.ResumeTiming();
  }
  state.counters["threads"] = static_cast<double>(pool.workers() + 1);
  state.counters["units"] = static_cast<double>(units);
}

}  // namespace

BENCHMARK(BM_CandidatesFromNothing5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Arg(0)->Arg(1)->Arg(7);

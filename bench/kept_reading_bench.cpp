// Navigation over a large project as an editor asks it again and again:
// warm hover, highlights and definition on more than 2,000 real files (the
// corpus, repeated) beside a 1,500-line class that invokes many macros of a
// header and pastes another header through a macro, at a name no paste
// reaches and at one right after the paste; and the first hover after an
// edit of the class. What the project reads as a whole is kept with the
// workspace between requests, so a warm request costs about what the
// document alone costs.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "indexed_server.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFiles = 2000;
constexpr int kMethods = 1500;
constexpr int kMacros = 200;

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string class_text() {
  std::string out = "`include \"log_macros.svh\"\nclass big_class;\n  int counter;\n";
  for (int k = 0; k < kMethods; ++k)
    out += fmt::format("  function void f{}(); `LOG{}(\"f{}\") counter = counter + {}; endfunction\n", k,
                       k % kMacros, k, k);
  out += "  `PASTE_FIELDS\n  function void after(); pasted_a = counter; endfunction\nendclass\n";
  return out;
}

struct Project {
  ~Project() {
    std::error_code ec;
    if (!root.empty()) fs::remove_all(root, ec);
  }
  fs::path root;
  std::unique_ptr<tarvek_bench::IndexedServer> indexed;
  std::string class_uri;
  std::string corpus_uri;
  std::string text;                                          // the class's
  tarvek_server::params::TextDocumentPositionParams far;     // `counter` in the middle of the class
  tarvek_server::params::TextDocumentPositionParams pasted;  // `pasted_a` right after the paste
  tarvek_server::params::TextDocumentPositionParams plain;   // a name of a corpus file
  bool ready = false;
};

tarvek_server::params::TextDocumentPositionParams at(const tarvek_server::state::Document& d,
                                                     const std::string& uri, std::size_t offset) {
  return {{uri}, d.positions().position(static_cast<std::uint32_t>(offset))};
}

void write_answers(Project& p, const std::string& to);

void make(Project& out) {
  {
    const char* env = std::getenv("TARVEK_CORPUS_DIR");
    const fs::path corpus = env ? env : "/root/.cache/tarvek-corpus/files";
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(corpus, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      const std::string ext = it->path().extension().string();
      if (it->is_regular_file(ec) && (ext == ".v" || ext == ".sv" || ext == ".svh" || ext == ".vh"))
        files.push_back(it->path());
    }
    if (files.empty()) return;
    std::sort(files.begin(), files.end());
    out.root = fs::temp_directory_path() / fmt::format("tarvek-kept-bench-{}", ::getpid());
    std::size_t written = 0;
    for (std::size_t copy = 0; written < kFiles; ++copy) {
      for (const fs::path& f : files) {
        const fs::path to = out.root / fmt::format("c{}", copy) / fs::relative(f, corpus);
        fs::create_directories(to.parent_path(), ec);
        fs::copy_file(f, to, fs::copy_options::overwrite_existing, ec);
        ++written;
      }
    }
    std::string macros = "`ifndef LOG_MACROS_SVH\n`define LOG_MACROS_SVH\n";
    for (int k = 0; k < kMacros; ++k)
      macros += fmt::format("`define LOG{}(msg) $display(\"%s {}\", msg);\n", k, k);
    macros += "`define PASTE_FIELDS `include \"fields.svh\"\n`endif\n";
    write(out.root / "cls" / "log_macros.svh", macros);
    write(out.root / "cls" / "fields.svh", "int pasted_a;\nint pasted_b;\n");
    out.text = class_text();
    write(out.root / "cls" / "big_class.sv", out.text);
    out.indexed = std::make_unique<tarvek_bench::IndexedServer>(out.root.string());
    auto& ws = out.indexed->server->workspace;
    out.class_uri = "file://" + (out.root / "cls" / "big_class.sv").string();
    ws.set_document(out.class_uri, out.text);
    const auto& d = *ws.document(out.class_uri);
    out.far = at(d, out.class_uri, out.text.find("counter = counter + 700;"));
    out.pasted = at(d, out.class_uri, out.text.find("pasted_a = counter"));
    const fs::path first = out.root / "c0" / fs::relative(files.front(), corpus);
    out.corpus_uri = "file://" + first.string();
    std::ifstream in(first, std::ios::binary);
    std::string corpus_text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ws.set_document(out.corpus_uri, corpus_text);
    const auto& c = *ws.document(out.corpus_uri);
    const auto& refs = c.semantics.references;
    out.plain = at(c, out.corpus_uri, refs.empty() ? 0 : refs[refs.size() / 2].range.start);
    out.ready = true;
    if (const char* answers = std::getenv("TARVEK_KEPT_ANSWERS")) write_answers(out, answers);
  }
}

Project& project() {
  static Project p;
  static const bool made = (make(p), true);
  (void)made;
  return p;
}

// With TARVEK_KEPT_ANSWERS set to a file: the answers of hover,
// highlights, definition and references at positions spread over the first
// corpus files, the project's folder written ROOT, so that two builds'
// answers can be compared line by line.
void write_answers(Project& p, const std::string& to) {
  auto& server = *p.indexed->server;
  auto& ws = server.workspace;
  std::ofstream out(to, std::ios::binary);
  const std::string root = "file://" + p.root.string();
  const auto clean = [&](std::string text) {
    for (std::size_t at = text.find(root); at != std::string::npos; at = text.find(root, at))
      text.replace(at, root.size(), "ROOT");
    return text;
  };
  std::vector<std::string> uris = {p.class_uri};
  std::error_code ec;
  std::vector<fs::path> firsts;
  for (auto it = fs::recursive_directory_iterator(p.root / "c0", ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec)) firsts.push_back(it->path());
  }
  std::sort(firsts.begin(), firsts.end());
  for (std::size_t k = 0; k < firsts.size() && k < 40; ++k) {
    std::ifstream in(firsts[k], std::ios::binary);
    const std::string uri = "file://" + firsts[k].string();
    ws.set_document(uri, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    uris.push_back(uri);
  }
  for (const std::string& uri : uris) {
    const auto& d = *ws.document(uri);
    const auto& refs = d.semantics.references;
    const std::size_t step = std::max<std::size_t>(1, refs.size() / 10);
    for (std::size_t r = 0; r < refs.size(); r += step) {
      const auto params = at(d, uri, refs[r].range.start);
      out << clean(uri) << " " << params.position.line << ":" << params.position.character << "\n";
      const auto show = [&](const char* what, const auto& outcome) {
        out << "  " << what << " " << (outcome ? clean(outcome->dump()) : std::string("failed")) << "\n";
      };
      show("hover", tarvek_server::server::handle_hover(ws, params));
      show("highlights", tarvek_server::server::handle_document_highlight(ws, params));
      show("definition", tarvek_server::server::handle_definition(server, params));
      tarvek_server::params::ReferenceParams refs_at;
      refs_at.text_document = params.text_document;
      refs_at.position = params.position;
      refs_at.include_declaration = true;
      show("references", tarvek_server::server::handle_references(server, refs_at));
    }
  }
}

template <typename Ask>
void warm(benchmark::State& state, Ask ask) {
  Project& p = project();
  if (!p.ready) {
    state.SkipWithError("the corpus is missing");
    return;
  }
  benchmark::DoNotOptimize(ask(p));  // the first request reads the project
  for (auto _ : state) benchmark::DoNotOptimize(ask(p));
  state.counters["files"] = static_cast<double>(p.indexed->server->workspace.index().files.size());
}

using Where = tarvek_server::params::TextDocumentPositionParams Project::*;

void BM_WarmHover(benchmark::State& state, Where where) {
  warm(state, [&](Project& p) {
    return tarvek_server::server::handle_hover(p.indexed->server->workspace, p.*where);
  });
}

void BM_WarmHighlights(benchmark::State& state, Where where) {
  warm(state, [&](Project& p) {
    return tarvek_server::server::handle_document_highlight(p.indexed->server->workspace, p.*where);
  });
}

void BM_WarmDefinition(benchmark::State& state, Where where) {
  warm(state,
       [&](Project& p) { return tarvek_server::server::handle_definition(*p.indexed->server, p.*where); });
}

// Each iteration edits the class (a comment at its end, put in and taken
// out) and hovers: what the first request after an edit costs.
void BM_HoverAfterEdit(benchmark::State& state) {
  Project& p = project();
  if (!p.ready) {
    state.SkipWithError("the corpus is missing");
    return;
  }
  auto& ws = p.indexed->server->workspace;
  bool edited = false;
  for (auto _ : state) {
    state.PauseTiming();
    edited = !edited;
    ws.set_document(p.class_uri, edited ? p.text + "// edited\n" : p.text);
    state.ResumeTiming();
    benchmark::DoNotOptimize(tarvek_server::server::handle_hover(ws, p.far));
  }
}

BENCHMARK_CAPTURE(BM_WarmHover, plain, &Project::plain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WarmHover, far, &Project::far)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WarmHover, pasted, &Project::pasted)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WarmHighlights, far, &Project::far)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WarmHighlights, pasted, &Project::pasted)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WarmDefinition, far, &Project::far)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WarmDefinition, pasted, &Project::pasted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoverAfterEdit)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace

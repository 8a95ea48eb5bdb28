// Requests to the server beside headers pasted into a class, warm (a
// request answered once before, as an editor's session goes on). Reading
// what a pasted header declares must cost about linear time in the pastes:
// 4 times the headers or the functions, at most about 5 times the time.
//
// Guards: a class pastes n guarded headers hI.svh (`ifndef HI / `define HI /
// int mI; / `endif) and a function returns m0 + m<n-1>; definition at
// m<n-1>.
//
// Functions: a class with a member x and n functions, each pasting one
// guarded loc.svh (which declares x) before `return x;`; willRenameFiles of
// loc.svh, references and highlights at the member, and its rename.
//
// Arms: a header of n arms (`ifdef AI / int vI; / `else / int wI; / `endif)
// pasted into n functions of a class beside its member v0, which each
// returns; the rename of v0.
//
// Handles: n headers hI.svh (class cI; int m; function void v(); endfunction
// endclass) pasted into a module beside `import p::*;` (p declares every
// seventh class name), n handles `cI oI = new;` and uses `oI.m = I;`;
// references at o<n-1>.m and the rename there.
//
// Imports: n pairs `import pI::*;` / `include "hI.svh" (int xI = 3;) at a
// file's top, a module printing each xI; hover at the last bare use, warm,
// and the first one, with the opening of the file.
//
// One guarded header: n lines `include "h.svh" int vI = hv; in a module, the
// header guarded and declaring hv; the rename at the last hv.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "indexed_server.h"
#include "memory.h"
#include "tarvek_server/session/feature_services.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "testing/temp_tree.h"

namespace {

namespace params = tarvek_server::params;
namespace srv = tarvek_server::server;

// A project on disk, indexed by a server, with the class's file open.
class Project {
 public:
  Project() = default;
  void write(const std::string& path, const std::string& text) { tree_.write(path, text); }
  void open(const std::string& path, const std::string& text) {
    index(path, text);
    open_indexed();
  }
  // Indexes the tree; `path`, holding `text`, is opened by open_indexed.
  void index(const std::string& path, const std::string& text) {
    indexed_ = std::make_unique<tarvek_bench::IndexedServer>(tree_.root());
    open_ = path;
    text_ = text;
  }
  void open_indexed() { server().workspace.set_document(uri(open_), text_); }

  srv::Server& server() { return *indexed_->server; }
  std::string uri(const std::string& path) const { return "file://" + tree_.path(path); }
  // The position of the `nth` (from 0) spelling of `word` in the open file.
  params::TextDocumentPositionParams at(std::string_view word, std::size_t nth = 0) const {
    std::size_t offset = text_.find(word);
    for (std::size_t k = 0; k < nth && offset != std::string::npos; ++k)
      offset = text_.find(word, offset + 1);
    const auto line = static_cast<std::uint32_t>(
        std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
    const auto character = static_cast<std::uint32_t>(offset - text_.rfind('\n', offset) - 1);
    return {{uri(open_)}, {line, character}};
  }
  std::uint32_t offset(std::string_view word) const { return static_cast<std::uint32_t>(text_.find(word)); }
  const std::string& open_path() const { return open_; }
  void drain() {
    while (indexed_->peer.from_server->try_receive()) {
    }
  }

 private:
  tarvek_testing::ProjectTree tree_;
  std::unique_ptr<tarvek_bench::IndexedServer> indexed_;
  std::string open_;
  std::string text_;
};

std::unique_ptr<Project> guards(std::size_t n) {
  auto p = std::make_unique<Project>();
  std::string cls = "class c;\n";
  for (std::size_t k = 0; k < n; ++k) {
    p->write(fmt::format("rtl/h{}.svh", k),
             fmt::format("`ifndef H{0}\n`define H{0}\nint m{0};\n`endif\n", k));
    cls += fmt::format("`include \"h{}.svh\"\n", k);
  }
  cls += fmt::format("function int f(); return m0 + m{}; endfunction\nendclass\n", n - 1);
  p->write("rtl/c.sv", cls);
  p->open("rtl/c.sv", cls);
  return p;
}

// A class k with a member `member` and n functions, each pasting the
// header `header` (rtl/loc.svh) before returning the member.
std::unique_ptr<Project> pasting_functions(std::size_t n, const std::string& header,
                                           std::string_view member) {
  auto p = std::make_unique<Project>();
  p->write("rtl/loc.svh", header);
  std::string cls = fmt::format("class k;\nint {} = 1;\n", member);
  for (std::size_t k = 0; k < n; ++k)
    cls += fmt::format("function int g{}();\n`include \"loc.svh\"\nreturn {};\nendfunction\n", k, member);
  cls += "endclass\n";
  p->write("rtl/k.sv", cls);
  p->open("rtl/k.sv", cls);
  return p;
}

std::unique_ptr<Project> functions(std::size_t n) {
  return pasting_functions(n, "`ifndef LOC_SVH\n`define LOC_SVH\nint x = 3;\n`endif\n", "x");
}

std::unique_ptr<Project> arms(std::size_t n) {
  std::string header;
  for (std::size_t k = 0; k < n; ++k)
    header += fmt::format("`ifdef A{0}\nint v{0};\n`else\nint w{0};\n`endif\n", k);
  return pasting_functions(n, header, "v0");
}

std::string shown(const srv::Outcome& o) {
  if (!o) return "failed";
  const std::string dump = o->dump();
  return dump.substr(0, 70);
}

// Builds the project of `state.range(0)` once, answers `request` once
// untimed (the cold request), then times it warm.
template <typename Make, typename Request>
void run(benchmark::State& state, const Make& make, const Request& request) {
  const std::unique_ptr<Project> p = make(static_cast<std::size_t>(state.range(0)));
  std::string answer = request(*p);
  p->drain();
  for (auto _ : state) {
    answer = request(*p);
    state.PauseTiming();
    p->drain();
    state.ResumeTiming();
  }
  state.SetLabel(answer);
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->MinTime(0.5);
}
void shape_sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->MinTime(0.5);
}
void arm_sizes(benchmark::internal::Benchmark* b) {
  b->Arg(64)->Arg(128)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond)->MinTime(0.5);
}

void BM_DefinitionAmongGuardedHeaders(benchmark::State& state) {
  run(state, guards, [](Project& p) {
    params::TextDocumentPositionParams at = p.at("+ m");  // the last header's member
    at.position.character += 2;
    return shown(srv::handle_definition(p.server(), at));
  });
}
BENCHMARK(BM_DefinitionAmongGuardedHeaders)->ArgName("headers")->Apply(sizes);

std::string rename_header(Project& p) {
  const params::RenameFilesParams files{{{p.uri("rtl/loc.svh"), p.uri("rtl/loc2.svh")}}};
  return shown(srv::handle_will_rename_files(p.server(), files));
}

void BM_WillRenamePastedHeader(benchmark::State& state) { run(state, functions, rename_header); }
BENCHMARK(BM_WillRenamePastedHeader)->ArgName("functions")->Apply(sizes);

void BM_ReferencesOfMemberBesidePastes(benchmark::State& state) {
  run(state, functions, [](Project& p) {
    const params::TextDocumentPositionParams at = p.at("x = 1");
    return shown(srv::handle_references(p.server(), {at.text_document, at.position, true}));
  });
}
BENCHMARK(BM_ReferencesOfMemberBesidePastes)->ArgName("functions")->Apply(sizes);

void BM_HighlightsOfMemberBesidePastes(benchmark::State& state) {
  run(state, functions,
      [](Project& p) { return shown(srv::handle_document_highlight(p.server().workspace, p.at("x = 1"))); });
}
BENCHMARK(BM_HighlightsOfMemberBesidePastes)->ArgName("functions")->Apply(sizes);

std::string rename_member(Project& p, std::string_view at) {
  auto r = tarvek_server::rename::rename(p.server(), p.uri(p.open_path()), p.offset(at), "zq");
  return r ? std::string("applied") : r.error().substr(0, 70);
}

void BM_RenameMemberBesidePastes(benchmark::State& state) {
  run(state, functions, [](Project& p) { return rename_member(p, "x = 1"); });
}
BENCHMARK(BM_RenameMemberBesidePastes)->ArgName("functions")->Apply(sizes);

void BM_RenameMemberBesidePastedArms(benchmark::State& state) {
  run(state, arms, [](Project& p) { return rename_member(p, "v0 = 1"); });
}
BENCHMARK(BM_RenameMemberBesidePastedArms)->ArgName("functions")->Apply(arm_sizes);

std::unique_ptr<Project> handles(std::size_t n) {
  auto p = std::make_unique<Project>();
  std::string package = "package p;\n";
  std::string top = "module top;\nimport p::*;\n";
  for (std::size_t k = 0; k < n; ++k) {
    p->write(fmt::format("rtl/h{}.svh", k),
             fmt::format("class c{};\nint m;\nfunction void v();\nendfunction\nendclass\n", k));
    if (k % 7 == 0) package += fmt::format("class c{};\nint m;\nendclass\n", k);
    top += fmt::format("`include \"h{}.svh\"\n", k);
  }
  for (std::size_t k = 0; k < n; ++k) top += fmt::format("c{0} o{0} = new;\n", k);
  top += "initial begin\n";
  for (std::size_t k = 0; k < n; ++k) top += fmt::format("o{0}.m = {0};\n", k);
  top += "end\nendmodule\n";
  p->write("rtl/p.sv", package + "endpackage\n");
  p->write("rtl/top.sv", top);
  p->open("rtl/top.sv", top);
  return p;
}

// The position of the member in the last handle's use.
params::TextDocumentPositionParams last_handle_member(const Project& p, std::size_t n) {
  params::TextDocumentPositionParams at = p.at(fmt::format("o{}.m =", n - 1));
  at.position.character += static_cast<std::uint32_t>(fmt::format("o{}.", n - 1).size());
  return at;
}

void BM_ReferencesAtPastedClassHandleMember(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  run(state, handles, [n](Project& p) {
    const params::TextDocumentPositionParams at = last_handle_member(p, n);
    return shown(srv::handle_references(p.server(), {at.text_document, at.position, true}));
  });
}
BENCHMARK(BM_ReferencesAtPastedClassHandleMember)->ArgName("headers")->Apply(shape_sizes);

void BM_RenameAtPastedClassHandleMember(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  run(state, handles, [n](Project& p) {
    const std::string at = fmt::format("o{}.m =", n - 1);
    auto r = tarvek_server::rename::rename(p.server(), p.uri(p.open_path()),
                                           p.offset(at) + static_cast<std::uint32_t>(at.size()) - 3, "zq");
    return r ? std::string("applied") : r.error().substr(0, 70);
  });
}
BENCHMARK(BM_RenameAtPastedClassHandleMember)->ArgName("headers")->Apply(shape_sizes);

// With `open` clear, the project is indexed but its file is not open yet.
std::unique_ptr<Project> imports(std::size_t n, bool open = true) {
  auto p = std::make_unique<Project>();
  std::string packages;
  std::string top;
  std::string uses = "module m;\ninitial begin\n";
  for (std::size_t k = 0; k < n; ++k) {
    p->write(fmt::format("rtl/h{}.svh", k), fmt::format("int x{} = 3;\n", k));
    packages += fmt::format("package p{0};\nint y{0};\nendpackage\n", k);
    top += fmt::format("import p{0}::*;\n`include \"h{0}.svh\"\n", k);
    uses += fmt::format("$display(x{});\n", k);
  }
  top += uses + "end\nendmodule\n";
  p->write("rtl/pkgs.sv", packages);
  p->write("rtl/top.sv", top);
  if (open) {
    p->open("rtl/top.sv", top);
  } else {
    p->index("rtl/top.sv", top);
  }
  return p;
}

std::string hover_last_import_use(Project& p, std::size_t n) {
  params::TextDocumentPositionParams at = p.at(fmt::format("$display(x{});", n - 1));
  at.position.character += 9;
  return shown(srv::handle_hover(p.server().workspace, at));
}

void BM_HoverAmongImportsAndPastes(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  run(
      state, [](std::size_t pairs) { return imports(pairs); },
      [n](Project& p) { return hover_last_import_use(p, n); });
}
BENCHMARK(BM_HoverAmongImportsAndPastes)->ArgName("pairs")->Apply(shape_sizes);

// The first request: the file opened (its own analysis) and hovered once on
// an indexed project. Counts the heap that opening and the hover keep, and
// the process's peak (run one size a process to read it as that size's).
void BM_FirstHoverAmongImportsAndPastes(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::string answer;
  double kept_mb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Project> p = imports(n, false);
    const double before = tarvek_bench::heap_mb();
    state.ResumeTiming();
    p->open_indexed();
    answer = hover_last_import_use(*p, n);
    state.PauseTiming();
    kept_mb = tarvek_bench::heap_mb() - before;
    p.reset();
    state.ResumeTiming();
  }
  state.SetLabel(answer);
  state.counters["kept_heap_mb"] = kept_mb;
  state.counters["peak_rss_mb"] = tarvek_bench::peak_resident_mb();
}
BENCHMARK(BM_FirstHoverAmongImportsAndPastes)
    ->ArgName("pairs")
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

std::unique_ptr<Project> one_guarded_header(std::size_t n) {
  auto p = std::make_unique<Project>();
  p->write("rtl/h.svh", "`ifndef H_SVH\n`define H_SVH\nint hv = 1;\n`endif\n");
  std::string top = "module top;\n";
  for (std::size_t k = 0; k < n; ++k) top += fmt::format("`include \"h.svh\" int v{} = hv;\n", k);
  top += "endmodule\n";
  p->write("rtl/top.sv", top);
  p->open("rtl/top.sv", top);
  return p;
}

void BM_RenameBesideOneGuardedHeader(benchmark::State& state) {
  run(state, one_guarded_header, [](Project& p) { return rename_member(p, "hv;\nendmodule"); });
}
BENCHMARK(BM_RenameBesideOneGuardedHeader)->ArgName("lines")->Apply(shape_sizes);

}  // namespace

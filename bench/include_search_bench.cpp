// Requests over projects whose file lists pass many include folders, as a
// server that an editor opened on them, warm (every request after the
// first): the time and the file-status calls (stat, listing, open) each
// makes.
// - One header name in N include folders (`incI/h.svh` holding
//   `` `define WI 4 ``; `top.sv` and 16 more files include "h.svh"): the
//   rename of a signal of `top`, at N = 250, 1,000, 4,000 and 16,000.
//   Target: 4 times the folders at most about 5 times the time.
// - N header names in N include folders (`incI/hI.svh`, each included by its
//   own `uI.sv`): the rename of a signal of `top`, at N = 500, 2,000, 8,000
//   and 16,000. Target: about linear time, each name a look-up rather than
//   a probe of every folder.
// - N include folders, each holding its own header, reached through a
//   symbolic link or not, with one include folder that does not exist or
//   not: an added port and a rename, at N = 1,000. Target: no folder
//   listed again, and the status calls of the four alike but for one look-up
//   of the link.
// - A file list like a large open-source SoC's: 300 include folders, 2,000
//   files, 750 header names, 1,900 includes: an added port and a rename in
//   its most instantiated module. Target: at most 3 s on 2 cores and fewer
//   than 100,000 file-status calls each.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "indexed_server.h"
#include "tarvek_core/fs.h"
#include "tarvek_server/features/port_commands.h"
#include "tarvek_server/session/feature_services.h"
#include "tarvek_server/session/server.h"
#include "testing/temp_tree.h"

namespace {

using tarvek_server::server::Server;

// Timed requests per figure, after one that warms the server.
constexpr int kRounds = 3;

// A project on disk under a file list, indexed by a server with its top
// file open.
class ListedProject {
 public:
  // `links`: the symbolic links to make, each a target and the link's path.
  ListedProject(const std::vector<std::pair<std::string, std::string>>& files, const std::string& open,
                const std::vector<std::pair<std::string, std::string>>& links = {}) {
    for (const auto& [rel, text] : files) {
      tree_.write(rel, text);
      if (rel == open) open_text_ = text;
    }
    for (const auto& [target, link] : links) tree_.symlink(target, link);
    tree_.write("tarvek.toml", "filelist = \"files.f\"\n");
    open_uri_ = "file://" + tree_.path(open);
    indexed_ = std::make_unique<tarvek_bench::IndexedServer>(tree_.root());
    indexed_->server->workspace.set_document(open_uri_, open_text_);
  }

  Server& server() { return *indexed_->server; }
  const std::string& open_uri() const { return open_uri_; }
  // The offset of the first `needle` in the open file.
  std::uint32_t offset_of(std::string_view needle) const {
    return static_cast<std::uint32_t>(open_text_.find(needle));
  }
  // Drops what the server sent.
  void drain() {
    while (indexed_->peer.from_server->try_receive()) {
    }
  }

 private:
  tarvek_testing::ProjectTree tree_;
  std::string open_text_;
  std::string open_uri_;
  std::unique_ptr<tarvek_bench::IndexedServer> indexed_;
};

// Runs `request` once to warm the server, then timed; reports the
// file-status calls of one request and whether it refused.
template <typename Request>
void warm(benchmark::State& state, ListedProject& p, const Request& request) {
  bool applied = request();
  std::uint64_t calls = 0;
  std::uint64_t listings = 0;
  std::uint64_t rounds = 0;
  for (auto _ : state) {
    const std::uint64_t before = tarvek_core::fs::status_calls();
    const std::uint64_t listed = tarvek_core::fs::listings();
    applied = request();
    calls += tarvek_core::fs::status_calls() - before;
    listings += tarvek_core::fs::listings() - listed;
    ++rounds;
    p.drain();
  }
  const auto per_request = [&](std::uint64_t n) {
    return rounds == 0 ? 0.0 : static_cast<double>(n) / static_cast<double>(rounds);
  };
  state.counters["status_calls"] = per_request(calls);
  state.counters["folders_listed"] = per_request(listings);
  state.counters["refused"] = applied ? 0 : 1;
}

bool rename_in(ListedProject& p, std::string_view needle, std::string_view to) {
  return tarvek_server::rename::rename(p.server(), p.open_uri(), p.offset_of(needle), to).ok();
}

// --- One header name in N include folders ---------------------------------------------------

constexpr std::string_view kTop =
    "`include \"h.svh\"\nmodule top (input logic clk_i, output logic q_o);\n  logic sig_a;\n"
    "  always_ff @(posedge clk_i) sig_a <= ~sig_a;\n  assign q_o = sig_a;\nendmodule\n";

std::vector<std::pair<std::string, std::string>> one_name_in_folders(std::size_t folders) {
  std::vector<std::pair<std::string, std::string>> out;
  std::string list;
  for (std::size_t i = 0; i < folders; ++i) {
    out.emplace_back(fmt::format("inc{}/h.svh", i), fmt::format("`define W{} 4\n", i));
    list += fmt::format("+incdir+inc{}\n", i);
  }
  out.emplace_back("top.sv", std::string(kTop));
  list += "top.sv\n";
  for (int k = 0; k < 16; ++k) {
    out.emplace_back(fmt::format("f{}.sv", k),
                     fmt::format("`include \"h.svh\"\nmodule f{};\nendmodule\n", k));
    list += fmt::format("f{}.sv\n", k);
  }
  out.emplace_back("files.f", list);
  return out;
}

void BM_RenameUnderOneHeaderNameInNFolders(benchmark::State& state) {
  ListedProject p(one_name_in_folders(static_cast<std::size_t>(state.range(0))), "top.sv");
  warm(state, p, [&] { return rename_in(p, "sig_a", "sig_b"); });
}
BENCHMARK(BM_RenameUnderOneHeaderNameInNFolders)
    ->Arg(250)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRounds);

// --- N header names in N include folders ----------------------------------------------------

std::vector<std::pair<std::string, std::string>> own_name_in_folders(std::size_t folders) {
  std::vector<std::pair<std::string, std::string>> out;
  std::string list;
  for (std::size_t i = 0; i < folders; ++i) list += fmt::format("+incdir+inc{}\n", i);
  for (std::size_t i = 0; i < folders; ++i) {
    out.emplace_back(fmt::format("inc{0}/h{0}.svh", i), fmt::format("`define W{} 4\n", i));
    out.emplace_back(fmt::format("u{}.sv", i),
                     fmt::format("`include \"h{0}.svh\"\nmodule u{0};\nendmodule\n", i));
    list += fmt::format("u{}.sv\n", i);
  }
  out.emplace_back("top.sv", std::string(kTop.substr(kTop.find('\n') + 1)));
  list += "top.sv\n";
  out.emplace_back("files.f", list);
  return out;
}

void BM_RenameOverNNamesInNFolders(benchmark::State& state) {
  ListedProject p(own_name_in_folders(static_cast<std::size_t>(state.range(0))), "top.sv");
  warm(state, p, [&] { return rename_in(p, "sig_a", "sig_b"); });
}
BENCHMARK(BM_RenameOverNNamesInNFolders)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRounds);

// --- A file list like a large SoC's ---------------------------------------------------------

constexpr std::size_t kFolders = 300;
constexpr std::size_t kFiles = 2000;
constexpr std::size_t kHeaderNames = 750;
constexpr std::size_t kIncluding = 1900;
constexpr std::size_t kInstances = 20;  // files that instantiate the core

// Folders ip/bK/rtl, each an include folder holding some of the headers and
// the files; a twentieth of the header names stand in two folders with one
// text, as copies of a package's macros do.
std::vector<std::pair<std::string, std::string>> soc_like() {
  std::vector<std::pair<std::string, std::string>> out;
  const auto folder = [](std::size_t k) { return fmt::format("hw/ip/b{}/rtl", k % kFolders); };
  std::string list;
  for (std::size_t k = 0; k < kFolders; ++k) list += fmt::format("+incdir+{}\n", folder(k));
  for (std::size_t h = 0; h < kHeaderNames; ++h) {
    const std::string text = fmt::format("`ifndef H{0}_SVH\n`define H{0}_SVH\n`define H{0}_W 4\n`endif\n", h);
    out.emplace_back(fmt::format("{}/h{}.svh", folder(h), h), text);
    if (h % 20 == 0) out.emplace_back(fmt::format("{}/h{}.svh", folder(h + 7), h), text);
  }
  out.emplace_back(
      fmt::format("{}/uart_core.sv", folder(0)),
      "module uart_core (input logic clk_i, input logic rst_ni, output logic q_o);\n  logic tick_q;\n"
      "  always_ff @(posedge clk_i or negedge rst_ni) if (!rst_ni) tick_q <= 1'b0; else tick_q <= ~tick_q;\n"
      "  assign q_o = tick_q;\nendmodule\n");
  list += fmt::format("{}/uart_core.sv\n", folder(0));
  for (std::size_t k = 1; k < kFiles; ++k) {
    std::string text;
    if (k <= kIncluding) text += fmt::format("`include \"h{}.svh\"\n", (k * 7) % kHeaderNames);
    text += fmt::format("module m{} (input logic clk_i, input logic rst_ni, output logic q_o);\n", k);
    if (k <= kInstances) {
      text += "  uart_core u_core (.clk_i(clk_i), .rst_ni(rst_ni), .q_o(q_o));\n";
    } else {
      text += fmt::format("  logic [`H{}_W-1:0] r_q;\n  assign q_o = r_q[0];\n", (k * 7) % kHeaderNames);
    }
    text += "endmodule\n";
    const std::string path = fmt::format("{}/m{}.sv", folder(k), k);
    out.emplace_back(path, std::move(text));
    list += path + "\n";
  }
  out.emplace_back("files.f", list);
  return out;
}

ListedProject& soc_project() {
  static ListedProject p(soc_like(), fmt::format("hw/ip/b0/rtl/uart_core.sv"));
  return p;
}

void BM_SocLikeListAddPort(benchmark::State& state) {
  ListedProject& p = soc_project();
  const std::vector<tarvek_server::json::Json> arguments = {p.open_uri(), "uart_core", "input logic en_i"};
  warm(state, p, [&] {
    std::shared_ptr<const tarvek_server::state::ProjectTexts> texts;
    return tarvek_server::ports::refactor(p.server(), "tarvek.addPort", arguments, texts).ok();
  });
}
BENCHMARK(BM_SocLikeListAddPort)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

void BM_SocLikeListRename(benchmark::State& state) {
  ListedProject& p = soc_project();
  warm(state, p, [&] { return rename_in(p, "tick_q", "tick_d"); });
}
BENCHMARK(BM_SocLikeListRename)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

// --- N include folders through a link, one of them missing ---------------------------------

constexpr std::int64_t kThroughLink = 1;
constexpr std::int64_t kOneMissing = 2;
constexpr std::size_t kTopInstances = 20;

// Folders real/incI, each holding hI.svh and uI.sv which includes it; with
// kThroughLink the list names them through the link hw -> real; with
// kOneMissing it names one more include folder that does not exist.
std::vector<std::pair<std::string, std::string>> linked_folders(std::size_t folders, std::int64_t shape) {
  std::vector<std::pair<std::string, std::string>> out;
  const std::string_view at = (shape & kThroughLink) != 0 ? "hw" : "real";
  std::string list;
  for (std::size_t i = 0; i < folders; ++i) list += fmt::format("+incdir+{}/inc{}\n", at, i);
  if ((shape & kOneMissing) != 0) list += fmt::format("+incdir+{}/gone\n", at);
  for (std::size_t i = 0; i < folders; ++i) {
    out.emplace_back(fmt::format("real/inc{0}/h{0}.svh", i), fmt::format("`define W{} 4\n", i));
    out.emplace_back(fmt::format("real/inc{0}/u{0}.sv", i),
                     fmt::format("`include \"h{0}.svh\"\nmodule u{0};\n{1}endmodule\n", i,
                                 i < kTopInstances ? "  top t ();\n" : ""));
    list += fmt::format("{0}/inc{1}/u{1}.sv\n", at, i);
  }
  out.emplace_back("top.sv", std::string(kTop.substr(kTop.find('\n') + 1)));
  list += "top.sv\n";
  out.emplace_back("files.f", list);
  return out;
}

constexpr std::size_t kLinkedFolders = 1000;

class LinkedProject : public ListedProject {
 public:
  explicit LinkedProject(std::int64_t shape)
      : ListedProject(linked_folders(kLinkedFolders, shape), "top.sv", links(shape)) {}

 private:
  static std::vector<std::pair<std::string, std::string>> links(std::int64_t shape) {
    if ((shape & kThroughLink) == 0) return {};
    return {{"real", "hw"}};
  }
};

// The four shapes side by side, each warm.
void four_shapes(benchmark::internal::Benchmark* b) {
  b->ArgName("link+missing")
      ->Arg(0)
      ->Arg(kThroughLink)
      ->Arg(kOneMissing)
      ->Arg(kThroughLink | kOneMissing)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(kRounds);
}

void BM_AddPortInFoldersThroughLink(benchmark::State& state) {
  LinkedProject p(state.range(0));
  const std::vector<tarvek_server::json::Json> arguments = {p.open_uri(), "top", "input logic en_i"};
  warm(state, p, [&] {
    std::shared_ptr<const tarvek_server::state::ProjectTexts> texts;
    return tarvek_server::ports::refactor(p.server(), "tarvek.addPort", arguments, texts).ok();
  });
}
BENCHMARK(BM_AddPortInFoldersThroughLink)->Apply(four_shapes);

void BM_RenameInFoldersThroughLink(benchmark::State& state) {
  LinkedProject p(state.range(0));
  warm(state, p, [&] { return rename_in(p, "sig_a", "sig_b"); });
}
BENCHMARK(BM_RenameInFoldersThroughLink)->Apply(four_shapes);

}  // namespace

// parse_corpus PATH... [--jsonl]
// Tokenizes and tolerantly parses every .v/.sv/.vh/.svh file under the given
// files or folders and prints totals: files, bytes, MB/s for tokenize and for
// tokenize+parse (a first pass in a fresh process, then a second, warm pass
// whose freed memory is reused as in the server), peak memory, the memory a parsed file holds (tokens + tree)
// relative to its text, files with a lexical error or with diagnostics, and
// the diagnostics counted by message. With --jsonl, one JSON line per file.

#include <fmt/format.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/allocator.h"
#include "testing/corpus.h"
#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/parser/parse.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::vector<fs::path> collect(const std::vector<std::string>& roots) {
  std::vector<fs::path> files;
  for (const std::string& root : roots) {
    std::error_code ec;
    if (fs::is_regular_file(root, ec)) {
      files.emplace_back(root);
      continue;
    }
    const auto under = tarvek_testing::verilog_files_under(root);
    files.insert(files.end(), under.begin(), under.end());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::shared_ptr<const std::string> read(const fs::path& path) {
  return std::make_shared<const std::string>(tarvek_testing::read(path));
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Totals {
  std::size_t files = 0, bytes = 0, lex_errors = 0, with_diagnostics = 0;
  std::size_t held_bytes = 0;  // tokens + tree of every file
  double worst_ratio = 0;      // largest (tokens + tree) / text of one file over 4 KiB
  Clock::duration tokenize{}, parse{};
  Clock::duration warm_tokenize{}, warm_parse{};  // the second pass
  std::map<std::string, std::size_t> by_message;
};

void run_file(const fs::path& path, bool jsonl, Totals& totals) {
  const auto text = read(path);
  const auto t0 = Clock::now();
  auto tokens = vlog_parser::lexer::tokenize(*text);
  const auto t1 = Clock::now();
  totals.tokenize += t1 - t0;
  nlohmann::json line = {{"path", path.string()}, {"bytes", text->size()}, {"lex_error", nullptr}};
  ++totals.files;
  totals.bytes += text->size();
  std::size_t diagnostics = 0;
  if (!tokens.ok()) {
    ++totals.lex_errors;
    line["lex_error"] = tokens.error().display();
    totals.parse += Clock::now() - t1;
  } else {
    const auto t2 = Clock::now();
    const auto parsed = vlog_parser::parser::parse_tolerant(*tokens, text);
    totals.parse += Clock::now() - t2;
    const std::size_t held = tokens->memory_bytes() + parsed.file.arena->used();
    totals.held_bytes += held;
    if (text->size() >= 4096) {
      totals.worst_ratio = std::max(totals.worst_ratio, static_cast<double>(held) / text->size());
    }
    diagnostics = parsed.diagnostics.size();
    for (const auto& d : parsed.diagnostics) ++totals.by_message[d.message];
    if (!parsed.diagnostics.empty()) {
      const auto& first = parsed.diagnostics.front();
      line["first_diagnostic"] = {{"line", first.line}, {"column", first.column}, {"message", first.message}};
    }
  }
  if (diagnostics > 0) ++totals.with_diagnostics;
  line["diagnostics"] = diagnostics;
  if (jsonl) fmt::print("{}\n", line.dump());
}

// The second pass: the same files again, timed only. A fresh process pays
// for first touches of its memory (in a virtual machine, page faults cost
// more than parsing); a server that has run a while does not.
void time_warm_pass(const std::vector<fs::path>& files, Totals& totals) {
  for (const fs::path& path : files) {
    const auto text = read(path);
    const auto t0 = Clock::now();
    auto tokens = vlog_parser::lexer::tokenize(*text);
    const auto t1 = Clock::now();
    totals.warm_tokenize += t1 - t0;
    if (tokens.ok()) {
      const auto parsed = vlog_parser::parser::parse_tolerant(*tokens, text);
      totals.warm_parse += Clock::now() - t1;
    }
  }
}

void print_totals(const Totals& t) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double mb = static_cast<double>(t.bytes) / 1e6;
  fmt::print("files: {}\nbytes: {}\n", t.files, t.bytes);
  const auto rate = [&](Clock::duration d) { return mb / std::max(seconds(d), 1e-9); };
  fmt::print("tokenize: {:.1f} MB/s first pass, {:.1f} MB/s warm\n", rate(t.tokenize), rate(t.warm_tokenize));
  fmt::print("tokenize+parse: {:.1f} MB/s first pass, {:.1f} MB/s warm\n", rate(t.tokenize + t.parse),
             rate(t.warm_tokenize + t.warm_parse));
  fmt::print("peak memory: {:.1f} MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  fmt::print(
      "held by parsed files (tokens + tree): {:.2f} x text overall, {:.2f} x at worst (files over 4 KiB)\n",
      t.bytes ? static_cast<double>(t.held_bytes) / static_cast<double>(t.bytes) : 0.0, t.worst_ratio);
  fmt::print("files with a lexical error: {}\nfiles with diagnostics: {}\n", t.lex_errors,
             t.with_diagnostics);
  std::vector<std::pair<std::string, std::size_t>> messages(t.by_message.begin(), t.by_message.end());
  std::stable_sort(messages.begin(), messages.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  for (const auto& [message, count] : messages) fmt::print("{:8} {}\n", count, message);
}

}  // namespace

int main(int argc, char** argv) {
  support::keep_freed_memory_for_reuse();  // as the server does
  bool jsonl = false;
  std::vector<std::string> roots;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--jsonl") {
      jsonl = true;
    } else {
      roots.push_back(arg);
    }
  }
  if (roots.empty()) {
    fmt::print(stderr, "usage: parse_corpus PATH... [--jsonl]\n");
    return 2;
  }
  Totals totals;
  const std::vector<fs::path> files = collect(roots);
  for (const fs::path& file : files) run_file(file, jsonl, totals);
  if (!jsonl) {
    time_warm_pass(files, totals);
    print_totals(totals);
  }
  return 0;
}

// libFuzzer target: arbitrary bytes through the tolerant parser, then the
// semantic model of the result with its invariant check. Any crash, sanitizer
// report or broken invariant is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "vlog_parser/parse.h"
#include "vlog_semantic/analyze.h"
#include "vlog_semantic/check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto text = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
  const vlog_parser::TolerantParse parsed = vlog_parser::parse_source_tolerant(text);
  const vlog_semantic::Semantics semantics = vlog_semantic::analyze(parsed.file, *text);
  const std::string broken = vlog_semantic::check_invariants(semantics, *text);
  if (!broken.empty()) {
    std::fprintf(stderr, "broken invariant: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}

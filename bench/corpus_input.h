#pragma once

// Inputs shared by the benchmarks: the real-world corpus and synthetic text.

#include <string>
#include <vector>

namespace tarvek_bench {

// Every corpus file (TARVEK_CORPUS_DIR, from scripts/corpus) concatenated, each
// followed by a line feed; empty when the corpus is missing.
std::string corpus_text();

// Every corpus file's text, in path order; empty when the corpus is missing.
std::vector<std::string> corpus_texts();

// About `bytes` bytes of plausible RTL: modules with ports, declarations,
// always blocks, comments, numbers and directives.
std::string synthetic_text(std::size_t bytes);

// About `bytes` bytes of SystemVerilog that parses without diagnostics:
// packages with typedefs and functions, classes, interfaces with modports,
// and modules with instances, generate loops and case statements.
std::string synthetic_sv_text(std::size_t bytes);

}  // namespace tarvek_bench

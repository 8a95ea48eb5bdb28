#pragma once

// Inputs shared by the benchmarks: the real-world corpus and synthetic text.

#include <string>

namespace tarvek_bench {

// Every corpus file (TARVEK_CORPUS_DIR, from scripts/corpus) concatenated, each
// followed by a line feed; empty when the corpus is missing.
std::string corpus_text();

// About `bytes` bytes of plausible RTL: modules with ports, declarations,
// always blocks, comments, numbers and directives.
std::string synthetic_text(std::size_t bytes);

}  // namespace tarvek_bench

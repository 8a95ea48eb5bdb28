#pragma once

// What verilator reads of one text: the output of its preprocessor
// (`verilator -E -P`, no line directives) with each run of white space one
// blank, so that two texts read alike exactly when verilator reads the same
// tokens in both, macros expanded. A lone "\r" is no character to verilator:
// "logic\rw" reads as "logicw" and "`M\rendmodule" as the macro
// "`Mendmodule", which this shows. Tests skip the check when the machine has
// no verilator (`verilator_available`).

#include <cstdlib>
#include <string>

#include "testing/corpus.h"
#include "testing/temp_tree.h"
#include "testing/verilator.h"

namespace tarvek_testing {

inline std::string verilator_reading(const std::string& text, const std::string& name = "read.sv") {
  TempTree tree;
  const std::string file = tree.write(name, text);
  const std::string out = tree.path("read.txt");
  const std::string command = "timeout 60 verilator -E -P '" + file + "' >'" + out + "' 2>&1";
  (void)std::system(command.c_str());
  std::string said = read(out);
  for (std::size_t at = said.find(tree.root()); at != std::string::npos; at = said.find(tree.root(), at))
    said.erase(at, tree.root().size());
  std::string reading;
  for (const char c : said) {
    const bool white = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    if (!white) {
      reading += c;
    } else if (!reading.empty() && reading.back() != ' ') {
      reading += ' ';
    }
  }
  if (!reading.empty() && reading.back() == ' ') reading.pop_back();
  return reading;
}

}  // namespace tarvek_testing

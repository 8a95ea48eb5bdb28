#pragma once

// Parses and analyses a small text, checks the model's invariants, and
// compares selected lines of its dump with expected text.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "vlog_parser/parser/parse.h"
#include "vlog_semantic/analyze.h"
#include "vlog_semantic/check.h"
#include "vlog_semantic/dump.h"

namespace vlog_semantic::testing {

struct Analysed {
  vlog_parser::TolerantParse parsed;
  Semantics sem;
};

// Tolerant parse and analysis; any parse diagnostic or broken invariant fails
// the calling test (with the source shown).
inline Analysed analyse(const std::string& source, bool allow_diagnostics = false) {
  auto text = std::make_shared<const std::string>(source);
  Analysed a{vlog_parser::parse_source_tolerant(text), {}};
  if (!allow_diagnostics) {
    for (const auto& d : a.parsed.diagnostics) ADD_FAILURE() << "parse: " << d.message << "\n" << source;
  }
  a.sem = analyze(a.parsed.file, *text);
  const std::string broken = check_invariants(a.sem, *text);
  EXPECT_EQ(broken, "") << source;
  return a;
}

// The lines of `dump` whose first word ("scope", "import", "symbol", "ref")
// is the first word of some line of `expected`: a case lists every line of
// the kinds it is about and nothing of the others.
inline std::string lines_of_kinds(const std::string& dump, const std::string& expected) {
  auto first_word = [](const std::string& line) { return line.substr(0, line.find(' ')); };
  std::string kinds = " ";
  std::istringstream want(expected);
  for (std::string line; std::getline(want, line);) {
    if (!line.empty()) kinds += first_word(line) + " ";
  }
  std::string out;
  std::istringstream have(dump);
  for (std::string line; std::getline(have, line);) {
    if (kinds.find(" " + first_word(line) + " ") != std::string::npos) out += line + "\n";
  }
  return out;
}

}  // namespace vlog_semantic::testing

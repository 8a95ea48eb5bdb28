#pragma once

// Table checks for the SystemVerilog item readers: each row's source is
// parsed and its dump must hold the expected lines, with every comment of the
// source kept exactly once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vlog_parser/tests/item_fixture.h"

namespace vlog_parser::testing {

struct DumpRow {
  std::string source;
  std::vector<std::string> lines;  // each must appear in the dump, in any order
};

// Strict parse, or tolerant parse (tree followed by its diagnostics).
inline void check_dump_rows(const std::vector<DumpRow>& rows, bool tolerant = false) {
  for (const DumpRow& row : rows) {
    std::string tree = tolerant ? tolerant_tree(row.source) : strict_tree(row.source);
    for (const std::string& line : row.lines) {
      EXPECT_NE(tree.find(line), std::string::npos) << row.source << "\nmissing: " << line << "\n" << tree;
    }
    if (tree.rfind("error:", 0) != 0) {
      EXPECT_EQ(first_unconserved_comment(row.source, tree), "") << row.source;
    }
  }
}

struct ErrorRow {
  std::string source;
  std::string error;  // the strict parse's error display
};

inline void check_error_rows(const std::vector<ErrorRow>& rows) {
  for (const ErrorRow& row : rows)
    EXPECT_EQ(strict_tree(row.source), "error: " + row.error + "\n") << row.source;
}

}  // namespace vlog_parser::testing

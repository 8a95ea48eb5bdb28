#pragma once

// Runs the statement and declaration readers over small texts and renders
// their trees, diagnostics and left-over comments as text.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "vlog_parser/dump/internal/dump_stmt.h"
#include "vlog_parser/tests/parser_fixture.h"

namespace vlog_parser::testing {

inline std::string diag_lines(const std::vector<parser::ParseDiagnostic>& list) {
  std::string out;
  for (const auto& d : list) {
    out += fmt::format("diag: {}:{} {}..{} {}\n", d.line, d.column, d.range.start, d.range.end, d.message);
  }
  return out;
}

// Reads with `read` until the end of the text, then dumps the comments left
// over ("rest comment: ...") and the diagnostics; "error: ..." on a failure.
inline std::string read_all(const std::string& source, bool tolerant,
                            const std::function<std::string(parser::Parser&)>& read) {
  ParserRun run(source, tolerant);
  if (run.tokens.size() == 0) return "lex error";
  std::string out;
  try {
    while (!run.p().at_eof()) out += read(run.p());
    for (const ast::Comment& c : run.p().take_dangling()) {
      out += fmt::format("rest comment: {} {}..{}\n", parser::quote(c.text), c.start, c.end);
    }
  } catch (const parser::Parser::Failure& f) {
    out += "error: " + f.error.message + "\n";
  }
  return out + diag_lines(run.p().diagnostics());
}

// The statements of `source`: strictly one by one, or with recovery.
inline std::string stmts(const std::string& source, bool tolerant = false) {
  return read_all(source, tolerant, [tolerant](parser::Parser& p) {
    return dump::stmt(tolerant ? parser::stmt_or_recover(p) : parser::parse_stmt(p));
  });
}

// Every comment of the token list lies in exactly one comment or verbatim
// range of `dumped`.
inline void expect_comments_conserved(const std::string& source, const std::string& dumped) {
  auto tokens = lexer::tokenize(source);
  ASSERT_TRUE(tokens.ok()) << source;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> places;
  std::size_t at = 0;
  while (at < dumped.size()) {
    std::size_t eol = dumped.find('\n', at);
    std::string line = dumped.substr(at, eol - at);
    at = eol == std::string::npos ? dumped.size() : eol + 1;
    bool holder = line.find("comment \"") != std::string::npos || line.find("raw \"") != std::string::npos;
    std::size_t dots = line.rfind("..");
    if (holder && dots != std::string::npos) {
      std::size_t begin = line.find_last_of(' ', dots) + 1;
      std::size_t end = line.find(' ', dots);
      places.emplace_back(std::stoul(line.substr(begin, dots - begin)),
                          std::stoul(line.substr(dots + 2, end - dots - 2)));
    }
  }
  auto check = [&](const token::Comment& c) {
    int holders = 0;
    for (auto [s, e] : places) holders += (s <= c.start && c.end <= e) ? 1 : 0;
    EXPECT_EQ(holders, 1) << "comment " << c.text << " in:\n" << source << "\n" << dumped;
  };
  for (const token::Token& t : tokens.value()) {
    for (const token::Comment& c : t.leading()) check(c);
    if (t.trailing() != nullptr) check(*t.trailing());
  }
}

}  // namespace vlog_parser::testing

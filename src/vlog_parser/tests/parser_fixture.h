#pragma once

// Runs one parser reader over a small text and renders its result or error.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "vlog_parser/dump/dump.h"
#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/parser/internal/parser.h"

namespace vlog_parser::testing {

struct ParserRun {
  std::string text;
  lexer::TokenList tokens;
  ast::Arena arena;
  std::unique_ptr<parser::Parser> parser;

  explicit ParserRun(std::string source, bool tolerant = false) : text(std::move(source)) {
    auto lexed = lexer::tokenize(text);
    EXPECT_TRUE(lexed.ok()) << text;
    if (lexed.ok()) tokens = std::move(lexed).value();
    parser = std::make_unique<parser::Parser>(tokens, text, arena, tolerant);
  }
  parser::Parser& p() { return *parser; }
};

// The dump made by `read`, followed by "rest: <token>" when it stopped before
// the end of the text; or "error: <message>" when it failed.
inline std::string run_reader(const std::string& source,
                              const std::function<std::string(parser::Parser&)>& read) {
  ParserRun run(source);
  if (run.tokens.size() == 0) return "lex error";
  try {
    std::string out = read(run.p());
    if (!run.p().at_eof()) out += "rest: " + std::string(run.p().cur().text) + "\n";
    return out;
  } catch (const parser::Parser::Failure& f) {
    return "error: " + f.error.message;
  }
}

inline std::string expr_dump(const std::string& source) {
  return run_reader(source, [](parser::Parser& p) { return dump::expr(*p.parse_implication()); });
}

}  // namespace vlog_parser::testing

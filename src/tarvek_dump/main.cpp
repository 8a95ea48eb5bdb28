// tarvek-dump: prints the system's core structures as text, for developers.
//   tarvek-dump tokens FILE   one line per token with its comments
//   tarvek-dump tree FILE     the tolerant syntax tree, then its diagnostics
//   tarvek-dump lint FILE     the findings of the default lint rules with their fixes
//   tarvek-dump semantics FILE  the scopes, symbols and references of the file

#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "vlog_linter/context.h"
#include "vlog_linter/dump.h"
#include "vlog_linter/lint.h"
#include "vlog_linter/registry.h"
#include "vlog_parser/dump/dump.h"
#include "vlog_parser/dump/token_dump.h"
#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/lexer/line_index.h"
#include "vlog_parser/parser/parse.h"
#include "vlog_semantic/analyze.h"
#include "vlog_semantic/dump.h"

namespace {

bool read_file(const char* path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = std::move(buffer).str();
  return true;
}

int usage() {
  std::fputs("usage: tarvek-dump tokens|tree|lint|semantics FILE\n", stderr);
  return 2;
}

int dump_tokens(const std::string& text) {
  auto tokens = vlog_parser::lexer::tokenize(text);
  if (!tokens.ok()) {
    fmt::print(stderr, "lex error: {}\n", tokens.error().display());
    return 1;
  }
  std::fputs(vlog_parser::token::dump_tokens(*tokens).c_str(), stdout);
  return 0;
}

int dump_tree(std::string text) {
  const auto parsed =
      vlog_parser::parse_source_tolerant(std::make_shared<const std::string>(std::move(text)));
  std::fputs(vlog_parser::dump::tree(parsed.file).c_str(), stdout);
  for (const auto& d : parsed.diagnostics) {
    fmt::print("diagnostic {}:{} {}..{} {}\n", d.line, d.column, d.range.start, d.range.end, d.message);
  }
  return parsed.diagnostics.empty() ? 0 : 1;
}

// Lints as the editor would: the default rules, the file's own path as its name.
int dump_lint(std::string text, const char* path) {
  auto shared = std::make_shared<const std::string>(std::move(text));
  auto tokens = vlog_parser::lexer::tokenize(*shared);
  vlog_parser::lexer::TokenList empty;
  const vlog_parser::lexer::TokenList& list = tokens.ok() ? *tokens : empty;
  const auto parsed = tokens.ok() ? vlog_parser::parser::parse_tolerant(*tokens, shared)
                                  : vlog_parser::parse_source_tolerant(shared);
  const vlog_parser::line_index::LineIndex lines(*shared);
  auto ctx = vlog_linter::context::LintContext::from_parse(*shared, list.tokens(), parsed.file, lines, path);
  const auto found = vlog_linter::lint(ctx, vlog_linter::registry::default_rules());
  std::fputs(vlog_linter::dump::findings(found, lines).c_str(), stdout);
  return found.empty() ? 0 : 1;
}

int dump_semantics(std::string text) {
  const auto shared = std::make_shared<const std::string>(std::move(text));
  const auto parsed = vlog_parser::parse_source_tolerant(shared);
  const auto semantics = vlog_semantic::analyze(parsed.file, *shared);
  std::fputs(vlog_semantic::dump::semantics(semantics).c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return usage();
  const std::string command = argv[1];
  std::string text;
  if (!read_file(argv[2], text)) {
    fmt::print(stderr, "tarvek-dump: cannot read {}\n", argv[2]);
    return 1;
  }
  if (command == "tokens") return dump_tokens(text);
  if (command == "tree") return dump_tree(std::move(text));
  if (command == "lint") return dump_lint(std::move(text), argv[2]);
  if (command == "semantics") return dump_semantics(std::move(text));
  return usage();
}

// tarvek-dump: prints the system's core structures as text, for developers.
//   tarvek-dump tokens FILE

#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "vlog_parser/lexer.h"
#include "vlog_parser/token_dump.h"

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
  std::fputs("usage: tarvek-dump tokens FILE\n", stderr);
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
  return usage();
}

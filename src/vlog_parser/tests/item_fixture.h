#pragma once

// Parses whole texts strictly or tolerantly and renders the tree, the
// diagnostics and the first comment that the tree lost or kept twice.

#include <fmt/format.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vlog_parser/dump/dump.h"
#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/parser/internal/parser.h"
#include "vlog_parser/parser/parse.h"

namespace vlog_parser::testing {

inline std::shared_ptr<const std::string> text_of(std::string s) {
  return std::make_shared<const std::string>(std::move(s));
}

inline std::string diagnostics_text(const std::vector<parser::ParseDiagnostic>& list) {
  std::string out;
  for (const auto& d : list) {
    out += fmt::format("diag: {}:{} {}..{} {}\n", d.line, d.column, d.range.start, d.range.end, d.message);
  }
  return out;
}

// The tree dump of a strict parse, or "error: <display>".
inline std::string strict_tree(const std::string& source) {
  auto parsed = parse_source(text_of(source));
  if (!parsed.ok()) return "error: " + parsed.error().display() + "\n";
  return dump::tree(parsed.value());
}

// The tree dump of a tolerant parse followed by its diagnostics.
inline std::string tolerant_tree(const std::string& source) {
  auto parsed = parse_source_tolerant(text_of(source));
  return dump::tree(parsed.file) + diagnostics_text(parsed.diagnostics);
}

// Empty when every comment of `source` lies in exactly one comment or
// verbatim range of `dumped`; otherwise a description of the first that does
// not.
inline std::string first_unconserved_comment(const std::string& source, const std::string& dumped) {
  auto tokens = lexer::tokenize(source);
  if (!tokens.ok()) return "lex error";
  std::vector<std::pair<std::uint32_t, std::uint32_t>> places;
  std::size_t at = 0;
  while (at < dumped.size()) {
    std::size_t eol = dumped.find('\n', at);
    if (eol == std::string::npos) eol = dumped.size();
    std::string_view line(dumped.data() + at, eol - at);
    at = eol + 1;
    bool holder =
        line.find("comment \"") != std::string_view::npos || line.find(": raw \"") != std::string_view::npos;
    std::size_t dots = line.rfind("..");
    if (!holder || dots == std::string_view::npos) continue;
    std::size_t begin = line.find_last_of(' ', dots) + 1;
    std::size_t end = line.find(' ', dots);
    if (end == std::string_view::npos) end = line.size();
    places.emplace_back(std::stoul(std::string(line.substr(begin, dots - begin))),
                        std::stoul(std::string(line.substr(dots + 2, end - dots - 2))));
  }
  auto holders = [&](const token::Comment& c) {
    int n = 0;
    for (auto [s, e] : places) n += (s <= c.start && c.end <= e) ? 1 : 0;
    return n;
  };
  for (const token::Token& t : tokens.value()) {
    std::vector<token::Comment> mine(t.leading().begin(), t.leading().end());
    if (t.trailing() != nullptr) mine.push_back(*t.trailing());
    for (const token::Comment& c : mine) {
      int n = holders(c);
      if (n != 1) return fmt::format("comment {} at {} held {} times", c.text, c.start, n);
    }
  }
  return "";
}

}  // namespace vlog_parser::testing

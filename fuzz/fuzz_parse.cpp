// libFuzzer target: arbitrary bytes through the tolerant parser, then the
// semantic model of the result with its invariant check, then the whole
// formatting pipeline (format, verify, format again, converge). Any crash,
// sanitizer report, broken invariant or failed verification is a finding; a
// text that does not parse strictly, or that tools deleting a lone carriage
// return would not lex, is only refused by the formatter.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <variant>

#include "vlog_formatter/format.h"
#include "vlog_parser/parser/parse.h"
#include "vlog_semantic/analyze.h"
#include "vlog_semantic/check.h"

namespace {

// A text that tools deleting a lone "\r" would not lex is refused as one
// that does not parse is: there is no design to keep.
bool unreadable_to_tools(const vlog_formatter::format::FormatError& error) {
  const auto* verification = std::get_if<vlog_formatter::verify::VerificationError>(&error.kind);
  if (verification == nullptr) return false;
  const auto* tokens = std::get_if<vlog_formatter::verify::error::ToolTokens>(&verification->kind);
  return tokens != nullptr && tokens->unread && tokens->side == vlog_formatter::verify::Side::Input;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto text = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
  const vlog_parser::TolerantParse parsed = vlog_parser::parse_source_tolerant(text);
  const vlog_semantic::Semantics semantics = vlog_semantic::analyze(parsed.file, *text);
  const std::string broken = vlog_semantic::check_invariants(semantics, *text);
  if (!broken.empty()) {
    std::fprintf(stderr, "broken invariant: %s\n", broken.c_str());
    std::abort();
  }
  const auto formatted = vlog_formatter::format::format_file(*text, vlog_formatter::format::Options{40, 2});
  if (!formatted.ok() && !std::holds_alternative<vlog_parser::Error>(formatted.error().kind) &&
      !unreadable_to_tools(formatted.error())) {
    std::fprintf(stderr, "formatting failed: %s\n", formatted.error().display().c_str());
    std::abort();
  }
  return 0;
}

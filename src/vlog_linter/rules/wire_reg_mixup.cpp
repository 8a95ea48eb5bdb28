/*
 * Reports each `reg` keyword in a file whose extension marks it as SystemVerilog. `check` first
 * tests the file name and returns nothing for other files, then scans the tokens without needing
 * the syntax tree.
 */
#include "vlog_linter/rules/wire_reg_mixup.h"

#include "support/unicode.h"
#include "vlog_linter/file_name.h"

namespace vlog_linter::rules::wire_reg_mixup {

std::string_view WireRegMixup::doc() const {
  return "In SystemVerilog `reg` and `logic` name the same type, and `reg` misleads: it suggests a "
         "register where the variable may well be combinational. A SystemVerilog file has no reason to "
         "write `reg`.\n\n"
         "Only files whose name ends in `.sv` or `.svh` (in any letter case) are judged; text without a "
         "file name is not. `wire` is never reported. No fix is offered.";
}

namespace {

bool is_system_verilog_file(const std::optional<std::string>& path) {
  if (!path) return false;
  const auto base = file_name::last_component(*path);
  if (!base) return false;
  const auto ext = file_name::extension(*base);
  // A name without an extension, or with one that is not valid UTF-8, is taken as not
  // SystemVerilog.
  if (!ext || !support::is_valid_utf8(*ext)) return false;
  std::string folded(*ext);
  // Only ASCII capitals are folded, so `SV` and `Svh` match while other bytes stay unchanged.
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded == "sv" || folded == "svh";
}

}  // namespace

std::vector<violation::Violation> WireRegMixup::check(context::LintContext& ctx) const {
  std::vector<violation::Violation> out;
  if (!is_system_verilog_file(ctx.file_name)) return out;
  for (const auto& token : ctx.tokens) {
    // The kind is tested along with the text, so a token of another kind that reads `reg` is
    // passed over.
    if (token.kind != vlog_parser::token::TokenKind::Keyword || token.text != "reg") continue;
    out.push_back(
        {"`reg` in a SystemVerilog file; use `logic`", std::nullopt, name(), {token.start, token.end}});
  }
  return out;
}

}  // namespace vlog_linter::rules::wire_reg_mixup

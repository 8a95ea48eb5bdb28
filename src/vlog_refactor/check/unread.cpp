#include "vlog_refactor/check/unread.h"

#include <algorithm>
#include <iterator>

#include "vlog_parser/lexer/lexer.h"
#include "vlog_refactor/scope/macro_index.h"

namespace vlog_refactor::check {

bool needs_no_definition(std::string_view word) {
  // Sorted, for the binary search: the macros the language defines, the
  // directives of the standard, and the older tools' directives, which the
  // lexer leaves as macro uses and which paste nothing.
  static constexpr std::string_view kWords[] = {
      "SV_COV_ASSERTION",
      "SV_COV_CHECK",
      "SV_COV_ERROR",
      "SV_COV_FSM_STATE",
      "SV_COV_HIER",
      "SV_COV_MODULE",
      "SV_COV_NOCOV",
      "SV_COV_OK",
      "SV_COV_OVERFLOW",
      "SV_COV_PARTIAL",
      "SV_COV_RESET",
      "SV_COV_START",
      "SV_COV_STATEMENT",
      "SV_COV_STOP",
      "SV_COV_TOGGLE",
      "__FILE__",
      "__LINE__",
      "accelerate",
      "autoexpand_vectornets",
      "begin_keywords",
      "celldefine",
      "default_decay_time",
      "default_nettype",
      "default_trireg_strength",
      "define",
      "delay_mode_distributed",
      "delay_mode_path",
      "delay_mode_unit",
      "delay_mode_zero",
      "disable_portfaults",
      "else",
      "elsif",
      "enable_portfaults",
      "end_keywords",
      "endcelldefine",
      "endif",
      "endprotect",
      "endprotected",
      "error",
      "expand_vectornets",
      "ifdef",
      "ifndef",
      "include",
      "line",
      "noaccelerate",
      "noexpand_vectornets",
      "noremove_gatenames",
      "noremove_netnames",
      "nosuppress_faults",
      "nounconnected_drive",
      "pragma",
      "protect",
      "protected",
      "remove_gatenames",
      "remove_netnames",
      "resetall",
      "suppress_faults",
      "timescale",
      "unconnected_drive",
      "undef",
      "undefineall",
      "uselib",
      "warning",
  };
  return std::binary_search(std::begin(kWords), std::end(kWords), word);
}

std::optional<std::string> Unread::missing_in(std::string_view text) {
  for (std::size_t at = text.find('`'); at != std::string_view::npos; at = text.find('`', at + 1)) {
    if (text.substr(at, 2) == "``") {  // joins two pieces of a body: `` `a``_q ``
      ++at;
      continue;
    }
    const std::string_view word = vlog_parser::defines::directive_word(text.substr(at));
    if (word.empty()) continue;  // `" and `\`" quote
    if (std::optional<std::string> missing = missing_macro(word)) return missing;
    at += word.size();
  }
  return std::nullopt;
}

std::optional<std::string> Unread::missing_macro(std::string_view macro) {
  if (needs_no_definition(macro)) return std::nullopt;
  const std::string key(macro);
  if (const auto it = answers_.find(key); it != answers_.end()) return it->second;
  answers_.emplace(key, std::nullopt);
  using Define = vlog_parser::defines::Define;
  bool defined = false;
  std::optional<std::string> missing;
  const auto read = [&](const Define& d) {
    if (d.undef || d.name != macro) return;
    defined = true;
    if (missing) return;
    missing = missing_in(d.body);
    if (!d.params) return;
    for (const std::string& p : *d.params) {
      if (!missing) missing = missing_in(p);
    }
  };
  for (const Define* d : scope_.macros().named(macro)) read(*d);
  for (const Define& d : scope_.predefined()) read(d);
  if (!defined) {
    read_outside();
    for (const Define& d : outside_) read(d);
  }
  if (!defined) missing = key;
  answers_[key] = missing;
  return missing;
}

bool Unread::missing_header(std::string_view header) {
  read_outside();
  return !files_.contains(scope::display(header));
}

void Unread::read_outside() {
  if (outside_read_) return;
  outside_read_ = true;
  for (const scope::FileText& f : scope_.sources()) files_.insert(scope::display(f.path));
  for (const scope::FileText& f : scope_.outside()) {
    files_.insert(scope::display(f.path));
    const auto lexed = vlog_parser::lexer::tokenize(f.text);
    if (!lexed) continue;
    vlog_parser::defines::DefineTable table = vlog_parser::defines::collect_defines(lexed->tokens());
    std::move(table.begin(), table.end(), std::back_inserter(outside_));
  }
}

}  // namespace vlog_refactor::check

#pragma once

// A text dump of a signal table for the table tests: one line per
// declaration with its usage and drivers, then the sorted name sets and the
// conditional directives. Positions are line:column.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_linter/signals.h"
#include "vlog_parser/lexer/line_index.h"

namespace vlog_linter::testing {

inline std::string_view kind_word(signals::DriverKind kind) {
  using K = signals::DriverKind;
  switch (kind) {
    case K::Continuous:
      return "continuous";
    case K::Always:
      return "always";
    case K::Initial:
      return "initial";
    case K::Subroutine:
      return "subroutine";
    case K::Initializer:
      return "initializer";
    case K::EventTrigger:
      return "trigger";
    case K::Force:
      return "force";
    case K::ProceduralContinuous:
      return "proc-assign";
  }
  return "?";
}

inline std::string at(const vlog_parser::line_index::LineIndex& lines, std::uint32_t offset) {
  const auto [line, column] = lines.line_col(offset);
  return std::to_string(line) + ":" + std::to_string(column);
}

template <typename Set>
std::string sorted_names(const Set& set) {
  std::vector<std::string_view> names(set.begin(), set.end());
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto name : names) out += std::string(out.empty() ? "" : " ") + std::string(name);
  return out;
}

// decl NAME LINE:COL mMODULE [net] [init] [nosym] [opaque]
//   reads N [conn]
//   driver KIND @LINE:COL [part] [gen]
inline std::string dump_table(const signals::Signals& t, const vlog_parser::line_index::LineIndex& lines) {
  std::string out;
  for (const auto& d : t.decls) {
    out += "decl " + std::string(d.name) + " " + at(lines, d.range.start) + " m" + std::to_string(d.module);
    if (d.is_net) out += " net";
    if (d.has_initializer) out += " init";
    if (!d.symbol) out += " nosym";
    if (d.symbol && !t.judgeable(d)) out += " opaque";
    out += "\n";
    if (!d.symbol) continue;
    const auto& u = t.usage(*d.symbol);
    out += "  reads " + std::to_string(u.reads) + (u.in_connection ? " conn" : "") + "\n";
    for (const auto& driver : u.drivers) {
      out += "  driver " + std::string(kind_word(driver.kind)) + " @" + at(lines, driver.process);
      if (!driver.whole) out += " part";
      if (driver.in_generate) out += " gen";
      out += "\n";
    }
  }
  out += "opaque names: " + sorted_names(t.opaque_names) + "\n";
  out += "implicit: " + sorted_names(t.implicit_connections) + "\n";
  out += "conditionals:";
  for (const auto c : t.conditionals) out += " " + at(lines, c);
  out += "\n";
  return out;
}

}  // namespace vlog_linter::testing

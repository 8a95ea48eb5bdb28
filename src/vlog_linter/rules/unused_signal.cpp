#include "vlog_linter/rules/unused_signal.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "vlog_linter/signals.h"

namespace vlog_linter::rules::unused_signal {

std::string_view UnusedSignal::doc() const {
  return "A signal that nothing reads or drives is dead weight: it costs attention in every review and "
         "hides the signals that matter.\n\n"
         "The rule works on the file's symbol table and reports declarations without any use. Ports are "
         "never reported, nor names marked as intentionally unused (a leading `_`, or `unused` anywhere in "
         "the name in any letter case), nor names mentioned anywhere else in the file's tokens, macro uses "
         "and directives included.";
}

namespace {

// True when some occurrence of the name is not the name of a declaration.
bool mentioned(const signals::Signals& table, std::string_view name) {
  const auto it = table.occurrences.find(name);
  if (it == table.occurrences.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(),
                     [&](std::uint32_t at) { return !table.declared_at.contains(at); });
}

}  // namespace

std::vector<violation::Violation> UnusedSignal::check(context::LintContext& ctx) const {
  const signals::Signals& table = ctx.signals();
  const vlog_semantic::Semantics& model = ctx.semantics();
  std::vector<violation::Violation> out;
  for (const signals::Decl& decl : table.decls) {
    if (signals::intentionally_unused(decl.name) || !table.judgeable(decl)) continue;
    // Any reference, read or write, is a use; the model keeps an entry only
    // for symbols that have one.
    if (model.references_by_symbol.contains(*decl.symbol)) continue;
    if (mentioned(table, decl.name)) continue;
    out.push_back(
        {fmt::format("`{}` is declared but never used", decl.name), std::nullopt, name(), decl.range});
  }
  return out;
}

}  // namespace vlog_linter::rules::unused_signal

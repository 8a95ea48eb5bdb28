/*
 * Reports signals that are read but have no driver, based on the context's signal table. `check`
 * drops declarations that cannot be judged, have an initial value or may be driven in a way the
 * table cannot settle, and reports the rest if something reads them.
 */
#include "vlog_linter/rules/undriven_net.h"

#include <fmt/format.h>

#include <algorithm>

#include "vlog_linter/signals.h"

namespace vlog_linter::rules::undriven_net {

std::string_view UndrivenNet::doc() const {
  return "A signal that is read but driven by nothing holds `z` (a net) or `x` (a variable) for the whole "
         "simulation, which is almost never what was meant.\n\n"
         "The rule stays silent whenever something it cannot follow may drive the signal: names marked as "
         "intentionally unused, names mentioned by macros, directives or unparsed text, modules that include "
         "other files or connect an instance with `.*`, initial values, any procedural write or `force`, "
         "port connections (the `.name` shorthand included) and arguments of subroutine calls. A signal that "
         "nothing reads is left to `unused-signal`.";
}

namespace {

// A procedural `assign`, `deassign` or `release` is not taken as a driver;
// every other write is.
bool drives(const signals::Driver& d) { return d.kind != signals::DriverKind::ProceduralContinuous; }

}  // namespace

std::vector<violation::Violation> UndrivenNet::check(context::LintContext& ctx) const {
  const signals::Signals& table = ctx.signals();
  std::vector<violation::Violation> out;
  for (const signals::Decl& decl : table.decls) {
    if (signals::intentionally_unused(decl.name)) continue;
    // `judgeable` is false for a declaration without a symbol, so the dereference of `decl.symbol`
    // below depends on this test coming first.
    if (!table.judgeable(decl) || decl.has_initializer) continue;
    const signals::Usage& usage = table.usage(*decl.symbol);
    // One driver of a single bit is enough, as `whole` is not consulted: after `assign a[0] = b`,
    // `a` counts as driven.
    if (std::any_of(usage.drivers.begin(), usage.drivers.end(), drives)) continue;
    // The match is by name alone, so it also spares a signal of that name in another module.
    if (table.implicit_connections.contains(decl.name)) continue;  // a `.name` connection may drive it
    if (usage.in_connection || usage.reads == 0) continue;         // nothing reads it: unused-signal's case
    out.push_back(
        {fmt::format("`{}` is read but never driven", decl.name), std::nullopt, name(), decl.range});
  }
  return out;
}

}  // namespace vlog_linter::rules::undriven_net

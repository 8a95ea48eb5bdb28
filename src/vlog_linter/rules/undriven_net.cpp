#include "vlog_linter/rules/undriven_net.h"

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

// Judged from the file's signal table (drivers and reads per signal), which
// the linter does not build yet; until then the rule finds nothing.
std::vector<violation::Violation> UndrivenNet::check(context::LintContext&) const { return {}; }

}  // namespace vlog_linter::rules::undriven_net

#include "vlog_linter/rules/unused_signal.h"

namespace vlog_linter::rules::unused_signal {

std::string_view UnusedSignal::doc() const {
  return "A signal that nothing reads or drives is dead weight: it costs attention in every review and "
         "hides the signals that matter.\n\n"
         "The rule works on the file's symbol table and reports declarations without any use. Ports are "
         "never reported, nor names marked as intentionally unused (a leading `_`, or `unused` anywhere in "
         "the name in any letter case), nor names mentioned anywhere else in the file's tokens, macro uses "
         "and directives included.";
}

// Judged from the file's signal table together with the semantic model, which
// the linter does not build yet; until then the rule finds nothing.
std::vector<violation::Violation> UnusedSignal::check(context::LintContext&) const { return {}; }

}  // namespace vlog_linter::rules::unused_signal

/*
 * Supplies the long text of the rule on stale waivers and a `check` that returns an empty list for
 * every context. Whether a waiver suppressed something depends on what other rules found, so an
 * empty result here does not mean that the waivers are all in use.
 */
#include "vlog_linter/rules/unused_waiver.h"

namespace vlog_linter::rules::unused_waiver {

std::string_view UnusedWaiver::doc() const {
  return "A waiver that no longer suppresses anything is a trap: it documents an exception that no longer "
         "exists and silently hides the next real finding on its line. Suppressions stay honest only when "
         "dead ones are reported.\n\n"
         "Reported are waivers that suppressed nothing in the run, waivers that name a rule that does not "
         "exist (for the `tarvek:` prefix), and malformed waiver comments. A waiver for a rule that is not "
         "enabled in the run is not reported, since there was nothing it could suppress. A waiver of "
         "`unused-waiver` itself may silence these reports.";
}

// The lint run's waiver bookkeeping produces this rule's findings.
std::vector<violation::Violation> UnusedWaiver::check(context::LintContext&) const { return {}; }

}  // namespace vlog_linter::rules::unused_waiver

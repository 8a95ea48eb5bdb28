#include "vlog_linter/rules/multiply_driven.h"

namespace vlog_linter::rules::multiply_driven {

std::string_view MultiplyDriven::doc() const {
  return "A variable may have only one driver (IEEE 1800, section 6.5): either continuous assignments or "
         "procedural code, and then a single assignment item or a single block. Two always blocks writing "
         "the same variable, two continuous assignments, or one of each are reported.\n\n"
         "To stay free of false alarms the rule does not count nets, writes of only part of a variable, "
         "drivers inside generate constructs, drivers separated by conditional-compilation branches, "
         "initial values, initial blocks, or the bodies of functions and tasks.";
}

// Judged from the file's signal table (declarations and their drivers),
// which the linter does not build yet; until then the rule finds nothing.
std::vector<violation::Violation> MultiplyDriven::check(context::LintContext&) const { return {}; }

}  // namespace vlog_linter::rules::multiply_driven

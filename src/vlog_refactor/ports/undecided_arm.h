#pragma once

// Why a stretch of a source stands in an arm of an `ifdef that the project's
// defines leave undecided, told the same way wherever a port operation
// refuses for it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::ports {

// The directive that leaves an arm undecided, for a refusal.
struct UndecidedArm {
  std::string directive;  // its first line as written: "`ifdef DBG", "`MAYBE_DEFINE"
  std::string place;      // "top.sv:3"
  // Where what stands below it is undecided whatever it tests: a macro that
  // may define or undefine any macro, or a definition compilers end at
  // different lines; none for a condition the defines do not decide.
  std::optional<std::string_view> rewrites;
};

// The directive starting at `opened` of source `source` that left the arm
// undecided (scope::Arms::At::directive); none when no token starts there.
std::optional<UndecidedArm> undecided_arm(scope::Scope& scope, std::uint32_t source, std::uint32_t opened);

}  // namespace vlog_refactor::ports

#pragma once

// The proof a port operation shares with a rename: every spelling of the
// name it takes away, in every text the design compiles (macro bodies and
// their default arguments, macro arguments, headers however deeply
// included, and the headers outside the project, which are never edited),
// is either changed by the operation's edits or names something else.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "support/result.h"
#include "vlog_refactor/ports/model.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::ports {

// Nothing when every spelling of port `port` of `module` that `plan` leaves
// names something else, and no text tarvek did not find is pasted where the
// port is visible; else a refusal naming each place, `file:line` and the
// macro it stands in, or the first such text. The port must be declared in
// the module's source.
Refusable<support::Unit> check_port_spellings(scope::Scope& scope, const LocatedModule& module,
                                              std::string_view port, const Plan& plan);

// Nothing when no text tarvek did not find (a macro without a definition, a
// header it does not hold) is pasted into the body of `module`, where a new
// declaration `name` would be visible; else a refusal naming the first.
Refusable<support::Unit> check_unread_body(scope::Scope& scope, const LocatedModule& module,
                                           std::string_view name);

// Nothing when no header outside the project spells `name` (a module whose
// instances an operation edits, or a port it adds or removes); else a
// refusal naming the places. `action` says what was asked ("removing port
// `en` from `leaf`").
Refusable<support::Unit> check_outside(const scope::Scope& scope, std::string_view name,
                                       std::string_view action);

// Nothing when no code after a directive on its line that tarvek cannot
// read spells one of `names` (the port an operation adds, removes or
// connects, the module whose instances it edits): a use, a declaration, a
// path or an instance there would be left as it stands, unseen by the
// operation's reading. Else a refusal naming the first place. `reader`,
// when given, is the parent whose connections an operation writes: what a
// module there reads is read (check::directive_code_read_by); else every
// source that may spell a name is.
Refusable<support::Unit> check_directive_code(scope::Scope& scope, std::span<const std::string_view> names,
                                              std::string_view action,
                                              std::optional<std::uint32_t> reader = std::nullopt);

// Nothing when every file the project's file list names is there; else a
// refusal naming the first that is not, which may read `name` (the module
// or port an operation changes) as any file of the design may.
Refusable<support::Unit> check_listed_files(const scope::Project& project, std::string_view name);

}  // namespace vlog_refactor::ports

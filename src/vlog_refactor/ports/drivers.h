#pragma once

// What already drives a signal inside a module body, so that a new output
// is never tied to a signal that something else drives too: an assignment
// to it (continuous, procedural, or its declaration's initial value), the
// module's own input port of that name, a connection to a port of another
// instance that may drive it, a call that may write it through an argument,
// a macro invocation that may expand to a write of it, or any of these in a
// header the body includes (a header tarvek cannot find counts as a driver).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vlog_parser/tree/modules.h"
#include "vlog_refactor/ports/trees.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::ports {

// One place that drives a signal: where it stands and what it is, as a note
// names it ("an assignment", "the input port of `top`", ...).
struct Driver {
  std::uint32_t offset = 0;
  std::string what;
};

// The first driver of `name` that source `source` writes inside the module
// `parent` (a declaration of its tolerant parse), if any; a driver in a
// header is placed at the include directive that pastes it in. Names are
// matched by spelling, whatever they resolve to, so a shadowing declaration
// counts as the signal too: the answer errs on the side of a driver.
std::optional<Driver> driver_in(scope::Scope& scope, Trees& trees, std::uint32_t source,
                                const vlog_parser::ast::ModuleDecl& parent, std::string_view name);

// Whether `instance`, inside `parent`, stands for several: an instance array,
// or an instance in a generate loop. Each copy would drive what a new
// output's connection names.
bool replicated(const vlog_parser::ast::item::Module& parent, const vlog_parser::ast::Instance& instance);

}  // namespace vlog_refactor::ports

#pragma once

// What a connection by name reaches where an instance stands: the signal of
// that name the design compiles there. The semantic model of a file holds
// the declarations of every arm of its `ifdefs alike, so each one found is
// read against the arms the project's defines leave live in that file.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vlog_refactor/ports/model.h"
#include "vlog_refactor/scope/arms.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::ports {

// The signals of one source of the scope, its arms read once for every
// question asked of it.
class Signals {
 public:
  Signals(scope::Scope& scope, std::uint32_t source) : scope_(scope), source_(source) {}

  // Whether the nearest declaration of `name` seen from `offset` that the
  // design compiles there is a net, a variable or a port, which a port can
  // be connected to (a parameter cannot take an output, so it is never
  // connected by name). A declaration in an arm left out is passed over; one
  // in an arm that also holds `offset` counts whatever the arm is, as the two
  // are compiled together. A refusal naming the directive where a
  // declaration stands in an arm the defines leave undecided; false when the
  // source cannot be analysed.
  Refusable<bool> connectable(std::uint32_t offset, std::string_view name);

 private:
  // The arm the declaration at `declared` stands in as seen from `offset`:
  // live where it is compiled wherever `offset` is.
  scope::Arms::At arm_at(std::uint32_t declared, std::uint32_t offset);
  // Whether every arm holding `declared` holds `offset` too.
  bool enclosing(std::uint32_t declared, std::uint32_t offset) const;

  scope::Scope& scope_;
  std::uint32_t source_ = 0;
  bool read_ = false;                       // whether the two below were read
  std::optional<scope::Arms> arms_;         // read at the first declaration found, where a condition stands
  std::vector<scope::Directive> branches_;  // the conditional directives, in order
};

// Signals::connectable for one question, the arms read for it alone.
Refusable<bool> name_visible(scope::Scope& scope, std::uint32_t source, std::uint32_t offset,
                             std::string_view name);

}  // namespace vlog_refactor::ports

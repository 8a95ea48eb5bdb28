#pragma once

// The modules a hierarchical path can reach a module from: a name declared in
// `leaf` is written `u_leaf.en_i` in the module that instantiates it, and
// `u_mid.u_leaf.en_i` further up, so a text tarvek cannot read there may
// spell it as surely as one pasted into `leaf` itself.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vlog_refactor/edit.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::check {

// A stretch of a source that stands inside a module: its declaration, or a
// `bind` statement into it.
struct ModuleSpan {
  std::uint32_t source = 0;
  TextRange range;

  friend bool operator==(const ModuleSpan&, const ModuleSpan&) = default;
};

// The declarations of the modules (interfaces and programs too) named
// `modules`, of those that spell one of them as a word (an instance, an
// interface port's type, an upward path), of those that bind one into them
// (by name, or through an instance path: then every module that an instance
// of the path's last name has), and so on up, with the `bind` statements
// into any of them by name or by a path's first name; in source order, each
// source's by offset. A module's spelling of its own name, or one reached
// again, ends that branch, so a cycle ends.
std::vector<ModuleSpan> modules_above(scope::Scope& scope, std::span<const std::string> modules);

}  // namespace vlog_refactor::check

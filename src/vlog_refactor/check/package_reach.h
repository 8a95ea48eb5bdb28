#pragma once

// What a text pasted inside a package can reach. An item of a package refers
// to nothing of a module: no hierarchical name leaves a package, and a
// package holds no instance. So a macro or header tarvek cannot read that
// stands there cannot spell a module's signal, port, parameter or instance,
// nor a module's name, whatever it expands to. An interface's names are
// another matter: a class reaches them through a virtual interface.

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::check {

// Whether no text standing inside a package can name `located`: a module's
// name, or a name declared in a module's body (`body`: the located module's
// body itself) outside any class, where every design element around it is a
// module, not an interface or a program.
bool beyond_packages(scope::Scope& scope, const scope::Located& located, bool body);

// Where the texts of the scope's sources stand in the design. Reads the
// scope's analyses as asked; the scope must outlive this.
class PackageReach {
 public:
  explicit PackageReach(scope::Scope& scope) : scope_(scope) {}

  // Whether the place `offset` of source `source` stands inside a package
  // (its classes too) wherever the design compiles it: in a package's body
  // in that source, or at the top of a header (or in a class or subroutine
  // there) that every include directive pasting it pastes inside a package,
  // and that the build does not compile on its own. False for a file outside
  // the project, one that is not read, and where tarvek cannot tell.
  bool stands_in(std::uint32_t source, std::uint32_t offset);

 private:
  enum class Where : std::uint8_t { Package, Elsewhere, Top };
  Where where(std::uint32_t source, std::uint32_t offset);
  bool top_in_package(std::uint32_t source, int depth);
  bool stands_in(std::uint32_t source, std::uint32_t offset, int depth);

  scope::Scope& scope_;
  // Per header: whether its top stands inside a package; false while being
  // answered, so that a cycle of includes answers no.
  std::unordered_map<std::uint32_t, bool> tops_;
};

}  // namespace vlog_refactor::check

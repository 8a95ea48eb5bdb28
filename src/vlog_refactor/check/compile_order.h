#pragma once

// Whether one place of the project's text may be compiled before another.
// A file the build compiles on its own (a file list's file, or one nothing
// includes) is read where it stands; a header is read where each include
// directive that pastes it stands, however far up. Two files of the file
// list are read in its order; a file of no known order (any file, without a
// list) may be read before or after any other.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::check {

class CompileOrder {
 public:
  // A place in a file compiled on its own.
  struct Place {
    std::uint32_t file = 0;
    std::uint32_t offset = 0;
  };

  // Reads the scope's includes as asked for; the scope must outlive this.
  explicit CompileOrder(scope::Scope& scope);

  // Where byte `offset` of `file` (a source, or a file outside the project
  // numbered on from the sources) is read: at its own place in a file
  // compiled on its own, and at each directive that pastes it into one.
  // Empty where tarvek cannot tell (a cycle of includes, or too deep).
  std::vector<Place> places(std::uint32_t file, std::uint32_t offset);
  // Whether place `a` may be read before place `b`.
  bool precedes(Place a, Place b) const;
  // Whether byte `offset` of `file` may be read before byte `later_offset`
  // of `later`.
  bool may_precede(std::uint32_t file, std::uint32_t offset, std::uint32_t later, std::uint32_t later_offset);

 private:
  // Where a file's text is read: at the directive pasting it into a file
  // compiled on its own, or at its own place (`own`).
  struct Top {
    Place place;
    bool own = false;
  };
  const std::vector<Top>& tops(std::uint32_t file, int depth = 0);
  // The include directives that paste each file, as (file, directive
  // start), read from every directive of the scope's files at the first
  // question: one pass, however many files are asked about.
  const std::vector<std::pair<std::uint32_t, std::uint32_t>>& includers(std::uint32_t file);

  scope::Scope& scope_;
  std::optional<std::unordered_map<std::uint32_t, std::vector<std::pair<std::uint32_t, std::uint32_t>>>>
      includers_;
  std::unordered_map<std::uint32_t, std::uint32_t> unit_;  // file to its place in the file list
  std::unordered_map<std::uint32_t, std::vector<Top>> tops_;
};

}  // namespace vlog_refactor::check

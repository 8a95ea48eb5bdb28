#pragma once

// Calls that may drive a signal through an argument, for the driver search
// (drivers.h): a task or function whose formal there is an output, inout or
// ref, and any call whose formals tarvek cannot read (an unknown or
// hierarchical callee, a method, a system task not known to only read),
// since such a call may write what it is given.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include "vlog_parser/lexer/token.h"
#include "vlog_parser/tree/ast.h"
#include "vlog_refactor/ports/drivers.h"
#include "vlog_refactor/ports/trees.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::ports {

// Whether `t` is one of the symbols `texts` (`(`, `<=`, ...).
bool is_any(const vlog_parser::token::Token& t, std::initializer_list<std::string_view> texts);

// The index of the first of `tokens` (in text order) that starts at or
// after byte `at`; their count when none does.
std::size_t first_from(std::span<const vlog_parser::token::Token> tokens, std::uint32_t at);

// Where to look for calls: the tokens of one text within `range`, none that
// lies in one of `skipped` (instances, whose connections are no calls); and
// the module the text stands in (its items, in source `module_source`),
// whose own tasks and functions a call reaches before any of a package or
// the compilation unit.
struct CallScan {
  std::span<const vlog_parser::token::Token> tokens;
  TextRange range;
  std::span<const TextRange> skipped;
  std::uint32_t module_source = 0;
  vlog_parser::ast::List<vlog_parser::ast::Item> module_items;
};

// The first call in `where` that passes `name` (through selects, members or
// a concatenation) as an argument its callee may write, named as a note
// names it ("the output argument of task `t`", "an argument of `$fscanf`").
// A callee declared several times counts when any declaration may write.
std::optional<Driver> call_driver(scope::Scope& scope, Trees& trees, const CallScan& where,
                                  std::string_view name);

}  // namespace vlog_refactor::ports

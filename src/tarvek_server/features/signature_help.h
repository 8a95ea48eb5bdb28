#pragma once

// Signature help inside an instantiation: the instantiated module's
// parameters or ports as one signature, with the entry being written.
// The cursor's surroundings are read from the document's tokens only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarvek_server/transport/json_read.h"
#include "vlog_parser/lexer/token.h"
#include "vlog_refactor/instantiate/plan.h"

namespace tarvek_server::signature {

// The bracketed list the cursor is in.
struct List {
  std::string_view module;  // the identifier token's text
  bool parameters = false;  // the "#(" list; else the port list
  std::size_t open = 0;     // index of its "(" token
};

// The innermost parameter or port list of an instantiation open at byte `cursor`.
std::optional<List> list_at(std::span<const vlog_parser::token::Token> tokens, std::uint32_t cursor);

// The entry being written in the list opened at token `open`: by name after
// "." at depth 0 (matched exactly against `names`), else by comma count.
std::optional<std::size_t> active_entry(std::span<const vlog_parser::token::Token> tokens, std::size_t open,
                                        std::uint32_t cursor, std::span<const std::string> names);

// The answer object for `list` of `plan`; null when the list has no entries.
json::Json answer(const vlog_refactor::instantiate::InstantiationPlan& plan, bool parameters,
                  std::optional<std::size_t> active);

}  // namespace tarvek_server::signature

#pragma once

// Where the syntax tree writes the type of a declaration, for "go to type
// definition": the written type's text and the stretch of the declaration
// before its first name, found at a byte offset.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "vlog_parser/lexer/span.h"
#include "vlog_parser/tree/ast.h"

namespace vlog_parser::type_sites {

// A written type: `text` as the tree keeps it (for an instantiation, the
// module's name), never empty, viewing the parsed text; `range` from the
// declaration's start to its first declared name (to its end without one).
struct Site {
  std::string_view text;
  span::TextRange range;
};

// The first site among `items` (and inside them) whose declaration holds `offset`.
std::optional<Site> site_at(ast::List<ast::Item> items, std::uint32_t offset);

// The first site inside `stmt` at `offset`, when the statement holds it.
std::optional<Site> stmt_site(const ast::Stmt& stmt, std::uint32_t offset);

}  // namespace vlog_parser::type_sites

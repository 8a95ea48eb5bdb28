#pragma once

// Name tests shared by the naming rules.

#include <string_view>

namespace vlog_linter::naming {

// True when `name` is not empty, starts with `a`-`z` and holds only `a`-`z`,
// `0`-`9` and `_` (double and trailing underscores pass).
bool is_lower_snake_case(std::string_view name);

// True for an escaped identifier (its first byte is a backslash); the naming
// rules leave those alone.
inline bool is_escaped(std::string_view name) { return !name.empty() && name.front() == '\\'; }

// True for a macro use read where a name stands (`` `PARAMS `` as a whole
// entry of a parameter port list): what it declares is known only after
// expansion, so the naming rules leave it alone.
inline bool is_macro_use(std::string_view name) { return !name.empty() && name.front() == '`'; }

}  // namespace vlog_linter::naming

/*
 * Checks names byte by byte against ASCII ranges, so the locale plays no part and non-ASCII bytes
 * fail.
 */
#include "vlog_linter/naming.h"

namespace vlog_linter::naming {

bool is_lower_snake_case(std::string_view name) {
  if (name.empty() || name.front() < 'a' || name.front() > 'z') return false;
  for (const char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

}  // namespace vlog_linter::naming

#include "vlog_refactor/scope/unread_bodies.h"

#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::scope {

// Programs do not nest, so each `program` runs to the next `endprogram`.
std::vector<TextRange> unread_bodies(const vlog_parser::lexer::TokenList& tokens) {
  std::vector<TextRange> out;
  std::optional<std::uint32_t> open;
  std::uint32_t end = 0;
  for (const vlog_parser::token::Token& t : tokens) {
    end = t.end;
    if (!open && is_keyword(t, "program")) open = t.start;
    if (open && is_keyword(t, "endprogram")) {
      out.push_back({*open, t.end});
      open.reset();
    }
  }
  if (open) out.push_back({*open, end});
  return out;
}

}  // namespace vlog_refactor::scope

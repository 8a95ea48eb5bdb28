// The proof that a layout moved no text onto or off the line of a use of a
// macro tools read differently: one of them pastes a line comment there,
// which swallows the rest of that line.

#include "vlog_formatter/internal/disputed.h"
#include "vlog_formatter/internal/verify.h"
#include "vlog_parser/lexer/line_index.h"

namespace vlog_formatter::verify {

namespace {

VerificationError disputed_at(std::string_view input, const disputed::Use& use) {
  const auto [line, column] = vlog_parser::line_index::LineIndex(input).line_col(use.start);
  const std::string_view text = input.substr(use.start, use.end - use.start);
  return VerificationError{error::Disputed{Item{std::string(text), line, column, ItemKind::Ident}}};
}

}  // namespace

support::Result<std::monostate, VerificationError> verify_disputed(std::string_view input,
                                                                   std::string_view output,
                                                                   std::span<const std::string> elsewhere) {
  if (input == output) return std::monostate{};
  const std::vector<disputed::Use> in = disputed::uses(input, elsewhere);
  if (in.empty()) return std::monostate{};
  const std::vector<disputed::Use> out = disputed::uses(output, elsewhere);
  for (std::size_t k = 0; k < in.size(); ++k) {
    if (k >= out.size() || in[k].macro != out[k].macro ||
        !same_spaced(disputed::rest_of_line(input, in[k]), disputed::rest_of_line(output, out[k]), false))
      return support::fail(disputed_at(input, in[k]));
  }
  return std::monostate{};
}

}  // namespace vlog_formatter::verify

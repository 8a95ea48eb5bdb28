#include "vlog_formatter/format.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/overloaded.h"
#include "vlog_formatter/internal/fmt.h"
#include "vlog_formatter/internal/verify.h"
#include "vlog_parser/lexer/line_index.h"
#include "vlog_parser/parser/parse.h"

namespace vlog_formatter::format {

namespace {

// The checks of a first output: it lexes as its input did, and `again`
// (the same formatting run on the output) gives it back unchanged.
template <typename Again>
support::Result<std::string, FormatError> verified(std::string_view text, std::string first, Again&& again) {
  auto same = verify::verify_equivalence(text, first);
  if (!same.ok()) return support::fail(FormatError{std::move(same).error()});
  support::Result<std::string, vlog_parser::Error> second = again(first);
  if (!second.ok()) {
    return support::fail(
        FormatError{verify::VerificationError{verify::error::NoLongerParses{std::move(second).error()}}});
  }
  auto stable = verify::verify_convergence(first, second.value());
  if (!stable.ok()) return support::fail(FormatError{std::move(stable).error()});
  return first;
}

}  // namespace

std::string FormatError::display() const {
  return std::visit(support::overloaded{
                        [](const vlog_parser::Error& e) { return e.display(); },
                        [](const verify::VerificationError& e) { return e.display(); },
                    },
                    kind);
}

namespace {

// `format_once` of `*source`, whose tokens are `tokens`, with the tokens of
// the result when the layout lexed it.
support::Result<Rendered, vlog_parser::Error> format_tokens(const vlog_parser::lexer::TokenList& tokens,
                                                            std::shared_ptr<const std::string> source,
                                                            const Options& options) {
  auto parsed = vlog_parser::parser::parse_strict(tokens, source);
  if (!parsed.ok()) return support::fail(std::move(parsed).error());
  const ast::SourceFile& file = parsed.value();
  doc::Arena arena;
  Fmt fmt(*source, fence::collect(*source, file), options, arena);
  fmt.set_source_tokens(tokens);
  Rendered rendered = render_checked(fmt, file, tokens);
  // A byte-order mark is not part of any token; it is written back where it stood.
  if (source->starts_with(kByteOrderMark)) {
    rendered.text = std::make_shared<const std::string>(std::string(kByteOrderMark) + *rendered.text);
    rendered.tokens.reset();
  }
  return rendered;
}

}  // namespace

support::Result<std::string, vlog_parser::Error> format_once(std::string_view text, const Options& options) {
  auto source = std::make_shared<const std::string>(text);
  auto tokens = vlog_parser::lexer::tokenize(*source);
  if (!tokens.ok()) return support::fail(vlog_parser::Error{std::move(tokens).error()});
  auto rendered = format_tokens(tokens.value(), std::move(source), options);
  if (!rendered.ok()) return support::fail(std::move(rendered).error());
  return std::string(*rendered.value().text);
}

// The steps of `verified`, with each text lexed once: its tokens serve both
// its parse and the proof that input and output lex alike.
support::Result<std::string, FormatError> format_file(std::string_view text, const Options& options) {
  auto source = std::make_shared<const std::string>(text);
  auto input = vlog_parser::lexer::tokenize(*source);
  if (!input.ok()) return support::fail(FormatError{vlog_parser::Error{std::move(input).error()}});
  auto first = format_tokens(input.value(), source, options);
  if (!first.ok()) return support::fail(FormatError{std::move(first).error()});
  const std::shared_ptr<const std::string> printed = first.value().text;
  // A text that formats to itself lexes alike, and formatting it again gives it again.
  if (*printed == text) return std::string(text);
  std::optional<vlog_parser::lexer::TokenList> output = std::move(first.value().tokens);
  if (!output) {
    auto lexed = vlog_parser::lexer::tokenize(*printed);
    if (!lexed.ok()) {
      return support::fail(FormatError{verify::VerificationError{
          verify::error::CannotReLex{std::move(lexed).error(), verify::Side::Output}}});
    }
    output = std::move(lexed).value();
  }
  auto same = verify::verify_equivalence(input.value(), *output);
  if (!same.ok()) return support::fail(FormatError{std::move(same).error()});
  auto second = format_tokens(*output, printed, options);
  if (!second.ok()) {
    return support::fail(
        FormatError{verify::VerificationError{verify::error::NoLongerParses{std::move(second).error()}}});
  }
  auto stable = verify::verify_convergence(*printed, *second.value().text);
  if (!stable.ok()) return support::fail(FormatError{std::move(stable).error()});
  return std::string(*printed);
}

support::Result<std::string, FormatError> format_lines(std::string_view text, const Options& options,
                                                       std::span<const LineRange> lines) {
  auto source = std::make_shared<const std::string>(text);
  auto parsed = vlog_parser::parse_source(source);
  if (!parsed.ok()) return support::fail(FormatError{std::move(parsed).error()});
  const ast::SourceFile& file = parsed.value();
  std::vector<fence::Region> fences = fence::collect(*source, file);
  // The one parse of the text both decides which items are laid out and lays them out.
  range::Planner planner(vlog_parser::line_index::LineIndex(*source), fences, *source,
                         range::Record{std::vector<LineRange>(lines.begin(), lines.end())});
  (void)planner.scope(file.items.span(), file.comments.span());
  std::string first = selected_layout(*source, file, std::move(fences), planner, options);
  return verified(text, std::move(first),
                  [&](std::string_view output) { return format_selected(output, options, planner.picks()); });
}

}  // namespace vlog_formatter::format

#include "vlog_linter/rules/no_trailing_whitespace.h"

#include "vlog_linter/rules/text_lines.h"

namespace vlog_linter::rules::no_trailing_whitespace {

std::string_view NoTrailingWhitespace::doc() const {
  return "Blanks at the end of a line are invisible in the editor, yet every diff and merge shows them, and "
         "they make reviews noisier than the change they belong to.\n\n"
         "The fix deletes the run of spaces and tabs at the end of the line. A carriage return is not "
         "treated as whitespace here. Whitespace inside a string literal is data and is left alone, and so "
         "are blanks after a backslash that ends a line of a directive: tools disagree on whether that "
         "backslash continues the directive, so the finding there has no fix.";
}

std::vector<violation::Violation> NoTrailingWhitespace::check(context::LintContext& ctx) const {
  std::vector<violation::Violation> out;
  const std::uint32_t lines = text_lines::line_count(ctx);
  for (std::uint32_t line = 1; line <= lines; ++line) {
    const std::string_view text = ctx.line_text(line);
    std::size_t keep = text.size();
    while (keep > 0 && (text[keep - 1] == ' ' || text[keep - 1] == '\t')) --keep;
    if (keep == text.size()) continue;
    const std::uint32_t start = text_lines::line_start(ctx, line);
    const violation::TextRange run{start + static_cast<std::uint32_t>(keep),
                                   start + static_cast<std::uint32_t>(text.size())};
    if (text_lines::overlaps_string(ctx.strings, run)) continue;
    // Tools part ways on a backslash that blanks follow at the end of a
    // directive line: some carry the directive on over them, some do not.
    // Deleting the blanks would make the second read as the first.
    const bool continues =
        keep > 0 && text[keep - 1] == '\\' && text_lines::inside_directive(ctx.tokens, run.start - 1);
    std::optional<violation::Fix> fix;
    if (!continues) fix = violation::Fix{{{run, std::string()}}, violation::Applicability::Safe};
    out.push_back({"trailing whitespace", std::move(fix), name(), run});
  }
  return out;
}

}  // namespace vlog_linter::rules::no_trailing_whitespace

/*
 * Finds tabs outside string literals and builds one finding per line, whose fix holds an edit for
 * each run of tabs. TabRuns walks a line and yields the runs as absolute ranges, and check()
 * filters them against the known strings before making edits. A line whose tabs all touch strings
 * yields nothing.
 */
#include "vlog_linter/rules/no_tabs.h"

#include "vlog_linter/rules/text_lines.h"

namespace vlog_linter::rules::no_tabs {

std::string_view NoTabs::doc() const {
  return "A tab has no fixed width: the same file renders differently in every editor, terminal and review "
         "tool, and indentation that lines up in one of them is ragged in the next. Indent with spaces.\n\n"
         "The fix replaces each tab of a line by as many spaces as the indent width (a run of three tabs "
         "becomes three indents); it does not expand to tab stops. Tabs anywhere in a line count, comments "
         "included, but tabs inside string literals are data and are left alone, wherever the string stands: "
         "in a macro definition (a `\"...`\" stringification too) or in a macro's arguments as well.";
}

// For a line `\t\tx` starting at offset 100, the first call returns 100 to 102 and leaves `pos_`
// at 2; the second finds no tab, moves `pos_` to the end and returns none, as do later calls.
std::optional<violation::TextRange> TabRuns::next() {
  const std::size_t first = line_.find('\t', pos_);
  if (first == std::string_view::npos) {
    pos_ = line_.size();
    return std::nullopt;
  }
  std::size_t last = first;
  while (last < line_.size() && line_[last] == '\t') ++last;
  pos_ = last;
  return violation::TextRange{line_start_ + static_cast<std::uint32_t>(first),
                              line_start_ + static_cast<std::uint32_t>(last)};
}

std::vector<violation::Violation> NoTabs::check(context::LintContext& ctx) const {
  std::vector<violation::Violation> out;
  // Most texts have no tab at all: one search of the whole text settles it.
  if (ctx.text.find('\t') == std::string_view::npos) return out;
  const std::uint32_t lines = text_lines::line_count(ctx);
  for (std::uint32_t line = 1; line <= lines; ++line) {
    const std::string_view text = ctx.line_text(line);
    if (text.find('\t') == std::string_view::npos) continue;
    TabRuns runs = tab_runs(text, text_lines::line_start(ctx, line));
    violation::Fix fix;
    while (auto run = runs.next()) {
      // Overlap is tested per run, so a tab that indents a line is still replaced when another tab
      // on that line lies in a string.
      if (text_lines::overlaps_string(ctx.strings, *run)) continue;
      // With an indent of 4, a run of two tabs becomes 8 spaces, whatever column it starts in.
      fix.edits.push_back({*run, std::string((run->end - run->start) * ctx.indent, ' ')});
    }
    if (fix.edits.empty()) continue;
    // Taken before `fix` is moved into the finding. It is the first run that survived the string
    // test, not necessarily the first tab of the line.
    const violation::TextRange first = fix.edits.front().range;
    out.push_back({"tab character; indent with spaces", std::move(fix), name(), first});
  }
  return out;
}

}  // namespace vlog_linter::rules::no_tabs

#pragma once

// Parses a small text as the server does (tokens, tolerant tree, line index)
// and lints it with chosen rules; findings are compared as their text dump.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_linter/context.h"
#include "vlog_linter/dump.h"
#include "vlog_linter/lint.h"
#include "vlog_linter/registry.h"
#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/lexer/line_index.h"
#include "vlog_parser/parser/parse.h"

namespace vlog_linter::testing {

// One parsed text; stays in place because contexts borrow from it.
class Parsed {
 public:
  explicit Parsed(std::string source)
      : text_(std::make_shared<const std::string>(std::move(source))),
        tokens_(lex(*text_)),
        parsed_(vlog_parser::parser::parse_tolerant(tokens_, text_)),
        lines_(*text_) {}
  Parsed(const Parsed&) = delete;
  Parsed& operator=(const Parsed&) = delete;

  const std::string& text() const { return *text_; }
  const vlog_parser::TolerantParse& parsed() const { return parsed_; }
  const vlog_parser::line_index::LineIndex& lines() const { return lines_; }

  context::LintContext context(const std::optional<std::string>& file_name = std::nullopt) const {
    // Two calls: g++ 12 warns falsely when an empty optional string is copied.
    if (!file_name)
      return context::LintContext::from_parse(*text_, tokens_.tokens(), parsed_.file, lines_, {});
    return context::LintContext::from_parse(*text_, tokens_.tokens(), parsed_.file, lines_, *file_name);
  }

  std::vector<violation::Violation> lint(const registry::RuleList& rules,
                                         const std::optional<std::string>& file_name = std::nullopt,
                                         std::size_t indent = 2) const {
    auto ctx = context(file_name);
    ctx.indent = indent;
    return vlog_linter::lint(ctx, rules);
  }

  std::string dump(const std::vector<violation::Violation>& found) const {
    return dump::findings(found, lines_);
  }

 private:
  static vlog_parser::lexer::TokenList lex(const std::string& text) {
    auto tokens = vlog_parser::lexer::tokenize(text);
    EXPECT_TRUE(tokens.ok()) << text;
    return tokens.ok() ? std::move(tokens).value() : vlog_parser::lexer::TokenList{};
  }

  std::shared_ptr<const std::string> text_;
  vlog_parser::lexer::TokenList tokens_;
  vlog_parser::TolerantParse parsed_;
  vlog_parser::line_index::LineIndex lines_;
};

// The registered rules with these ids, in the given order.
inline registry::RuleList rules(std::initializer_list<std::string_view> ids) {
  registry::RuleList out;
  for (const auto id : ids) {
    auto rule = registry::rule_by_name(id);
    EXPECT_NE(rule, nullptr) << id;
    if (rule) out.push_back(std::move(rule));
  }
  return out;
}

// One fixture row: a text (and file name) linted by some rules gives a dump.
struct Case {
  std::string_view label;
  std::optional<std::string> file_name;
  std::string source;
  std::string expected;  // dump::findings of the result
};

// Lints every row with `ids` and compares its dump; a failing row prints its input.
inline void check_cases(std::initializer_list<std::string_view> ids, const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    const Parsed p(c.source);
    EXPECT_EQ(p.dump(p.lint(rules(ids), c.file_name)), c.expected)
        << c.label << " (file " << c.file_name.value_or("<none>") << ")\n"
        << c.source;
  }
}

// `text` with every Safe fix of `found` applied; an edit that starts before
// the end of the previous one or ends past the text is skipped.
inline std::string apply_safe_fixes(const std::string& text, const std::vector<violation::Violation>& found) {
  std::vector<violation::Edit> edits;
  for (const auto& v : found) {
    if (!v.fix || v.fix->applicability != violation::Applicability::Safe) continue;
    edits.insert(edits.end(), v.fix->edits.begin(), v.fix->edits.end());
  }
  std::stable_sort(edits.begin(), edits.end(), [](const auto& a, const auto& b) {
    return a.range.start != b.range.start ? a.range.start < b.range.start : a.range.end < b.range.end;
  });
  std::string out;
  std::uint32_t at = 0;
  for (const auto& e : edits) {
    if (e.range.start < at || e.range.end > text.size() || e.range.start > e.range.end) continue;
    out.append(text, at, e.range.start - at);
    out += e.text;
    at = e.range.end;
  }
  out.append(text, at);
  return out;
}

}  // namespace vlog_linter::testing

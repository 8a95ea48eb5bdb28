/*
 * Turns waiver comments into entries and uses them to drop lint findings. `Waivers::parse` feeds
 * the comments one by one to a `Parser`, which keeps the starts still waiting for a stop and turns
 * the leftovers into spans to the end of the file in `finish`. Bad waivers don't stop parsing:
 * they become entries with an error text. `filter` then compares each finding's rule and starting
 * line with the entries, and records in them which waivers were used.
 */
#include "vlog_linter/waiver.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

#include "support/unicode.h"

namespace vlog_linter::waiver {

namespace {

using vlog_parser::token::Comment;

constexpr std::string_view kMalformed = "malformed waiver: expected `// tarvek: waive <rule-name>`";

// The comment's text without its markers, trimmed.
std::string_view body_of(std::string_view text) {
  if (text.starts_with("//")) {
    text.remove_prefix(2);
  } else if (text.starts_with("/*")) {
    text.remove_prefix(2);
    if (text.size() >= 2 && text.ends_with("*/")) text.remove_suffix(2);
  }
  return support::trim(text);
}

// At most three white-space separated words of `text`; `count` says how many were found.
struct Words {
  std::string_view word[3];
  int count = 0;
};

// Stops at the third word, so a count of 3 means three or more. That is enough for the caller,
// which accepts exactly two. The words are views into `text`.
Words split_words(std::string_view text) {
  Words words;
  std::size_t i = 0;
  // Also reports the byte length of the character at `at`, so both loops step over whole UTF-8
  // characters. That length must not be zero, or they would not advance.
  auto at_space = [&](std::size_t at, std::uint32_t& len) {
    const auto c = support::decode_utf8(text, at);
    len = c.length;
    return support::is_unicode_whitespace(c.code_point);
  };
  while (i < text.size() && words.count < 3) {
    std::uint32_t len = 0;
    if (at_space(i, len)) {
      i += len;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && !at_space(i, len)) i += len;
    words.word[words.count++] = text.substr(start, i - start);
  }
  return words;
}

struct OpenStart {
  std::string rule;
  std::uint32_t line;
  bool native;
  TextRange range;
};

class Parser {
 public:
  explicit Parser(const context::LintContext& ctx) : ctx_(ctx) {}

  void comment(const Comment& c) {
    std::string_view body = body_of(c.text);
    bool native = true;
    if (body.starts_with("tarvek:")) {
      // White space after the colon is optional: `tarvek:waive r` splits into the same two words
      // as `tarvek: waive r`.
      body.remove_prefix(7);
    } else if (body.starts_with("verilog_lint:")) {
      body.remove_prefix(13);
      native = false;
    } else {
      return;
    }
    const Words words = split_words(body);
    if (words.count == 0) return;
    const std::string_view verb = words.word[0];
    // An unknown verb is ignored, not reported. Only once the verb is recognised does a wrong word
    // count become an error, as in `waive` alone or `waive a b`.
    if (verb != "waive" && verb != "waive-start" && verb != "waive-stop") return;
    const TextRange range{c.start, c.end};
    if (words.count != 2) {
      add_error(std::string(kMalformed), range, native);
      return;
    }
    const std::string_view rule = words.word[1];
    if (verb == "waive") {
      waive_line(c, rule, native);
    } else if (verb == "waive-start") {
      open_.push_back({std::string(rule), line_of(c), native, range});
    } else {
      stop(c, rule, native);
    }
  }

  Waivers finish() {
    // Moves out of the parser's state, so this must be the last call on it.
    for (auto& start : open_) {
      out_.entries.push_back({std::move(start.rule), std::nullopt, start.range,
                              coverage::Span{start.line, kEndOfFile}, start.native});
    }
    return std::move(out_);
  }

 private:
  void waive_line(const Comment& c, std::string_view rule, bool native) {
    const auto [line, column] = ctx_.line_index->line_col(c.start);
    const std::string_view text = ctx_.line_text(line);
    const bool code_before =
        !support::trim(text.substr(0, std::min<std::size_t>(column - 1, text.size()))).empty();
    const std::uint32_t covered = code_before ? line : line + 1;
    out_.entries.push_back(
        {std::string(rule), std::nullopt, {c.start, c.end}, coverage::Line{covered}, native});
  }

  std::uint32_t line_of(const Comment& c) const { return ctx_.line_index->line_col(c.start).first; }

  void stop(const Comment& c, std::string_view rule, bool native) {
    // Searches from the latest start backwards, so nested spans of one rule close innermost first.
    // Spans of different rules may interleave. The prefixes are not compared; the entry keeps that
    // of the start.
    for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
      if (it->rule != rule) continue;
      OpenStart start = std::move(*it);
      // `std::next(it).base()` is the forward iterator to the element `it` refers to. The start
      // was moved out beforehand because `erase` destroys it, and the loop must not continue
      // afterwards, since `it` is no longer valid.
      open_.erase(std::next(it).base());
      out_.entries.push_back({std::move(start.rule), std::nullopt, start.range,
                              coverage::Span{start.line, line_of(c)}, start.native});
      return;
    }
    add_error(fmt::format("`waive-stop {}` has no matching `waive-start`", rule), {c.start, c.end}, native);
  }

  // Lines are 1-based, so `Line{0}` covers nothing.
  void add_error(std::string message, TextRange range, bool native) {
    out_.entries.push_back({std::string(), std::move(message), range, coverage::Line{0}, native});
  }

  const context::LintContext& ctx_;
  std::vector<OpenStart> open_;
  Waivers out_;
};

bool covers(const Coverage& coverage, std::uint32_t line) {
  if (const auto* one = std::get_if<coverage::Line>(&coverage)) return one->line == line;
  const auto& span = std::get<coverage::Span>(coverage);
  return span.first <= line && line <= span.last;
}

}  // namespace

Waivers Waivers::parse(std::span<const Comment> comments, const context::LintContext& ctx) {
  Parser parser(ctx);
  // Order matters: a `waive-stop` is matched only against starts already seen.
  for (const auto& c : comments) parser.comment(c);
  return parser.finish();
}

std::vector<violation::Violation> Waivers::filter(std::vector<violation::Violation> findings,
                                                  const context::LintContext& ctx) {
  if (entries.empty()) return findings;
  std::vector<violation::Violation> kept;
  kept.reserve(findings.size());
  for (auto& finding : findings) {
    const std::uint32_t line = ctx.line_index->line_col(finding.range.start).first;
    bool waived = false;
    for (auto& entry : entries) {
      if (entry.error || entry.rule != finding.rule || !covers(entry.coverage, line)) continue;
      // There is no `break` after a match: when a line waiver and a span both cover a finding,
      // both must be marked used.
      entry.used = true;
      waived = true;
    }
    if (!waived) kept.push_back(std::move(finding));
  }
  return kept;
}

}  // namespace vlog_linter::waiver

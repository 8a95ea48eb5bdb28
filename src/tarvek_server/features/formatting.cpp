// Formatting requests: whole documents, ranges, several ranges, and formatting before a save.

#include "tarvek_server/features/formatting.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "tarvek_core/discovery.h"
#include "tarvek_server/project/disputed_macros.h"
#include "tarvek_server/project/lone_crs.h"
#include "tarvek_server/project/sync.h"
#include "tarvek_server/protocol/line_ends.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "vlog_formatter/tool_reading.h"
#include "vlog_parser/lexer/line_index.h"

namespace tarvek_server::format {

namespace fmtr = vlog_formatter;

Discovered discover(const std::optional<std::string>& path) {
  if (!path) return {};
  tarvek_core::config::Discovery discovery;
  const std::string absolute = tarvek_core::config::Discovery::absolute(discovery.base(), *path);
  const std::size_t slash = absolute.find_last_of('/');
  if (slash == std::string::npos) return {};
  const std::string dir = slash == 0 ? std::string("/") : absolute.substr(0, slash);
  auto found = discovery.for_dir(dir);
  if (!found.ok()) return {{}, std::move(found).error()};
  return {std::move(found).value(), std::nullopt};
}

fmtr::format::Options resolve(const settings::ClientSettings& settings,
                              const std::optional<params::FormattingOptions>& request,
                              const tarvek_core::config::FileConfig& config) {
  fmtr::format::Options options{100, 2};
  if (settings.indent) {
    options.indent = *settings.indent;
  } else if (request && request->insert_spaces && request->tab_size >= 1 && request->tab_size <= 8) {
    options.indent = request->tab_size;
  }
  if (settings.line_length) options.width = *settings.line_length;
  if (config.indent) options.indent = static_cast<std::uint32_t>(*config.indent);
  if (config.line_length) options.width = static_cast<std::uint32_t>(*config.line_length);
  return options;
}

std::vector<fmtr::format::LineRange> line_ranges(std::span<const params::Range> ranges) {
  constexpr std::uint32_t kTop = std::numeric_limits<std::uint32_t>::max();
  auto one_based = [](std::uint32_t line) { return line == kTop ? kTop : line + 1; };
  std::vector<fmtr::format::LineRange> lines;
  lines.reserve(ranges.size());
  for (const params::Range& r : ranges) {
    const std::uint32_t first = one_based(r.start.line);
    std::uint32_t last =
        r.end.character == 0 && r.end.line > r.start.line ? r.end.line : one_based(r.end.line);
    lines.emplace_back(first, std::max(last, first));
  }
  std::sort(lines.begin(), lines.end());
  std::vector<fmtr::format::LineRange> merged;
  for (const auto& [first, last] : lines) {
    if (!merged.empty() && first <= one_based(merged.back().second)) {
      merged.back().second = std::max(merged.back().second, last);
    } else {
      merged.emplace_back(first, last);
    }
  }
  return merged;
}

namespace {

bool continuation(std::string_view text, std::size_t at) {
  return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

bool splits_crlf(std::string_view text, std::size_t at) {
  return at > 0 && at < text.size() && text[at - 1] == '\r' && text[at] == '\n';
}

server::FormattingOutcome failed(std::string message) {
  return {server::FormattingOutcome::Failed{std::move(message)}};
}

}  // namespace

protocol::TextEdit minimal_edit(const convert::Positions& positions, std::string_view before,
                                std::string_view after) {
  const std::size_t shorter = std::min(before.size(), after.size());
  std::size_t prefix = 0;
  while (prefix < shorter && before[prefix] == after[prefix]) ++prefix;
  // Positions snap back to the start of a character, and a "\r\n" is one
  // break: an end inside either would make the edit replace the wrong bytes.
  while (prefix > 0 && (continuation(before, prefix) || continuation(after, prefix) ||
                        splits_crlf(before, prefix) || splits_crlf(after, prefix))) {
    --prefix;
  }
  std::size_t suffix = 0;
  while (suffix < shorter - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
    ++suffix;
  }
  while (suffix > 0 &&
         (continuation(before, before.size() - suffix) || continuation(after, after.size() - suffix) ||
          splits_crlf(before, before.size() - suffix) || splits_crlf(after, after.size() - suffix))) {
    --suffix;
  }
  const auto end = static_cast<std::uint32_t>(before.size() - suffix);
  return protocol::TextEdit{
      convert::Range{positions.position(static_cast<std::uint32_t>(prefix)), positions.position(end)},
      std::string(after.substr(prefix, after.size() - suffix - prefix))};
}

namespace {

// The length of the line end ("\n", "\r\n" or a lone "\r") that starts at `at`; 0 when none does.
std::size_t line_end_at(std::string_view text, std::size_t at) {
  if (text[at] == '\n') return 1;
  if (text[at] != '\r') return 0;
  return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
}

// The length of the line end that ends at `at` and starts at or after `floor`; 0 when none does.
std::size_t line_end_before(std::string_view text, std::size_t at, std::size_t floor) {
  const char c = text[at - 1];
  if (c == '\r') return 1;  // a "\n" after it would have been taken with it
  if (c != '\n') return 0;
  return at >= floor + 2 && text[at - 2] == '\r' ? 2 : 1;
}

bool line_end_byte(char c) { return c == '\n' || c == '\r'; }

// Where `before` and `after` differ when every line end counts as one
// character and any two line ends as equal: [start, end) of each.
struct Changed {
  std::size_t before_start, before_end, after_start, after_end;
};

bool lone_cr(std::string_view text, std::size_t at, std::size_t length) {
  return length == 1 && text[at] == '\r';
}

bool same_kind(std::string_view a, std::size_t i, std::size_t x, std::string_view b, std::size_t j,
               std::size_t y) {
  return x == y && a[i] == b[j];
}

// Tools end a "//" comment, a directive and a backslash continuation only at
// a line feed: a lone "\r" there joins the next line to `line`.
bool kinds_interchangeable(std::string_view line, bool lone_cr_one, bool lone_cr_other) {
  if (!lone_cr_one && !lone_cr_other) return true;
  return line.find("//") == std::string_view::npos && line.find_first_of("`\\") == std::string_view::npos;
}

bool lone_cr_at(std::string_view text, std::size_t at) {
  return text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n');
}

// Whether tools to which a lone "\r" is no character (vlog_formatter/tool_reading.h)
// would read the text of `left` that ends at `end` and the text of `right`
// from `start`, with only lone "\r"s between them, as other tokens than with
// a blank between them: the lone "\r"s next to the two are gone as well.
bool joins_across(std::string_view left, std::size_t end, std::string_view right, std::size_t start) {
  while (end > 0 && lone_cr_at(left, end - 1)) --end;
  while (start < right.size() && lone_cr_at(right, start)) ++start;
  return vlog_formatter::tool_reading::joins(left.substr(0, end), right.substr(start));
}

// The same for the lone "\r" at `at` of `text` between the text around it.
bool joins_at(std::string_view text, std::size_t at) {
  return lone_cr_at(text, at) && joins_across(text, at, text, at + 1);
}

// `kinds_interchangeable`, and a lone "\r" of either kind joins no two
// tokens where it stands (`one_joins`, `other_joins`).
bool interchangeable(std::string_view line, bool lone_cr_one, bool lone_cr_other, bool one_joins,
                     bool other_joins) {
  return kinds_interchangeable(line, lone_cr_one, lone_cr_other) && !one_joins && !other_joins;
}

// The content of the line of `text` whose line end starts at `end`.
std::string_view line_ending_at(std::string_view text, std::size_t end) {
  const std::size_t found = text.find_last_of("\r\n", end == 0 ? std::string_view::npos : end - 1);
  const std::size_t start = end == 0 || found == std::string_view::npos ? 0 : found + 1;
  return text.substr(start, end - start);
}

// Whether replacing [start, end) of `text` by `inserted` puts a "\n" right
// after a lone "\r" kept before the span, where the two become one line end.
bool joins_before(std::string_view text, std::size_t start, std::size_t end, std::string_view inserted) {
  const char first = !inserted.empty() ? inserted.front() : end < text.size() ? text[end] : '\0';
  return (start != end || !inserted.empty()) && start > 0 && text[start - 1] == '\r' && first == '\n';
}

// The same after the span: a "\n" kept there right after a lone "\r".
bool joins_after(std::string_view text, std::size_t start, std::size_t end, std::string_view inserted) {
  const char last = !inserted.empty() ? inserted.back() : start > 0 ? text[start - 1] : '\0';
  return (start != end || !inserted.empty()) && end < text.size() && text[end] == '\n' && last == '\r';
}

bool holds_line_end(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// A line end of the document kept next to the span ends, in the result, the
// line the span leaves there. Where the formatter wrote another kind, the
// document's stays only when that line is the one it ended before and the
// kind cannot matter to it; otherwise the span takes it in, and the
// formatter's is written: a blank line's lone "\r" must not end the comment
// before it once the formatter drops the blank line.
void keep_line_ends_that_fit(std::string_view before, std::string_view after, Changed& c) {
  if (c.before_start > 0 && c.after_start > 0) {
    const std::size_t b = line_end_before(before, c.before_start, 0);
    const std::size_t a = line_end_before(after, c.after_start, 0);
    const std::size_t bs = c.before_start - b;
    const std::size_t as = c.after_start - a;
    // Kept, the document's line end stands between its line and the span's text.
    if (b != 0 && a != 0 && !same_kind(before, bs, b, after, as, a) &&
        !interchangeable(line_ending_at(before, bs), lone_cr(before, bs, b), lone_cr(after, as, a),
                         lone_cr(before, bs, b) && joins_across(before, bs, after, c.after_start),
                         joins_at(after, as))) {
      c.before_start = bs;
      c.after_start = as;
    }
  }
  if (c.before_end < before.size() && c.after_end < after.size()) {
    const std::size_t b = line_end_at(before, c.before_end);
    const std::size_t a = line_end_at(after, c.after_end);
    if (b == 0 || a == 0 || same_kind(before, c.before_end, b, after, c.after_end, a)) return;
    // Ending right at the line end, the span leaves nothing of the line it
    // ended unless it stays inside that line.
    const bool own_line = !holds_line_end(before.substr(c.before_start, c.before_end - c.before_start)) &&
                          !holds_line_end(after.substr(c.after_start, c.after_end - c.after_start));
    // Kept, the document's line end stands between the span's text and the line after it.
    const bool kept_lone = lone_cr(before, c.before_end, b);
    if (!own_line ||
        !interchangeable(line_ending_at(after, c.after_end), kept_lone, lone_cr(after, c.after_end, a),
                         kept_lone && joins_across(after, c.after_end, before, c.before_end + b),
                         joins_at(after, c.after_end))) {
      c.before_end += b;
      c.after_end += a;
    }
  }
}

Changed changed_lines_span(std::string_view before, std::string_view after) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < before.size() && j < after.size()) {
    const std::size_t b = line_end_at(before, i);
    const std::size_t a = line_end_at(after, j);
    if (b != 0 && a != 0) {
      i += b;
      j += a;
      continue;
    }
    if (b != 0 || a != 0 || before[i] != after[j]) break;
    ++i;
    ++j;
  }
  // Positions snap back to the start of a character: never end inside one.
  while (i > 0 && j > 0 && (continuation(before, i) || continuation(after, j)) &&
         before[i - 1] == after[j - 1] && !line_end_byte(before[i - 1])) {
    --i;
    --j;
  }
  std::size_t p = before.size();
  std::size_t q = after.size();
  while (p > i && q > j) {
    const std::size_t b = line_end_before(before, p, i);
    const std::size_t a = line_end_before(after, q, j);
    if (b != 0 && a != 0) {
      p -= b;
      q -= a;
      continue;
    }
    if (b != 0 || a != 0 || before[p - 1] != after[q - 1]) break;
    --p;
    --q;
  }
  while (p < before.size() && q < after.size() && (continuation(before, p) || continuation(after, q)) &&
         before[p] == after[q] && !line_end_byte(before[p])) {
    ++p;
    ++q;
  }
  Changed c{i, p, j, q};
  if (i == p && j == q) return c;
  keep_line_ends_that_fit(before, after, c);
  // A line end either side joined with one the span writes: the span takes it in.
  const auto inserted = [&] { return after.substr(c.after_start, c.after_end - c.after_start); };
  for (;;) {
    if (c.after_start > 0 && joins_before(before, c.before_start, c.before_end, inserted())) {
      c.before_start -= 1;
      c.after_start -= line_end_before(after, c.after_start, 0);
    } else if (c.after_end < after.size() && joins_after(before, c.before_start, c.before_end, inserted())) {
      c.before_end += 1;
      c.after_end += line_end_at(after, c.after_end);
    } else {
      break;
    }
  }
  return c;
}

}  // namespace

std::optional<protocol::TextEdit> lines_edit(const convert::Positions& positions, std::string_view before,
                                             std::string_view after, std::string_view style) {
  const Changed c = changed_lines_span(before, after);
  if (c.before_start == c.before_end && c.after_start == c.after_end) return std::nullopt;
  return protocol::TextEdit{
      convert::Range{positions.position(static_cast<std::uint32_t>(c.before_start)),
                     positions.position(static_cast<std::uint32_t>(c.before_end))},
      line_ends::in_style(std::string(after.substr(c.after_start, c.after_end - c.after_start)), style)};
}

bool reads_as(std::string_view text, std::string_view formatted) {
  std::size_t i = 0;
  std::size_t j = 0;
  std::size_t line = 0;  // where the line of `i` starts
  while (i < text.size() && j < formatted.size()) {
    const std::size_t x = line_end_at(text, i);
    const std::size_t y = line_end_at(formatted, j);
    if (x == 0 && y == 0) {
      if (text[i] != formatted[j]) return false;
      ++i;
      ++j;
      continue;
    }
    if (x == 0 || y == 0) return false;
    if (!same_kind(text, i, x, formatted, j, y) &&
        !interchangeable(text.substr(line, i - line), lone_cr(text, i, x), lone_cr(formatted, j, y),
                         joins_at(text, i), joins_at(formatted, j))) {
      return false;
    }
    i += x;
    j += y;
    line = i;
  }
  return i == text.size() && j == formatted.size();
}

namespace {

// Where the protocol's lines of `text` start, then the text's length.
std::vector<std::uint32_t> line_starts(std::string_view text) {
  std::vector<std::uint32_t> starts{0};
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t n = line_end_at(text, at);
    at += n == 0 ? 1 : n;
    if (n != 0) starts.push_back(static_cast<std::uint32_t>(at));
  }
  starts.push_back(static_cast<std::uint32_t>(text.size()));
  return starts;
}

// One edit that replaces the lines of `text` from the first to the last that
// do not read as the formatter's, counted from both ends, by the formatter's
// lines there, line ends and all: every line it keeps reads as the
// formatter's, so the result does too.
// With `lone_crs` a line whose line end is a lone "\r" in either text reads
// as the formatter's only when it is one in both.
protocol::TextEdit changed_lines_edit(const convert::Positions& positions, std::string_view text,
                                      std::string_view formatted, bool lone_crs) {
  const std::vector<std::uint32_t> a = line_starts(text);
  const std::vector<std::uint32_t> b = line_starts(formatted);
  const std::size_t n = a.size() - 1;
  const std::size_t m = b.size() - 1;
  const auto lone_end = [](std::string_view line) { return line.ends_with('\r'); };
  const auto same = [&](std::size_t k, std::size_t l) {
    const std::string_view x = text.substr(a[k], a[k + 1] - a[k]);
    const std::string_view y = formatted.substr(b[l], b[l + 1] - b[l]);
    return reads_as(x, y) && (!lone_crs || lone_end(x) == lone_end(y));
  };
  std::size_t head = 0;
  while (head < n && head < m && same(head, head)) ++head;
  std::size_t tail = 0;
  while (tail < n - head && tail < m - head && same(n - 1 - tail, m - 1 - tail)) ++tail;
  // A kept lone "\r" and a "\n" written next to it would make one line end.
  const auto inserted = [&] { return formatted.substr(b[head], b[m - tail] - b[head]); };
  for (;;) {
    if (joins_before(text, a[head], a[n - tail], inserted())) {
      --head;
    } else if (joins_after(text, a[head], a[n - tail], inserted())) {
      --tail;
    } else {
      break;
    }
  }
  return protocol::TextEdit{convert::Range{positions.position(a[head]), positions.position(a[n - tail])},
                            std::string(formatted.substr(b[head], b[m - tail] - b[head]))};
}

}  // namespace

namespace {

// `reads_as`, and the comment and directive lines that tools ending lines
// at "\n" alone read are those of `formatted`, and so are the tokens of tools
// to which a lone "\r" is no character: `reads_as` looks at one line at a
// time, while such a line may run on over lines that a lone "\r" ends.
bool reads_wholly_as(std::string_view text, std::string_view formatted) {
  if (text == formatted) return true;  // what an edit usually gives: no line-by-line reading
  if (!reads_as(text, formatted)) return false;
  if (!vlog_formatter::tool_reading::tools_may_part(text) &&
      !vlog_formatter::tool_reading::tools_may_part(formatted))
    return true;
  return !vlog_formatter::tool_reading::first_difference(text, formatted).has_value() &&
         vlog_formatter::tool_reading::same_tokens(text, formatted);
}

}  // namespace

std::optional<protocol::TextEdit> checked_edit(const convert::Positions& positions, std::string_view text,
                                               std::string_view formatted,
                                               std::optional<protocol::TextEdit> edit) {
  const auto gives_formatted = [&](const protocol::TextEdit& e) {
    const std::vector<params::ContentChange> change{{e.range, e.new_text}};
    return reads_wholly_as(sync::apply_changes(text, positions, change), formatted);
  };
  if (edit ? gives_formatted(*edit) : reads_wholly_as(text, formatted)) return edit;
  for (const bool lone_crs : {false, true}) {
    protocol::TextEdit lines = changed_lines_edit(positions, text, formatted, lone_crs);
    if (gives_formatted(lines)) return lines;
  }
  const convert::Range whole{{0, 0}, positions.position(static_cast<std::uint32_t>(text.size()))};
  return protocol::TextEdit{whole, std::string(formatted)};
}

std::optional<protocol::TextEdit> lines_edit(std::string_view before, std::string_view after,
                                             std::uint32_t line, std::string_view style) {
  const vlog_parser::line_index::LineIndex index(before);
  const convert::LineTable table(before);
  const convert::Positions positions(before, index, table);
  std::optional<protocol::TextEdit> edit =
      checked_edit(positions, before, after, lines_edit(positions, before, after, style));
  if (edit) {
    edit->range.start.line += line;
    edit->range.end.line += line;
  }
  return edit;
}

// The formatter writes the line ends most of the text's lines end with, and
// reads lines as the protocol counts them.
server::FormattingOutcome formatting(const state::Document& document, const fmtr::format::Options& options) {
  auto formatted = fmtr::format::format_file(*document.text, options);
  if (!formatted.ok()) return failed(formatted.error().display());
  if (formatted.value() == *document.text) return {server::FormattingOutcome::NoChange{}};
  const convert::Positions positions = document.positions();
  return {*checked_edit(positions, *document.text, formatted.value(),
                        minimal_edit(positions, *document.text, formatted.value()))};
}

server::FormattingOutcome ranges_formatting(const state::Document& document,
                                            const fmtr::format::Options& options,
                                            std::span<const params::Range> ranges) {
  if (ranges.empty()) return {server::FormattingOutcome::NoChange{}};
  auto formatted = fmtr::format::format_lines(*document.text, options, line_ranges(ranges));
  if (!formatted.ok()) return failed(formatted.error().display());
  if (formatted.value() == *document.text) return {server::FormattingOutcome::NoChange{}};
  // The formatter writes the line ends: those of the lines it did not lay
  // out as written, and of the others as `format_lines` says. The edit
  // writes them as they are and is held to the formatter's text.
  const convert::Positions positions = document.positions();
  auto edit = checked_edit(positions, *document.text, formatted.value(),
                           lines_edit(positions, *document.text, formatted.value(), "\n"));
  if (!edit) return {server::FormattingOutcome::NoChange{}};
  return {std::move(*edit)};
}

}  // namespace tarvek_server::format

namespace tarvek_server::server {

namespace {

// The steps every formatting request shares once its document is open: the
// configuration, the options (with the macros defined elsewhere that tools
// read differently), the pipeline, the one warning and the answer.
// A document with a lone "\r" is refused as a failed formatting is: no
// edits, and the sentence shown, which lets a save go on unchanged.
template <typename Pipeline>
Outcome format_request(RequestContext& cx, const std::string& uri, const state::Document& document,
                       const std::optional<params::FormattingOptions>& request, Pipeline&& pipeline) {
  format::Discovered discovered = format::discover(document.path);
  const std::vector<std::string> disputed = disputed_macros::elsewhere(cx.workspace(), document);
  auto options = format::resolve(cx.workspace().settings, request, discovered.config);
  options.disputed_elsewhere = disputed;
  std::optional<std::string> refused = lone_crs::refusal(cx.workspace(), uri, document);
  const FormattingOutcome result =
      refused ? FormattingOutcome{FormattingOutcome::Failed{std::move(*refused)}} : pipeline(options);
  cx.warn_about_config(uri, discovered.problem);
  return cx.edits(result);
}

}  // namespace

Outcome handle_formatting(RequestContext cx, const params::DocumentFormattingParams& p) {
  const state::Document* d = cx.workspace().document(p.text_document.uri);
  if (d == nullptr) return null_answer();
  return format_request(cx, p.text_document.uri, *d, p.options,
                        [&](const auto& options) { return format::formatting(*d, options); });
}

Outcome handle_range_formatting(RequestContext cx, const params::DocumentRangeFormattingParams& p) {
  const state::Document* d = cx.workspace().document(p.text_document.uri);
  if (d == nullptr) return null_answer();
  return format_request(cx, p.text_document.uri, *d, p.options, [&](const auto& options) {
    return format::ranges_formatting(*d, options, std::span<const params::Range>(&p.range, 1));
  });
}

Outcome handle_ranges_formatting(RequestContext cx, const format::RangesFormattingParams& p) {
  const state::Document* d = cx.workspace().document(p.text_document.uri);
  if (d == nullptr) return null_answer();
  return format_request(cx, p.text_document.uri, *d, p.options, [&](const auto& options) {
    return format::ranges_formatting(*d, options, p.ranges);
  });
}

Outcome handle_will_save_wait_until(RequestContext cx, const params::WillSaveTextDocumentParams& p) {
  if (!cx.workspace().settings.format_on_save) return null_answer();
  const state::Document* d = cx.workspace().document(p.text_document.uri);
  if (d == nullptr) return null_answer();
  return format_request(cx, p.text_document.uri, *d, std::nullopt,
                        [&](const auto& options) { return format::formatting(*d, options); });
}

}  // namespace tarvek_server::server

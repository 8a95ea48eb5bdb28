// Formatting requests: whole documents, ranges, several ranges, and formatting before a save.

#include "tarvek_server/features/formatting.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "tarvek_core/discovery.h"
#include "tarvek_server/protocol/line_ends.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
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
  return {i, p, j, q};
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

std::optional<protocol::TextEdit> lines_edit(std::string_view before, std::string_view after,
                                             std::uint32_t line, std::string_view style) {
  const vlog_parser::line_index::LineIndex index(before);
  const convert::LineTable table(before);
  std::optional<protocol::TextEdit> edit =
      lines_edit(convert::Positions(before, index, table), before, after, style);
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
  return {minimal_edit(document.positions(), *document.text, formatted.value())};
}

server::FormattingOutcome ranges_formatting(const state::Document& document,
                                            const fmtr::format::Options& options,
                                            std::span<const params::Range> ranges) {
  if (ranges.empty()) return {server::FormattingOutcome::NoChange{}};
  auto formatted = fmtr::format::format_lines(*document.text, options, line_ranges(ranges));
  if (!formatted.ok()) return failed(formatted.error().display());
  if (formatted.value() == *document.text) return {server::FormattingOutcome::NoChange{}};
  // The formatter writes every line end in the document's style; the lines
  // it did not lay out keep theirs as written, each line end of any kind
  // standing for one.
  auto edit = lines_edit(document.positions(), *document.text, formatted.value(),
                         line_ends::style_of(*document.text));
  if (!edit) return {server::FormattingOutcome::NoChange{}};
  return {std::move(*edit)};
}

}  // namespace tarvek_server::format

namespace tarvek_server::server {

namespace {

// The steps every formatting request shares once its document is open: the
// configuration, the options, the pipeline, the one warning and the answer.
template <typename Pipeline>
Outcome format_request(RequestContext& cx, const std::string& uri, const state::Document& document,
                       const std::optional<params::FormattingOptions>& request, Pipeline&& pipeline) {
  format::Discovered discovered = format::discover(document.path);
  const auto options = format::resolve(cx.workspace().settings, request, discovered.config);
  const FormattingOutcome result = pipeline(options);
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

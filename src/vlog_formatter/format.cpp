#include "vlog_formatter/format.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/overloaded.h"
#include "vlog_formatter/internal/fmt.h"
#include "vlog_formatter/internal/verify.h"
#include "vlog_formatter/internal/written_ends.h"
#include "vlog_parser/lexer/line_ends.h"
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
  rendered.copied = fmt.copied_stretches();
  // A byte-order mark is not part of any token; it is written back where it stood.
  if (source->starts_with(kByteOrderMark)) {
    rendered.text = std::make_shared<const std::string>(std::string(kByteOrderMark) + *rendered.text);
    rendered.tokens.reset();
  }
  return rendered;
}

// Whether `offset` lies inside a token or a comment of `list`.
bool inside_token(const vlog_parser::lexer::TokenList& list, std::uint32_t offset) {
  const auto tokens = list.tokens();
  // The token that ends after `offset`, and the comments standing before it.
  const auto it =
      std::upper_bound(tokens.begin(), tokens.end(), offset,
                       [](std::uint32_t o, const vlog_parser::token::Token& t) { return o < t.end; });
  if (it == tokens.end()) return false;
  if (it->start <= offset) return true;
  const auto within = [&](const vlog_parser::token::Comment& c) {
    return c.start <= offset && offset < c.end;
  };
  // The last leading comment that starts at or before `offset`: a token may
  // lead a whole file of comments, and this runs once for each lone "\r".
  const auto leading = it->leading();
  const auto after =
      std::upper_bound(leading.begin(), leading.end(), offset,
                       [](std::uint32_t o, const vlog_parser::token::Comment& c) { return o < c.start; });
  if (after != leading.begin() && within(*std::prev(after))) return true;
  if (it == tokens.begin()) return false;
  const vlog_parser::token::Comment* trailing = std::prev(it)->trailing();
  return trailing != nullptr && within(*trailing);
}

// `text` with the line ends the layout reads, whose lines (only "\n" ends
// one there) are the editor's lines of `text`, one for one, each with its
// content: every "\r\n" and lone "\r" written "\n", but, in a text that
// most lines do not end with a lone "\r", one that is data inside a token or
// comment or that ends a line comment or directive with more text after it
// on its line (the result keeps it as written). A lone "\r" kept so is
// never left before a "\n", which would make the two one line end.
std::string laid_by_editor_lines(std::string_view text, std::string_view style) {
  if (style == "\r" || !vlog_parser::line_ends::has_lone_cr(text)) {
    return vlog_parser::line_ends::with_lf(text, style == "\r");
  }
  std::vector<std::uint32_t> kept;
  if (auto tokens = vlog_parser::lexer::tokenize(text); tokens.ok()) {
    kept = verify::ending_lone_crs(tokens.value(), text);
    for (std::size_t i = text.find('\r'); i != std::string_view::npos; i = text.find('\r', i + 1)) {
      const auto at = static_cast<std::uint32_t>(i);
      if ((i + 1 == text.size() || text[i + 1] != '\n') && inside_token(tokens.value(), at))
        kept.push_back(at);
    }
    std::sort(kept.begin(), kept.end());
  }
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else if (i + 1 == text.size() || text[i + 1] != '\n') {
      out += std::binary_search(kept.begin(), kept.end(), static_cast<std::uint32_t>(i)) ? '\r' : '\n';
    }
  }
  for (std::size_t i = out.size(); i-- > 1;) {
    if (out[i] == '\n' && out[i - 1] == '\r') out[i - 1] = '\n';
  }
  return out;
}

// A layout, with "\n" line ends, and what it copied as written of the text it read.
struct Laid {
  std::string text;
  std::vector<Stretch> copied;
};

// `run` over `text` with the line ends the layout reads, and its result
// written with the line end most of the text's lines end with, or, in a
// text with a lone "\r", with the line ends the text had where the layout
// keeps a line break (`written_ends`).
template <typename E, typename Run>
support::Result<std::string, E> in_line_ends(std::string_view text, Run&& run) {
  const bool crs = text.find('\r') != std::string_view::npos;
  const std::string_view style = crs ? vlog_parser::line_ends::dominant(text) : std::string_view("\n");
  const std::string laid = crs ? laid_by_editor_lines(text, style) : std::string();
  auto out = run(crs ? std::string_view(laid) : text);
  if (!out.ok()) return support::fail(std::move(out).error());
  if (!crs) return std::move(out.value().text);
  return written_ends::written(text, laid, std::move(out.value().text), style, out.value().copied, false);
}

// `out` when tools that end lines at "\n" alone read its comment and
// directive lines as they read those of `text` (a lone "\r" that ends one
// with more on its line still does), and, a lone "\r" being no character to
// some of them, the same tokens; and the line after each use of a macro
// tools read differently holds what it held. The proofs read the texts as written: the
// line ends the layout read are not those the result goes back with.
support::Result<std::string, FormatError> read_alike(std::string_view text, const Options& options,
                                                     support::Result<std::string, FormatError> out) {
  if (!out.ok()) return out;
  auto breaks = verify::verify_lone_crs(text, out.value());
  if (!breaks.ok()) return support::fail(FormatError{std::move(breaks).error()});
  auto read = verify::verify_tool_reading(text, out.value());
  if (!read.ok()) return support::fail(FormatError{std::move(read).error()});
  auto tokens = verify::verify_tool_tokens(text, out.value());
  if (!tokens.ok()) return support::fail(FormatError{std::move(tokens).error()});
  auto disputed = verify::verify_disputed(text, out.value(), options.disputed_elsewhere);
  if (!disputed.ok()) return support::fail(FormatError{std::move(disputed).error()});
  return out;
}

support::Result<Laid, vlog_parser::Error> format_laid_once(std::string_view text, const Options& options) {
  auto source = std::make_shared<const std::string>(text);
  auto tokens = vlog_parser::lexer::tokenize(*source);
  if (!tokens.ok()) return support::fail(vlog_parser::Error{std::move(tokens).error()});
  auto rendered = format_tokens(tokens.value(), std::move(source), options);
  if (!rendered.ok()) return support::fail(std::move(rendered).error());
  return Laid{std::string(*rendered.value().text), std::move(rendered.value().copied)};
}

// Editor lines (a lone "\r" ends one) as the text's own lines, which only
// "\n" ends: each range from the line of its first line's start to the line
// of its last line's start, merged again where they now meet.
std::vector<LineRange> own_lines(std::string_view text, std::span<const LineRange> lines) {
  if (!vlog_parser::line_ends::has_lone_cr(text)) return {lines.begin(), lines.end()};
  const std::vector<std::uint32_t> starts = vlog_parser::line_ends::editor_line_starts(text);
  const vlog_parser::line_index::LineIndex index(text);
  auto own = [&](std::uint32_t line) {
    return line == 0 || line > starts.size() ? line : index.line_col(starts[line - 1]).first;
  };
  std::vector<LineRange> out;
  for (const auto& [first, last] : lines) {
    const LineRange mapped{own(first), own(last)};
    if (!out.empty() && mapped.first - 1 <= out.back().second) {
      out.back().second = std::max(out.back().second, mapped.second);
    } else {
      out.push_back(mapped);
    }
  }
  return out;
}

support::Result<Laid, FormatError> format_laid_file(std::string_view text, const Options& options);
support::Result<Laid, FormatError> format_laid_lines(std::string_view text, const Options& options,
                                                     std::span<const LineRange> lines);

}  // namespace

support::Result<std::string, vlog_parser::Error> format_once(std::string_view text, const Options& options) {
  return in_line_ends<vlog_parser::Error>(
      text, [&](std::string_view laid) { return format_laid_once(laid, options); });
}

support::Result<std::string, FormatError> format_file(std::string_view text, const Options& options) {
  return read_alike(text, options, in_line_ends<FormatError>(text, [&](std::string_view laid) {
                      return format_laid_file(laid, options);
                    }));
}

support::Result<std::string, FormatError> format_lines(std::string_view text, const Options& options,
                                                       std::span<const LineRange> lines) {
  auto run = [&](std::string_view laid) { return format_laid_lines(laid, options, own_lines(laid, lines)); };
  if (text.find('\r') == std::string_view::npos) {
    auto out = run(text);
    if (!out.ok()) return support::fail(std::move(out).error());
    return read_alike(text, options, std::move(out.value().text));
  }
  // Every line end stays as written where the layout keeps its line break,
  // those of the lines it does not lay out among them.
  const std::string_view style = vlog_parser::line_ends::dominant(text);
  const std::string laid = laid_by_editor_lines(text, style);
  auto out = run(laid);
  if (!out.ok()) return support::fail(std::move(out).error());
  return read_alike(
      text, options,
      written_ends::written(text, laid, std::move(out.value().text), style, out.value().copied, true));
}

namespace {

// The steps of `verified`, with each text lexed once: its tokens serve both
// its parse and the proof that input and output lex alike.
support::Result<Laid, FormatError> format_laid_file(std::string_view text, const Options& options) {
  auto source = std::make_shared<const std::string>(text);
  auto input = vlog_parser::lexer::tokenize(*source);
  if (!input.ok()) return support::fail(FormatError{vlog_parser::Error{std::move(input).error()}});
  auto first = format_tokens(input.value(), source, options);
  if (!first.ok()) return support::fail(FormatError{std::move(first).error()});
  const std::shared_ptr<const std::string> printed = first.value().text;
  std::vector<Stretch> copied = std::move(first.value().copied);
  // A text that formats to itself lexes alike, and formatting it again gives it again.
  if (*printed == text) return Laid{std::string(text), std::move(copied)};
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
  return Laid{std::string(*printed), std::move(copied)};
}

support::Result<Laid, FormatError> format_laid_lines(std::string_view text, const Options& options,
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
  std::vector<Stretch> copied;
  std::string first = selected_layout(*source, file, std::move(fences), planner, options, &copied);
  auto checked = verified(text, std::move(first), [&](std::string_view output) {
    return format_selected(output, options, planner.picks());
  });
  if (!checked.ok()) return support::fail(std::move(checked).error());
  return Laid{std::move(checked).value(), std::move(copied)};
}

}  // namespace

}  // namespace vlog_formatter::format

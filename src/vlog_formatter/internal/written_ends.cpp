#include "vlog_formatter/internal/written_ends.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "vlog_formatter/tool_reading.h"
#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/lexer/line_ends.h"

namespace vlog_formatter::written_ends {

namespace {

struct Span {
  std::uint32_t start;
  std::uint32_t end;
};

// Every token and comment of `list` in text order; the end-of-text token aside.
std::vector<Span> items(const vlog_parser::lexer::TokenList& list) {
  std::vector<Span> out;
  out.reserve(list.size() * 2);
  for (const auto& t : list.tokens()) {
    for (const auto& c : t.leading()) out.push_back({c.start, c.end});
    if (t.kind == vlog_parser::token::TokenKind::Eof) break;
    out.push_back({t.start, t.end});
    if (const auto* c = t.trailing()) out.push_back({c->start, c->end});
  }
  return out;
}

// What the line ends between two items must be: `style`, lone "\r"s, or first `end`.
enum class Gap : std::uint8_t { Free, Inside, Ended };

struct Gaps {
  std::vector<Gap> kinds;              // gap i lies before item i; the last one after every item
  std::vector<std::string_view> ends;  // the line end of an Ended gap
};

// The gaps of `original`, whose items are `spans`, that its stretches
// (as tools read them) cross or end in.
Gaps gaps_of(std::string_view original, const std::vector<tool_reading::Stretch>& stretches,
             const std::vector<Span>& spans, std::string_view style) {
  Gaps gaps{std::vector<Gap>(spans.size() + 1, Gap::Free), std::vector<std::string_view>(spans.size() + 1)};
  const auto gap_start = [&](std::size_t g) { return g == 0 ? 0U : spans[g - 1].end; };
  const auto gap_end = [&](std::size_t g) {
    return g < spans.size() ? spans[g].start : static_cast<std::uint32_t>(original.size());
  };
  for (const tool_reading::Stretch& s : stretches) {
    // The first gap after the item where the stretch starts.
    auto it = std::upper_bound(spans.begin(), spans.end(), s.start,
                               [](std::uint32_t o, const Span& sp) { return o < sp.start; });
    for (auto g = static_cast<std::size_t>(it - spans.begin()); g <= spans.size(); ++g) {
      if (g > 0 && s.end < gap_start(g)) break;  // it ends inside an item: nothing to keep
      if (s.end >= gap_end(g) && g < spans.size()) {
        gaps.kinds[g] = Gap::Inside;
        continue;
      }
      if (s.end == original.size()) {
        gaps.kinds[g] = Gap::Inside;
        break;
      }
      gaps.kinds[g] = Gap::Ended;
      const bool crlf = s.end > 0 && original[s.end - 1] == '\r';
      gaps.ends[g] = style != "\r" ? style : crlf ? std::string_view("\r\n") : std::string_view("\n");
      break;
    }
  }
  return gaps;
}

// Whether `style` alone could make tools read a stretch otherwise: one
// holds a lone "\r", or a line feed ends one where `style` is a lone "\r".
bool styled_may_differ(std::string_view original, const std::vector<tool_reading::Stretch>& stretches,
                       std::string_view style) {
  return std::any_of(stretches.begin(), stretches.end(), [&](const tool_reading::Stretch& s) {
    if (style == "\r" && s.end < original.size()) return true;
    // The "\r" of a "\r\n" that ends the stretch lies inside it.
    const std::size_t last = s.end < original.size() && original[s.end - 1] == '\r' ? s.end - 1 : s.end;
    return vlog_parser::line_ends::has_lone_cr(original.substr(s.start, last - s.start));
  });
}

// Each line end inside `text` in order: "\n", "\r\n" or a lone "\r".
std::vector<std::string_view> line_ends_in(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      out.emplace_back("\n");
    } else if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out.emplace_back("\r\n");
      ++i;
    } else if (text[i] == '\r') {
      out.emplace_back("\r");
    }
  }
  return out;
}

// Where lone "\r"s are the style, the line ends inside an item (a
// directive's continuation lines, a block comment, a macro use across lines)
// keep the line feeds `original` wrote there, each "\n" of the layout's item
// paired in order with one line end of `original`'s when they are as many.
class Inner {
 public:
  Inner(std::string_view original, std::string_view laid, const std::vector<Span>& in,
        const std::vector<Span>& out)
      : original_(original), laid_(laid), in_(in), out_(out) {}

  // The line end for the next "\n" inside item `g`.
  std::string_view next(std::size_t g) {
    if (g != item_) {
      item_ = g;
      next_ = 0;
      ends_ = line_ends_in(original_.substr(in_[g].start, in_[g].end - in_[g].start));
      const std::string_view laid = laid_.substr(out_[g].start, out_[g].end - out_[g].start);
      if (static_cast<std::size_t>(std::count(laid.begin(), laid.end(), '\n')) != ends_.size()) ends_.clear();
    }
    const std::string_view end = next_ < ends_.size() ? ends_[next_] : std::string_view("\r");
    ++next_;
    return end;
  }

 private:
  std::string_view original_;
  std::string_view laid_;
  const std::vector<Span>& in_;
  const std::vector<Span>& out_;
  std::size_t item_ = SIZE_MAX;
  std::size_t next_ = 0;
  std::vector<std::string_view> ends_;
};

}  // namespace

std::string written(std::string_view original, std::string laid_text, std::string_view style) {
  const auto plain = [&] { return vlog_parser::line_ends::in_style(std::move(laid_text), style); };
  if (original.find('\r') == std::string_view::npos) return plain();
  // Without a lone "\r" (a "\r\n" text, say) no stretch holds one, and a
  // style other than a lone "\r" carries none on: no scan for stretches.
  if (style != "\r" && !vlog_parser::line_ends::has_lone_cr(original)) return plain();
  const std::string_view laid = laid_text;
  const std::vector<tool_reading::Stretch> stretches = tool_reading::stretches(original);
  if (!styled_may_differ(original, stretches, style)) return plain();
  auto before = vlog_parser::lexer::tokenize(original);
  auto after = vlog_parser::lexer::tokenize(laid);
  if (!before.ok() || !after.ok()) return plain();
  const std::vector<Span> in = items(before.value());
  const std::vector<Span> out = items(after.value());
  if (in.size() != out.size()) return plain();
  const Gaps gaps = gaps_of(original, stretches, in, style);
  Inner inner(original, laid, in, out);
  std::string text;
  text.reserve(laid.size() + laid.size() / 16);
  std::size_t g = 0;             // the gap or item `p` is in: gap g lies before item g
  std::size_t ended = SIZE_MAX;  // the Ended gap whose line end is written
  for (std::size_t p = 0; p < laid.size(); ++p) {
    const char c = laid[p];
    if (c != '\n' || (p > 0 && laid[p - 1] == '\r')) {
      text += c;
      continue;
    }
    while (g < out.size() && out[g].end <= p) ++g;
    const bool in_item = g < out.size() && out[g].start <= p;
    const Gap kind = in_item ? Gap::Free : gaps.kinds[g];
    if (in_item && style == "\r") {
      text += inner.next(g);
    } else if (kind == Gap::Inside) {
      text += '\r';
    } else if (kind == Gap::Ended && ended != g) {
      text += gaps.ends[g];
      ended = g;
    } else {
      text += style;
    }
  }
  return text;
}

}  // namespace vlog_formatter::written_ends

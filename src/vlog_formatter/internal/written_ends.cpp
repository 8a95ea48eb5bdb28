#include "vlog_formatter/internal/written_ends.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "support/unicode.h"
#include "vlog_formatter/tool_reading.h"
#include "vlog_parser/lexer/line_ends.h"

namespace vlog_formatter::written_ends {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

// The length of the white space character at `at` of `text`; 0 when there is none.
std::size_t white_at(std::string_view text, std::size_t at) {
  const auto c = static_cast<unsigned char>(text[at]);
  if (c < 0x80) return blank(static_cast<char>(c)) || c == '\n' || c == '\r' ? 1 : 0;
  const support::DecodedChar d = support::decode_utf8(text, at);
  return support::is_unicode_whitespace(d.code_point) ? d.length : 0;
}

// The end of the run of white space that starts at `at`.
std::size_t run_end(std::string_view text, std::size_t at) {
  while (at < text.size()) {
    const std::size_t n = white_at(text, at);
    if (n == 0) break;
    at += n;
  }
  return at;
}

// The length of the line end at `at` of `text`: 1 for "\n" and a lone "\r", 2 for "\r\n", else 0.
std::size_t line_end_at(std::string_view text, std::size_t at) {
  if (text[at] == '\n') return 1;
  if (text[at] != '\r') return 0;
  return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
}

// Each line end of `run` in order: "\n", "\r\n" or a lone "\r".
std::vector<std::string_view> line_ends_in(std::string_view run) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < run.size();) {
    const std::size_t n = line_end_at(run, i);
    if (n != 0) out.push_back(run.substr(i, n));
    i += n == 0 ? 1 : n;
  }
  return out;
}

// Whether every line of `text` ends alike, in "\n" or in "\r\n": then each
// line end the text had is the one its style writes, and none is a lone "\r".
bool one_kind_without_lone_crs(std::string_view text) {
  const auto crs = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r'));
  if (crs == 0) return true;
  const auto lfs = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  return crs == lfs && !vlog_parser::line_ends::has_lone_cr(text);
}

// How tools that end lines at "\n" alone read a run of white space of the
// original text: outside any "//" comment or directive line, inside one
// that goes on past it, or ending one at a line end inside it.
struct ToolRun {
  enum class Kind : std::uint8_t { Free, Inside, Ended } kind = Kind::Free;
  std::string_view end;    // Ended: the line end that ends the line, "\n" or "\r\n"
  bool directive = false;  // Inside: a directive line, whose blanks part its tokens
};

// The runs of one text, asked in text order.
class ToolLines {
 public:
  explicit ToolLines(std::string_view text) : text_(text), stretches_(tool_reading::stretches(text)) {}

  ToolRun at(std::size_t start, std::size_t end) {
    while (next_ < stretches_.size() && stretches_[next_].start < start) ++next_;
    if (next_ == 0) return {};
    const tool_reading::Stretch& s = stretches_[next_ - 1];
    if (s.end >= end) return {ToolRun::Kind::Inside, {}, s.directive};
    // A directive that code follows on its line ends where its own syntax
    // does, before that code: the run after it is the design's.
    if (s.end < start || (s.end < text_.size() && text_[s.end] != '\n')) return {};
    const bool crlf = s.end > start && text_[s.end - 1] == '\r';
    return {ToolRun::Kind::Ended, crlf ? std::string_view("\r\n") : std::string_view("\n")};
  }

 private:
  std::string_view text_;
  std::vector<tool_reading::Stretch> stretches_;
  std::size_t next_ = 0;
};

struct Range {
  std::size_t start;
  std::size_t end;
};

// The walk of `written` over the three texts, character by character.
class Writer {
 public:
  Writer(std::string_view original, std::string_view read, std::string_view laid, std::string_view style,
         std::span<const Copied> copied)
      : original_(original), read_(read), laid_(laid), style_(style), copied_(copied), tools_(original) {}

  std::optional<std::string> run() {
    std::string out;
    out.reserve(laid_.size() + laid_.size() / 16);
    std::size_t o = 0;
    std::size_t r = 0;
    std::size_t l = 0;
    for (;;) {
      const std::size_t oe = run_end(original_, o);
      const std::size_t re = run_end(read_, r);
      const std::size_t le = run_end(laid_, l);
      write_run(out, {o, oe}, {r, re}, {l, le});
      o = oe;
      r = re;
      l = le;
      if (l == laid_.size()) {
        if (r != read_.size() || o != original_.size()) return std::nullopt;
        return out;
      }
      const char c = laid_[l];
      if (r < read_.size() && c == read_[r]) {
        if (o == original_.size() || original_[o] != c) return std::nullopt;
        out += c;
        star_ = c == '*' && open_ ? Star::Closing : Star::None;
        open_ = false;
        at_ = c == '@';
        ++o;
        ++r;
        ++l;
      } else if (c == '(' && at_ && r < read_.size() && read_[r] == '*') {
        // "@*" written "@(*)": the parentheses stand for nothing of the text.
        out += c;
        open_ = true;
        at_ = false;
        ++l;
      } else if (c == ')' && star_ == Star::Closing) {
        out += c;
        star_ = Star::None;
        ++l;
      } else {
        return std::nullopt;
      }
    }
  }

 private:
  enum class Star : std::uint8_t { None, Closing };

  bool copied_at(std::size_t offset) const {
    const auto it = std::upper_bound(copied_.begin(), copied_.end(), offset,
                                     [](std::size_t at, const Copied& c) { return at < c.first; });
    return it != copied_.begin() && offset < std::prev(it)->second;
  }

  // One run of white space of the layout, `l`, which stands where `o` and `r` stand in the other two.
  void write_run(std::string& out, Range o, Range r, Range l) {
    const std::string_view laid = laid_.substr(l.start, l.end - l.start);
    const std::string_view read = read_.substr(r.start, r.end - r.start);
    const std::string_view original = original_.substr(o.start, o.end - o.start);
    const ToolRun tools = tools_.at(o.start, o.end);
    const bool inside_directive = tools.kind == ToolRun::Kind::Inside && tools.directive;
    if (laid.find_first_of("\r\n") == std::string_view::npos) {
      // Within a directive's line as tools read it, whether two tokens touch
      // is the directive's own text: where the layout keeps the line whole
      // but parts or joins them, they stay as written.
      const bool keep = inside_directive && original.find_first_of("\r\n") == std::string_view::npos &&
                        original.empty() != laid.empty();
      out += keep ? original : laid;
      return;
    }
    if (laid == read) {
      out += original;
      return;
    }
    const std::vector<std::string_view> had = line_ends_in(original);
    std::vector<std::string_view> ends = line_ends_in(laid);
    const std::string_view fresh = tools.kind == ToolRun::Kind::Inside ? std::string_view("\r") : style_;
    for (std::size_t i = 0; i < ends.size(); ++i) {
      // A lone "\r" the layout kept from the text stays one.
      ends[i] = i < had.size() ? had[i] : ends[i] == "\r" ? ends[i] : fresh;
    }
    const bool feeds =
        std::any_of(ends.begin(), ends.end(), [](std::string_view e) { return e.ends_with('\n'); });
    // The first line end ends the line before it: a copied line's stays as written.
    const bool first_laid = had.empty() || r.start == 0 || !copied_at(r.start - 1);
    if (first_laid && !feeds && tools.kind == ToolRun::Kind::Ended) ends[0] = tools.end;
    if (first_laid && !feeds && tools.kind == ToolRun::Kind::Free && joined(laid, original, l))
      ends[0] = style_.find('\n') != std::string_view::npos ? style_ : std::string_view("\r\n");
    // A copied line, or a line that a directive goes on past for tools,
    // keeps the blanks that ended it, and a directive's line the blanks that
    // opened the next line where the layout leaves none: there they part
    // the tokens around the line end.
    const bool read_on = inside_directive || (!first_laid && tools.kind == ToolRun::Kind::Free);
    const bool bare = std::all_of(laid.begin(), laid.end(), [](char c) { return c == '\r' || c == '\n'; });
    std::string_view opening;
    if (read_on && bare) {
      std::size_t b = 0;
      while (b < original.size() && blank(original[b])) ++b;
      std::size_t e = original.size();
      while (e > b && blank(original[e - 1])) --e;
      if (b > 0 && b < original.size() && line_end_at(original, b) != 0) out += original.substr(0, b);
      if (inside_directive && e < original.size()) {
        opening = original.substr(e);
      } else if (inside_directive && b == original.size()) {
        out += original;  // the layout breaks a line tools read whole
      }
    }
    std::size_t next = 0;
    for (std::size_t i = 0; i < laid.size();) {
      const std::size_t n = line_end_at(laid, i);
      if (n == 0) {
        out += laid[i++];
      } else {
        out += ends[next++];
        i += n;
      }
    }
    out += opening;
  }

  // Whether the run `l` of the layout, its line ends all lone "\r"s, would
  // join the tokens around it for tools that delete those, where the
  // original run between them, `original`, kept them apart.
  bool joined(std::string_view laid, std::string_view original, Range l) const {
    if (l.start == 0 || l.end == laid_.size()) return false;
    if (std::any_of(laid.begin(), laid.end(), [](char c) { return c != '\r' && c != '\n'; })) return false;
    const bool apart = std::any_of(original.begin(), original.end(), [](char c) { return c != '\r'; });
    return apart && tool_reading::joins(laid_.substr(0, l.start), laid_.substr(l.end));
  }

  std::string_view original_;
  std::string_view read_;
  std::string_view laid_;
  std::string_view style_;
  std::span<const Copied> copied_;
  ToolLines tools_;
  bool at_ = false;    // the last character written was "@"
  bool open_ = false;  // the last character written was a "(" the layout added after "@"
  Star star_ = Star::None;
};

}  // namespace

std::string written(std::string_view original, std::string_view read, std::string laid,
                    std::string_view style, std::span<const Copied> copied, bool selected) {
  const auto plain = [&] { return vlog_parser::line_ends::in_style(std::move(laid), style); };
  if (!selected && !vlog_parser::line_ends::has_lone_cr(original)) return plain();
  if (one_kind_without_lone_crs(original)) return plain();
  std::optional<std::string> out = Writer(original, read, laid, style, copied).run();
  if (!out) return plain();
  // A whole file whose result has no lone "\r" left is written as one
  // without any would be: in one kind of line end, the one most lines of
  // the result end with, so that formatting it again changes nothing.
  if (!selected && !vlog_parser::line_ends::has_lone_cr(*out))
    return vlog_parser::line_ends::in_style(std::move(laid), vlog_parser::line_ends::dominant(*out));
  return std::move(*out);
}

}  // namespace vlog_formatter::written_ends

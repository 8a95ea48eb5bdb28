#include "vlog_formatter/internal/verify.h"

#include <fmt/format.h>

#include <algorithm>
#include <deque>

#include "support/overloaded.h"
#include "support/unicode.h"
#include "vlog_formatter/tool_reading.h"
#include "vlog_parser/lexer/escape.h"
#include "vlog_parser/lexer/line_ends.h"
#include "vlog_parser/lexer/macro_text.h"

namespace vlog_formatter::verify {

namespace {

using vlog_parser::token::Token;
using vlog_parser::token::TokenKind;

std::string quoted(std::string_view s) {
  return vlog_parser::escape::quoted(s, vlog_parser::escape::Style::ControlCharacters);
}

// An item as compared: its text views into the token list or into the
// stream's own normalised texts; line and column are looked up only for a
// message.
struct ItemRef {
  std::string_view text;
  std::uint32_t offset;
  ItemKind kind;
};

// The compared items of one text with what their texts view into: the
// token list (the stream's own, or one the caller keeps) and normalised texts.
struct Stream {
  vlog_parser::lexer::TokenList own;
  const vlog_parser::lexer::TokenList* kept = nullptr;  // null: the stream's own list
  std::deque<std::string> owned;
  std::vector<ItemRef> items;

  const vlog_parser::lexer::TokenList& tokens() const { return kept != nullptr ? *kept : own; }

  Item item(std::size_t i) const {
    const ItemRef& r = items[i];
    auto [line, column] = tokens().line_index().line_col(r.offset);
    return Item{std::string(r.text), line, column, r.kind};
  }
};

// Lines trimmed and joined by single newlines; `keep_lead(i)` and
// `keep_trail(i)` spare line i's leading or trailing white space.
template <typename KeepLead, typename KeepTrail>
std::string normalise_lines(std::string_view text, KeepLead keep_lead, KeepTrail keep_trail) {
  std::string out;
  out.reserve(text.size());
  std::size_t line = 0;
  std::size_t at = 0;
  while (true) {
    std::size_t nl = text.find('\n', at);
    std::string_view part = text.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
    if (!keep_lead(line)) part = support::trim_start(part);
    if (!keep_trail(line)) part = support::trim_end(part);
    if (line > 0) out += '\n';
    out += part;
    if (nl == std::string_view::npos) break;
    at = nl + 1;
    ++line;
  }
  return out;
}

// A directive, attribute or macro use spanning lines, re-indented lines
// trimmed except where a string literal continues across the line break.
std::string normalise_token(std::string_view text) {
  std::vector<bool> inside = line_starts_inside_string(text);
  return normalise_lines(
      text, [&](std::size_t i) { return inside[i]; }, [&](std::size_t i) { return inside[i + 1]; });
}

std::string normalise_comment(std::string_view text) {
  return normalise_lines(
      text, [](std::size_t) { return false; }, [](std::size_t) { return false; });
}

bool needs_normalising(const Token& t) {
  bool kind = t.kind == TokenKind::Directive || t.kind == TokenKind::Attribute || t.is_macro();
  return kind && t.text.find('\n') != std::string_view::npos;
}

bool is_sym(const ItemRef& r, char c) {
  return r.kind == ItemKind::Symbol && r.text.size() == 1 && r.text[0] == c;
}

class StreamBuilder {
 public:
  explicit StreamBuilder(Stream& s) : s_(s) {}

  void comment(const vlog_parser::token::Comment& c) {
    std::string_view text = c.text;
    if (text.find('\n') != std::string_view::npos) text = s_.owned.emplace_back(normalise_comment(text));
    s_.items.push_back({text, c.start, ItemKind::Comment});
  }

  void token(const Token& t) {
    std::string_view text = t.text;
    if (needs_normalising(t)) text = s_.owned.emplace_back(normalise_token(text));
    ItemRef r{text, t.start, static_cast<ItemKind>(t.kind)};
    auto& items = s_.items;
    std::size_t n = items.size();
    // "@(*)" compares as "@*": the ")" completes the run, "(" and "*" become "*".
    if (is_sym(r, ')') && n >= 3 && is_sym(items[n - 1], '*') && is_sym(items[n - 2], '(') &&
        is_sym(items[n - 3], '@')) {
      items[n - 2] = items[n - 1];
      items.pop_back();
      return;
    }
    items.push_back(r);
  }

 private:
  Stream& s_;
};

// The comments and tokens of a stretch of a token list, one at a time in
// text order. The walk ends early, `crossed` set, at one that crosses the
// stretch's ends or at a comment in it that trails a token before it.
class Walk {
 public:
  explicit Walk(const Within& within) : within_(within), all_(within.tokens->tokens()) {
    auto first = std::lower_bound(all_.begin(), all_.end(), within.start,
                                  [](const Token& t, std::uint32_t at) { return t.start < at; });
    at_ = static_cast<std::size_t>(first - all_.begin());
    // The token before the stretch may trail a comment into it; its own end must not reach in.
    if (at_ > 0) {
      const Token& before = all_[at_ - 1];
      const auto* c = before.trailing();
      crossed_ = before.end > within.start || (c != nullptr && c->end > within.start);
    }
  }

  // The next comment or token (the other left null); false at the end.
  bool next(const vlog_parser::token::Comment*& comment, const Token*& token) {
    while (!crossed_ && at_ < all_.size()) {
      comment = nullptr;
      token = nullptr;
      const Token& t = all_[at_];
      const std::uint32_t part = part_++;
      if (part < t.leading_count) {
        comment = &t.leading()[part];
      } else if (part == t.leading_count) {
        if (t.kind == TokenKind::Eof || t.start >= within_.end) break;
        token = &t;
      } else {
        ++at_;
        part_ = 0;
        comment = t.trailing();
        if (comment == nullptr) continue;
      }
      const std::uint32_t start = comment != nullptr ? comment->start : token->start;
      const std::uint32_t end = comment != nullptr ? comment->end : token->end;
      if (start < within_.start ? end > within_.start : start < within_.end && end > within_.end) {
        crossed_ = true;
        break;
      }
      if (start >= within_.start && start < within_.end) return true;
    }
    at_ = all_.size();
    comment = nullptr;
    token = nullptr;
    return false;
  }

  bool crossed() const { return crossed_; }

 private:
  Within within_;
  std::span<const Token> all_;
  std::size_t at_ = 0;
  std::uint32_t part_ = 0;  // leading comments, then the token, then its trailing comment
  bool crossed_ = false;
};

// Fills `s.items` from the items of its tokens that lie in `within`; false
// when the walk over them crossed.
bool collect_within(Stream& s, const Within& within) {
  StreamBuilder b(s);
  Walk walk(within);
  const vlog_parser::token::Comment* comment = nullptr;
  const Token* token = nullptr;
  while (walk.next(comment, token)) {
    if (comment != nullptr) {
      b.comment(*comment);
    } else {
      b.token(*token);
    }
  }
  return !walk.crossed();
}

// Fills `s.items` from its tokens.
void collect_items(Stream& s) {
  s.items.reserve(s.tokens().size());
  collect_within(s, {&s.tokens(), 0, kTextEnd});
}

// True when both stretches hold the same comments and tokens as lexed,
// before any normalisation: then their items are equal too. A walk without
// a list of items, for the common case; false says nothing.
bool lexed_alike(const Within& a, const Within& b) {
  Walk x(a);
  Walk y(b);
  const vlog_parser::token::Comment* xc = nullptr;
  const vlog_parser::token::Comment* yc = nullptr;
  const Token* xt = nullptr;
  const Token* yt = nullptr;
  while (true) {
    const bool x_has = x.next(xc, xt);
    const bool y_has = y.next(yc, yt);
    if (!x_has || !y_has) return !x_has && !y_has && !x.crossed() && !y.crossed();
    if ((xc != nullptr) != (yc != nullptr)) return false;
    if (xc != nullptr ? xc->text != yc->text : xt->kind != yt->kind || xt->text != yt->text) return false;
  }
}

support::Result<Stream, VerificationError> build_stream(std::string_view text, Side side) {
  auto lexed = vlog_parser::lexer::tokenize(text);
  if (!lexed.ok()) return support::fail(VerificationError{error::CannotReLex{lexed.error(), side}});
  Stream s;
  s.own = std::move(lexed).value();
  collect_items(s);
  return s;
}

// The first difference of two streams, or success.
support::Result<std::monostate, VerificationError> compare(const Stream& a, const Stream& b) {
  std::size_t n = std::min(a.items.size(), b.items.size());
  for (std::size_t i = 0; i <= n; ++i) {
    bool a_has = i < a.items.size();
    bool b_has = i < b.items.size();
    if (!a_has && !b_has) break;
    if (a_has && b_has && a.items[i].kind == b.items[i].kind && a.items[i].text == b.items[i].text) continue;
    error::Diverges d;
    d.index = static_cast<std::uint32_t>(i);
    if (a_has) d.input = a.item(i);
    if (b_has) d.output = b.item(i);
    return support::fail(VerificationError{std::move(d)});
  }
  return std::monostate{};
}

// Line `n` (0-based) of `text` without its line ending, or nullopt past the last line.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  std::optional<std::string_view> next() {
    if (at_ >= text_.size()) return std::nullopt;
    std::size_t nl = text_.find('\n', at_);
    std::size_t end = nl == std::string_view::npos ? text_.size() : nl;
    std::string_view line = text_.substr(at_, end - at_);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    at_ = nl == std::string_view::npos ? text_.size() : nl + 1;
    return line;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

constexpr std::string_view kEndOfFile = "<end of file>";

bool white_byte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The tokens of `text` (kind and text) and its comments (white space aside),
// in order; nullopt where it does not lex.
std::optional<std::vector<std::pair<int, std::string>>> words_of(std::string_view text) {
  auto lexed = vlog_parser::lexer::tokenize(text);
  if (!lexed.ok()) return std::nullopt;
  std::vector<std::pair<int, std::string>> out;
  const auto comment = [&](std::string_view c) {
    std::string kept;
    for (const char ch : c) {
      if (!white_byte(ch)) kept += ch;
    }
    out.emplace_back(-1, std::move(kept));
  };
  for (const Token& t : lexed.value().tokens()) {
    for (const auto& c : t.leading()) comment(c.text);
    if (t.kind == TokenKind::Eof) break;
    out.emplace_back(static_cast<int>(t.kind), std::string(t.text));
    if (const auto* c = t.trailing()) comment(c->text);
  }
  return out;
}

// Whether tools read the two texts of an item of `kind` alike: a comment
// says the same however its words are spaced or its lines indented, and a
// directive or macro use (a line of its own to those tools, which may run
// on over what editors see as more lines) holds the same tokens however
// they are spaced.
bool read_alike(ItemKind kind, std::string_view a, std::string_view b) {
  if (a == b) return true;
  if (kind == ItemKind::Comment) return same_spaced(a, b, false);
  if (kind != ItemKind::Directive && !a.starts_with('`')) return false;
  // The words after the backtick, which alone would lex as the directive's whole line.
  const auto x = words_of(a.substr(1));
  const auto y = words_of(b.substr(1));
  if (x && y) return *x == *y;
  return same_spaced(a, b, true);
}

// A text as tools read it that delete its lone "\r"s, with where those stood.
struct ToolText {
  std::string_view text;  // as written
  std::string read;       // without its lone "\r"s
  std::vector<std::uint32_t> deleted;

  explicit ToolText(std::string_view t) : text(t), read(tool_reading::without_lone_crs(t)) {
    for (std::size_t i = t.find('\r'); i != std::string_view::npos; i = t.find('\r', i + 1)) {
      if (i + 1 == t.size() || t[i + 1] != '\n') deleted.push_back(static_cast<std::uint32_t>(i));
    }
  }

  // Item `i` of `s`, a stream of `read`, at its line and column in `text` as editors count them.
  Item item(const Stream& s, std::size_t i) const {
    const ItemRef& r = s.items[i];
    std::uint32_t at = r.offset;
    for (const std::uint32_t d : deleted) {
      if (d > at) break;
      ++at;
    }
    const std::vector<std::uint32_t> starts = vlog_parser::line_ends::editor_line_starts(text);
    const auto line =
        static_cast<std::uint32_t>(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin());
    return Item{std::string(r.text), line, at - starts[line - 1] + 1, r.kind};
  }
};

}  // namespace

bool same_spaced(std::string_view a, std::string_view b, bool apart) {
  std::size_t i = 0;
  std::size_t j = 0;
  for (;;) {
    const bool started = i > 0;
    const std::size_t wi = i;
    const std::size_t wj = j;
    while (i < a.size() && white_byte(a[i])) ++i;
    while (j < b.size() && white_byte(b[j])) ++j;
    if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
    if (apart && started && (i > wi) != (j > wj)) return false;
    if (a[i] != b[j]) return false;
    ++i;
    ++j;
  }
}

std::string_view kind_word(ItemKind kind) {
  switch (kind) {
    case ItemKind::Ident:
      return "identifier";
    case ItemKind::SystemIdent:
      return "system identifier";
    case ItemKind::Keyword:
      return "keyword";
    case ItemKind::Number:
      return "number";
    case ItemKind::StringLit:
      return "string";
    case ItemKind::Directive:
      return "directive";
    case ItemKind::Attribute:
      return "attribute";
    case ItemKind::Symbol:
      return "symbol";
    case ItemKind::Comment:
      return "comment";
  }
  return "symbol";
}

std::string Item::display() const {
  return fmt::format("{} {} at {}:{}", kind_word(kind), quoted(text), line, column);
}

std::string_view side_word(Side side) { return side == Side::Input ? "input" : "output"; }

std::string VerificationError::display() const {
  return std::visit(
      support::overloaded{
          [](const error::CannotReLex& e) {
            return fmt::format("verification failed: cannot re-lex the {}: {}", side_word(e.side),
                               e.error.display());
          },
          [](const error::NoLongerParses& e) {
            return fmt::format("verification failed: the formatted output no longer parses: {}",
                               e.error.display());
          },
          [](const error::Diverges& e) {
            std::string head =
                fmt::format("verification failed: token stream diverges at index {}: ", e.index);
            if (e.input && e.output) {
              return head +
                     fmt::format("input has {}, output has {}", e.input->display(), e.output->display());
            }
            if (e.input)
              return head + fmt::format("output ended early, input still has {}", e.input->display());
            return head +
                   fmt::format("output has an extra {}", e.output ? e.output->display() : std::string());
          },
          [](const error::NotIdempotent& e) {
            return fmt::format(
                "verification failed: formatting is not idempotent; line {} changed from {} to {}", e.line,
                quoted(e.from), quoted(e.to));
          },
          [](const error::LoneCarriageReturn& e) {
            return fmt::format(
                "verification failed: a lone carriage return ends the {} and its line for editors, but "
                "other tools read the rest of the line as part of it; laid out, it would become a line "
                "end. Write it as a line end, or delete it",
                e.item.display());
          },
          [](const error::ToolTokens& e) {
            const std::string_view head = "verification failed: to tools that delete a lone carriage return";
            if (e.unread) {
              return fmt::format("{} (verilator, yosys), the {} would not lex: {}", head, side_word(e.side),
                                 e.unread->display());
            }
            if (e.input && e.output) {
              return fmt::format(
                  "{} (verilator, yosys), the output would read otherwise: the input has {} where the "
                  "output has {}",
                  head, e.input->display(), e.output->display());
            }
            if (e.input) {
              return fmt::format("{} (verilator, yosys), the output would end before the input's {}", head,
                                 e.input->display());
            }
            return fmt::format("{} (verilator, yosys), the output would have an extra {}", head,
                               e.output ? e.output->display() : std::string());
          },
          [](const error::Disputed& e) {
            return fmt::format(
                "verification failed: tools read the definition of the macro {} used at {}:{} "
                "differently (a line comment in it ends in a backslash, or a directive stands between "
                "the quotes it writes), and one of them reads the rest of the use's line into it: laid "
                "out, that rest would change. Keep the line break after the use as written",
                quoted(e.use.text), e.use.line, e.use.column);
          },
          [](const error::ToolReading& e) {
            return fmt::format(
                "verification failed: laid out, the {} of the {} would read otherwise to tools that end "
                "lines at a line feed only: a line end inside it or after it would change kind, or the "
                "blanks between a backslash and its line end, on which tools disagree, would change",
                e.item.display(), side_word(e.side));
          },
      },
      kind);
}

support::Result<std::monostate, VerificationError> verify_equivalence(std::string_view input,
                                                                      std::string_view output) {
  auto in = build_stream(input, Side::Input);
  if (!in.ok()) return support::fail(std::move(in).error());
  auto out = build_stream(output, Side::Output);
  if (!out.ok()) return support::fail(std::move(out).error());
  return compare(in.value(), out.value());
}

support::Result<std::monostate, VerificationError> verify_equivalence(
    const vlog_parser::lexer::TokenList& input, const vlog_parser::lexer::TokenList& output) {
  if (lexed_alike({&input, 0, kTextEnd}, {&output, 0, kTextEnd})) return std::monostate{};
  Stream a;
  a.kept = &input;
  collect_items(a);
  Stream b;
  b.kept = &output;
  collect_items(b);
  return compare(a, b);
}

std::optional<bool> same_within(const Within& input, const Within& output) {
  if (lexed_alike(input, output)) return true;
  Stream a;
  a.kept = input.tokens;
  Stream b;
  b.kept = output.tokens;
  if (!collect_within(a, input) || !collect_within(b, output)) return std::nullopt;
  if (a.items.size() != b.items.size()) return false;
  for (std::size_t i = 0; i < a.items.size(); ++i) {
    if (a.items[i].kind != b.items[i].kind || a.items[i].text != b.items[i].text) return false;
  }
  return true;
}

support::Result<std::monostate, VerificationError> verify_tool_tokens(std::string_view input,
                                                                      std::string_view output) {
  if (!vlog_parser::line_ends::has_lone_cr(input) && !vlog_parser::line_ends::has_lone_cr(output))
    return std::monostate{};
  const ToolText texts[] = {ToolText(input), ToolText(output)};
  Stream streams[2];
  for (int k = 0; k < 2; ++k) {
    auto lexed = vlog_parser::lexer::tokenize(texts[k].read);
    if (!lexed.ok()) {
      return support::fail(VerificationError{
          error::ToolTokens{std::nullopt, std::nullopt, lexed.error(), k == 0 ? Side::Input : Side::Output}});
    }
    streams[k].own = std::move(lexed).value();
    collect_items(streams[k]);
  }
  const std::vector<ItemRef>& a = streams[0].items;
  const std::vector<ItemRef>& b = streams[1].items;
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    if (i < a.size() && i < b.size() && a[i].kind == b[i].kind && read_alike(a[i].kind, a[i].text, b[i].text))
      continue;
    error::ToolTokens e;
    if (i < a.size()) e.input = texts[0].item(streams[0], i);
    if (i < b.size()) e.output = texts[1].item(streams[1], i);
    return support::fail(VerificationError{std::move(e)});
  }
  return std::monostate{};
}

support::Result<std::monostate, VerificationError> verify_convergence(std::string_view first,
                                                                      std::string_view second) {
  if (first == second) return std::monostate{};
  Lines a(first);
  Lines b(second);
  for (std::uint32_t line = 1;; ++line) {
    std::optional<std::string_view> la = a.next();
    std::optional<std::string_view> lb = b.next();
    if (!la && !lb) return support::fail(VerificationError{error::NotIdempotent{"", "", line}});
    if (la && lb && *la == *lb) continue;
    return support::fail(VerificationError{error::NotIdempotent{std::string(la.value_or(kEndOfFile)),
                                                                std::string(lb.value_or(kEndOfFile)), line}});
  }
}

support::Result<std::vector<Item>, VerificationError> lex_stream(std::string_view text, Side side) {
  auto s = build_stream(text, side);
  if (!s.ok()) return support::fail(std::move(s).error());
  std::vector<Item> items;
  items.reserve(s.value().items.size());
  for (std::size_t i = 0; i < s.value().items.size(); ++i) items.push_back(s.value().item(i));
  return items;
}

Item comment_item(std::string_view text, std::uint32_t line, std::uint32_t column) {
  std::string t = text.find('\n') == std::string_view::npos ? std::string(text) : normalise_comment(text);
  return Item{std::move(t), line, column, ItemKind::Comment};
}

std::vector<bool> line_starts_inside_string(std::string_view text) {
  // Strings as the one reading of macro text finds them, so that a `"...`"
  // a define writes is one, and a quote that no string opens is none.
  using vlog_parser::macro_text::MacroItem;
  std::vector<std::pair<std::size_t, std::size_t>> strings;
  vlog_parser::macro_text::MacroText reading(text);
  for (std::optional<MacroItem> item = reading.next(); item; item = reading.next()) {
    if (item->kind == MacroItem::Kind::String) strings.emplace_back(item->start, item->end);
  }
  std::vector<bool> out{false};
  std::size_t s = 0;
  for (std::size_t nl = text.find('\n'); nl != std::string_view::npos; nl = text.find('\n', nl + 1)) {
    while (s < strings.size() && strings[s].second <= nl + 1) ++s;
    out.push_back(s < strings.size() && strings[s].first <= nl);
  }
  out.push_back(false);
  return out;
}

}  // namespace vlog_formatter::verify

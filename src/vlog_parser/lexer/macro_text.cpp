#include "vlog_parser/lexer/macro_text.h"

#include <algorithm>
#include <array>

#include "support/unicode.h"
#include "vlog_parser/lexer/directive_end.h"
#include "vlog_parser/lexer/identifier.h"
#include "vlog_parser/lexer/lexer.h"

namespace vlog_parser::macro_text {

namespace {

using vlog_parser::token::identifier_end;

bool is_line_break(char c) { return c == '\n' || c == '\r'; }

using ByteSet = std::array<bool, 256>;

constexpr ByteSet byte_set(std::string_view bytes) {
  ByteSet out{};
  for (const char c : bytes) out[static_cast<unsigned char>(c)] = true;
  return out;
}

// The bytes a reading stops at: outside a definition, in one, inside a
// `"...`". A table look-up a byte, where find_first_of calls memchr a byte
// (a reading of the 3.9 MB corpus, release: 9.7 ms with find_first_of, 3.6
// ms with the table).
constexpr ByteSet kStopsOutside = byte_set("`\"/\\");
constexpr ByteSet kStopsInDefine = byte_set("`\"/\\\r\n");
constexpr ByteSet kStopsQuoted = byte_set("`\r\n");

std::size_t find_stop(std::string_view text, std::size_t at, const ByteSet& stops) {
  for (; at < text.size(); ++at) {
    if (stops[static_cast<unsigned char>(text[at])]) return at;
  }
  return std::string_view::npos;
}

// Past the line break at `at`: a carriage return and line feed are one.
std::size_t past_line_break(std::string_view text, std::size_t at) {
  return at + (text.substr(at, 2) == "\r\n" ? 2 : 1);
}

std::size_t line_end_from(std::string_view text, std::size_t at) {
  while (at < text.size() && !is_line_break(text[at])) ++at;
  return std::min(at, text.size());
}

bool ends_escaped_name(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Where the string literal whose quote is at `at` of `text` closes, past
// it; npos when its line ends first (a backslash escapes the next byte, a
// line break too), so that a quote that opens nothing hides no invocation.
std::size_t past_string(std::string_view text, std::size_t at) {
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') return i + 1;
    if (is_line_break(c)) return std::string_view::npos;
    if (c == '\\') i += text.substr(i + 1, 2) == "\r\n" ? 2 : 1;
  }
  return std::string_view::npos;
}

// Where the bracket or string opened at `at` of `text` closes, past it;
// npos when it does not.
std::size_t past_group(std::string_view text, std::size_t at) {
  std::vector<char> closing;
  for (std::size_t i = at; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
      if (i >= text.size()) return std::string_view::npos;
      if (closing.empty()) return i + 1;
    } else if (c == '(' || c == '[' || c == '{') {
      closing.push_back(c == '(' ? ')' : c == '[' ? ']' : '}');
    } else if (!closing.empty() && c == closing.back()) {
      closing.pop_back();
      if (closing.empty()) return i + 1;
    }
  }
  return std::string_view::npos;
}

// Where an argument list may open after `at`: past blanks, line breaks (a
// definition's continued ones too) and comments.
std::size_t skip_to_arguments(std::string_view text, std::size_t at) {
  while (at < text.size()) {
    const char c = text[at];
    const bool continued = c == '\\' && at + 1 < text.size() && is_line_break(text[at + 1]);
    if (c == ' ' || c == '\t' || is_line_break(c) || c == '\f' || c == '\v' || continued) {
      ++at;
    } else if (text.substr(at, 2) == "//") {
      at = line_end_from(text, at);
    } else if (text.substr(at, 2) == "/*") {
      const std::size_t close = text.find("*/", at + 2);
      if (close == std::string_view::npos) return text.size();
      at = close + 2;
    } else {
      break;
    }
  }
  return at;
}

MacroItem item(MacroItem::Kind kind, std::size_t start, std::size_t end, bool in_define, bool quoted) {
  MacroItem out;
  out.kind = kind;
  out.start = start;
  out.end = end;
  out.in_define = in_define;
  out.quoted = quoted;
  return out;
}

bool names_parameter(const vlog_parser::defines::Define* d, std::string_view name) {
  if (d == nullptr || !d->params) return false;
  return std::any_of(d->params->begin(), d->params->end(), [&](const std::string& p) {
    return support::trim(std::string_view(p).substr(0, std::min(p.find('='), p.size()))) == name;
  });
}

}  // namespace

bool MacroText::continued(std::size_t line_end) const {
  std::size_t before = line_end;
  while (before > 0 && (text_[before - 1] == ' ' || text_[before - 1] == '\t')) --before;
  return before > 0 && text_[before - 1] == '\\';
}

bool MacroText::next_line_holds(std::size_t line_end) const {
  if (line_end >= text_.size()) return false;
  const std::size_t from = past_line_break(text_, line_end);
  const std::size_t to = line_end_from(text_, from);
  return text_.substr(from, to - from).find_first_not_of(" \t\f\v") != std::string_view::npos;
}

void MacroText::line_ended(std::size_t at) {
  if (in_define_ && !continued(at)) in_define_ = false;
}

std::optional<std::size_t> MacroText::quoted_close(std::size_t at) const {
  for (std::size_t i = at + 2; i < text_.size(); ++i) {
    if (is_line_break(text_[i])) {
      if (!continued(i)) return std::nullopt;
    } else if (text_.compare(i, 4, "`\\`\"") == 0) {
      i += 3;  // the quote a definition escapes stays inside
    } else if (text_.compare(i, 2, "`\"") == 0) {
      return i;
    }
  }
  return std::nullopt;
}

std::optional<MacroItem> MacroText::next() {
  while (at_ < text_.size()) {
    // Inside a `"...`" only backticks and line ends matter: its comment
    // openers and quotes are the string's own text.
    const bool quoted = in_quotes();
    const std::size_t i = find_stop(text_, at_,
                                    quoted       ? kStopsQuoted
                                    : in_define_ ? kStopsInDefine
                                                 : kStopsOutside);
    if (quoted && i >= quoted_end_) {
      at_ = quoted_end_ + 2;
      quoted_end_ = std::string_view::npos;
      continue;
    }
    if (i == std::string_view::npos) break;
    const char c = text_[i];
    if (text_.compare(i, 2, "`\"") == 0 && !quoted && (in_define_ || definition_ != nullptr)) {
      // A definition's `"...`" that closes is a string; one that does not
      // is a quote as before.
      at_ = i + 2;
      if (const std::optional<std::size_t> close = quoted_close(i)) {
        quoted_end_ = *close;
        return item(MacroItem::Kind::String, i, *close + 2, in_define_, false);
      }
    } else if (is_line_break(c)) {
      line_ended(i);
      at_ = past_line_break(text_, i);
    } else if (c == '"') {
      const std::size_t past = past_string(text_, i);
      if (past == std::string_view::npos) {
        at_ = i + 1;  // a quote that opens nothing
        continue;
      }
      at_ = past;
      MacroItem out = item(MacroItem::Kind::String, i, past, in_define_, false);
      return out;
    } else if (c == '/') {
      const std::string_view opener = text_.substr(i, 2);
      if (opener == "//") {
        // A line comment ends a definition at its line, as the lexer reads
        // it; a backslash ending it with more below is read either way.
        const std::size_t end = line_end_from(text_, i);
        MacroItem out = item(MacroItem::Kind::Comment, i, end, in_define_, false);
        out.disputed = in_define_ && continued(end) && next_line_holds(end);
        in_define_ = false;
        at_ = end;
        return out;
      }
      if (opener == "/*") {
        const std::size_t close = text_.find("*/", i + 2);
        const std::size_t end = close == std::string_view::npos ? text_.size() : close + 2;
        MacroItem out = item(MacroItem::Kind::Comment, i, end, in_define_, false);
        // A line the comment spans that no backslash continues ends the
        // definition there.
        for (std::size_t b = text_.find_first_of("\r\n", i); in_define_ && b < end;
             b = text_.find_first_of("\r\n", past_line_break(text_, b))) {
          line_ended(b);
        }
        at_ = end;
        return out;
      }
      at_ = i + 1;
    } else if (c == '\\') {
      // An escaped name ends at a blank; its quotes open no string, while a
      // backtick in it is read as one outside.
      std::size_t k = i + 1;
      while (k < text_.size() && text_[k] != '`' && !ends_escaped_name(text_[k])) ++k;
      at_ = k;
    } else if (text_.substr(i, 2) == "``") {  // a join
      at_ = i + 2;
    } else if (text_.substr(i, 2) == "`\"") {  // a quote that closes nothing, or the one closing
      at_ = i + 2;
    } else if (text_.substr(i, 4) == "`\\`\"") {  // the quote a definition escapes
      at_ = i + 4;
    } else {
      const std::size_t word_end = identifier_end(text_, i + 1);
      std::string_view word = text_.substr(i + 1, word_end - i - 1);
      if (word.empty()) {
        at_ = i + 1;
        continue;
      }
      // A directive's word holds no `$`, as the lexer reads it.
      const std::string_view directive_word = word.substr(0, std::min(word.find('$'), word.size()));
      if (vlog_parser::lexer::is_directive_name(directive_word)) return directive(i, directive_word);
      return invocation(i);
    }
  }
  at_ = text_.size();
  return std::nullopt;
}

std::optional<MacroItem> MacroText::directive(std::size_t at, std::string_view word) {
  MacroItem out = item(MacroItem::Kind::Directive, at, at + 1 + word.size(), in_define_, in_quotes());
  // One compiler prints a directive a definition quotes as text, another
  // runs it.
  out.disputed = in_quotes();
  out.word = word;
  out.line_end = line_end_from(text_, at);
  // The name after the word: past blanks and continued line breaks (and
  // comments and line breaks, for a condition or an undef).
  std::size_t from = lexer::directive_name_start(text_, out.end, word, !in_define_);
  while (from < text_.size()) {
    const char c = text_[from];
    if (c == ' ' || c == '\t') {
      ++from;
    } else if (c == '\\' && from + 1 < text_.size() && is_line_break(text_[from + 1])) {
      from = past_line_break(text_, from + 1);
    } else {
      break;
    }
  }
  const std::size_t name_end = identifier_end(text_, from);
  const bool names =
      word == "define" || word == "undef" || word == "ifdef" || word == "ifndef" || word == "elsif";
  const bool pasted = text_.substr(name_end, 2) == "``" || (from > 0 && text_[from - 1] == '`');
  if (names && name_end > from && !pasted) {
    out.name = text_.substr(from, name_end - from);
    out.end = name_end;
  }
  // Only a definition that stands outside another's text opens one: its
  // body is what the lines it continues hold.
  if (word == "define" && !in_define_) in_define_ = true;
  at_ = std::max(out.end, at + 1 + word.size());
  return out;
}

std::optional<MacroItem> MacroText::invocation(std::size_t at) {
  MacroItem out = item(MacroItem::Kind::Invocation, at, 0, in_define_, in_quotes());
  Invoked& i = out.invoked;
  std::size_t end = identifier_end(text_, at + 1);
  i.pieces.push_back(text_.substr(at + 1, end - at - 1));
  while (text_.substr(end, 2) == "``") {
    const std::size_t next = identifier_end(text_, end + 2);
    if (next == end + 2) break;
    i.pieces.push_back(text_.substr(end + 2, next - end - 2));
    end = next;
  }
  i.written = text_.substr(at + 1, end - at - 1);
  i.start = at;
  i.end = end;
  i.parameter = !i.pasted() && names_parameter(definition_, i.written);
  out.end = end;
  at_ = end;
  return out;
}

std::string_view invocation_extent(std::string_view text) {
  const std::size_t name = identifier_end(text, text.starts_with('`') ? 1 : 0);
  const std::size_t open = skip_to_arguments(text, name);
  if (open >= text.size() || text[open] != '(') return text.substr(0, name);
  const std::size_t close = past_group(text, open);
  return text.substr(0, close == std::string_view::npos ? text.size() : close);
}

std::optional<std::vector<std::string_view>> arguments_at(std::string_view text, std::size_t at) {
  const std::size_t open = skip_to_arguments(text, at);
  if (open >= text.size() || text[open] != '(') return std::nullopt;
  const std::size_t close = past_group(text, open);
  if (close == std::string_view::npos) return std::nullopt;
  std::vector<std::string_view> out;
  std::size_t from = open + 1;
  for (std::size_t i = from; i + 1 < close; ++i) {
    const char c = text[i];
    if (c == '"' || c == '(' || c == '[' || c == '{') {
      i = past_group(text, i) - 1;
    } else if (c == ',') {
      out.push_back(support::trim(text.substr(from, i - from)));
      from = i + 1;
    }
  }
  out.push_back(support::trim(text.substr(from, close - 1 - from)));
  return out;
}

}  // namespace vlog_parser::macro_text

#include "vlog_parser/lexer/defines.h"

#include "support/unicode.h"
#include "vlog_parser/lexer/directive_end.h"
#include "vlog_parser/lexer/identifier.h"
#include "vlog_parser/lexer/macro_text.h"

namespace vlog_parser::defines {

using token::TokenKind;

namespace {

// Length of the continuation at `i`, or 0: a backslash, blanks and CRs, and
// a line feed; or a backslash, blanks and a CR that ends the line by itself.
std::size_t continuation_at(std::string_view text, std::size_t i) {
  if (i >= text.size() || text[i] != '\\') return 0;
  std::size_t j = i + 1;
  while (j < text.size() && (text[j] == ' ' || text[j] == '\t' || text[j] == '\r')) ++j;
  if (j < text.size() && text[j] == '\n') return j + 1 - i;
  std::size_t k = i + 1;
  while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
  return k < text.size() && text[k] == '\r' ? k + 1 - i : 0;
}

std::size_t skip_blanks_and_continuations(std::string_view text, std::size_t i) {
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
    } else if (const std::size_t n = continuation_at(text, i)) {
      i += n;
    } else {
      break;
    }
  }
  return i;
}

bool ends_escaped_name(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Past the string literal whose quote is at `i`: a backslash escapes the
// next byte; the text's end closes an unterminated one.
std::size_t past_string(std::string_view text, std::size_t i) {
  for (++i; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return text.size();
}

// Where the "//" comment at `i` ends: at a line feed, a lone carriage
// return or a continuation, or the text's end.
std::size_t line_comment_end(std::string_view text, std::size_t i) {
  for (i += 2; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) break;
    if (c == '\\' && continuation_at(text, i) != 0) break;
  }
  return i;
}

struct ParamList {
  std::vector<std::string> params;
  std::size_t body_start = 0;
};

// Reads "(a, b = 1)" starting at the "("; nothing when the list never closes.
std::optional<ParamList> read_params(std::string_view text, std::size_t open) {
  ParamList list;
  std::size_t depth = 0;
  std::size_t piece_start = open + 1;
  for (std::size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
      continue;
    }
    if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ',' && depth == 1) {
      list.params.push_back(normalize_param(text.substr(piece_start, i - piece_start)));
      piece_start = i + 1;
    } else if (c == ')' || c == ']' || c == '}') {
      if (depth >= 2) {
        --depth;
        continue;
      }
      const std::string last = normalize_param(text.substr(piece_start, i - piece_start));
      if (!list.params.empty() || !last.empty()) list.params.push_back(last);
      list.body_start = i + 1;
      return list;
    }
  }
  return std::nullopt;
}

std::uint32_t offset(std::uint32_t base, std::size_t i) { return base + static_cast<std::uint32_t>(i); }

std::optional<Define> read_directive(const token::Token& tok, bool undef, std::size_t word_end) {
  const std::string_view text = tok.text;
  // The name may follow a block comment too.
  const std::size_t name_start = skip_blanks_and_continuations(
      text, lexer::directive_name_start(text, word_end, undef ? "undef" : "define"));
  std::size_t name_end = name_start;
  while (name_end < text.size() && token::is_identifier_byte(text[name_end])) ++name_end;
  if (name_end == name_start) return std::nullopt;

  Define d;
  d.name = std::string(text.substr(name_start, name_end - name_start));
  d.name_range = {offset(tok.start, name_start), offset(tok.start, name_end)};
  d.range = {tok.start, tok.end};
  d.undef = undef;
  if (undef) return d;

  std::size_t body_start = name_end;
  if (name_end < text.size() && text[name_end] == '(') {
    if (auto list = read_params(text, name_end)) {
      d.params = std::move(list->params);
      body_start = list->body_start;
    }
  }
  // The body and its form without comments are joined alike, byte for byte.
  const std::string_view raw = text.substr(body_start);
  const bool commented = raw.find("//") != std::string_view::npos || raw.find("/*") != std::string_view::npos;
  const std::string blanked = commented ? blank_comments(raw) : std::string();
  std::string joined;
  std::string code;
  joined.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size();) {
    if (const std::size_t n = continuation_at(raw, i)) {
      i += n;
      continue;
    }
    joined += raw[i];
    if (commented) code += blanked[i];
    ++i;
  }
  const std::string_view body = support::trim(joined);
  d.body = std::string(body);
  if (commented) {
    code = code.substr(static_cast<std::size_t>(body.data() - joined.data()), body.size());
    if (code != d.body) d.body_without_comments = std::move(code);
  }
  return d;
}

}  // namespace

std::string_view directive_word(std::string_view text) {
  std::size_t start = !text.empty() && text[0] == '`' ? 1 : 0;
  std::size_t end = start;
  while (end < text.size() && token::is_identifier_byte(text[end])) ++end;
  return text.substr(start, end - start);
}

std::string blank_comments(std::string_view text) {
  std::string out(text);
  const auto blank = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to;) {
      if (const std::size_t n = continuation_at(text, i)) {
        i += n;
        continue;
      }
      if (text[i] != '\n') out[i] = ' ';
      ++i;
    }
  };
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (c == '"' && (i == 0 || text[i - 1] != '`')) {  // `" quotes the macro's text: not a literal
      i = past_string(text, i);
    } else if (c == '\\') {
      if (const std::size_t n = continuation_at(text, i)) {
        i += n;
        continue;
      }
      for (++i; i < text.size() && !ends_escaped_name(text[i]); ++i) {
      }
    } else if (c == '/' && next == '*') {
      const std::size_t close = text.find("*/", i + 2);
      const std::size_t end = close == std::string_view::npos ? text.size() : close + 2;
      blank(i, end);
      i = end;
    } else if (c == '/' && next == '/') {
      const std::size_t end = line_comment_end(text, i);
      blank(i, end);
      i = end;
    } else {
      ++i;
    }
  }
  return out;
}

std::string join_continuations(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t n = continuation_at(text, i)) {
      i += n;
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::string normalize_param(std::string_view text) {
  return std::string(support::trim(join_continuations(text)));
}

namespace {

std::size_t line_end_at_or_after(std::string_view text, std::size_t at) {
  const std::size_t end = text.find_first_of("\r\n", at);
  return end == std::string_view::npos ? text.size() : end;
}

// Whether the one reading of macro text finds the definition that `tok`,
// a directive lexed from `text`, starts disputed. Only a line comment and a
// backslash (the lexer may have read on over them, or left the comment
// after the directive) or the quote a definition writes can make it so; the
// reading then takes the directive's lines and the line after them, which
// tells whether more stands below.
bool disputed(const token::Token& tok, std::string_view text) {
  if (tok.end > text.size() || tok.start >= tok.end) return false;
  const std::size_t line_end = line_end_at_or_after(text, tok.end);
  const std::string_view lines = text.substr(tok.start, line_end - tok.start);
  const bool commented =
      lines.find("//") != std::string_view::npos && lines.find('\\') != std::string_view::npos;
  if (!commented && lines.find("`\"") == std::string_view::npos) return false;
  std::size_t below = line_end;
  if (below < text.size()) {
    below += text.substr(below, 2) == "\r\n" ? 2 : 1;
    below = line_end_at_or_after(text, below);
  }
  macro_text::MacroText reading(text.substr(tok.start, below - tok.start));
  for (std::optional<macro_text::MacroItem> item = reading.next(); item; item = reading.next()) {
    if (item->start > 0 && !item->in_define) return false;
    if (item->disputed) return true;
  }
  return false;
}

}  // namespace

DefineTable collect_defines(std::span<const token::Token> tokens, std::string_view text) {
  DefineTable table = collect_defines(tokens);
  std::size_t next = 0;
  for (const token::Token& tok : tokens) {
    if (next == table.size()) break;
    if (tok.kind != TokenKind::Directive || tok.start != table[next].range.start) continue;
    table[next].disputed = !table[next].undef && disputed(tok, text);
    ++next;
  }
  return table;
}

DefineTable collect_defines(std::span<const token::Token> tokens) {
  DefineTable table;
  for (const token::Token& tok : tokens) {
    if (tok.kind != TokenKind::Directive) continue;
    const std::string_view word = directive_word(tok.text);
    if (word != "define" && word != "undef") continue;
    const std::size_t word_end = static_cast<std::size_t>(word.data() - tok.text.data()) + word.size();
    if (auto d = read_directive(tok, word == "undef", word_end)) table.push_back(std::move(*d));
  }
  return table;
}

}  // namespace vlog_parser::defines

// Formatting as the user types: a finished statement and a new line.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tarvek_server/features/formatting.h"
#include "tarvek_server/project/disputed_macros.h"
#include "tarvek_server/project/lone_crs.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "vlog_formatter/tool_reading.h"
#include "vlog_parser/lexer/keyword_pairs.h"

namespace tarvek_server::on_type {

namespace {

using vlog_parser::token::Token;
using vlog_parser::token::TokenKind;

bool is_keyword(const Token* t, std::string_view word) {
  return t != nullptr && t->kind == TokenKind::Keyword && t->text == word;
}

bool is_one_of(std::string_view word, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

bool closes(const Level& level, std::string_view word) {
  return level.kind == Level::Kind::Scope &&
         std::find(level.closers.begin(), level.closers.end(), word) != level.closers.end();
}

// The index of the topmost scope that `word` closes.
std::optional<std::size_t> closed_by(std::span<const Level> stack, std::string_view word) {
  for (std::size_t i = stack.size(); i > 0; --i) {
    if (closes(stack[i - 1], word)) return i - 1;
  }
  return std::nullopt;
}

bool opening(char c) { return c == '(' || c == '[' || c == '{'; }
bool closing(char c) { return c == ')' || c == ']' || c == '}'; }

// Moves a bracket count by a one-character bracket; never below 0.
void count(const Token& t, std::uint32_t& n) {
  if (t.kind != TokenKind::Symbol || t.text.size() != 1) return;
  if (opening(t.text[0])) ++n;
  if (closing(t.text[0]) && n > 0) --n;
}

class Scanner {
 public:
  explicit Scanner(std::span<const Token> tokens) : tokens_(tokens) {}

  void step(std::size_t i) {
    const Token& t = tokens_[i];
    const Token* next = i + 1 < tokens_.size() ? &tokens_[i + 1] : nullptr;
    if (depth > 0) {
      count(t, depth);
      if (depth == 0) state = State::Inside;
      return;
    }
    if (state == State::HeadParens) {
      count(t, parens_);
      if (parens_ == 0) {
        if (case_mark_) {
          state = State::Start;
        } else {
          stack.push_back(Level{});
          state = State::AwaitBody;
        }
      }
      return;
    }
    if (state == State::Timing) {
      if (t.kind == TokenKind::Symbol && t.text.size() == 1 && opening(t.text[0])) {
        parens_ = 1;
        state = State::TimingParens;
      } else {
        state = State::AwaitBody;
      }
      return;
    }
    if (state == State::TimingParens) {
      count(t, parens_);
      if (parens_ == 0) state = State::AwaitBody;
      return;
    }
    by_kind(i, t, next);
    if (assertion && stack.size() <= assertion_height_ && depth == 0 &&
        (state == State::Start || state == State::AfterBlockKeyword) && !is_keyword(next, "else")) {
      assertion = false;
    }
  }

  std::vector<Level> stack;
  State state = State::Start;
  std::uint32_t depth = 0;
  bool assertion = false;

 private:
  void pop_bodies() {
    while (!stack.empty() && stack.back().kind == Level::Kind::Body) stack.pop_back();
  }

  void by_kind(std::size_t i, const Token& t, const Token* next) {
    switch (t.kind) {
      case TokenKind::Ident:
        if (t.is_macro() &&
            (state == State::Start || state == State::AfterBlockKeyword || state == State::AwaitBody)) {
          pop_bodies();
          state = State::Start;
        } else {
          state = state == State::AfterEndColon ? State::Start : State::Inside;
        }
        return;
      case TokenKind::Directive:
        state = state == State::AwaitBody ? State::Inside : State::Start;
        return;
      case TokenKind::Attribute:
        return;
      case TokenKind::Symbol:
        symbol(t, next);
        return;
      case TokenKind::Keyword:
        keyword(i, t, next);
        return;
      default:
        state = State::Inside;
        return;
    }
  }

  void symbol(const Token& t, const Token* next) {
    if (t.text.size() != 1) {
      state = State::Inside;
      return;
    }
    const char c = t.text[0];
    if (c == ';') {
      declaration_ = false;
      if (is_keyword(next, "else")) {
        if (!stack.empty() && stack.back().kind == Level::Kind::Body) {
          const bool from_else = stack.back().from_else;
          stack.pop_back();
          if (from_else) pop_bodies();
        }
      } else {
        pop_bodies();
      }
      state = State::Start;
    } else if (c == ':' && state == State::AfterBlockKeyword) {
      state = State::AfterEndColon;
    } else if (c == ':' && !stack.empty() && stack.back().kind == Level::Kind::Scope &&
               stack.back().case_items) {
      stack.push_back(Level{});
      state = State::AwaitBody;
    } else if (state == State::Head) {
      if (c == '(') {
        parens_ = 1;
        state = State::HeadParens;
      } else {
        if (c == '[' || c == '{') depth = 1;
        state = State::Inside;
      }
    } else if (c == '#' || c == '@') {
      if (state == State::AwaitBody) {
        state = State::Timing;
      } else if (state == State::Start || state == State::AfterBlockKeyword) {
        stack.push_back(Level{});
        state = State::Timing;
      } else {
        state = State::Inside;
      }
    } else {
      if (opening(c)) depth = 1;
      state = State::Inside;
    }
  }

  void keyword(std::size_t i, const Token& t, const Token* next) {
    const std::string_view w = t.text;
    if (is_one_of(w, {"assert", "assume", "expect", "cover", "restrict"})) {
      assertion = true;
      assertion_height_ = stack.size();
      state = State::Inside;
    } else if (is_one_of(w, {"extern", "import", "export", "typedef", "pure"})) {
      declaration_ = true;
      state = State::Inside;
    } else if (vlog_parser::pairs::closer_keyword(w)) {
      state = State::AfterBlockKeyword;
      if (auto at = closed_by(stack, w)) {
        const bool else_body = stack[*at].else_body;
        stack.resize(*at);
        if (!(is_keyword(next, "else") && !else_body)) pop_bodies();
      }
    } else if (auto closers = declaration_ ? std::nullopt : vlog_parser::pairs::opens_scope_at(tokens_, i)) {
      Level level{Level::Kind::Scope, *closers};
      if (state == State::AwaitBody && w == "begin" && !stack.empty()) {
        level.else_body = stack.back().from_else;
        stack.pop_back();
      }
      level.opaque = is_one_of(w, {"covergroup", "property", "sequence"});
      level.case_items = is_one_of(w, {"case", "casex", "casez", "randcase"});
      stack.push_back(level);
      case_mark_ = level.case_items;
      state = level.case_items ? State::Head : State::AfterBlockKeyword;
    } else if (is_one_of(w, {"if", "while", "for", "foreach", "repeat"})) {
      case_mark_ = false;
      state = State::Head;
    } else if (is_one_of(w, {"initial", "final", "always", "always_comb", "always_ff", "always_latch",
                             "forever"})) {
      stack.push_back(Level{});
      state = State::AwaitBody;
    } else if (w == "else") {
      if (is_keyword(next, "if")) {
        state = State::Inside;
      } else {
        stack.push_back(Level{Level::Kind::Body, {}, false, false, false, true});
        state = State::AwaitBody;
      }
    } else {
      state = State::Inside;
    }
  }

  std::span<const Token> tokens_;
  std::uint32_t parens_ = 0;
  bool case_mark_ = false;
  bool declaration_ = false;
  std::size_t assertion_height_ = 0;
};

bool strictly_inside(const vlog_parser::token::Comment& c, std::uint32_t offset) {
  return c.start < offset && offset < c.end;
}

bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  });
}

}  // namespace

std::uint32_t Scan::dedented(std::span<const Level> stack, std::uint32_t height, const Token* first) {
  if (stack.empty()) return 0;
  if (first == nullptr || first->kind != TokenKind::Keyword ||
      !vlog_parser::pairs::closer_keyword(first->text))
    return height;
  const auto at = closed_by(stack, first->text);
  return at ? static_cast<std::uint32_t>(*at) : height;
}

std::optional<std::uint32_t> level_at(const state::Document& document, std::uint32_t offset) {
  const std::span<const Token> tokens = document.tokens.tokens();
  if (tokens.empty() && !blank(*document.text)) return std::nullopt;
  Scanner scan(tokens);
  const Token* first = nullptr;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    for (const auto& c : t.leading()) {
      if (strictly_inside(c, offset)) return std::nullopt;
    }
    if (const auto* c = t.trailing(); c != nullptr && strictly_inside(*c, offset)) return std::nullopt;
    if (t.kind == TokenKind::Eof) break;
    if (t.start >= offset) {
      first = &t;
      break;
    }
    if (t.end > offset) return std::nullopt;
    scan.step(i);
  }
  if (scan.depth > 0 || scan.assertion) return std::nullopt;
  if (std::any_of(scan.stack.begin(), scan.stack.end(), [](const Level& l) { return l.opaque; })) {
    return std::nullopt;
  }
  const auto& lines = document.line_index;
  const std::uint32_t size = lines.len();
  if (first != nullptr &&
      lines.line_col(std::min(first->start, size)).first != lines.line_col(std::min(offset, size)).first) {
    first = nullptr;
  }
  const auto height = static_cast<std::uint32_t>(scan.stack.size());
  const bool open = scan.state == State::Start || scan.state == State::AfterBlockKeyword;
  if (first == nullptr) {
    if (open || scan.state == State::AwaitBody) return height;
    return std::nullopt;
  }
  if (first->kind == TokenKind::Symbol) return std::nullopt;
  if (open) return Scan::dedented(scan.stack, height, first);
  if (scan.state == State::AwaitBody) {
    if (is_keyword(first, "begin")) return std::nullopt;
    return Scan::dedented(scan.stack, height, first);
  }
  return std::nullopt;
}

}  // namespace tarvek_server::on_type

namespace tarvek_server::server {

namespace {

bool blanks(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// The text of a top-level item with its comments: start and end offsets.
std::pair<std::uint32_t, std::uint32_t> extent(const vlog_parser::ast::Item& item) {
  std::uint32_t start = item.range.start;
  std::uint32_t end = item.range.end;
  if (const auto leading = item.meta.leading(); !leading.empty())
    start = std::min(start, leading.begin()->start);
  if (item.meta.trailing != nullptr) end = std::max(end, item.meta.trailing->end);
  return {start, end};
}

// The whole lines of the top-level item that holds `offset` and of its two
// neighbours (or the text's start and end where it has none), when laying
// out that stretch alone is the same as laying it out inside the file: the
// file parsed without a diagnostic, no format-off region can reach into it,
// it uses no macro that tools read differently, defined in it or one the
// options name as defined so elsewhere (whose uses the layout keeps as
// written), and no other item shares its first or last line. The range pipeline
// keeps the neighbours, and the blank lines between them and the item, as
// written.
std::optional<std::pair<std::uint32_t, std::uint32_t>> own_lines(
    const state::Document& d, const vlog_formatter::format::Options& options, std::uint32_t offset) {
  const std::string_view text = *d.text;
  if (!d.diagnostics.empty()) return std::nullopt;
  if (text.find("tarvek: off") != std::string_view::npos ||
      text.find("verilog_format: off") != std::string_view::npos) {
    return std::nullopt;
  }
  if (vlog_formatter::tool_reading::uses_disputed_macro(text, options.disputed_elsewhere))
    return std::nullopt;
  const auto items = d.file.items.span();
  const auto it = std::partition_point(items.begin(), items.end(), [&](const vlog_parser::ast::Item& item) {
    return item.range.end <= offset;
  });
  if (it == items.end() || it->range.start > offset) return std::nullopt;
  const auto& starts = d.line_index.line_starts();
  const auto size = static_cast<std::uint32_t>(text.size());
  std::uint32_t first = 0;
  if (it != items.begin()) {
    const std::uint32_t start = extent(*(it - 1)).first;
    first = starts[d.line_index.line_col(start).first - 1];
    if (!blanks(text.substr(first, start - first))) return std::nullopt;
  }
  std::uint32_t stop = size;
  if (it + 1 != items.end()) {
    const std::uint32_t end = extent(*(it + 1)).second;
    const std::uint32_t next_line = d.line_index.line_col(end).first;  // 1-based: the following line's index
    stop = next_line < starts.size() ? starts[next_line] : size;
    if (end > stop || !blanks(text.substr(end, stop - end))) return std::nullopt;
  }
  return std::pair{first, stop};
}

// The one edit a typed ";" makes: its line laid out through the range
// pipeline. On a file that parses, only the item around it is formatted and
// checked, which keeps a keystroke in a large file to the size of one item.
Outcome semicolon(const state::Document& d, const vlog_formatter::format::Options& options,
                  params::Position position) {
  const convert::Positions positions = d.positions();
  const std::uint32_t offset = positions.offset(position);
  const auto tokens = d.tokens.tokens();
  const auto it =
      std::lower_bound(tokens.begin(), tokens.end(), offset,
                       [](const vlog_parser::token::Token& t, std::uint32_t o) { return t.end < o; });
  if (it == tokens.end() || it->end != offset || it->kind != vlog_parser::token::TokenKind::Symbol ||
      it->text != ";") {
    return empty_list();
  }
  // Protocol lines: a lone "\r" ends one too.
  const std::uint32_t line = positions.position(it->start).line;
  const auto lines = own_lines(d, options, it->start);
  const std::string_view stretch =
      lines ? std::string_view(*d.text).substr(lines->first, lines->second - lines->first)
            : std::string_view();
  if (lines) {
    // The stretch starts a line, and its lines are the protocol's. The
    // formatter keeps its line ends and writes new ones as most of its lines
    // end.
    const std::uint32_t first_line = positions.position(lines->first).line;
    const std::uint32_t in_slice = line - first_line + 1;
    const vlog_formatter::format::LineRange selected{in_slice, in_slice};
    auto formatted = vlog_formatter::format::format_lines(stretch, options, std::span(&selected, 1));
    if (!formatted.ok() || formatted.value() == stretch) return empty_list();
    auto edit = format::lines_edit(stretch, formatted.value(), first_line, "\n");
    if (!edit) return empty_list();
    return to_value(std::vector<protocol::TextEdit>{std::move(*edit)});
  }
  const params::Range range{{line, 0}, {line, 0}};
  const FormattingOutcome result =
      format::ranges_formatting(d, options, std::span<const params::Range>(&range, 1));
  if (const auto* edit = std::get_if<protocol::TextEdit>(&result.kind)) {
    return to_value(std::vector<protocol::TextEdit>{*edit});
  }
  return empty_list();
}

// The new line's leading blanks set to its block level.
Outcome newline(const state::Document& d, const vlog_formatter::format::Options& options,
                params::Position position) {
  const std::string_view text = *d.text;
  const convert::Positions positions = d.positions();
  const std::uint32_t n = position.line;
  if (n == 0 || n > positions.position(static_cast<std::uint32_t>(text.size())).line) return empty_list();
  // Protocol lines: a lone "\r" ends one too, but only a new line after "\n" is indented.
  const std::uint32_t start = positions.offset({n, 0});
  if (start == 0 || start > text.size() || text[start - 1] != '\n') return empty_list();
  std::uint32_t a = start;
  while (a < text.size() && (text[a] == ' ' || text[a] == '\t')) ++a;
  if (positions.offset(position) > a) return empty_list();
  const auto level = on_type::level_at(d, a);
  if (!level) return empty_list();
  std::string indentation(static_cast<std::size_t>(*level) * options.indent, ' ');
  if (indentation == text.substr(start, a - start)) return empty_list();
  return to_value(std::vector<protocol::TextEdit>{
      {convert::Range{{n, 0}, positions.position(a)}, std::move(indentation)}});
}

}  // namespace

Outcome handle_on_type_formatting(const state::Workspace& workspace,
                                  const params::DocumentOnTypeFormattingParams& p) {
  const state::Document* d = workspace.document(p.text_document.uri);
  if (d == nullptr) return empty_list();
  // Nor does it say why a document with a lone "\r" gets no edit: that is
  // said by the requests the user makes, not at every keystroke.
  if (lone_crs::refusal(workspace, p.text_document.uri, *d)) return empty_list();
  // On-type formatting never warns: a broken configuration only means defaults.
  const format::Discovered discovered = format::discover(d->path);
  auto options = format::resolve(workspace.settings, p.options, discovered.config);
  if (p.ch == ";") {
    // A use of a macro defined elsewhere that tools read differently is
    // laid out as one of a macro the file defines so.
    const std::vector<std::string> disputed = disputed_macros::elsewhere(workspace, *d);
    options.disputed_elsewhere = disputed;
    return semicolon(*d, options, p.position);
  }
  if (p.ch == "\n") return newline(*d, options, p.position);
  return empty_list();
}

}  // namespace tarvek_server::server

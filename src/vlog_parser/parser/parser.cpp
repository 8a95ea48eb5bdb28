/*
 * Holds the parser's shared machinery: comment bookkeeping, errors, recovery, bracket lookahead
 * and the loops that read items. Strict and tolerant parsing run the same code; a failure is
 * thrown as `Failure`, and `recover` turns a failed stretch of tokens into raw text plus a
 * diagnostic so that reading can go on. Comments wait in `pending_` and `trailing_` until a node
 * takes them, and two flags tell whether those of the current token are already taken. The same
 * state decides whether a part read ahead by another parser may be spliced in.
 */
#include "vlog_parser/parser/internal/parser.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>

#include "vlog_parser/lexer/escape.h"
#include "vlog_parser/lexer/keyword_set.h"
#include "vlog_parser/lexer/line_ends.h"

namespace vlog_parser::parser {

namespace {

// Keywords at which tolerant recovery and tolerant body loops stop.
constexpr token::KeywordSet kSyncKeywords = {
    "end",         "join",        "module",      "endtask",     "endcase",     "package",
    "endclass",    "join_any",    "endmodule",   "join_none",   "interface",   "endpackage",
    "endgenerate", "endfunction", "endclocking", "macromodule", "endinterface"};

// UTF-8 continuation bytes have the form 10xxxxxx, so masking with 0xC0 leaves 0x80: 0xA9 gives
// 0x80 and is no boundary, while 0x41 gives 0x40 and is one. The end of the text counts as a
// boundary too.
bool on_char_boundary(std::string_view text, std::uint32_t offset) {
  if (offset > text.size()) return false;
  return offset == text.size() || (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

bool is_opener(const Token& t) {
  return t.kind == TokenKind::Symbol && (t.text == "(" || t.text == "[" || t.text == "{" || t.text == "'{");
}

bool is_closer(const Token& t) {
  return t.kind == TokenKind::Symbol && (t.text == ")" || t.text == "]" || t.text == "}");
}

}  // namespace

bool is_sync_keyword(const Token& t) { return kSyncKeywords.contains(t); }

std::string quote(std::string_view text) { return escape::quoted(text, escape::Style::ControlCharacters); }

// Gives the word without its backtick and without what follows it: a token starting with `ifdef
// FOO` after the backtick gives `ifdef`. Other tokens, and a backtick with no word behind it, give
// an empty view.
std::string_view directive_word(const Token& token) {
  if (token.kind != TokenKind::Directive || token.text.empty() || token.text.front() != '`') return {};
  std::size_t n = 1;
  while (n < token.text.size()) {
    char c = token.text[n];
    bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!word) break;
    ++n;
  }
  return token.text.substr(1, n - 1);
}

bool is_head_directive(const Token& token) {
  std::string_view word = directive_word(token);
  return !word.empty() && word != "include";
}

void Parser::follow_region(const Token& t) {
  std::string_view word = directive_word(t);
  if (word == "ifdef" || word == "ifndef") ++cond_depth_;
  // An `endif` without an open region is ignored, which keeps the depth from wrapping below zero.
  if (word == "endif" && cond_depth_ > 0) --cond_depth_;
}

Parser::Parser(const lexer::TokenList& tokens, std::string_view src, ast::Arena& arena, bool tolerant)
    : tokens_(&tokens), src_(src), arena_(&arena), tolerant_(tolerant) {}

// ---- Cursor ------------------------------------------------------------------

void Parser::keep_comments_of(const Token& t) {
  // The flags keep a comment that a node already took from the current token from being queued a
  // second time.
  if (!cur_leading_taken_) pending_.insert(pending_.end(), t.leading().begin(), t.leading().end());
  if (!cur_trailing_taken_ && t.has_trailing) trailing_.push_back(*t.trailing());
}

bool Parser::line_ends_between(std::uint32_t from, std::uint32_t to) const {
  // Must come first: with `from` past `to` the length below would wrap round, and `substr` throws
  // on a start past the end.
  if (from > to || to > src_.size()) return false;
  const std::string_view between = src_.substr(from, to - from);
  return between.find('\n') != std::string_view::npos || line_ends::has_lone_cr(between);
}

// Decides by lookahead alone, without moving the cursor. A macro use followed by `;` or a line end
// gives true. On one line, a use with arguments before a name gives true as well, but `T x = 1;`
// with `T` a macro without arguments gives false, since the single-character symbol after the name
// is not a dot.
bool Parser::at_macro_item() const {
  const Token& use = cur();
  if (!use.is_macro()) return false;
  const Token& next = nth(1);
  if (is_sym(next, ";") || line_ends_between(use.end, next.start)) return true;
  if (next.kind == TokenKind::Symbol) return false;
  if (next.kind != TokenKind::Ident || next.is_macro() || use.has_macro_args()) return true;
  if (is_sym(nth(2), "#") && is_sym(nth(3), "(")) return true;
  const Token& after = nth(2);
  if (after.kind == TokenKind::Symbol && after.text.size() == 1) return after.text == ".";
  return false;
}

// ---- Expectations ---------------------------------------------------------------

void Parser::expect_closer(std::string_view w) {
  if (eat_kw(w)) return;
  if (!tolerant_) fail(fmt::format("expected `{}`", w));
  // Nothing is consumed here, so the caller keeps the node it has built and the unexpected token
  // is left for whoever reads next.
  record(fmt::format("expected `{}`", w));
}

// ---- Errors -----------------------------------------------------------------------

ParseError Parser::make_error(std::string_view message) const {
  const Token& t = cur();
  std::string found = quote(t.kind == TokenKind::Eof ? std::string_view("<eof>") : t.text);
  const auto [line, column] = tokens_->line_column(t);
  return {fmt::format("{} (found {})", message, found), line, column};
}

void Parser::fail(std::string_view message) const { throw Failure{make_error(message)}; }

void Parser::fail_expected(std::string_view what) const { fail(fmt::format("expected `{}`", what)); }

ParseError Parser::too_deep_error() const {
  return make_error(fmt::format("nesting too deep (limit {})", kDepthLimit));
}

void Parser::fail_too_deep() const { throw Failure{too_deep_error()}; }

std::string_view Parser::copy_text(std::string_view text) { return arena_->copy(text); }

// The range is that of the token at the cursor, while line and column come from the error, so this
// has to run before recovery moves the cursor.
void Parser::push_diag(const ParseError& error) {
  diagnostics_.push_back({error.message, {cur().start, cur().end}, error.line, error.column});
}

ast::RawText Parser::recover(std::size_t p0, std::uint32_t s0, const ParseError& error) {
  push_diag(error);
  // Guarantees progress: an item that failed on its very first token, with that token a sync
  // keyword, would otherwise stop the loop below at once and be tried again forever.
  if (pos_ == p0) bump();
  std::uint32_t depth = 0;
  while (!at_eof()) {
    const Token& t = cur();
    // Depth counts from where the attempt failed, not from the item's start. After a failure at
    // `b` in `f(a b);` the `)` is met at depth 0 and ignored, and the `;` ends the skip. Within
    // brackets opened during the skip, neither a `;` nor a sync keyword stops it.
    if (depth == 0 && is_sym(t, ";")) {
      bump();
      break;
    }
    // The keyword is not consumed, so that an enclosing body can still find its closer.
    if (depth == 0 && is_sync_keyword(t)) break;
    if (is_opener(t)) ++depth;
    if (is_closer(t) && depth > 0) --depth;
    bump();
  }
  std::uint32_t end = std::max(s0, last_end(s0));
  // Only the comments inside the skipped text go; later ones stay pending.
  remove_pending_within(s0, end);
  give_back_after(p0, end);
  ast::RawText raw;
  // If either end would split a character, the text stays empty; the range is set all the same.
  if (on_char_boundary(src_, s0) && on_char_boundary(src_, end)) raw.text = src_.substr(s0, end - s0);
  raw.range = {s0, end};
  raw.column = p0 < tokens_->size() ? column_of((*tokens_)[p0]) : 1;
  return raw;
}

// The failed attempt may have moved comments lying after the skipped text
// into nodes that are now dropped: the trailing comment of the last skipped
// token, and the comments of the token where reading resumes. They go back,
// so that the next node receives them.
void Parser::give_back_after(std::size_t p0, std::uint32_t end) {
  if (pos_ == p0) return;  // nothing was skipped (the end of the text)
  const Comment* last = (*tokens_)[pos_ - 1].trailing();
  const auto same = [&](const Comment& c) { return c.start == last->start; };
  // Put back only if it lies behind the skipped text and waits in neither list yet; start offsets
  // serve as identity. The null test must stay in front, since `same` reads through `last`.
  if (last != nullptr && last->start >= end && std::none_of(trailing_.begin(), trailing_.end(), same) &&
      std::none_of(pending_.begin(), pending_.end(), same)) {
    trailing_.push_back(*last);
  }
  // With both flags cleared, the comments of the current token count as untaken and are handed out
  // again.
  cur_leading_taken_ = false;
  cur_trailing_taken_ = false;
}

// ---- Depth and chain ----------------------------------------------------------------

void Parser::link_check() {
  if (chain_ >= kChainLimit) fail(fmt::format("expression chain too long (limit {})", kChainLimit));
  ++chain_;
}

// ---- Tree building ----------------------------------------------------------------------

Comment Parser::keep(const Comment& c) {
  Comment out = c;
  out.text = keep(c.text);
  return out;
}

// ---- Bracket table ----------------------------------------------------------------------

const std::vector<std::uint32_t>& Parser::match_table() {
  // Built on first use and then kept. Each bracket kind has its own stack, so kinds do not disturb
  // one another: for `(`, `[`, `)` and the end token at 0 to 3, entry 0 becomes 2 and the unclosed
  // `[` keeps 3, the end token.
  if (!match_.empty()) return match_;
  const auto& toks = tokens_->tokens();
  auto eof = static_cast<std::uint32_t>(toks.size() - 1);
  match_.assign(toks.size(), eof);
  std::array<std::vector<std::uint32_t>, 3> open;  // ( [ {
  const auto close = [&](std::vector<std::uint32_t>& openers, std::uint32_t at) {
    if (openers.empty()) return;
    match_[openers.back()] = at;
    openers.pop_back();
  };
  for (std::uint32_t i = 0; i < toks.size(); ++i) {
    const Token& t = toks[i];
    if (t.kind != TokenKind::Symbol || t.text.size() != 1) continue;
    switch (t.text[0]) {
      case '(':
        open[0].push_back(i);
        break;
      case '[':
        open[1].push_back(i);
        break;
      case '{':
        open[2].push_back(i);
        break;
      case ')':
        close(open[0], i);
        break;
      case ']':
        close(open[1], i);
        break;
      case '}':
        close(open[2], i);
        break;
      default:
        break;
    }
  }
  return match_;
}

// Returns the index of the closer, or of the end token if that comes first; no value means `stop`
// was reached. From token 0 of `( a ( b ) c )` the depth goes 1, 2, 1, 0 and the result is 6.
std::optional<std::size_t> Parser::walk_to_close(std::size_t start, char open, char close,
                                                 std::size_t stop) const {
  const auto& toks = tokens_->tokens();
  std::int64_t depth = 0;  // a closer met before any opener takes it below zero
  for (std::size_t j = start; j < stop; ++j) {
    const Token& t = toks[j];
    if (t.kind == TokenKind::Eof) return j;
    if (t.kind != TokenKind::Symbol || t.text.size() != 1) continue;
    if (t.text[0] == open) ++depth;
    // The decrement runs only on a closer, so an ordinary token at depth 0 cannot end the walk.
    if (t.text[0] == close && --depth == 0) return j;
  }
  return std::nullopt;
}

std::uint32_t Parser::matching(std::size_t opener) {
  const char open = (*tokens_)[opener].text[0];
  const char close = open == '(' ? ')' : open == '[' ? ']' : '}';
  // Most lookaheads span a few tokens: walk those, and build the table (one
  // pass over the whole list) only for a long span, which keeps nested
  // lookaheads linear.
  constexpr std::size_t kShortSpan = 64;
  const std::size_t stop = std::min(tokens_->size(), opener + kShortSpan);
  // No value only says that the span is longer than the short walk. Both ways count one bracket
  // kind and give the end token for an unclosed opener, so their answers agree.
  if (const auto j = walk_to_close(opener, open, close, stop)) return static_cast<std::uint32_t>(*j);
  return match_table()[opener];
}

// Gives the index just past the closer: 7 where the closer is token 6. An unclosed bracket gives
// the end token itself, not the place after it, and a start beyond the list comes back unchanged.
std::size_t Parser::scan_matching(std::size_t start, char open, char close) {
  const auto& toks = tokens_->tokens();
  if (start >= toks.size()) return start;
  const Token& first = toks[start];
  const bool at_opener = first.kind == TokenKind::Symbol && first.text.size() == 1 && first.text[0] == open &&
                         std::string_view("([{").find(open) != std::string_view::npos &&
                         std::string_view(")]}").find(close) == std::string_view("([{").find(open);
  // Not at an opener: the plain walk over the whole rest.
  const std::optional<std::size_t> m =
      at_opener ? matching(start) : walk_to_close(start, open, close, toks.size());
  if (!m) return toks.size();
  return toks[*m].kind == TokenKind::Eof ? *m : *m + 1;
}

// ---- Items and files ----------------------------------------------------------------------

// item_or_recover is in items.cpp.

void Parser::parse_items(ast::ListBuilder<ast::Item>& items, std::size_t stop) {
  while (!at_eof() && pos_ < stop) items.push_back(item_or_recover());
}

// The depth is a parameter because a top-level cut is at 0 and a cut inside a body at
// `kBodyDepth`. An open conditional region or a comment not yet placed rules the cut out.
bool Parser::carries_nothing(std::uint32_t depth) const {
  return pending_.empty() && trailing_.empty() && !cur_leading_taken_ && !cur_trailing_taken_ &&
         cond_depth_ == 0 && depth_ == depth && chain_ == 0;
}

bool Parser::at_clean_cut() const { return carries_nothing(0); }

const BodyPart* Parser::body_part_here() const {
  if (body_parts_.empty() || !tolerant_ || !carries_nothing(kBodyDepth)) return nullptr;
  // The binary search relies on the parts being sorted by their start.
  const auto it = std::lower_bound(body_parts_.begin(), body_parts_.end(), pos_,
                                   [](const BodyPart& part, std::size_t pos) { return part.start < pos; });
  // Only an exact hit counts. If an earlier item ran across a part's start, that part is passed
  // over and its tokens are read item by item.
  if (it == body_parts_.end() || it->start != pos_ || !it->usable) return nullptr;
  return &*it;
}

// A part read from here reads what this parser would: the same tokens from
// the same state. Its diagnostics are copied, since another parser that runs
// on through this body may take the part too.
void Parser::read_body_items(ast::ListBuilder<ast::Item>& items, std::string_view closer) {
  while (!at_body_end(closer)) {
    if (const BodyPart* part = body_part_here()) {
      // The items still refer to nodes in the arena the part was read into, so that arena must
      // live as long as this tree.
      for (const ast::Item& item : part->items) items.push_back(item);
      diagnostics_.insert(diagnostics_.end(), part->diagnostics.begin(), part->diagnostics.end());
      // Moving the cursor is enough: a usable part ended with nothing carried over, which is also
      // the state here.
      pos_ = part->end;
      continue;
    }
    items.push_back(item_or_recover());
  }
}

// Bodies are read in parts only in a tolerant parse, where a body ends at
// any sync keyword, and so at the closer of a module, an interface and a
// package alike: one loop reads the parts of all three.
void Parser::read_body_part(BodyPart& part, std::size_t stop) {
  // Puts a fresh parser into the state that a parse of the body would have on arriving at this
  // token.
  pos_ = part.start;
  depth_ = kBodyDepth;
  bool failed = false;
  try {
    while (!at_body_end("endmodule") && pos_ < stop) part.items.push_back(item_or_recover());
  } catch (Failure&) {
    failed = true;
  }
  // May lie beyond `stop`, since the last item is read to its own end.
  part.end = pos_;
  part.diagnostics = std::move(diagnostics_);
  part.usable = tolerant_ && !failed && carries_nothing(kBodyDepth);
}

ast::SourceFile Parser::parse_source_file() {
  ast::ListBuilder<ast::Item> items(*arena_);
  parse_items(items, std::numeric_limits<std::size_t>::max());
  ast::SourceFile file;
  file.items = items.finish();
  file.comments = take_dangling();
  // The loop stops only at the end token here, so the range reaches to that token's end.
  file.range = {0, cur().end};
  return file;
}

}  // namespace vlog_parser::parser

#pragma once

// The recursive-descent parser over one token list. This header is the
// library's internal interface for the grammar readers (one .cpp per area);
// callers outside the library use parse.h.
//
// Readers return their node and signal a syntax error by throwing
// `Parser::Failure`; it is caught only at the recovery points
// (`item_or_recover`, and the statement reader) and at the entry points, so
// nothing escapes the library. A failed reader leaves its tokens consumed and
// returns nothing partial.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/parser/parse_error.h"
#include "vlog_parser/tree/ast.h"

namespace vlog_parser::parser {

using ast::Comment;
using ast::Expr;
using ast::List;
using ast::Meta;
using token::Token;
using token::TokenKind;

inline constexpr std::uint32_t kDepthLimit = 64;
inline constexpr std::uint32_t kChainLimit = 256;

// For a directive token, the run of letters, digits and "_" after its
// backtick ("ifdef"); empty for any other token.
std::string_view directive_word(const Token& token);
// A directive that may stand between the words of a declaration's head:
// any but `` `include ``, whose text may be anything at all.
bool is_head_directive(const Token& token);

// Items of a design unit's body read ahead by a parser of their own, from
// a token where an item likely starts: a parser reading that body takes them
// in place of reading them again when it arrives at that token with nothing
// carried over (see Parser::read_body_items).
struct BodyPart {
  std::size_t start = 0;         // the token the part starts at
  std::size_t end = 0;           // the token after its last item
  std::vector<ast::Item> items;  // their nodes in the arena of the part's parser
  std::vector<ParseDiagnostic> diagnostics;
  bool usable = false;  // read without failing, and nothing carried over at its end
};

// The nesting depth at which a top-level design unit's items are read.
inline constexpr std::uint32_t kBodyDepth = 1;

class Parser;
// One of the keywords at which tolerant recovery and tolerant body loops stop.
bool is_sync_keyword(const Token& t);
// `text` in double quotes with quotes, backslashes and control characters
// escaped, as error messages and tree dumps show texts.
std::string quote(std::string_view text);
// One of the sixteen keywords that name a type by themselves.
bool is_type_keyword(const Token& t);
// The comments of a node, or a shared empty record when there are none.
const ast::CallComments* call_comments(Parser& p, List<Comment> before, List<Comment> after);

class Parser {
 public:
  struct Failure {
    ParseError error;
  };

  // `tokens` were made by tokenize from `src`; both, and `arena`, must outlive
  // the parser, and the arena must outlive every node it returns.
  Parser(const lexer::TokenList& tokens, std::string_view src, ast::Arena& arena, bool tolerant);

  // ---- Cursor -------------------------------------------------------------
  // k places on; past the end: the Eof token.
  const Token& nth(std::size_t k) const {
    const std::size_t last = tokens_->size() - 1;
    return (*tokens_)[k >= last - pos_ ? last : pos_ + k];
  }
  const Token& cur() const { return (*tokens_)[pos_]; }
  std::size_t pos() const { return pos_; }
  bool at_eof() const { return cur().kind == TokenKind::Eof; }
  bool at_sym(std::string_view s) const { return is_sym(cur(), s); }
  bool at_kw(std::string_view w) const { return is_kw(cur(), w); }
  static bool is_sym(const Token& t, std::string_view s) {
    return t.kind == TokenKind::Symbol && same(t.text, s);
  }
  static bool is_kw(const Token& t, std::string_view w) {
    return t.kind == TokenKind::Keyword && same(t.text, w);
  }
  static bool same(std::string_view a, std::string_view b) { return token::same_bytes(a, b); }
  // Takes the current token: its unclaimed comments go to the pending lists;
  // the copy returned carries no comments. At Eof it stays and moves nothing.
  // Inline: it runs once per token, and most tokens have no comments.
  Token bump() {
    const Token& t = cur();
    Token token = t;
    token.leading_count = 0;
    token.has_trailing = false;
    if (t.kind == TokenKind::Eof) return token;
    if ((t.leading_count != 0 && !cur_leading_taken_) || (t.has_trailing && !cur_trailing_taken_)) {
      keep_comments_of(t);
    }
    ++pos_;
    cur_leading_taken_ = false;
    cur_trailing_taken_ = false;
    return token;
  }
  bool eat_sym(std::string_view s) {
    if (!at_sym(s)) return false;
    bump();
    return true;
  }
  bool eat_kw(std::string_view w) {
    if (!at_kw(w)) return false;
    bump();
    return true;
  }
  bool at_body_end(std::string_view closer) const {
    return at_kw(closer) || at_eof() || (tolerant_ && is_sync_keyword(cur()));
  }
  bool at_macro_item() const;
  // End offset of the last consumed token; `fallback` when none was consumed.
  std::uint32_t last_end(std::uint32_t fallback) const {
    return pos_ == 0 ? fallback : (*tokens_)[pos_ - 1].end;
  }
  // The token at index `index` of the list; past the end: the Eof token.
  const Token& token_at(std::size_t index) const;
  std::string_view source() const { return src_; }
  // 1-based line and byte column of a token of the list (or of a copy of one).
  std::uint32_t line_of(const Token& t) const { return tokens_->line_column(t).first; }
  std::uint32_t column_of(const Token& t) const { return tokens_->line_column(t).second; }
  // Whether the source from `from` to `to` holds a line end as editors count
  // them ("\n", a lone "\r"): whether a token at `to` starts another line.
  bool line_ends_between(std::uint32_t from, std::uint32_t to) const;
  // Moves the cursor back to `pos` (at or before the current token). Comments
  // of the tokens from `pos` on that wait in the pending lists are dropped, as
  // consuming those tokens again brings them back; `leading_taken` tells that
  // the leading comments of the token at `pos` are already in the tree.
  void rewind(std::size_t pos, bool leading_taken);
  // Puts comments taken for a node that was then dropped back in front of the
  // pending lists, so that the next collecting step takes them first.
  void unclaim(std::span<const Comment> comments);

  // ---- Expectations ---------------------------------------------------------
  // The small readers below are inline: they run for nearly every token.
  Token expect_sym(std::string_view s) {
    if (!at_sym(s)) fail_expected(s);
    return bump();
  }
  Token expect_kw(std::string_view w) {
    if (!at_kw(w)) fail_expected(w);
    return bump();
  }
  ast::Name expect_name() {
    if (cur().kind != TokenKind::Ident) fail("expected identifier");
    Token t = bump();
    return {keep(t.text), {t.start, t.end}};
  }
  std::string_view expect_ident() { return expect_name().text; }
  void expect_closer(std::string_view w);

  // ---- Errors and diagnostics ----------------------------------------------
  ParseError make_error(std::string_view message) const;  // "{} (found {})" at the current token
  [[noreturn]] void fail(std::string_view message) const;
  [[noreturn]] void fail_expected(std::string_view what) const;  // "expected `{what}`"
  void push_diag(const ParseError& error);
  void record(std::string_view message) { push_diag(make_error(message)); }
  ast::RawText recover(std::size_t p0, std::uint32_t s0, const ParseError& error);
  std::vector<ParseDiagnostic>& diagnostics() { return diagnostics_; }
  bool tolerant() const { return tolerant_; }

  // ---- Depth guard and chain counter -----------------------------------------
  // Raises the shared nesting depth for its lifetime; throws "nesting too deep"
  // when the depth is already at the limit.
  class DepthGuard {
   public:
    explicit DepthGuard(Parser& p) : p_(p) {
      if (p.depth_ >= kDepthLimit) p.fail_too_deep();
      ++p.depth_;
    }
    ~DepthGuard() { --p_.depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

   private:
    Parser& p_;
  };
  // Restores the expression-chain counter on every exit.
  class ChainSave {
   public:
    explicit ChainSave(Parser& p) : p_(p), saved_(p.chain_) {}
    ~ChainSave() { p_.chain_ = saved_; }
    ChainSave(const ChainSave&) = delete;
    ChainSave& operator=(const ChainSave&) = delete;

   private:
    Parser& p_;
    std::uint32_t saved_;
  };
  void link_check();
  std::uint32_t depth() const { return depth_; }
  std::uint32_t chain() const { return chain_; }
  std::uint32_t& cond_depth() { return cond_depth_; }

  // ---- Comment capture --------------------------------------------------------
  Meta take_meta();
  List<Comment> take_dangling();
  const Comment* take_trailing();  // in the arena; nullptr when there is none
  void take_before(Meta& meta);
  void take_before_sep(Meta& meta);
  void take_last_entry_before_close(Meta* last_entry, ast::ListBuilder<ast::ListDirective>& directives,
                                    std::uint32_t entry_count);
  List<Comment> take_trailing_here();
  std::size_t mark() const { return trailing_.size(); }
  List<Comment> take_around(std::size_t mark);
  bool take_list_directives(ast::ListBuilder<ast::ListDirective>& list, std::uint32_t index);
  // The directives (`is_head_directive`) at the cursor, standing among the
  // words of a declaration's head, appended to `list` with `index`, the
  // number of words before them; true when at least one was read. The
  // conditional regions they open and close are followed as an item's are.
  bool take_head_directives(ast::ListBuilder<ast::ListDirective>& list, std::uint32_t index);
  // Follows the conditional region a directive token opens or closes.
  void follow_region(const Token& t);
  ast::RawText take_raw_text();
  ast::RawText verbatim_since(std::uint32_t start, std::uint32_t column);
  void skip_balanced(char open, char close);

  // ---- Tree building ------------------------------------------------------------
  ast::Arena& arena() { return *arena_; }
  template <typename T, typename... Args>
  T* make(Args&&... args) {
    return arena_->make<T>(std::forward<Args>(args)...);
  }
  // A payload moved into the arena, for the boxed kinds of a variant.
  template <typename T>
  ast::Box<T> box(const T& payload) {
    return ast::Box<T>(arena_->make<T>(payload));
  }
  // A text for the tree: a view into the source stays as it is, any other text
  // (made by the lexer) is copied into the arena.
  std::string_view keep(std::string_view text) {
    if (text.empty()) return text;
    if (text.data() >= src_.data() && text.data() + text.size() <= src_.data() + src_.size()) return text;
    return copy_text(text);
  }
  Comment keep(const Comment& c);
  // An expression from `start` to the end of the last consumed token.
  const Expr* expr_at(std::uint32_t start, const ast::ExprKind& kind) {
    return make<Expr>(kind, range_from(start));
  }
  ast::TextRange range_from(std::uint32_t start) const { return {start, std::max(start, last_end(start))}; }

  // ---- Expressions ------------------------------------------------------------------
  const Expr* parse_implication();
  const Expr* parse_ternary_inner();
  const Expr* parse_binary_inner(std::uint8_t min_level);
  const Expr* parse_unary();
  const Expr* parse_unary_inner();
  const Expr* parse_postfix_inner();
  const Expr* parse_primary();
  const Expr* parse_expr_or_type();
  ast::RawText parse_type_params();
  ast::ExprItem parse_expr_item();
  List<ast::ExprItem> parse_expr_list(const ast::ExprItem& first, char closer);
  const Expr* parse_named_arg();
  bool at_assign_pattern_repl() const;
  const Expr* parse_assign_pattern_repl(std::uint32_t start);
  const Expr* parse_stream_concat(std::uint32_t start);

  // ---- Data types ---------------------------------------------------------------------
  ast::DataType parse_opt_data_type();
  ast::DataType parse_type_ref();
  const Expr* parse_type_expr();
  List<ast::Dim> parse_dims();
  bool at_typed_declarator();
  // Index after the `close` matching the `open` at or after `start` (only that
  // pair counts); the Eof token's index when unmatched; `start` when past the end.
  std::size_t scan_matching(std::size_t start, char open, char close);
  ast::EnumType parse_enum_type();
  ast::StructType parse_struct_type();

  // ---- Timing controls -------------------------------------------------------------------
  const Expr* parse_delay_value();
  ast::SensList parse_sens_list();

  // ---- Items and files -------------------------------------------------------------------
  ast::Item item_or_recover();
  // Items until Eof, then the comments left at the end (the caller owns the
  // text and arena fields of the result).
  ast::SourceFile parse_source_file();

  // ---- Parsing in parts ------------------------------------------------------------------
  // Puts the cursor on token `pos`, before anything is read: a part of the
  // file parsed from a cut.
  void start_at(std::size_t pos) { pos_ = pos; }
  // Reads top-level items into `items` until the cursor is at or past token
  // `stop`, or at the end.
  void parse_items(ast::ListBuilder<ast::Item>& items, std::size_t stop);
  // Nothing read so far waits for what follows: no comments pending, none of
  // the current token's taken, no conditional region open. A parser in this
  // state reads the rest as a new parser started here would.
  bool at_clean_cut() const;
  // The items of a design unit's body, up to its closer: the body loop of
  // modules, interfaces and packages. Where the cursor arrives at the start
  // of a usable part of `use_body_parts` at depth kBodyDepth with nothing
  // carried over, the part's items and diagnostics are taken and reading
  // goes on at its end.
  void read_body_items(ast::ListBuilder<ast::Item>& items, std::string_view closer);
  // Parts read ahead, in order of their starts; they must outlive the
  // parser, which only reads them (several parsers may take one part).
  void use_body_parts(std::span<const BodyPart> parts) { body_parts_ = parts; }
  // Reads `part` from its start, as read_body_items reads the items of a
  // body there, until the cursor is at or past `stop` or at the body's end.
  // Requires a new parser; its nodes go to its arena.
  void read_body_part(BodyPart& part, std::size_t stop);

 private:
  friend class DepthGuard;
  friend class ChainSave;

  std::span<const Comment> cur_leading() const;
  void keep_comments_of(const Token& t);  // its unclaimed comments into the pending lists
  ParseError too_deep_error() const;      // "nesting too deep" at the current token
  [[noreturn]] void fail_too_deep() const;
  std::string_view copy_text(std::string_view text);  // into the arena
  void collect_into(ast::ListBuilder<Comment>& out);
  bool nothing_to_collect() const;  // no pending comments, none before the current token
  void remove_pending_within(std::uint32_t start, std::uint32_t end);
  // The directive or macro use at the cursor, consumed with its comments.
  ast::ListDirective take_directive(std::uint32_t index);
  void give_back_after(std::size_t p0, std::uint32_t end);
  const Expr* parse_inside(const Expr* lhs);
  const Expr* parse_postfix_op(const Expr* base);
  const Expr* parse_call(const Expr* callee);
  const Expr* parse_keyword_primary();
  const Expr* parse_number();
  const Expr* parse_paren();
  const Expr* parse_braces();
  const Expr* parse_assign_pattern(std::uint32_t start);
  const Expr* parse_value_range();
  ast::DataType parse_type_name_tail(ast::DataType type);
  ast::SensList parse_sens_entries();
  const std::vector<std::uint32_t>& match_table();
  // Index of the one-character bracket closing the opener at `opener`; the
  // Eof token's index when unmatched.
  std::uint32_t matching(std::size_t opener);
  // Index of the `close` that brings the count of `open`s from `start` back to
  // zero, or of the Eof token; nothing when `stop` comes first.
  std::optional<std::size_t> walk_to_close(std::size_t start, char open, char close, std::size_t stop) const;

  const lexer::TokenList* tokens_;
  std::size_t pos_ = 0;
  bool cur_leading_taken_ = false;
  bool cur_trailing_taken_ = false;
  std::vector<Comment> pending_;
  std::vector<Comment> trailing_;
  std::vector<ParseDiagnostic> diagnostics_;
  std::string_view src_;
  ast::Arena* arena_;
  std::uint32_t depth_ = 0;
  std::uint32_t chain_ = 0;
  std::uint32_t cond_depth_ = 0;
  bool tolerant_ = false;
  std::vector<std::uint32_t> match_;  // matching one-character bracket of each opener; built on first use
  std::span<const BodyPart> body_parts_;

  bool carries_nothing(std::uint32_t depth) const;
  const BodyPart* body_part_here() const;
};

}  // namespace vlog_parser::parser

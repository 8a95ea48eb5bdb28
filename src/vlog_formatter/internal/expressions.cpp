// Expressions in their canonical spacing. The full form folds operator
// chains after each operator of one precedence level, conditionals before
// "?" and ":" and brackets inside them; the compact form, used between
// square brackets, writes arithmetic without blanks and never breaks.

#include <array>
#include <functional>
#include <string>

#include "support/overloaded.h"
#include "support/unicode.h"
#include "vlog_formatter/internal/fmt.h"
#include "vlog_formatter/internal/printer.h"
#include "vlog_parser/lexer/identifier.h"
#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/tree/chain.h"

namespace vlog_formatter::format {

namespace {

// Looks at the whole list and not just its end: `paren` moves its ")" to a new line if one of the
// closing comments is a line comment.
bool any_line_comment(std::span<const ast::Comment> comments) {
  for (const ast::Comment& c : comments) {
    if (is_line_comment(c)) return true;
  }
  return false;
}

// Stands in for a null comment record, so callers can walk both lists without a null test. It is
// static, so the reference from `comments_of` stays valid.
const ast::CallComments kNoComments{};

const ast::CallComments& comments_of(const ast::CallComments* c) { return c != nullptr ? *c : kNoComments; }

// A null record and a record with two empty lists both count as having no comments. A true result
// also tells callers that the pointer may be dereferenced.
bool has_comments(const ast::CallComments* c) {
  return c != nullptr && (!c->before.empty() || !c->after.empty());
}

bool has_comments(const ast::TernaryComments* c) {
  return c != nullptr && (!c->before_question.empty() || !c->after_question.empty() ||
                          !c->before_colon.empty() || !c->after_colon.empty());
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool is_operator_char(char c) {
  return std::string_view("+-*/%&|^~!<>=?:'#@").find(c) != std::string_view::npos;
}

// True when the text ends inside an escaped identifier: a later token would join it.
bool ends_escaped(std::string_view s) {
  // A text that opens with a backtick or a quote is a macro use or a string, where a backslash
  // does not begin an escaped identifier.
  if (s.empty() || s.front() == '`' || s.front() == '"') return false;
  std::size_t i = 0;
  while (i < s.size()) {
    // A backslash opens an escaped identifier only at the start or after ":", "." or white space.
    // For `a.\b+c` the scan enters at the backslash and runs to the end, which gives true; with a
    // blank behind the `c` it gives false.
    const bool starts = s[i] == '\\' && (i == 0 || s[i - 1] == ':' || s[i - 1] == '.' || is_space(s[i - 1]));
    if (!starts) {
      ++i;
      continue;
    }
    while (i < s.size() && !is_space(s[i])) ++i;
    if (i == s.size()) return true;
  }
  return false;
}

// Declared ahead because the two overloads call each other: a run of documents asks its outermost
// one, and a parent node asks its run of children.
std::string_view edge_text(const Doc* d, bool last);

// The outermost text at one end of a run of documents written one after the
// other, skipping empty texts and text that shows only when broken.
std::string_view edge_text(std::span<const Doc* const> docs, bool last) {
  // `k` counts inward from the end asked for. The first document that is not skipped decides, even
  // when its own edge text is empty.
  for (std::size_t k = 0; k < docs.size(); ++k) {
    const Doc* c = docs[last ? docs.size() - 1 - k : k];
    if (c->id() == doc::KindId::Text && std::get<doc::kind::Text>(c->kind).text.empty()) continue;
    if (c->id() == doc::KindId::IfBreak) continue;
    return edge_text(c, last);
  }
  return {};
}

// The outermost text at one end of a document; empty when a line break or
// nothing stands there first.
std::string_view edge_text(const Doc* d, bool last) {
  // `Line` nodes and the other kinds not listed give an empty view, which `would_join` reads as
  // nothing to join.
  switch (d->id()) {
    case doc::KindId::Text:
      return std::get<doc::kind::Text>(d->kind).text;
    case doc::KindId::MultiLineText:
      return std::get<doc::kind::MultiLineText>(d->kind).text;
    case doc::KindId::HangingText: {  // the line as printed: without the blanks around it
      std::string_view t = std::get<doc::kind::HangingText>(d->kind).text;
      t = last ? t.substr(t.rfind('\n') + 1) : t.substr(0, t.find('\n'));
      return support::trim_end(support::trim_start(t));
    }
    case doc::KindId::Group:
    case doc::KindId::Indent:
    case doc::KindId::Concat:
      return edge_text(d->children().span(), last);
    default:
      return {};
  }
}

// Whether the tail of `left` and the head of `right` written together lex
// as a token that spans both (the lexer's own operator table decides).
bool would_join(std::string_view left, std::string_view right) {
  // An empty side means that a line break or nothing stands there, so no token can span the seam.
  if (left.empty() || right.empty()) return false;
  const char a = left.back();
  const char b = right.front();
  // Two identifier bytes need no trial: `a` followed by `b` would read as the one name `ab`.
  if (vlog_parser::token::is_identifier_byte(a) && vlog_parser::token::is_identifier_byte(b)) return true;
  if (!is_operator_char(a) || !is_operator_char(b)) return false;
  // A slash before "/" or "*" would open a comment and swallow what follows, so it is settled
  // before the lexer is asked.
  if (a == '/' && (b == '/' || b == '*')) return true;
  // Only the operator characters next to the seam matter, at most three from each side. For `x&`
  // and `&y` the trial text is `&&`, whose single token runs from 0 to 2 across the seam at 1, so
  // the answer is true. For `+` and `-` there are two tokens that meet at the seam, and the answer
  // is false.
  std::string_view tail = left.substr(left.size() - std::min<std::size_t>(left.size(), 3));
  std::size_t head_len = 0;
  while (head_len < right.size() && head_len < 3 && is_operator_char(right[head_len])) ++head_len;
  std::size_t tail_start = tail.size();
  while (tail_start > 0 && is_operator_char(tail[tail_start - 1])) --tail_start;
  tail = tail.substr(tail_start);
  std::string both(tail);
  both += right.substr(0, head_len);
  auto tokens = vlog_parser::lexer::tokenize(both);
  // If the pair does not lex at all, the answer is still true: an extra blank costs less than a
  // changed token.
  if (!tokens.ok()) return true;
  for (const auto& t : tokens.value()) {
    if (t.start < tail.size() && t.end > tail.size()) return true;
    if (t.leading_count > 0 || t.has_trailing) return true;
  }
  return false;
}

}  // namespace

// An escaped identifier ends only at white space, so `\a+b` gets a blank behind it; otherwise a
// following "(" or "," would become part of the name. Other names come back unchanged.
std::string spaced_name(std::string_view name) {
  std::string s(name);
  if (ends_escaped(name)) s += ' ';
  return s;
}

// After an escaped name the comma needs a blank before it, as in `\x+ , y`. The last name gets its
// blank at the end, since the caller may put a semicolon right behind the list.
std::string join_names(std::span<const ast::Name> names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ends_escaped(names[i - 1].text) ? " , " : ", ";
    out += names[i].text;
  }
  if (!names.empty() && ends_escaped(names.back().text)) out += ' ';
  return out;
}

// Two places can follow an escaped name here: the "::" after the package and the comma after the
// item. Each gets a blank only where it needs one, as in `\p+ ::x, q::y`.
std::string join_paths(std::span<const ast::ImportPath> paths) {
  std::string out;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) out += ends_escaped(paths[i - 1].item.text) ? " , " : ", ";
    out += paths[i].package.text;
    if (ends_escaped(paths[i].package.text)) out += ' ';
    out += "::";
    out += paths[i].item.text;
  }
  if (!paths.empty() && ends_escaped(paths.back().item.text)) out += ' ';
  return out;
}

// Uses a view when the name is printed unchanged, so `name` must then outlive the document. The
// form with an added blank is a temporary string and has to be copied. A name that holds a newline
// becomes a multi-line text, so its width is measured line by line.
const Doc* Fmt::word(std::string_view name) const {
  if (name.find('\n') != std::string_view::npos) return doc::multi_line_text(arena_, name);
  if (!ends_escaped(name)) return doc::text_view(arena_, name);
  return doc::text(arena_, std::string(name) + " ");
}

// Writes a name with "::" in it. The pointers are compared through `std::less_equal` because a
// rebuilt path lies outside `text_`, and the built-in operators give no specified order for
// pointers into different objects.
const Doc* Fmt::scoped_word(std::string_view path) const {
  // A path the parser could not view in the text was rebuilt from its names;
  // one it views is written as it stands (an escaped name there runs through
  // any "::" after it, and must keep it).
  const bool views_text =
      std::less_equal<const char*>()(text_.data(), path.data()) &&
      std::less_equal<const char*>()(path.data() + path.size(), text_.data() + text_.size());
  // A rebuilt path without a backslash has no escaped name, so it needs no blanks and is printed
  // as it is.
  if (views_text || path.find('\\') == std::string_view::npos) return word(path);
  std::string out;
  std::size_t at = 0;
  // Takes the path apart at each "::" and puts a blank behind every piece that begins with a
  // backslash: `\a+b::c` becomes `\a+b ::c`. `at` is the start of the current piece.
  for (std::size_t sep = path.find("::"); sep != std::string_view::npos; sep = path.find("::", at)) {
    out += path.substr(at, sep - at);
    if (path[at] == '\\') out += ' ';
    out += "::";
    at = sep + 2;
  }
  // The last piece has no "::" behind it, so its blank depends on whether the finished text ends
  // inside an escaped name.
  out += path.substr(at);
  if (ends_escaped(out)) out += ' ';
  return doc::text(arena_, out);
}

// Adds a blank only where the two edges would lex as one token. `&` before `&a` becomes `& &a`,
// while `-` before `a` stays `-a`.
void Fmt::push_joined(Docs& docs, const Doc* left, const Doc* right) const {
  docs.push_back(left);
  if (would_join(edge_text(left, true), edge_text(right, false))) docs.push_back(doc::text(arena_, " "));
  docs.push_back(right);
}

// A higher number binds tighter. `binary` folds operators of the same number together, and
// `compact_link` writes those below 8 with blanks, so a changed number changes the layout as well.
// An operator that is not known here gets 0.
std::uint8_t Fmt::binary_prec(std::string_view op) {
  struct Level {
    std::string_view op;
    std::uint8_t level;
  };
  static constexpr std::array<Level, 25> kLevels{{
      {"||", 1},  {"&&", 2},  {"|", 3},   {"^", 4},   {"^~", 4}, {"~^", 4}, {"&", 5},  {"==", 6}, {"!=", 6},
      {"===", 6}, {"!==", 6}, {"==?", 6}, {"!=?", 6}, {"<", 7},  {">", 7},  {"<=", 7}, {">=", 7}, {"<<", 8},
      {">>", 8},  {"<<<", 8}, {">>>", 8}, {"+", 9},   {"-", 9},  {"*", 10}, {"/", 10},
  }};
  for (const Level& l : kLevels) {
    if (l.op == op) return l.level;
  }
  if (op == "%") return 10;
  if (op == "**") return 11;
  return 0;
}

// Flattens the left-nested operators of one level into text order. `a + b - c` gives the operands
// a, b, c and the operators + and -; `a + b * c` gives a and `b * c`. There is one more operand
// than operators, and operator i stands before operand i + 1. A right operand stays whole,
// whatever its level.
void Fmt::binary_chain(const ast::Expr& e, std::uint8_t level, std::vector<const ast::Expr*>& operands,
                       std::vector<BinaryOp>& ops) const {
  std::vector<const ast::Expr*> links;
  const auto same_level = [&](const ast::expr::Binary& b) { return binary_prec(b.op) == level; };
  operands.push_back(&ast::push_left_edge(e, links, same_level));
  // The links were gathered from the outermost operator inwards, so the walk goes backwards to
  // give the order of the text.
  for (auto link = links.rbegin(); link != links.rend(); ++link) {
    const ast::expr::Binary& b = ast::link_of(*link);
    const ast::CallComments& c = comments_of(b.comments);
    ops.push_back(BinaryOp{b.op, c.before, c.after});
    operands.push_back(b.rhs);
  }
}

namespace {

// The pieces of the full layout that need more than one line of code.
struct Full {
  const Fmt& f;
  doc::Arena& arena;

  const Doc* t(std::string_view s) const { return doc::text(arena, s); }

  // `prefix` and a name, with the blank an escaped identifier needs.
  const Doc* owned_word(std::string_view prefix, std::string_view name) const {
    return t(std::string(prefix) + spaced_name(name));
  }

  // The leading comments of the first entry, from index `from`, that stand
  // before `limit` in the text: the parser gives them to the entry, but they
  // were written before the list's bracket (or its count) and print there.
  template <typename Entry>
  std::uint32_t hoist(std::span<const Entry> items, std::uint32_t from, std::uint32_t limit,
                      Docs& docs) const {
    if (items.empty()) return from;
    const ast::List<ast::Comment> lead = items[0].meta.leading();
    // Stops at the first comment at or past `limit`. With comments at 5 and 20 and a limit of 12,
    // the first is printed and 1 is returned, the index where the next call or the list goes on.
    while (from < lead.size() && lead[from].start < limit) {
      docs.push_back(f.comment_doc(lead[from]));
      // After a line comment only a new line will do; a bracket on the same line would become part
      // of the comment.
      docs.push_back(is_line_comment(lead[from]) ? doc::hard_line() : t(" "));
      ++from;
    }
    return from;
  }

  // The first entry's own comments without the `skip` hoisted ones.
  template <typename Entry>
  ListItem entry(const Entry& item, const Doc* d, bool first, std::uint32_t skip) const {
    ListItem e = ListItem::from_meta(item.meta, d);
    // The skipped comments were already printed by `hoist`; left in the entry they would appear
    // twice.
    if (first && skip > 0)
      e.leading = ast::List<ast::Comment>(e.leading.begin() + skip, e.leading.size() - skip);
    return e;
  }

  const Doc* list(std::string_view open, std::span<const ast::ExprItem> items, char close,
                  std::uint32_t skip = 0) const {
    std::vector<ListItem> entries;
    entries.reserve(items.size());
    for (const ast::ExprItem& item : items) {
      // `entries` is empty only while the first item is built, so `skip` applies to that item
      // alone.
      entries.push_back(entry(item, f.expr(*item.expr), entries.empty(), skip));
    }
    return f.delimited_dangling(open, entries, {}, close, false);
  }

  // "{" or "'{", the count, the braced list and "}".
  const Doc* replication(std::string_view open, const ast::Expr& count,
                         std::span<const ast::ExprItem> items) const {
    Docs docs{t(open)};
    std::uint32_t k = hoist(items, 0, count.range.start, docs);
    docs.push_back(f.expr(count));
    // The inner brace has no position in the tree, so it is looked up in the source from the end
    // of the count. If none is found, the end of the count is the limit.
    const std::size_t brace = f.text().find('{', count.range.end);
    const std::uint32_t limit =
        brace == std::string_view::npos ? count.range.end : static_cast<std::uint32_t>(brace);
    Docs between;
    const std::uint32_t after_count = hoist(items, k, limit, between);
    // `hoist` ends each comment with its own blank or hard line, so only the blank in front is
    // missing, and only if a comment was taken.
    if (after_count > k) docs.push_back(t(" "));
    docs.insert(docs.end(), between.begin(), between.end());
    k = after_count;
    docs.push_back(list("{", items, '}', k));
    docs.push_back(t("}"));
    return f.concat(docs);
  }

  // A braced list whose bracket opens the expression at `open_at`.
  const Doc* braced(std::span<const ast::ExprItem> items, std::uint32_t open_at) const {
    Docs docs;
    const std::uint32_t k = hoist(items, 0, open_at, docs);
    if (k == 0) return list("{", items, '}');
    docs.push_back(list("{", items, '}', k));
    return f.concat(docs);
  }

  // Lays out a whole chain of one level as a single group, so its lines break together: if `a + b
  // + c` is too wide, `a +`, `b +` and `c` each get a line. The operator ends its line, and all
  // operands but the first are indented.
  const Doc* binary(const ast::Expr& e, const ast::expr::Binary& b) const {
    const std::uint8_t level = Fmt::binary_prec(b.op);
    std::vector<const ast::Expr*> operands;
    std::vector<BinaryOp> ops;
    f.binary_chain(e, level, operands, ops);
    Docs rest;
    for (std::size_t i = 0; i < ops.size(); ++i) {
      const BinaryOp& op = ops[i];
      f.inline_comments(op.before.span(), rest);
      // Comments before an operator push it to a new line, where it needs no blank in front.
      if (!op.before.empty()) {
        rest.push_back(doc::hard_line());
        rest.push_back(t(op.op));
      } else {
        rest.push_back(t(std::string(" ") + std::string(op.op)));
      }
      const bool lc = f.inline_comments(op.after.span(), rest);
      const Doc* operand = f.expr(*operands[i + 1]);
      // What separates operator and operand depends on the comments: a hard line after a line
      // comment, a fixed blank beside other comments, and a breakable line only if there are none.
      if (lc) {
        rest.push_back(doc::hard_line());
      } else if (!op.before.empty() || !op.after.empty()) {
        rest.push_back(t(" "));
      } else {
        rest.push_back(doc::line());
      }
      rest.push_back(operand);
    }
    const Doc* parts[] = {f.expr(*operands[0]), doc::indent(arena, rest)};
    return doc::group(arena, parts);
  }

  // One link of an operator chain in the compact form, appended to the
  // documents of everything before it.
  void compact_link(const ast::expr::Binary& b, Docs& docs) const {
    const Doc* rhs = f.expr_compact(*b.rhs);
    if (has_comments(b.comments)) {
      f.inline_comments_spaced(b.comments->before.span(), docs);
      docs.push_back(t(b.op));
      f.inline_comments_spaced(b.comments->after.span(), docs);
      docs.push_back(rhs);
      return;
    }
    // Levels below 8 are comparisons and the logical and bitwise operators, which keep their
    // blanks: `a == b`. Shifts and arithmetic are written tight, as in `W-1` and `i<<2`.
    if (Fmt::binary_prec(b.op) < 8) {
      docs.push_back(t(std::string(" ") + std::string(b.op) + " "));
      docs.push_back(rhs);
      return;
    }
    // The tight form must not create a new token, so both sides of the operator are tested. `a -
    // -b` becomes `a- -b`, since `--` would read as one operator.
    if (would_join(edge_text(docs, true), b.op)) docs.push_back(t(" "));
    docs.push_back(t(b.op));
    if (would_join(b.op, edge_text(rhs, false))) docs.push_back(t(" "));
    docs.push_back(rhs);
  }

  const Doc* ternary(const ast::expr::Ternary& x) const {
    // Both lines belong to one group, so the result is either `c ? a : b` on one line or the
    // condition followed by two indented lines that begin with "?" and ":".
    if (!has_comments(x.comments)) {
      const Doc* inner[] = {doc::line(), t("? "), f.expr(*x.then_expr),
                            doc::line(), t(": "), f.expr(*x.else_expr)};
      const Doc* parts[] = {f.expr(*x.cond), doc::indent(arena, inner)};
      return doc::group(arena, parts);
    }
    const ast::TernaryComments& c = *x.comments;
    Docs outer{f.expr(*x.cond)};
    const bool lq = f.inline_comments(c.before_question.span(), outer);
    Docs in{lq ? doc::hard_line() : doc::line(), t("?")};
    // The argument is evaluated before `push_back` runs, so `inline_comments` has already added
    // its comments to `in` when the separator is appended. The two calls below rely on the same
    // order.
    in.push_back(f.inline_comments(c.after_question.span(), in) ? doc::hard_line() : t(" "));
    in.push_back(f.expr(*x.then_expr));
    in.push_back(f.inline_comments(c.before_colon.span(), in) ? doc::hard_line() : doc::line());
    in.push_back(t(":"));
    in.push_back(f.inline_comments(c.after_colon.span(), in) ? doc::hard_line() : t(" "));
    in.push_back(f.expr(*x.else_expr));
    outer.push_back(doc::indent(arena, in));
    return doc::group(arena, outer);
  }

  const Doc* paren(const ast::expr::Paren& p) const {
    if (p.open_comments.empty() && p.end_comments.empty()) return f.parens(*p.inner);
    Docs in{doc::soft_line()};
    // Each comment after the bracket gets a line of its own, whatever its kind, so the inner
    // expression starts on a fresh line.
    for (const ast::Comment& c : p.open_comments) {
      in.push_back(f.comment_doc(c));
      in.push_back(doc::hard_line());
    }
    in.push_back(f.expr(*p.inner));
    bool after_line = false;
    for (const ast::Comment& c : p.end_comments) {
      // A line comment ends its line before anything else follows it.
      in.push_back(after_line ? doc::hard_line() : t(" "));
      in.push_back(f.comment_doc(c));
      after_line = is_line_comment(c);
    }
    Docs parts{t("("), doc::indent(arena, in)};
    // The closing bracket stands outside the indent and lines up with the line that opened the
    // group.
    parts.push_back(any_line_comment(p.end_comments.span()) ? doc::hard_line() : doc::soft_line());
    parts.push_back(t(")"));
    return doc::group(arena, parts);
  }

  const Doc* call(const ast::expr::Call& c) const {
    const Doc* callee = f.expr(*c.callee);
    // A bare macro use directly followed by "(" would take it as its arguments.
    const std::string_view head = edge_text(callee, true);
    // True for a callee like `` `F ``, which needs a blank before the "(". A use such as `` `F(a)
    // `` already has its argument list, so the "(" of the call cannot be taken for it.
    const bool bare_macro = c.callee->range.end > c.callee->range.start &&
                            ast::get_if<ast::expr::Ident>(c.callee->kind) != nullptr &&
                            head.starts_with('`') && head.find('(') == std::string_view::npos;
    std::vector<ListItem> entries;
    entries.reserve(c.args.size());
    for (const ast::ExprItem& item : c.args)
      entries.push_back(ListItem::from_meta(item.meta, f.expr(*item.expr)));
    Docs parts;
    // Comments the parser placed before "(" that were written before the callee print there.
    ast::List<ast::Comment> before = c.comments != nullptr ? c.comments->before : ast::List<ast::Comment>{};
    std::uint32_t k = 0;
    // Prints the comments that start before the callee; `k` advances inside the second push. What
    // is left in `before` stands between callee and bracket.
    while (k < before.size() && before[k].start < c.callee->range.start) {
      parts.push_back(f.comment_doc(before[k]));
      parts.push_back(is_line_comment(before[k++]) ? doc::hard_line() : t(" "));
    }
    before = ast::List<ast::Comment>(before.begin() + k, before.size() - k);
    parts.push_back(callee);
    // Tests the full record, not the shortened `before`. A call whose comments were all printed
    // ahead of the callee goes on to the lower path, where `before` is empty and a bare macro
    // still needs its blank.
    if (!has_comments(c.comments)) {
      if (bare_macro) parts.push_back(t(" "));
      parts.push_back(f.delimited_dangling("(", entries, {}, ')', false));
      return doc::concat(arena, parts);
    }
    if (!before.empty()) {
      // `inline_comments_spaced` sets these comments apart from the callee, so the extra blank for
      // a bare macro is needed only in the other branch.
      f.inline_comments_spaced(before.span(), parts);
    } else if (bare_macro) {
      parts.push_back(t(" "));
    }
    parts.push_back(f.delimited_dangling("(", entries, c.comments->after.span(), ')', false));
    return doc::concat(arena, parts);
  }

  const Doc* named_arg(const ast::expr::NamedArg& n) const {
    // The name comes from `spaced_name`, so an escaped port prints as `.\a+b (x)` and the bracket
    // stays out of the name.
    const Doc* open = t("." + spaced_name(n.name) + "(");
    // An empty value gets no soft lines, so `.clk()` cannot break between its brackets. Only a
    // line comment inside forces a new line.
    if (const auto* empty = ast::get_if<ast::expr::Empty>(n.value->kind)) {
      Docs parts{open};
      bool after_line = false;
      for (const ast::Comment& c : empty->comments) {
        if (after_line) parts.push_back(doc::hard_line());
        parts.push_back(f.comment_doc(c));
        after_line = is_line_comment(c);
      }
      if (after_line) parts.push_back(doc::hard_line());
      parts.push_back(t(")"));
      return doc::concat(arena, parts);
    }
    Docs in{doc::soft_line(), f.expr(*n.value)};
    const bool lc = f.inline_comments(n.end_comments.span(), in);
    // Only the value and the break before ")" are in the group, so the port name with its bracket
    // stays on the current line when the value moves to the next.
    const Doc* body[] = {doc::indent(arena, in), lc ? doc::hard_line() : doc::soft_line()};
    const Doc* parts[] = {open, doc::group(arena, body), t(")")};
    return doc::concat(arena, parts);
  }

  const Doc* pattern(const ast::expr::AssignPattern& p, std::uint32_t open_at) const {
    Docs docs;
    // Comments that start before the pattern itself are printed ahead of it; `k` tells `entry` how
    // many to leave out of the first item.
    const std::uint32_t k = hoist(p.items.span(), 0, open_at, docs);
    std::vector<ListItem> entries;
    entries.reserve(p.items.size());
    for (const ast::PatternItem& item : p.items) {
      const Doc* d = f.expr(*item.value);
      // Items without a key print the value alone; with one, key and value form a single document,
      // as in `default: 0`.
      if (item.key != nullptr) {
        const Doc* kv[] = {f.expr(*item.key), t(": "), d};
        d = doc::concat(arena, kv);
      }
      entries.push_back(entry(item, d, entries.empty(), k));
    }
    docs.push_back(f.delimited_dangling("'{", entries, {}, '}', false));
    return f.concat(docs);
  }

  const Doc* empty(const ast::expr::Empty& e) const {
    if (e.comments.empty()) return t("");
    // Comments of an empty operand are printed, never dropped.
    Docs docs;
    f.bracket_comments(e.comments.span(), docs, true);
    return doc::concat(arena, docs);
  }

  const Doc* cat(std::initializer_list<const Doc*> docs) const {
    // The list's array is temporary, but the builder copies the pointers into the arena, so
    // nothing refers to it afterwards.
    return doc::concat(arena, {docs.begin(), docs.size()});
  }

  const Doc* joined(const Doc* left, const Doc* right) const {
    Docs docs;
    f.push_joined(docs, left, right);
    return doc::concat(arena, docs);
  }
};

}  // namespace

// Dispatches on the kind of the expression and recurses into its parts. Index and part-select
// bounds switch to `expr_compact`; the other parts stay in the full form.
const Doc* Fmt::expr(const ast::Expr& e) const {
  const Full x{*this, arena_};
  return ast::visit(
      support::overloaded{
          [&](const ast::expr::Ident& v) { return word(v.text); },
          [&](const ast::expr::Number& v) { return word(v.text); },
          [&](const ast::expr::StringLit& v) {
            // A string that runs over several lines must be a multi-line text: a plain text may
            // hold no newline, and its lines would otherwise be moved or measured wrongly.
            if (v.text.find('\n') != std::string_view::npos) return doc::multi_line_text(arena_, v.text);
            return doc::text_view(arena_, v.text);
          },
          [&](const ast::expr::Empty& v) { return x.empty(v); },
          [&](const ast::expr::Unary& v) { return x.joined(x.t(v.op), expr(*v.operand)); },
          [&](const ast::expr::Binary& v) { return x.binary(e, v); },
          [&](const ast::expr::Ternary& v) { return x.ternary(v); },
          [&](const ast::expr::Call& v) { return x.call(v); },
          [&](const ast::expr::New& v) {
            return x.cat({x.t("new "), expr(*v.source)});
          },
          [&](const ast::expr::Index& v) {
            return x.cat({expr(*v.base), x.t("["), expr_compact(*v.index), x.t("]")});
          },
          [&](const ast::expr::PartSelect& v) {
            Docs docs{expr(*v.base), x.t("[")};
            push_joined(docs, expr_compact(*v.left), x.t(v.op));
            // The operator has to be tested against both neighbours but printed once. It is taken
            // off again and handed to the second `push_joined` as its left side; a blank added
            // before it stays in place.
            const Doc* op = docs.back();
            docs.pop_back();
            push_joined(docs, op, expr_compact(*v.right));
            docs.push_back(x.t("]"));
            return concat(docs);
          },
          [&](const ast::expr::Member& v) {
            return x.cat({expr(*v.base), x.owned_word(".", v.name)});
          },
          [&](const ast::expr::Scoped& v) {
            return x.cat({expr(*v.base), x.owned_word("::", v.name)});
          },
          [&](const ast::expr::Parameterized& v) {
            return x.cat({expr(*v.base), doc::multi_line_text(arena_, v.params.text)});
          },
          [&](const ast::expr::Concat& v) { return x.braced(v.items.span(), e.range.start); },
          [&](const ast::expr::Replication& v) { return x.replication("{", *v.count, v.items.span()); },
          [&](const ast::expr::StreamConcat& v) {
            Docs docs{x.t("{")};
            const Doc* op = x.t(v.op);
            // The slice follows the operator directly, as in `{<<8{a, b}}`; without one the inner
            // list follows at once.
            if (v.slice != nullptr) {
              push_joined(docs, op, expr(*v.slice));
            } else {
              docs.push_back(op);
            }
            docs.push_back(x.list("{", v.items.span(), '}'));
            docs.push_back(x.t("}"));
            return concat(docs);
          },
          [&](const ast::expr::Paren& v) { return x.paren(v); },
          [&](const ast::expr::Cast& v) {
            return x.cat({expr(*v.target), x.t("'("), expr(*v.operand), x.t(")")});
          },
          [&](const ast::expr::AssignPattern& v) { return x.pattern(v, e.range.start); },
          [&](const ast::expr::AssignPatternRepl& v) {
            return x.replication("'{", *v.count, v.items.span());
          },
          [&](const ast::expr::PostIncDec& v) { return x.joined(expr(*v.operand), x.t(v.op)); },
          [&](const ast::expr::Inside& v) {
            return x.cat({expr(*v.expr), x.t(" inside "), x.list("{", v.set.span(), '}')});
          },
          [&](const ast::expr::InsideMacro& v) {
            return x.cat({expr(*v.expr), x.t(" inside "), word(v.macro)});
          },
          [&](const ast::expr::WithExpr& v) {
            return x.cat({with_head(*v.base, v.comments), expr(*v.arg)});
          },
          [&](const ast::expr::WithBlock& v) {
            return x.cat({with_head(*v.base, v.comments), doc::multi_line_text(arena_, v.block.text)});
          },
          [&](const ast::expr::NamedArg& v) { return x.named_arg(v); },
          [&](const ast::expr::ValueRange& v) {
            return x.cat({x.t("["), expr(*v.lo), x.t(":"), expr(*v.hi), x.t("]")});
          },
          [&](const ast::expr::Type& v) {
            const Doc* d = v.type != nullptr ? data_type(*v.type) : nullptr;
            // Parents read the measure of each child, so a missing type must become an empty text
            // and not a null pointer.
            return d != nullptr ? d : x.t("");
          },
          [&](const ast::expr::MinTypMax& v) {
            return x.cat({expr(*v.min), x.t(":"), expr(*v.typ), x.t(":"), expr(*v.max)});
          },
      },
      e.kind);
}

// Only unary, binary, ternary and parenthesized expressions have a compact shape of their own. The
// other kinds go to `expr`, which comes back here for what stands between square brackets.
const Doc* Fmt::expr_compact(const ast::Expr& e) const {
  const Full x{*this, arena_};
  if (const auto* u = ast::get_if<ast::expr::Unary>(e.kind))
    return x.joined(x.t(u->op), expr_compact(*u->operand));
  if (ast::get_if<ast::expr::Binary>(e.kind) != nullptr) {
    // One flat run of documents for the whole chain, however long.
    std::vector<const ast::Expr*> links;
    // No level is given here, so the left edge runs through operators of every level. `a*b+c`
    // becomes one run of a, `*`, b, `+`, c, and a long chain adds no recursion on its left side.
    Docs docs{expr_compact(ast::push_left_edge(e, links))};
    for (auto link = links.rbegin(); link != links.rend(); ++link) x.compact_link(ast::link_of(*link), docs);
    return concat(docs);
  }
  if (const auto* t = ast::get_if<ast::expr::Ternary>(e.kind)) {
    // Comments inside brackets keep the full form, which places them.
    if (has_comments(t->comments)) return expr(e);
    return x.cat({expr_compact(*t->cond), x.t(" ? "), expr_compact(*t->then_expr), x.t(" : "),
                  expr_compact(*t->else_expr)});
  }
  if (const auto* p = ast::get_if<ast::expr::Paren>(e.kind)) {
    // Comments stay on the line where they fit; a line comment ends its line.
    Docs docs{x.t("(")};
    bool after_line = false;
    for (const ast::Comment& c : p->open_comments) {
      docs.push_back(comment_doc(c));
      after_line = is_line_comment(c);
      docs.push_back(after_line ? doc::hard_line() : x.t(" "));
    }
    docs.push_back(expr_compact(*p->inner));
    // Reset for the second list: the inner expression now stands between it and the opening
    // comments, so an earlier line comment no longer matters.
    after_line = false;
    for (const ast::Comment& c : p->end_comments) {
      docs.push_back(after_line ? doc::hard_line() : x.t(" "));
      docs.push_back(comment_doc(c));
      after_line = is_line_comment(c);
    }
    // Without this line, a line comment at the end would swallow the closing bracket.
    if (after_line) docs.push_back(doc::hard_line());
    docs.push_back(x.t(")"));
    return concat(docs);
  }
  return expr(e);
}

const Doc* Fmt::expr_list(std::span<const ast::ExprItem> items) const {
  return Full{*this, arena_}.list("(", items, ')');
}

const Doc* Fmt::parens(const ast::Expr& inner) const {
  const Doc* in[] = {doc::soft_line(), expr(inner)};
  // The second soft line is outside the indent. Flat, the result is `(a)`; broken, the inner
  // expression stands on an indented line and ")" returns to the outer indentation.
  const Doc* parts[] = {doc::text(arena_, "("), doc::indent(arena_, in), doc::soft_line(),
                        doc::text(arena_, ")")};
  return doc::group(arena_, parts);
}

const Doc* Fmt::dim(const ast::Dim& d) const {
  return std::visit(support::overloaded{
                        [&](const ast::dim::Unsized&) { return doc::text(arena_, "[]"); },
                        [&](const ast::dim::Wildcard&) { return doc::text(arena_, "[*]"); },
                        [&](const ast::dim::Bounds& b) {
                          Docs docs{doc::text(arena_, "["), expr_compact(*b.first)};
                          // A null second bound means a single size: `[8]` against `[7:0]`.
                          if (b.second != nullptr) {
                            docs.push_back(doc::text(arena_, ":"));
                            docs.push_back(expr_compact(*b.second));
                          }
                          docs.push_back(doc::text(arena_, "]"));
                          return concat(docs);
                        },
                    },
                    d.kind);
}

// Supplies what stands between "=" and the value. A value with a hard line keeps its start beside
// the "=" behind a fixed blank. Any other value may drop as a whole to an indented next line,
// which takes effect when the group around it breaks.
const Doc* Fmt::assign_rhs(const Doc* rhs) const {
  if (printer::contains_hard_line(*rhs)) {
    const Doc* parts[] = {doc::text(arena_, " "), rhs};
    return doc::concat(arena_, parts);
  }
  const Doc* parts[] = {doc::line(), rhs};
  return doc::indent(arena_, parts);
}

// Prints the base, the comments before `with`, the keyword and the comments after it; the caller
// appends the argument or the block. `comments` may be null, and both comment calls then run on
// empty lists.
const Doc* Fmt::with_head(const ast::Expr& base, const ast::CallComments* comments) const {
  const ast::CallComments& c = comments_of(comments);
  Docs docs{expr(base)};
  inline_comments_spaced(c.before.span(), docs);
  docs.push_back(doc::text(arena_, "with"));
  inline_comments_spaced(c.after.span(), docs);
  return concat(docs);
}

}  // namespace vlog_formatter::format

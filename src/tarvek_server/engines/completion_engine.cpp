// The completion engine: position analysis, context decision and the groups.

#include "tarvek_server/engines/completion_engine.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <unordered_set>

#include "support/unicode.h"
#include "tarvek_server/engines/instantiation_items.h"
#include "tarvek_server/engines/templates.h"
#include "tarvek_server/project/candidates.h"
#include "tarvek_server/protocol/line_ends.h"
#include "vlog_parser/lexer/identifier.h"
#include "vlog_parser/lexer/token.h"
#include "vlog_semantic/lookup.h"

namespace tarvek_server::completion {
namespace {

using vlog_parser::token::Token;
using vlog_parser::token::TokenKind;
using vlog_semantic::model::SymbolKind;

struct KindInfo {
  int item_kind;
  std::string_view word;
};

// By SymbolKind, in declaration order.
constexpr std::array<KindInfo, vlog_semantic::model::kSymbolKindCount> kKinds = {{
    {item_kind::kModule, "module"},
    {item_kind::kModule, "package"},
    {item_kind::kField, "port"},
    {item_kind::kVariable, "net"},
    {item_kind::kVariable, "variable"},
    {item_kind::kConstant, "parameter"},
    {item_kind::kVariable, "genvar"},
    {item_kind::kTypeParameter, "type"},
    {item_kind::kEnumMember, "enum variant"},
    {item_kind::kFunction, "function"},
    {item_kind::kFunction, "task"},
    {item_kind::kConstant, "argument"},
    {item_kind::kVariable, "instance"},
    {item_kind::kModule, "block"},
    {item_kind::kField, "struct member"},
    {item_kind::kClass, "class"},
}};

const KindInfo& info(SymbolKind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

template <std::size_t N>
bool one_of(std::string_view word, const std::array<std::string_view, N>& words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

constexpr std::array<std::string_view, 6> kModuleScopes = {"begin",    "module",    "program",
                                                           "generate", "interface", "macromodule"};
constexpr std::array<std::string_view, 14> kNotModuleLevel = {
    "task",     "fork",     "case",     "class",    "casex",    "casez",     "specify",
    "function", "property", "sequence", "clocking", "randcase", "primitive", "covergroup"};

// Whether the cursor sits inside a string literal or a comment.
bool in_literal_or_comment(std::span<const Token> tokens, std::uint32_t offset) {
  const auto after =
      std::partition_point(tokens.begin(), tokens.end(), [&](const Token& t) { return t.start < offset; });
  const std::size_t k = static_cast<std::size_t>(after - tokens.begin());
  const std::size_t from = k >= 2 ? k - 2 : 0;
  const std::size_t to = std::min(tokens.size(), k + 2);
  for (std::size_t i = from; i < to; ++i) {
    const Token& t = tokens[i];
    if (t.kind == TokenKind::StringLit && t.start < offset && offset < t.end) return true;
    auto holds = [&](const vlog_parser::token::Comment& c) {
      if (c.start >= offset) return false;
      const bool line = c.text.size() >= 2 && c.text.starts_with("//");
      return line ? offset <= c.end : offset < c.end;
    };
    for (const auto& c : t.leading()) {
      if (holds(c)) return true;
    }
    if (const auto* c = t.trailing(); c != nullptr && holds(*c)) return true;
  }
  return false;
}

// The text between line start and word start is "end", "else" or "end else".
bool is_else_position(std::string_view before) {
  std::string joined;
  std::size_t pos = 0;
  while (pos < before.size()) {
    while (pos < before.size()) {
      const auto d = support::decode_utf8(before, pos);
      if (!support::is_unicode_whitespace(d.code_point)) break;
      pos += d.length;
    }
    const std::size_t start = pos;
    while (pos < before.size()) {
      const auto d = support::decode_utf8(before, pos);
      if (support::is_unicode_whitespace(d.code_point)) break;
      pos += d.length;
    }
    if (pos > start) {
      if (!joined.empty()) joined += ' ';
      joined += before.substr(start, pos - start);
      if (joined.size() > 8) return false;
    }
  }
  return joined == "end" || joined == "else" || joined == "end else";
}

// The first line of a symbol's declaration, trimmed and cut at 80 characters.
std::string declaration_line(const convert::Positions& positions, const vlog_semantic::model::Symbol& s) {
  std::string_view lines = positions.whole_lines(s.range.start, s.range.end);
  lines = lines.substr(0, lines.find_first_of("\r\n"));
  lines = support::trim(lines);
  if (lines.empty()) return std::string(info(s.kind).word);
  std::size_t pos = 0;
  for (int n = 0; n < 80 && pos < lines.size(); ++n) pos += support::decode_utf8(lines, pos).length;
  if (pos >= lines.size()) return std::string(lines);
  return std::string(lines.substr(0, pos)) + "…";
}

void add_scope_symbols(const state::Document& d, std::uint32_t word_start, std::string_view prefix,
                       Items& items) {
  const auto& sem = d.semantics;
  auto scope = vlog_semantic::innermost_scope(sem, word_start);
  if (!scope) return;
  const convert::Positions positions = d.positions();
  std::unordered_set<std::string_view> met;
  while (scope) {
    const auto& sc = sem.scope(*scope);
    for (const auto id : sc.symbols) {
      const auto& s = sem.symbol(id);
      if (!met.insert(s.name).second) continue;
      if (!candidates::starts_with_ignore_case(s.name, prefix)) continue;
      if (items.full()) {
        items.set_incomplete();
        return;
      }
      if (items.seen(s.name)) continue;
      items.simple(s.name, info(s.kind).item_kind, SortGroup::Scope, declaration_line(positions, s));
    }
    scope = sc.parent;
  }
}

// Returns false when the cap stopped the group.
bool add_workspace(const candidates::Candidates& c, std::string_view prefix, Items& items) {
  for (const auto& u : candidates::units(c, prefix)) {
    if (items.full()) {
      items.set_incomplete();
      return false;
    }
    if (items.seen(u.name)) continue;
    items.simple(u.name, info(u.kind).item_kind, SortGroup::Workspace,
                 fmt::format("{} — {}", info(u.kind).word, u.detail));
  }
  for (const auto& m : candidates::macros(c, prefix)) {
    if (items.full()) {
      items.set_incomplete();
      return false;
    }
    if (items.seen(m.name)) continue;
    items.simple(m.name, item_kind::kConstant, SortGroup::Workspace, m.detail);
  }
  return true;
}

// Returns false when the cap stopped the group.
bool add_keywords(std::string_view prefix, Items& items) {
  for (const std::string_view k : keywords()) {
    if (!candidates::starts_with_ignore_case(k, prefix)) continue;
    if (items.full()) {
      items.set_incomplete();
      return false;
    }
    if (items.seen(k)) continue;
    items.simple(k, item_kind::kKeyword, SortGroup::Keyword, "keyword");
  }
  return true;
}

// The project's words and the document's own, smallest first. Only the
// smallest that can still fit are ordered: a word occurs at most twice (once
// per source list) and at most kMaxItems were offered before, so the
// 2 * kMaxItems + 1 smallest hold more distinct new words than there is room for.
void add_words(const candidates::Candidates& c, std::span<const Token> tokens, std::string_view prefix,
               Items& items) {
  std::vector<std::string_view> tier = word_tier(tokens, prefix);
  std::sort(tier.begin(), tier.end());
  tier.erase(std::unique(tier.begin(), tier.end()), tier.end());
  const auto run = candidates::words(c, prefix);
  std::vector<std::string_view> all;
  all.reserve(run.size() + tier.size());
  all.insert(all.end(), run.begin(), run.end());
  all.insert(all.end(), tier.begin(), tier.end());
  const std::size_t keep = std::min(all.size(), 2 * kMaxItems + 1);
  if (keep < all.size()) {
    std::nth_element(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(keep), all.end());
    all.resize(keep);
  }
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  for (const std::string_view w : all) {
    if (items.full()) {
      items.set_incomplete();
      return;
    }
    if (items.seen(w)) continue;
    items.simple(w, item_kind::kText, SortGroup::Word, "used in this project");
  }
}

// --- Whether a block is procedural, on tokens alone ---------------------------------------

constexpr std::array<std::string_view, 7> kProcedureHeads = {
    "@", "always", "always_ff", "always_comb", "always_latch", "initial", "final"};
constexpr std::array<std::string_view, 8> kStatementEnds = {";",         "end",   "join",    "join_any",
                                                            "join_none", "begin", "endcase", "generate"};
constexpr std::array<std::string_view, 4> kCaseOpeners = {"case", "casex", "casez", "randcase"};
constexpr std::array<std::string_view, 5> kBlockClosers = {"end", "join", "join_any", "join_none", "endcase"};
// The statements an `else` may belong to.
constexpr std::array<std::string_view, 4> kElseOwners = {"if", "assert", "assume", "cover"};

bool is_keyword(const Token& t, std::string_view word) {
  return t.kind == TokenKind::Keyword && t.text == word;
}

// Whether the token at `k` opens a begin, fork or case block ("wait fork"
// and "disable fork" open nothing).
bool opens_block(std::span<const Token> tokens, std::size_t k) {
  const Token& t = tokens[k];
  if (t.kind != TokenKind::Keyword) return false;
  if (t.text == "fork") return k == 0 || (tokens[k - 1].text != "wait" && tokens[k - 1].text != "disable");
  return t.text == "begin" || one_of(t.text, kCaseOpeners);
}

bool closes_block(const Token& t) { return t.kind == TokenKind::Keyword && one_of(t.text, kBlockClosers); }

// The index of the "(" that the ")" at `k` closes; 0 when there is none.
std::size_t open_paren_of(std::span<const Token> tokens, std::size_t k) {
  int depth = 0;
  for (std::size_t j = k + 1; j > 0;) {
    --j;
    if (tokens[j].kind != TokenKind::Symbol) continue;
    if (tokens[j].text == ")") ++depth;
    if (tokens[j].text == "(" && --depth == 0) return j;
  }
  return 0;
}

// Looking back from `k` (exclusive) over whole blocks and parentheses: the
// first token that `stop` accepts at the block level of `k`, or the opener
// of the block around `k` when `stop` accepts none before it.
template <typename Stop>
std::optional<std::size_t> back_at_level(std::span<const Token> tokens, std::size_t k, Stop stop) {
  int depth = 0;
  for (std::size_t j = k; j > 0;) {
    --j;
    const Token& t = tokens[j];
    if (t.kind == TokenKind::Symbol && t.text == ")") {
      j = open_paren_of(tokens, j);
    } else if (closes_block(t)) {
      ++depth;
    } else if (opens_block(tokens, j)) {
      if (depth == 0) return j;
      --depth;
    } else if (depth == 0 && stop(t)) {
      return j;
    }
  }
  return std::nullopt;
}

// The if (or assertion) that the `else` at `k` belongs to: the nearest one at
// its level not taken by a later else.
std::optional<std::size_t> else_owner(std::span<const Token> tokens, std::size_t k) {
  int open_elses = 1;
  const auto owner = back_at_level(tokens, k, [&](const Token& t) {
    if (is_keyword(t, "else")) ++open_elses;
    if (t.kind == TokenKind::Keyword && one_of(t.text, kElseOwners)) --open_elses;
    return open_elses == 0;
  });
  if (!owner || opens_block(tokens, *owner)) return std::nullopt;
  return owner;
}

// Looking back from the statement at `from`: a procedure's head before any
// statement end decides it. An `else` continues from its if, so that every
// branch of a ladder under an always block is procedural; a statement that
// starts after an earlier one inside a case continues from the case keyword,
// so that the later items of an always_comb case are. Parentheses are passed
// whole (loop headers hold ";").
bool procedural_from(std::span<const Token> tokens, std::size_t from) {
  for (std::size_t j = from; j > 0;) {
    --j;
    const Token& t = tokens[j];
    if (one_of(t.text, kProcedureHeads)) return true;
    if (t.kind == TokenKind::Symbol && t.text == ")") {
      j = open_paren_of(tokens, j);
      continue;
    }
    if (is_keyword(t, "else")) {
      const std::optional<std::size_t> owner = else_owner(tokens, j);
      if (!owner) return false;
      // An assertion's action blocks are statements wherever it stands.
      if (tokens[*owner].text != "if") return true;
      from = j = *owner;
      continue;
    }
    if (!one_of(t.text, kStatementEnds)) continue;
    const auto around = back_at_level(tokens, from, [](const Token&) { return false; });
    if (!around || !one_of(tokens[*around].text, kCaseOpeners)) return false;
    from = j = *around;
  }
  return false;
}

}  // namespace

std::span<const std::string_view> keywords() { return vlog_parser::token::keywords(); }

bool is_procedural(std::span<const Token> tokens, std::uint32_t begin_start) {
  const auto it = std::partition_point(tokens.begin(), tokens.end(),
                                       [&](const Token& t) { return t.start < begin_start; });
  if (it == tokens.end() || it->start != begin_start || it == tokens.begin()) return false;
  return procedural_from(tokens, static_cast<std::size_t>(it - tokens.begin()));
}

vlog_refactor::instantiate::Layout layout_at(std::optional<std::uint32_t> indent, std::string_view text,
                                             std::uint32_t offset) {
  vlog_refactor::instantiate::Layout layout;
  layout.unit = std::string(indent ? *indent : 2, ' ');
  const std::size_t end = std::min<std::size_t>(offset, text.size());
  const std::size_t nl = text.substr(0, end).find_last_of("\r\n");
  std::size_t pos = nl == std::string_view::npos ? 0 : nl + 1;
  const std::size_t start = pos;
  while (pos < end && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  layout.indent = std::string(text.substr(start, pos - start));
  return layout;
}

std::vector<Enclosing> enclosing_scopes(const vlog_parser::pairs::ScopeAnalysis& analysis,
                                        std::uint32_t offset) {
  std::vector<Enclosing> out;
  for (const auto& p : analysis.pairs) {
    if (p.open.end <= offset && p.close.start >= offset) out.push_back({p.opener, p.open});
  }
  for (const auto& u : analysis.unclosed) {
    if (u.range.end <= offset) out.push_back({u.keyword, u.range});
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const Enclosing& a, const Enclosing& b) { return a.range.start > b.range.start; });
  return out;
}

std::vector<std::string_view> word_tier(std::span<const Token> tokens, std::string_view prefix) {
  std::vector<std::string_view> out;
  for (const Token& t : tokens) {
    if (t.kind != TokenKind::Ident && t.kind != TokenKind::SystemIdent) continue;
    if (t.text.empty() || t.text.front() == '\\' || t.text.front() == '`') continue;
    if (candidates::starts_with_ignore_case(t.text, prefix)) out.push_back(t.text);
  }
  return out;
}

Context decide(std::span<const Token> tokens, std::uint32_t word_start, bool line_start_word,
               bool else_position) {
  if (!line_start_word && !else_position) return {};
  return decide(tokens, vlog_parser::pairs::analyze(tokens), word_start, line_start_word, else_position);
}

Context decide(std::span<const Token> tokens, const vlog_parser::pairs::ScopeAnalysis& analysis,
               std::uint32_t word_start, bool line_start_word, bool else_position) {
  Context out;
  if (!line_start_word && !else_position) return out;
  const std::vector<Enclosing> scopes = enclosing_scopes(analysis, word_start);
  if (scopes.empty()) return out;
  int balance = 0;
  for (const Token& t : tokens) {
    if (t.start >= word_start) break;
    if (t.start < scopes.front().range.end || t.kind != TokenKind::Symbol) continue;
    if (t.text == "(") ++balance;
    if (t.text == ")") --balance;
  }
  const bool balanced = balance == 0;
  const std::string_view inner = scopes.front().keyword;
  bool has_forbidden = false;
  bool has_subroutine = false;
  for (const auto& s : scopes) {
    has_forbidden = has_forbidden || one_of(s.keyword, kNotModuleLevel);
    has_subroutine = has_subroutine || s.keyword == "task" || s.keyword == "function";
  }
  // Any procedural begin around the cursor makes it procedural: the outermost
  // one may belong to a generate block that holds an always block.
  const bool in_procedural_begin = std::any_of(scopes.begin(), scopes.end(), [&](const Enclosing& s) {
    return s.keyword == "begin" && is_procedural(tokens, s.range.start);
  });
  out.module_level =
      line_start_word && one_of(inner, kModuleScopes) && !has_forbidden && !in_procedural_begin && balanced;
  const bool block = inner == "begin" || inner == "fork";
  out.statement = balanced && (inner == "function" || inner == "task" ||
                               (block && (has_subroutine || in_procedural_begin)));
  return out;
}

// 3.1 ms median after a backtick with 50,000 matching macros, 0.03 ms inside a
// statement (BM_Completion*, bench_completion, release, 5,000-file workspace).
json::Json completions(const state::Workspace& workspace, std::string_view uri, protocol::Position position,
                       bool snippets) {
  const state::Document* d = workspace.document(uri);
  if (d == nullptr || d->tokens.size() == 0) return json::Json(nullptr);
  const std::span<const Token> tokens = d->tokens.tokens();
  const std::string_view text = *d->text;
  const convert::Positions positions = d->positions();
  const std::uint32_t offset = positions.offset(position);
  if (in_literal_or_comment(tokens, offset)) return json::Json(nullptr);

  std::uint32_t word_start = offset;
  while (word_start > 0 && vlog_parser::token::is_identifier_byte(text[word_start - 1])) --word_start;
  const bool after_backtick = word_start > 0 && text[word_start - 1] == '`';
  const std::string_view prefix = text.substr(word_start, offset - word_start);

  if (after_backtick) {
    const std::uint32_t from = word_start - 1;
    Items items(protocol::Range{positions.position(from), positions.position(std::max(offset, from))});
    for (const auto& m : candidates::macros(workspace.candidates, prefix)) {
      items.simple("`" + m.name, item_kind::kConstant, SortGroup::Workspace, m.detail);
    }
    return std::move(items).finish();
  }

  // Lines as the protocol counts them: a lone "\r" ends one too.
  const std::size_t nl = text.substr(0, word_start).find_last_of("\r\n");
  const std::uint32_t line_start = nl == std::string_view::npos ? 0 : static_cast<std::uint32_t>(nl + 1);
  const std::string_view before = text.substr(line_start, word_start - line_start);
  const bool line_start_word = before.find_first_not_of(" \t") == std::string_view::npos;
  const bool else_position = !line_start_word && is_else_position(before);
  const Context context = line_start_word || else_position
                              ? decide(tokens, d->scope_pairs(), word_start, line_start_word, else_position)
                              : Context{};

  Items items(protocol::Range{positions.position(word_start), positions.position(offset)},
              line_ends::style_of(text));
  const vlog_refactor::instantiate::Layout layout = layout_at(workspace.settings.indent, text, word_start);
  if (context.module_level) add_instantiations(workspace, *d, {prefix, word_start, &layout, snippets}, items);
  add_scope_symbols(*d, word_start, prefix, items);
  if (add_workspace(workspace.candidates, prefix, items)) {
    if (context.module_level || context.statement) {
      templates::add_templates(
          items, {prefix, &d->path, context.module_level, context.statement, &layout, snippets});
    }
    if (add_keywords(prefix, items)) add_words(workspace.candidates, tokens, prefix, items);
  }
  return std::move(items).finish();
}

}  // namespace tarvek_server::completion

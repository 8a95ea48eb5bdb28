#include "vlog_refactor/ports/call_drivers.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "vlog_refactor/ports/directions.h"

namespace vlog_refactor::ports {

namespace ast = vlog_parser::ast;
using scope::is_symbol;
using vlog_parser::token::Token;
using vlog_parser::token::TokenKind;
using Tokens = std::span<const Token>;

bool is_any(const Token& t, std::initializer_list<std::string_view> texts) {
  return t.kind == TokenKind::Symbol && std::find(texts.begin(), texts.end(), t.text) != texts.end();
}

std::size_t first_from(Tokens tokens, std::uint32_t at) {
  return static_cast<std::size_t>(
      std::lower_bound(tokens.begin(), tokens.end(), at,
                       [](const Token& t, std::uint32_t start) { return t.start < start; }) -
      tokens.begin());
}

namespace {

bool opens(const Token& t) { return is_any(t, {"(", "[", "{", "'{"}); }
bool closes(const Token& t) { return is_any(t, {")", "]", "}"}); }

using scope::is_keyword;

// The bracket before token `k`, down to `lo`, that is still open at `k`;
// none past a ";" outside brackets.
std::optional<std::size_t> opener(Tokens tokens, std::size_t lo, std::size_t k) {
  int depth = 0;
  while (k > lo) {
    --k;
    if (closes(tokens[k])) {
      ++depth;
    } else if (opens(tokens[k])) {
      if (depth-- == 0) return k;
    } else if (depth == 0 && is_symbol(tokens[k], ";")) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// The index just past the bracket group that opens at `open`, or the end.
std::size_t past_group(Tokens tokens, std::size_t open) {
  int depth = 0;
  for (std::size_t k = open; k < tokens.size(); ++k) {
    if (opens(tokens[k])) ++depth;
    if (closes(tokens[k]) && --depth == 0) return k + 1;
  }
  return tokens.size();
}

// One argument of a call: the callee's token, the argument's tokens
// [first, last), and the formal it binds, by position or, for `.o(x)`, by
// name.
struct Argument {
  std::size_t callee = 0;
  std::size_t first = 0;
  std::size_t last = 0;
  std::size_t position = 0;
  std::string_view formal;
};

// Where the argument holding token `k` starts in the call whose "(" is at
// `open`, and its position among the arguments.
std::pair<std::size_t, std::size_t> argument_start(Tokens tokens, std::size_t open, std::size_t k) {
  std::size_t start = open + 1;
  std::size_t position = 0;
  for (std::size_t j = open + 1; j < k;) {
    if (opens(tokens[j])) {
      j = past_group(tokens, j);
      continue;
    }
    if (is_symbol(tokens[j], ",")) {
      start = j + 1;
      ++position;
    }
    ++j;
  }
  return {start, position};
}

// The "," or ")" that ends the argument holding token `k`.
std::size_t argument_end(Tokens tokens, std::size_t k) {
  while (k < tokens.size() && !is_any(tokens[k], {",", ")"}))
    k = opens(tokens[k]) ? past_group(tokens, k) : k + 1;
  return k;
}

// The words after which a name and "(" begin a statement that calls it;
// after any other keyword they declare a subroutine or a property.
constexpr std::array<std::string_view, 17> kStatementStarts = {
    "always",  "always_comb", "always_ff", "always_latch", "begin", "do",
    "else",    "end",         "endcase",   "final",        "fork",  "forever",
    "initial", "join",        "join_any",  "join_none",    "return"};

// The callee of the call whose "(" is at `open`: a name after which no type,
// packed dimension or module name stands (those declare or instantiate).
std::optional<std::size_t> callee_before(Tokens tokens, std::size_t lo, std::size_t open) {
  if (open == lo) return std::nullopt;
  const std::size_t callee = open - 1;
  const Token& c = tokens[callee];
  if (!(c.kind == TokenKind::Ident && !c.is_macro()) && c.kind != TokenKind::SystemIdent) return std::nullopt;
  if (callee == lo) return callee;
  const Token& before = tokens[callee - 1];
  if (before.kind == TokenKind::Keyword) {
    const bool starts =
        std::find(kStatementStarts.begin(), kStatementStarts.end(), before.text) != kStatementStarts.end();
    return starts ? std::optional(callee) : std::nullopt;
  }
  if ((before.kind == TokenKind::Ident && !before.is_macro()) || is_symbol(before, "]")) return std::nullopt;
  return callee;
}

// Whether the tokens [first, last) are what a formal can write: names with
// selects and members, alone or in concatenations.
bool writable(Tokens tokens, std::size_t first, std::size_t last) {
  for (std::size_t k = first; k < last;) {
    const Token& t = tokens[k];
    if (is_symbol(t, "[")) {
      k = past_group(tokens, k);
      continue;
    }
    if (t.kind != TokenKind::Ident && !is_any(t, {".", "::", "{", "'{", "}", ","})) return false;
    ++k;
  }
  return first < last;
}

// The call argument that holds the name at token `i`, down to `lo`, when
// the argument is one a formal could write.
std::optional<Argument> argument_at(Tokens tokens, std::size_t lo, std::size_t i) {
  std::size_t k = i;
  std::optional<std::size_t> open = opener(tokens, lo, k);
  while (open && !is_symbol(tokens[*open], "(") && !is_symbol(tokens[*open], "[")) {
    k = *open;
    open = opener(tokens, lo, k);
  }
  if (!open || !is_symbol(tokens[*open], "(")) return std::nullopt;
  Argument a;
  if (*open >= lo + 3 && tokens[*open - 1].kind == TokenKind::Ident && is_symbol(tokens[*open - 2], ".") &&
      is_any(tokens[*open - 3], {"(", ","})) {
    a.formal = tokens[*open - 1].text;
    a.first = *open + 1;
    a.last = past_group(tokens, *open) - 1;
    open = opener(tokens, lo, *open - 2);
    if (!open || !is_symbol(tokens[*open], "(")) return std::nullopt;
  } else {
    std::tie(a.first, a.position) = argument_start(tokens, *open, k);
    a.last = argument_end(tokens, k);
  }
  const std::optional<std::size_t> callee = callee_before(tokens, lo, *open);
  if (!callee || !writable(tokens, a.first, a.last)) return std::nullopt;
  a.callee = *callee;
  return a;
}

// System subroutines that only read their arguments; any other may write
// one ($fscanf, $sformat, $cast, the seed of $random, ...).
constexpr std::array<std::string_view, 31> kReadingSystemCalls = {
    "$bits", "$changed",  "$clog2",  "$countones", "$display",       "$error",   "$fatal",  "$fdisplay",
    "$fell", "$finish",   "$fwrite", "$info",      "$isunknown",     "$monitor", "$onehot", "$onehot0",
    "$past", "$realtime", "$rose",   "$sampled",   "$sformatf",      "$signed",  "$size",   "$stable",
    "$stop", "$strobe",   "$time",   "$unsigned",  "$urandom_range", "$warning", "$write"};

// A task or function declaration that a call may reach, and where it stands.
struct Declared {
  const ast::item::Subroutine* sub = nullptr;
  std::string_view kind;  // "task" or "function"
  std::uint32_t source = 0;
  TextRange range;  // the whole declaration
};

void add_named(ast::List<ast::Item> items, std::string_view name, std::uint32_t source,
               std::vector<Declared>& out) {
  for (const ast::Item& item : items) {
    if (const auto* f = ast::get_if<ast::item::Function>(item.kind); f != nullptr && f->sub.name == name)
      out.push_back({&f->sub, "function", source, item.range});
    if (const auto* t = ast::get_if<ast::item::Task>(item.kind); t != nullptr && t->sub.name == name)
      out.push_back({&t->sub, "task", source, item.range});
  }
}

// The declarations a plain call of `name` may reach: the module's own, or
// else those of every package and compilation unit that spell it.
std::vector<Declared> reachable(scope::Scope& scope, Trees& trees, ast::List<ast::Item> own,
                                std::uint32_t own_source, std::string_view name) {
  std::vector<Declared> out;
  add_named(own, name, own_source, out);
  if (!out.empty()) return out;
  for (const std::uint32_t s : scope.holding(name)) {
    const ast::List<ast::Item> items = trees.of(scope.sources()[s].text).items;
    add_named(items, name, s, out);
    for (const ast::Item& item : items) {
      if (const auto* p = ast::get_if<ast::item::Package>(item.kind)) add_named(p->items, name, s, out);
    }
  }
  return out;
}

// Whether a declaration whose ports its body declares may declare one that
// writes: it writes `output`, `inout` or a `ref` that is not `const`.
bool declares_writing(const vlog_parser::lexer::TokenList* tokens, TextRange range) {
  if (tokens == nullptr) return true;
  const Tokens all = tokens->tokens();
  for (std::size_t k = first_from(all, range.start); k < all.size() && all[k].end <= range.end; ++k) {
    if (is_keyword(all[k], "output") || is_keyword(all[k], "inout") ||
        (is_keyword(all[k], "ref") && !(k > 0 && is_keyword(all[k - 1], "const"))))
      return true;
  }
  return false;
}

// The direction of the formal that argument `a` binds in `d`; a formal
// without one takes the one before it (the first, input).
Direction formal_direction(scope::Scope& scope, const Declared& d, const Argument& a) {
  if (!d.sub->port_parens) {
    return declares_writing(scope.tokens(d.source), d.range) ? Direction::Unknown : Direction::Input;
  }
  Direction current = Direction::Input;
  std::size_t k = 0;
  for (const ast::TfArg& p : d.sub->ports) {
    if (p.direction) current = direction_word(*p.direction);
    if (a.formal.empty() ? k == a.position : p.name == a.formal) return current;
    ++k;
  }
  return Direction::Unknown;
}

std::string_view direction_name(Direction d) {
  return d == Direction::Output ? "output" : d == Direction::Inout ? "inout" : "ref";
}

}  // namespace

std::optional<Driver> call_driver(scope::Scope& scope, Trees& trees, const CallScan& where,
                                  std::string_view name) {
  const Tokens tokens = where.tokens;
  const std::size_t lo = first_from(tokens, where.range.start);
  const auto skipped = [&](std::uint32_t at) {
    return std::any_of(where.skipped.begin(), where.skipped.end(),
                       [&](TextRange r) { return r.start <= at && at < r.end; });
  };
  std::map<std::string_view, std::vector<Declared>> reached;  // per callee
  for (std::size_t i = lo; i < tokens.size() && tokens[i].end <= where.range.end; ++i) {
    const Token& t = tokens[i];
    if (t.kind != TokenKind::Ident || t.text != name || skipped(t.start)) continue;
    if (i > lo && is_any(tokens[i - 1], {".", "::", "'"})) continue;
    const std::optional<Argument> a = argument_at(tokens, lo, i);
    if (!a) continue;
    const Token& callee = tokens[a->callee];
    const auto unknown = [&] {
      return Driver{callee.start, fmt::format("an argument of `{}`", callee.text)};
    };
    if (callee.kind == TokenKind::SystemIdent) {
      if (std::find(kReadingSystemCalls.begin(), kReadingSystemCalls.end(), callee.text) ==
          kReadingSystemCalls.end())
        return unknown();
      continue;
    }
    // A method or a hierarchical name: its declaration is another scope's.
    if (a->callee > lo && is_symbol(tokens[a->callee - 1], ".")) return unknown();
    auto [known, fresh] = reached.try_emplace(callee.text);
    if (fresh) known->second = reachable(scope, trees, where.module_items, where.module_source, callee.text);
    if (known->second.empty()) return unknown();
    for (const Declared& d : known->second) {
      const Direction direction = formal_direction(scope, d, *a);
      if (!may_drive(direction)) continue;
      if (direction == Direction::Unknown)
        return Driver{callee.start, fmt::format("an argument of {} `{}`", d.kind, callee.text)};
      return Driver{callee.start, fmt::format("the {} argument of {} `{}`", direction_name(direction), d.kind,
                                              callee.text)};
    }
  }
  return std::nullopt;
}

}  // namespace vlog_refactor::ports

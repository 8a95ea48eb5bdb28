#include "vlog_refactor/ports/drivers.h"

#include <fmt/format.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "vlog_parser/tree/chain.h"
#include "vlog_refactor/ports/directions.h"
#include "vlog_refactor/ports/model.h"

namespace vlog_refactor::ports {

namespace ast = vlog_parser::ast;
using scope::is_symbol;
using vlog_parser::token::Token;
using vlog_parser::token::TokenKind;

namespace {

bool is_any(const Token& t, std::initializer_list<std::string_view> texts) {
  return t.kind == TokenKind::Symbol && std::find(texts.begin(), texts.end(), t.text) != texts.end();
}

bool is_assignment(const Token& t) {
  return is_any(
      t, {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>=", "<<<=", ">>>=", "++", "--"});
}

// Whether a `<=` after an expression that follows this token compares
// rather than assigns: the token leaves an expression open.
bool opens_expression(const Token& t) {
  if (t.kind == TokenKind::Keyword) return t.text == "return";
  return is_any(t, {"(",  "[", ",", "?",  "=",  "<=", "==", "!=", "===", "!==", "==?", "!=?", "&&",
                    "||", "&", "|", "^",  "~^", "^~", "~&", "~|", "+",   "-",   "*",   "/",   "%",
                    "**", "<", ">", ">=", "!",  "~",  "<<", ">>", "<<<", ">>>", "->",  "<->"});
}

// Whether the operator at `op` writes the expression before it, which
// follows token `before` (none at the start of the module).
bool assigns(std::span<const Token> tokens, std::size_t op, std::optional<std::size_t> before) {
  if (op >= tokens.size()) return false;
  if (is_assignment(tokens[op])) return true;
  return is_symbol(tokens[op], "<=") && (!before || !opens_expression(tokens[*before]));
}

// The index of the bracket that closes the one at `open` ("[" or "{"), or
// the end of `tokens`.
std::size_t closing(std::span<const Token> tokens, std::size_t open, std::string_view left,
                    std::string_view right) {
  int depth = 0;
  for (std::size_t k = open; k < tokens.size(); ++k) {
    if (is_symbol(tokens[k], left)) ++depth;
    if (is_symbol(tokens[k], right) && --depth == 0) return k;
  }
  return tokens.size();
}

// Past the selects (`[i]`, `[a:b]`) and members (`.f`) written after a name.
std::size_t past_selects(std::span<const Token> tokens, std::size_t k) {
  while (k < tokens.size()) {
    if (is_symbol(tokens[k], "[")) {
      k = closing(tokens, k, "[", "]") + 1;
    } else if (is_symbol(tokens[k], ".") && k + 1 < tokens.size() && tokens[k + 1].kind == TokenKind::Ident) {
      k += 2;
    } else {
      break;
    }
  }
  return k;
}

// The "{" before `k`, down to `lo`, whose group holds token `k`; none past a ";".
std::optional<std::size_t> enclosing_brace(std::span<const Token> tokens, std::size_t lo, std::size_t k) {
  int depth = 0;
  while (k > lo) {
    --k;
    if (is_symbol(tokens[k], ";")) return std::nullopt;
    if (is_symbol(tokens[k], "}")) ++depth;
    if (is_symbol(tokens[k], "{") && depth-- == 0) return k;
  }
  return std::nullopt;
}

// Whether the name at token `i` is written: the target of an assignment
// (through selects and members, or as an element of a concatenation that is
// one) or of an increment.
bool written(std::span<const Token> tokens, std::size_t lo, std::size_t i) {
  const std::optional<std::size_t> before = i > lo ? std::optional(i - 1) : std::nullopt;
  if (before && is_any(tokens[*before], {"++", "--"})) return true;
  std::size_t next = past_selects(tokens, i + 1);
  if (assigns(tokens, next, before)) return true;
  std::size_t inner = i;
  while (next < tokens.size() && is_any(tokens[next], {",", "}"})) {
    const std::optional<std::size_t> open = enclosing_brace(tokens, lo, inner);
    if (!open) return false;
    const std::size_t close = closing(tokens, *open, "{", "}");
    if (close >= tokens.size()) return false;
    next = close + 1;
    if (assigns(tokens, next, *open > lo ? std::optional(*open - 1) : std::nullopt)) return true;
    inner = *open;
  }
  return false;
}

std::optional<Driver> assignment(std::span<const Token> tokens, TextRange within, std::string_view name) {
  const auto lo = static_cast<std::size_t>(
      std::lower_bound(tokens.begin(), tokens.end(), within.start,
                       [](const Token& t, std::uint32_t at) { return t.start < at; }) -
      tokens.begin());
  for (std::size_t i = lo; i < tokens.size() && tokens[i].end <= within.end; ++i) {
    const Token& t = tokens[i];
    if (t.kind != TokenKind::Ident || t.text != name) continue;
    if (i > lo && is_any(tokens[i - 1], {".", "::", "'"})) continue;
    if (written(tokens, lo, i)) return Driver{t.start, "an assignment"};
  }
  return std::nullopt;
}

// A connection of another instance whose port may drive `name`.
std::optional<Driver> connection(scope::Scope& scope, Trees& trees, std::string_view text,
                                 const ast::item::Module& parent, std::string_view name) {
  std::vector<const ast::Instantiation*> all;
  collect_instantiations(parent.items, all);
  for (const ast::Instantiation* inst : all) {
    for (const ast::Instance& instance : inst->instances) {
      const std::string what = fmt::format("a port of `{}`", instance.name);
      if (const auto* named = std::get_if<ast::connections::Named>(&instance.connections)) {
        for (const ast::Connection& c : named->entries) {
          const bool names =
              c.name == "*" || (c.value == nullptr ? c.name == name : spells(text, c.value, name));
          const std::string_view port = c.name == "*" || c.value == nullptr ? name : c.name;
          if (names && may_drive(port_direction(scope, trees, inst->module, port)))
            return Driver{c.range.start, what};
        }
        continue;
      }
      const auto& ordered = std::get<ast::connections::Ordered>(instance.connections).entries;
      for (std::size_t k = 0; k < ordered.size(); ++k) {
        const ast::OrderedConn& c = *(ordered.begin() + static_cast<std::ptrdiff_t>(k));
        if (spells(text, c.expr, name) && may_drive(port_direction(scope, trees, inst->module, {}, k)))
          return Driver{c.range.start, what};
      }
    }
  }
  for (const ast::Item& item : parent.items) {
    const auto* gates = ast::get_if<ast::item::GateInstantiation>(item.kind);
    if (gates == nullptr) continue;
    for (const ast::GateInstance& g : gates->instances) {
      for (const ast::ExprItem& t : g.terminals) {
        if (spells(text, t.expr, name)) return Driver{g.range.start, fmt::format("a `{}` gate", gates->gate)};
      }
    }
  }
  return std::nullopt;
}

// Whether `r` lies in a generate loop among `items`.
bool in_loop(ast::List<ast::Item> items, TextRange r) {
  for (const ast::Item& item : items) {
    if (r.start < item.range.start || item.range.end < r.end) continue;
    if (ast::get_if<ast::item::GenFor>(item.kind) != nullptr) return true;
    if (const auto* g = ast::get_if<ast::item::Generate>(item.kind)) return in_loop(g->items, r);
    bool found = false;
    if (const auto* gi = ast::get_if<ast::item::GenIf>(item.kind)) {
      ast::for_each_branch(gi->gen_if, [&](const ast::GenBlock& b) { found = found || in_loop(b.items, r); });
    } else if (const auto* gc = ast::get_if<ast::item::GenCase>(item.kind)) {
      for (const ast::GenCaseItem& c : gc->items) found = found || in_loop(c.body.items, r);
    }
    return found;
  }
  return false;
}

}  // namespace

bool replicated(const ast::item::Module& parent, const ast::Instance& instance) {
  return !instance.dims.empty() || in_loop(parent.items, instance.range);
}

std::optional<Driver> driver_in(scope::Scope& scope, Trees& trees, std::uint32_t source,
                                const ast::ModuleDecl& parent, std::string_view name) {
  const ast::item::Module& decl = *parent.module;
  const Direction own = direction_in(decl, name);
  if (own == Direction::Input || own == Direction::Inout || own == Direction::Ref) {
    for (const DeclaredPort& p : declared_ports(decl)) {
      if (p.name == name)
        return Driver{p.range.start, fmt::format("the {} port of `{}`",
                                                 own == Direction::Input   ? "input"
                                                 : own == Direction::Inout ? "inout"
                                                                           : "ref",
                                                 decl.name)};
    }
  }
  if (const vlog_parser::lexer::TokenList* tokens = scope.tokens(source)) {
    if (auto assigned = assignment(tokens->tokens(), parent.range, name)) return assigned;
  }
  return connection(scope, trees, scope.sources()[source].text, decl, name);
}

}  // namespace vlog_refactor::ports

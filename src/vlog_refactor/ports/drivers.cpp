#include "vlog_refactor/ports/drivers.h"

#include <fmt/format.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "vlog_parser/lexer/defines.h"
#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/lexer/macro_text.h"
#include "vlog_parser/tree/chain.h"
#include "vlog_refactor/ports/call_drivers.h"
#include "vlog_refactor/ports/directions.h"
#include "vlog_refactor/ports/insert.h"
#include "vlog_refactor/ports/model.h"
#include "vlog_refactor/scope/include_directive.h"
#include "vlog_refactor/scope/macro_index.h"

namespace vlog_refactor::ports {

namespace ast = vlog_parser::ast;
using scope::is_symbol;
using vlog_parser::macro_text::MacroItem;
using vlog_parser::token::Token;
using vlog_parser::token::TokenKind;

namespace {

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
  const std::size_t lo = first_from(tokens, within.start);
  for (std::size_t i = lo; i < tokens.size() && tokens[i].end <= within.end; ++i) {
    const Token& t = tokens[i];
    if (t.kind != TokenKind::Ident || t.text != name) continue;
    if (i > lo && is_any(tokens[i - 1], {".", "::", "'"})) continue;
    if (written(tokens, lo, i)) return Driver{t.start, "an assignment"};
  }
  return std::nullopt;
}

// A connection, among `items`, of an instance whose port may drive `name`.
std::optional<Driver> connection(scope::Scope& scope, Trees& trees, std::string_view text,
                                 ast::List<ast::Item> items, std::string_view name) {
  std::vector<const ast::Instantiation*> all;
  collect_instantiations(items, all);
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
  for (const ast::Item& item : items) {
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

// The instances and gates among `items`, whose connections are no calls.
std::vector<TextRange> instance_ranges(ast::List<ast::Item> items) {
  std::vector<TextRange> out;
  std::vector<const ast::Instantiation*> all;
  collect_instantiations(items, all);
  for (const ast::Instantiation* inst : all) {
    for (const ast::Instance& instance : inst->instances) out.push_back(instance.range);
  }
  for (const ast::Item& item : items) {
    if (const auto* gates = ast::get_if<ast::item::GateInstantiation>(item.kind)) {
      for (const ast::GateInstance& g : gates->instances) out.push_back(g.range);
    }
  }
  return out;
}

// Reads a module body, and the headers pasted into it, for what drives one
// name there.
class Search {
 public:
  Search(scope::Scope& scope, Trees& trees, std::uint32_t source, const ast::item::Module& module,
         std::string_view name)
      : scope_(scope),
        trees_(trees),
        module_source_(source),
        module_items_(module.items),
        name_(name),
        entered_(scope.sources().size() + scope.outside().size(), 0) {}

  // The first driver written in `range` of source `source`, whose items are
  // `items`: an assignment, a connection, a call or a macro invocation.
  std::optional<Driver> written(std::uint32_t source, TextRange range, ast::List<ast::Item> items);

  // The first driver in a header that an include directive in `range` of
  // source `source` pastes in, or in a header that one includes.
  std::optional<Driver> included(std::uint32_t source, TextRange range);

 private:
  // What a header may drive the name with, and the headers it was reached
  // through, the one included first.
  struct Pasted {
    std::string subject;
    std::vector<std::string> chain;
  };
  // Through the include directives in `range` of a source, and those of the
  // headers they paste, however deep: the first header that may drive the
  // name, and where its directive stands.
  std::optional<std::pair<std::uint32_t, Pasted>> through_includes(std::uint32_t source, TextRange range);
  // `unknown_writes`: whether a macro without a definition may write.
  std::optional<Driver> invocation(const Token& t, bool unknown_writes);
  bool macro_writes(std::string_view macro, bool unknown_writes);

  scope::Scope& scope_;
  Trees& trees_;
  std::uint32_t module_source_;
  ast::List<ast::Item> module_items_;
  std::string_view name_;
  // Per source, then per text outside the project: whether it was read as a
  // header already (so that headers that include each other end).
  std::vector<char> entered_;
};

std::optional<Driver> Search::written(std::uint32_t source, TextRange range, ast::List<ast::Item> items) {
  const vlog_parser::lexer::TokenList* lexed = scope_.tokens(source);
  if (lexed != nullptr) {
    if (auto assigned = assignment(lexed->tokens(), range, name_)) return assigned;
  }
  if (auto connected = connection(scope_, trees_, scope_.sources()[source].text, items, name_))
    return connected;
  if (lexed == nullptr) return std::nullopt;
  const std::span<const Token> tokens = lexed->tokens();
  const std::vector<TextRange> skipped = instance_ranges(items);
  if (auto called =
          call_driver(scope_, trees_, {tokens, range, skipped, module_source_, module_items_}, name_))
    return called;
  const std::size_t lo = first_from(tokens, range.start);
  for (std::size_t i = lo; i < tokens.size() && tokens[i].end <= range.end; ++i) {
    if (!tokens[i].is_macro()) continue;
    // An operand expands to part of an expression, never to a statement
    // that writes; only what it spells can still be the name.
    const bool operand =
        i > lo && (opens_expression(tokens[i - 1]) || is_any(tokens[i - 1], {"#", "@", "'", "+:", "-:"}));
    if (auto invoked = invocation(tokens[i], !operand)) return invoked;
  }
  return std::nullopt;
}

std::optional<Driver> Search::included(std::uint32_t source, TextRange range) {
  auto found = through_includes(source, range);
  if (!found) return std::nullopt;
  const std::vector<std::string>& chain = found->second.chain;
  return Driver{found->first, chain.size() > 1 ? fmt::format("{}, included through {}", found->second.subject,
                                                             chain.front())
                                               : fmt::format("{}, included", found->second.subject)};
}

// Headers include headers to any depth, and include each other: the walk
// keeps its own stack of the headers entered, never the call stack, and
// enters each header once. A header that cannot be found may hold anything;
// one outside the project is read only for whether it spells the name.
std::optional<std::pair<std::uint32_t, Search::Pasted>> Search::through_includes(std::uint32_t source,
                                                                                 TextRange range) {
  const vlog_parser::lexer::TokenList* lexed = scope_.tokens(source);
  if (lexed == nullptr) return std::nullopt;
  // A text entered: its include directives, and the headers that the
  // directive read last pastes.
  struct Text {
    std::size_t file = 0;  // as the scope numbers files: the sources, then those outside
    std::string shown;     // the header this text is; empty for the module's own
    std::vector<std::pair<std::uint32_t, std::string_view>> directives;  // where each starts, and its text
    std::size_t next = 0;
    std::string named;                 // what the directive read last names
    std::vector<std::size_t> headers;  // sources, then sources().size() + each text outside
    std::size_t next_header = 0;
  };
  const auto sources = scope_.sources();
  const auto outside = scope_.outside();
  std::vector<Text> stack(1);
  stack[0].file = source;
  const std::span<const Token> tokens = lexed->tokens();
  for (std::size_t i = first_from(tokens, range.start); i < tokens.size() && tokens[i].end <= range.end;
       ++i) {
    if (scope::is_include(tokens[i])) stack[0].directives.emplace_back(tokens[i].start, tokens[i].text);
  }
  // The answer when the header read last may drive the name: the headers
  // entered on the way, and where the module's own directive stands.
  const auto found = [&](std::string subject) {
    Pasted p{std::move(subject), {}};
    for (std::size_t k = 1; k < stack.size(); ++k) p.chain.push_back(stack[k].shown);
    p.chain.push_back(stack.back().named);
    return std::pair(stack[0].directives[stack[0].next - 1].first, std::move(p));
  };
  while (!stack.empty()) {
    Text& t = stack.back();
    if (t.next_header < t.headers.size()) {
      const std::size_t at = t.headers[t.next_header++];
      if (entered_[at] != 0) continue;
      entered_[at] = 1;
      Text inner{at, t.named, {}, 0, {}, {}, 0};
      if (at < sources.size()) {
        const auto s = static_cast<std::uint32_t>(at);
        const vlog_parser::lexer::TokenList* header = scope_.tokens(s);
        if (header == nullptr) return found(fmt::format("{}, which tarvek cannot read", t.named));
        const std::string_view text = sources[s].text;
        const TextRange whole{0, static_cast<std::uint32_t>(text.size())};
        if (auto d = written(s, whole, trees_.of(text).items))
          return found(fmt::format("{} in {}", d->what, t.named));
        for (const Token& directive : header->tokens()) {
          if (scope::is_include(directive)) inner.directives.emplace_back(directive.start, directive.text);
        }
      } else {
        const std::string_view text = outside[at - sources.size()].text;
        if (scope::contains_word(text, name_))
          return found(fmt::format("{}, a header outside the project that spells `{}`", t.named, name_));
        constexpr std::string_view kInclude = "`include";
        for (std::size_t from = text.find(kInclude); from != std::string_view::npos;
             from = text.find(kInclude, from + 1)) {
          const std::size_t line_end = std::min(text.find('\n', from), text.size());
          inner.directives.emplace_back(0, text.substr(from, line_end - from));
        }
      }
      stack.push_back(std::move(inner));
      continue;
    }
    if (t.next == t.directives.size()) {
      stack.pop_back();
      continue;
    }
    const std::string_view directive = t.directives[t.next++].second;
    const std::optional<std::string_view> file = scope::included_file(directive);
    t.named = file ? scope::display(*file) : first_line(directive);
    t.headers.clear();
    t.next_header = 0;
    if (file) {
      for (const std::uint32_t h : scope_.every_included(static_cast<std::uint32_t>(t.file), directive))
        t.headers.push_back(h);
    }
    if (t.headers.empty()) return found(fmt::format("{}, which tarvek cannot find", t.named));
  }
  return std::nullopt;
}

// A macro may write the name when its arguments spell it, or its
// definition does, or a macro that it invokes may; or, where it may stand
// for a statement, when tarvek cannot find its definition at all.
std::optional<Driver> Search::invocation(const Token& t, bool unknown_writes) {
  const std::string_view macro = vlog_parser::defines::directive_word(t.text);
  const std::size_t paren = t.text.find('(');
  if ((paren != std::string_view::npos && scope::contains_word(t.text.substr(paren + 1), name_)) ||
      macro_writes(macro, unknown_writes))
    return Driver{t.start, fmt::format("an invocation of macro `{}`", macro)};
  return std::nullopt;
}

// Macros invoke macros to any depth and may invoke each other: the walk
// keeps its own list of the macros still to read and reads each once.
bool Search::macro_writes(std::string_view macro, bool unknown_writes) {
  std::vector<std::string> pending{std::string(macro)};
  std::unordered_set<std::string> seen{pending.front()};
  const auto spells_name = [&](std::string_view text) { return scope::contains_word(text, name_); };
  while (!pending.empty()) {
    const std::string next = std::move(pending.back());
    pending.pop_back();
    // What the language itself defines expands to a file name or a number.
    if (next == "__FILE__" || next == "__LINE__") continue;
    bool defined = false;
    for (const vlog_parser::defines::Define* d : scope_.macros().named(next)) {
      if (d->undef) continue;
      defined = true;
      if (spells_name(d->code()) ||
          (d->params && std::any_of(d->params->begin(), d->params->end(), spells_name)))
        return true;
      if (d->code().find('`') == std::string_view::npos) continue;
      // A name built from what the parameters take invokes a macro tarvek
      // cannot name, as one it cannot find does; what follows a `define in
      // the code is the body of the macro it defines, run only where that
      // one is invoked.
      vlog_parser::macro_text::MacroText reading(d->code(), d);
      for (std::optional<MacroItem> item = reading.next(); item; item = reading.next()) {
        if (item->kind != MacroItem::Kind::Invocation || item->in_define) continue;
        if (item->invoked.built() && unknown_writes) return true;
        std::string invoked(item->invoked.pieces.front());
        if (seen.insert(invoked).second) pending.push_back(std::move(invoked));
      }
    }
    if (!defined && unknown_writes) return true;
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
  Search search(scope, trees, source, decl, name);
  if (auto written = search.written(source, parent.range, decl.items)) return written;
  return search.included(source, parent.range);
}

}  // namespace vlog_refactor::ports

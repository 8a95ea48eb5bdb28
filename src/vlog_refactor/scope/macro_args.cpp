#include "vlog_refactor/scope/macro_args.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>

#include "vlog_parser/lexer/identifier.h"
#include "vlog_parser/lexer/macro_text.h"
#include "vlog_refactor/scope/joined_macros.h"
#include "vlog_refactor/scope/macro_index.h"
#include "vlog_refactor/scope/scope.h"
#include "vlog_semantic/class_chains.h"
#include "vlog_semantic/external.h"
#include "vlog_semantic/resolve.h"

namespace vlog_refactor::scope {

namespace model = vlog_semantic::model;
namespace ws = vlog_semantic::workspace;
using vlog_parser::defines::Define;
using vlog_parser::token::Token;
using vlog_parser::token::TokenKind;

namespace {

std::atomic<std::uint64_t> handings{0};
std::atomic<std::uint64_t> definitions{0};

// Whether `param` stands in [from, to) of `code` (a stretch of a
// definition's code between the items the one reading yields) only as whole
// tokens, and `name` not at all; `quoted` tells whether the stretch stands
// between the quotes the definition writes.
bool whole_in(std::string_view code, std::size_t from, std::size_t to, std::string_view param,
              std::string_view name, bool quoted) {
  for (std::size_t i = from; i < to;) {
    if (!vlog_parser::token::is_identifier_byte(code[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < to && vlog_parser::token::is_identifier_byte(code[end])) ++end;
    const std::string_view word = code.substr(i, end - i);
    const bool pasted = (i >= 2 && code.substr(i - 2, 2) == "``") || code.substr(end, 2) == "``";
    if (word == param && (pasted || quoted)) return false;
    if (word == name && word != param) return false;
    i = end;
  }
  return true;
}

// Whether `param` stands in [from, to) of `code` as a whole word right after
// a `.` (blanks and continued lines between): a member selected from the
// path before it.
bool selected_in(std::string_view code, std::size_t from, std::size_t to, std::string_view param) {
  for (std::size_t at = find_word(code.substr(0, to), param, from); at != std::string_view::npos;
       at = find_word(code.substr(0, to), param, at + param.size())) {
    std::size_t p = at;
    while (p > 0 && (code[p - 1] == ' ' || code[p - 1] == '\t' || code[p - 1] == '\\' ||
                     code[p - 1] == '\n' || code[p - 1] == '\r'))
      --p;
    if (p > 0 && code[p - 1] == '.') return true;
  }
  return false;
}

// Reads the code of definition `d` as the one reading yields it:
// `stretch(from, to, quoted)` for the text between its items and between the
// quotes it writes (`quoted`), `invocation(invoked)` for each macro it
// invokes. Stops at the first that answers false, and answers so.
template <typename Stretch, typename Invocation>
bool read_code(const vlog_parser::defines::Define& d, Stretch&& stretch, Invocation&& invocation) {
  using Item = vlog_parser::macro_text::MacroItem;
  const std::string_view code = d.code();
  vlog_parser::macro_text::MacroText reading(code, &d);
  std::size_t from = 0;
  for (std::optional<Item> item = reading.next(); item; item = reading.next()) {
    // What a `"...`" holds is read with it, as its text.
    if (item->quoted) continue;
    if (!stretch(from, item->start, false)) return false;
    from = item->end;
    const bool quotes = item->kind == Item::Kind::String && code.compare(item->start, 2, "`\"") == 0;
    if (quotes && !stretch(item->start + 2, item->end - 2, true)) return false;
    if (item->kind == Item::Kind::Invocation && !invocation(item->invoked)) return false;
  }
  return stretch(from, code.size(), false);
}

}  // namespace

// The walks along the macros an argument is handed to, named apart from
// the file's other helpers so that a reading kept by a public class may hold
// them.
namespace handing_walks {

struct KeyHash {
  std::size_t operator()(const std::pair<std::string_view, std::uint32_t>& k) const {
    return std::hash<std::string_view>{}(k.first) ^ (k.second * 31);
  }
};

// Answers kept per macro and argument, read once each. A chain deeper than
// kDepth, or one that comes round to a macro being read, answers false.
// The definitions of a macro, by name: from the scope's table of macros
// where a walk has one, else from the index's own search, which reads every
// file's definitions for each name.
class Definitions {
 public:
  explicit Definitions(const ws::WorkspaceIndex& index) : index_(&index) {}
  explicit Definitions(const MacroIndex& macros) : macros_(&macros) {}

  // Calls `visit` with each definition (not an undefinition) of `macro`
  // until it returns true; whether one did.
  template <typename Visit>
  bool any(std::string_view macro, const Visit& visit) const {
    if (macros_ != nullptr) {
      const std::span<const vlog_parser::defines::Define* const> named = macros_->named(macro);
      definitions.fetch_add(named.size(), std::memory_order_relaxed);
      return std::any_of(named.begin(), named.end(), [&](const auto* d) { return !d->undef && visit(*d); });
    }
    std::uint64_t read = 0;
    for (const auto& table : index_->defines) read += table.size();
    definitions.fetch_add(read, std::memory_order_relaxed);
    for (const auto& [file, d] : index_->find_define(macro)) {
      if (!d->undef && visit(*d)) return true;
    }
    return false;
  }

 private:
  const ws::WorkspaceIndex* index_ = nullptr;
  const MacroIndex* macros_ = nullptr;
};

class Kept {
 public:
  template <typename Answer>
  bool get(std::string_view macro, std::uint32_t argument, int depth, Answer&& answer) {
    const std::pair<std::string_view, std::uint32_t> key{macro, argument};
    if (const auto known = known_.find(key); known != known_.end()) return known->second;
    constexpr int kDepth = 32;
    if (depth > kDepth || !open_.insert(key).second) return false;
    handings.fetch_add(1, std::memory_order_relaxed);
    const bool out = answer();
    open_.erase(key);
    return known_[key] = out;
  }

 private:
  std::unordered_map<std::pair<std::string_view, std::uint32_t>, bool, KeyHash> known_;
  std::unordered_set<std::pair<std::string_view, std::uint32_t>, KeyHash> open_;
};

// Whether a name handed to a macro's argument reaches its expansion as the
// same whole tokens, followed through every macro the argument is handed on
// to.
class Handing {
 public:
  Handing(Definitions definitions, std::string_view name) : definitions_(definitions), name_(name) {}

  bool passes(std::string_view macro, std::uint32_t argument, int depth = 0) {
    return kept_.get(macro, argument, depth, [&] {
      bool any = false;
      const bool broken = definitions_.any(macro, [&](const vlog_parser::defines::Define& define) {
        const bool has = define.params && argument < define.params->size();
        const std::string_view param = has ? parameter_name((*define.params)[argument]) : std::string_view();
        any = true;
        return param.empty() || !whole_tokens(define, param, depth);
      });
      return any && !broken;
    });
  }

 private:
  // Whether definition `d` hands its parameter `param` through as whole
  // tokens and never spells the name itself: not pasted, not between the
  // quotes it writes, not invoked as the whole name (its argument then
  // names the macro invoked), and passed whole by each macro it hands the
  // parameter on to.
  bool whole_tokens(const vlog_parser::defines::Define& d, std::string_view param, int depth) {
    const std::string_view code = d.code();
    return read_code(
        d,
        [&](std::size_t from, std::size_t to, bool quoted) {
          return whole_in(code, from, to, param, name_, quoted);
        },
        [&](const vlog_parser::macro_text::Invoked& invoked) {
          if (std::find(invoked.pieces.begin(), invoked.pieces.end(), param) != invoked.pieces.end())
            return false;
          const auto args = vlog_parser::macro_text::arguments_at(code, invoked.end);
          if (!args) return true;
          for (std::uint32_t k = 0; k < args->size(); ++k) {
            if (!contains_word((*args)[k], param)) continue;
            if (invoked.built() || !passes(invoked.written, k, depth + 1)) return false;
          }
          return true;
        });
  }

  Definitions definitions_;
  std::string_view name_;
  Kept kept_;
};

// Whether a name handed to a macro's argument lands right after a `.` in its
// expansion, followed through every macro the argument is handed on to.
class Selecting {
 public:
  explicit Selecting(Definitions definitions) : definitions_(definitions) {}

  bool selects(std::string_view macro, std::uint32_t argument, int depth = 0) {
    return kept_.get(macro, argument, depth, [&] {
      return definitions_.any(macro, [&](const vlog_parser::defines::Define& define) {
        if (!define.params || argument >= define.params->size()) return false;
        const std::string_view param = parameter_name((*define.params)[argument]);
        return !param.empty() && selected(define, param, depth);
      });
    });
  }

 private:
  // Whether definition `d` writes its parameter `param` after a `.` outside
  // the quotes it writes, or hands it to a macro that does (any macro, where
  // it builds the name invoked).
  bool selected(const vlog_parser::defines::Define& d, std::string_view param, int depth) {
    const std::string_view code = d.code();
    return !read_code(
        d,
        [&](std::size_t from, std::size_t to, bool quoted) {
          return quoted || !selected_in(code, from, to, param);
        },
        [&](const vlog_parser::macro_text::Invoked& invoked) {
          const auto args = vlog_parser::macro_text::arguments_at(code, invoked.end);
          if (!args) return true;
          for (std::uint32_t k = 0; k < args->size(); ++k) {
            if (!contains_word((*args)[k], param)) continue;
            if (invoked.built() || selects(invoked.written, k, depth + 1)) return false;
          }
          return true;
        });
  }

  Definitions definitions_;
  Kept kept_;
};

}  // namespace handing_walks

using handing_walks::Definitions;
using handing_walks::Handing;
using handing_walks::Selecting;

// Reads which invocations hand a name to a path; see PathHandings.
class PathHandings::Reading {
 public:
  Reading(const MacroIndex& macros, std::string_view name, std::span<const std::string> writers)
      : definitions_(macros), name_(name), writers_(writers), selecting_(definitions_) {}

  // Whether an invocation in `text` (an invocation token of a source, or
  // the code or a default of definition `d`) hands the name to a path;
  // `own`: by what it writes itself, not through the code of the macros it
  // invokes (what reaching() is read from).
  bool text_hands(std::string_view text, const Define* d, bool own) {
    using Item = vlog_parser::macro_text::MacroItem;
    // A default that invokes a macro whose default invokes it expands
    // without end: no compiler reads it, and this stops.
    constexpr int kDepth = 32;
    if (depth_ > kDepth) return false;
    ++depth_;
    bool out = false;
    vlog_parser::macro_text::MacroText reading(text, d);
    for (std::optional<Item> item = reading.next(); item && !out; item = reading.next()) {
      // What the quotes a definition writes hold is a string, no path.
      if (item->kind == Item::Kind::Invocation && !item->quoted)
        out = invocation_hands(text, item->invoked, d, own);
    }
    --depth_;
    return out;
  }

  // The writers whose code, however deep, hands the name to a path
  // whatever they are handed: each writer's definitions are read once,
  // then the writers that invoke one that does are added.
  const std::unordered_set<std::string_view>& reaching() {
    if (reaching_) return *reaching_;
    reaching_.emplace();
    std::unordered_map<std::string_view, std::vector<std::string_view>> invokers;
    std::vector<std::string_view> queue;
    for (const std::string& w : writers_) {
      handings.fetch_add(1, std::memory_order_relaxed);
      bool own = false;
      definitions_.any(w, [&](const vlog_parser::defines::Define& define) {
        own = own || code_hands(define);
        each_writer_invoked(define, [&](std::string_view invoked) { invokers[invoked].push_back(w); });
        return false;
      });
      if (own && reaching_->insert(w).second) queue.push_back(w);
    }
    for (std::size_t k = 0; k < queue.size(); ++k) {
      const auto found = invokers.find(queue[k]);
      if (found == invokers.end()) continue;
      for (const std::string_view invoker : found->second) {
        if (reaching_->insert(invoker).second) queue.push_back(invoker);
      }
    }
    return *reaching_;
  }

 private:
  using Invoked = vlog_parser::macro_text::Invoked;

  bool writes(std::string_view macro) const {
    return std::binary_search(writers_.begin(), writers_.end(), macro);
  }

  // Whether the name written in definition `d` (none: in a source) is the
  // name looked for, not a parameter of the definition spelled alike.
  bool literal(const Define* d) const {
    if (d == nullptr || !d->params) return true;
    return std::none_of(d->params->begin(), d->params->end(),
                        [&](const std::string& p) { return parameter_name(p) == name_; });
  }

  // `text` from its first byte that is neither a blank nor in a comment.
  static std::string_view past_comments(std::string_view text) {
    for (;;) {
      const std::size_t at = text.find_first_not_of(" \t\r\n\f\v");
      if (at == std::string_view::npos) return {};
      text.remove_prefix(at);
      std::size_t end = std::string_view::npos;
      if (text.starts_with("//")) end = text.find('\n');
      if (text.starts_with("/*")) end = text.find("*/", 2);
      if (!text.starts_with("//") && !text.starts_with("/*")) return text;
      if (end == std::string_view::npos) return {};
      text.remove_prefix(text.starts_with("//") ? end : end + 2);
    }
  }

  // Whether the argument text `arg` opens with the name, or with an
  // invocation that may write it (one its own arguments spell it to, one
  // of a macro that may write it, or one whose name is built).
  bool first_writes(std::string_view arg, const Define* d) {
    arg = past_comments(arg);
    if (!arg.starts_with('`')) {
      const std::string_view word = plain_name(arg);
      std::size_t end = 0;
      while (end < word.size() && vlog_parser::token::is_identifier_byte(word[end])) ++end;
      return word.substr(0, end) == name_ && literal(d);
    }
    if (literal(d) && contains_word(arg, name_)) return true;
    return vlog_parser::macro_text::each_invoked(
        arg, [&](const Invoked& i) { return i.built() || writes(i.written); }, d);
  }

  // Whether one invocation, written in `text`, hands the name to a path:
  // by an argument it writes, by its macro's code, or by a default it takes.
  bool invocation_hands(std::string_view text, const Invoked& invoked, const Define* d, bool own) {
    const auto args = vlog_parser::macro_text::arguments_at(text, invoked.end);
    const std::span<const std::string_view> given =
        args ? std::span<const std::string_view>(*args) : std::span<const std::string_view>();
    for (std::uint32_t k = 0; k < given.size(); ++k) {
      if (!first_writes(given[k], d)) continue;
      // A built name may invoke any macro, one that writes a path to it too.
      if (invoked.built() || selecting_.selects(invoked.written, k)) return true;
    }
    if (invoked.built() || !writes(invoked.written)) return false;
    if (!own && reaching().contains(invoked.written)) return true;
    return default_hands(invoked.written, given, own);
  }

  // Whether an argument the invocation of `macro` leaves empty, or does not
  // write, takes a default that hands the name to a path: one that opens
  // with it where the macro selects that argument, or holds an invocation
  // that hands it.
  bool default_hands(std::string_view macro, std::span<const std::string_view> given, bool own) {
    return definitions_.any(macro, [&](const Define& define) {
      for (std::uint32_t k = 0; define.params && k < define.params->size(); ++k) {
        if (k < given.size() && !given[k].empty()) continue;
        const std::optional<std::string_view> taken = parameter_default((*define.params)[k]);
        if (!taken || taken->empty()) continue;
        if (first_writes(*taken, nullptr) && selecting_.selects(macro, k)) return true;
        if (text_hands(*taken, nullptr, own)) return true;
      }
      return false;
    });
  }

  // Whether definition `d` hands the name to a path through an invocation
  // its code writes. A name its code spells after a `.` is left to the
  // check of words macros write: there it may as well be a connection by
  // name (`.en_i(x)`), which no path names.
  bool code_hands(const Define& d) { return text_hands(d.code(), &d, true); }

  // Calls `visit` with each writer that definition `d` invokes, in its code
  // or in its parameters' defaults.
  template <typename Visit>
  void each_writer_invoked(const Define& d, const Visit& visit) {
    const auto visit_written = [&](const Invoked& i) {
      if (!i.built() && writes(i.written)) visit(i.written);
      return false;
    };
    vlog_parser::macro_text::each_invoked(d.code(), visit_written, &d);
    if (!d.params) return;
    for (const std::string& p : *d.params) {
      if (const std::optional<std::string_view> taken = parameter_default(p))
        vlog_parser::macro_text::each_invoked(*taken, visit_written);
    }
  }

  Definitions definitions_;
  std::string_view name_;
  std::span<const std::string> writers_;
  Selecting selecting_;
  std::optional<std::unordered_set<std::string_view>> reaching_;
  int depth_ = 0;
};

PathHandings::PathHandings(const MacroIndex& macros, std::string_view name,
                           std::span<const std::string> writers)
    : reading_(std::make_unique<Reading>(macros, name, writers)) {}

PathHandings::~PathHandings() = default;

bool PathHandings::hands(const Token& use) {
  if (!use.is_macro()) return false;
  return hands(use.text);
}

bool PathHandings::hands(std::string_view invocation) {
  if (!invocation.starts_with('`')) return false;
  return reading_->text_hands(invocation, nullptr, false);
}

std::string_view plain_name(std::string_view text) {
  if (!text.empty() && text.front() == '\\') text.remove_prefix(1);
  return text;
}

std::optional<MacroArguments> macro_arguments(const Token& use) {
  if (!use.has_macro_args() || use.text.size() != use.end - use.start || use.text.back() != ')')
    return std::nullopt;
  const std::size_t paren = use.text.find('(');
  std::string_view macro = use.text.substr(1, paren - 1);
  while (!macro.empty() && !vlog_parser::token::is_identifier_byte(macro.back())) macro.remove_suffix(1);
  const std::string_view args = use.text.substr(paren + 1, use.text.size() - paren - 2);
  auto lexed = vlog_parser::lexer::tokenize(args);
  if (!lexed) return std::nullopt;
  MacroArguments out{macro, use.start + static_cast<std::uint32_t>(paren + 1), std::move(lexed).value(), {}};
  std::uint32_t argument = 0;
  int depth = 0;
  for (const Token& t : out.tokens) {
    out.argument.push_back(argument);
    if (t.kind != TokenKind::Symbol) continue;
    if (t.text == "(" || t.text == "[" || t.text == "{" || t.text == "'{") ++depth;
    if (t.text == ")" || t.text == "]" || t.text == "}") --depth;
    if (t.text == "," && depth == 0) ++argument;
  }
  return out;
}

model::ScopeId scope_at(const vlog_semantic::Semantics& semantics, std::uint32_t offset) {
  model::ScopeId best = model::kRootScope;
  std::uint32_t width = UINT32_MAX;
  for (std::uint32_t i = 0; i < semantics.scopes.size(); ++i) {
    const TextRange r = semantics.scopes[i].range;
    if (r.start <= offset && offset < r.end && r.end - r.start <= width) {
      best = model::ScopeId{i};
      width = r.end - r.start;
    }
  }
  return best;
}

namespace {

// A lookup's answer, followed up the file's chain of bases.
Resolved resolved(const vlog_semantic::Semantics& semantics, const ws::WorkspaceIndex& index,
                  std::string_view name, model::Resolution lookup) {
  model::Resolution r =
      vlog_semantic::resolve::follow_bases(semantics.scopes, semantics.symbols, name, std::move(lookup));
  Resolved out;
  if (auto* inherited = std::get_if<model::resolution::Inherited>(&r)) {
    out.inherited = std::move(*inherited);
  } else if (const auto* local = std::get_if<model::resolution::Local>(&r)) {
    out.local = local->symbol;
  } else if (const auto* paths = std::get_if<model::resolution::Paths>(&r)) {
    const ws::ExternalTarget t = ws::follow_paths(index, name, *paths);
    if (const auto* one = std::get_if<ws::target::Single>(&t)) out.defs.push_back(one->def);
    if (const auto* several = std::get_if<ws::target::Multiple>(&t)) out.defs = several->defs;
  }
  return out;
}

}  // namespace

Resolved resolve_in(const vlog_semantic::Semantics& semantics, const ws::WorkspaceIndex& index,
                    model::ScopeId scope, std::string_view name) {
  return resolved(semantics, index, name,
                  vlog_semantic::resolve::lexical(semantics.scopes, scope, name, true));
}

bool is_selected(std::span<const Token> tokens, std::size_t i) {
  return i > 0 && (is_symbol(tokens[i - 1], ".") || is_symbol(tokens[i - 1], "::"));
}

// The lexer keeps `this`, `super` (as names) and the selectors as tokens of
// their own, so the few tokens before the name tell how it is written.
Resolved resolve_argument(const vlog_semantic::Semantics& semantics, const ws::WorkspaceIndex& index,
                          std::span<const Token> tokens, std::size_t i, std::uint32_t call) {
  namespace resolve = vlog_semantic::resolve;
  const std::string_view name = plain_name(tokens[i].text);
  const model::ScopeId scope = scope_at(semantics, call);
  if (!is_selected(tokens, i)) return resolve_in(semantics, index, scope, name);
  const bool dot = is_symbol(tokens[i - 1], ".");
  const bool colons = !dot;
  const Token* prefix = i > 1 ? &tokens[i - 2] : nullptr;
  // A prefix that is itself selected (`a.this.m`, `q::p::m`) or indexed is
  // read no further.
  const bool chained = i > 2 && (is_symbol(tokens[i - 3], ".") || is_symbol(tokens[i - 3], "::"));
  if (prefix == nullptr || chained) return {};
  const auto spells = [&](std::string_view word) { return prefix->text == word && !prefix->is_macro(); };
  if (dot && spells("this"))
    return resolved(semantics, index, name, resolve::this_member(semantics.scopes, scope, name));
  if (dot && spells("super")) {
    Resolved out = resolved(semantics, index, name, resolve::super_member(semantics.scopes, scope));
    out.above = out.inherited.has_value();
    return out;
  }
  if (colons && prefix->kind == TokenKind::Ident && !prefix->is_macro()) {
    return resolved(
        semantics, index, name,
        resolve::scoped(semantics.scopes, semantics.symbols, scope, plain_name(prefix->text), name));
  }
  return {};
}

bool passes_through(const ws::WorkspaceIndex& index, std::string_view macro, std::uint32_t argument,
                    std::string_view name) {
  return Handing(Definitions(index), name).passes(macro, argument);
}

bool selects_argument(const ws::WorkspaceIndex& index, std::string_view macro, std::uint32_t argument) {
  return Selecting(Definitions(index)).selects(macro, argument);
}

std::uint64_t handings_read() { return handings.load(std::memory_order_relaxed); }

std::uint64_t definitions_read() { return definitions.load(std::memory_order_relaxed); }

}  // namespace vlog_refactor::scope

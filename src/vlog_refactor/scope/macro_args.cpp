#include "vlog_refactor/scope/macro_args.h"

#include <variant>

#include "vlog_parser/lexer/identifier.h"
#include "vlog_refactor/scope/joined_macros.h"
#include "vlog_refactor/scope/scope.h"
#include "vlog_semantic/class_chains.h"
#include "vlog_semantic/external.h"
#include "vlog_semantic/resolve.h"

namespace vlog_refactor::scope {

namespace model = vlog_semantic::model;
namespace ws = vlog_semantic::workspace;
using vlog_parser::token::Token;
using vlog_parser::token::TokenKind;

namespace {

// Whether the body of one definition hands `param` through as whole tokens
// and never spells `name` itself. A parameter invoked as the whole name
// (`K) hands on no token: its argument names the macro invoked.
bool whole_tokens(std::string_view body, std::string_view param, std::string_view name) {
  bool stringified = false;  // inside `" ... `"
  for (std::size_t i = 0; i < body.size();) {
    const char c = body[i];
    if (c == '`' && i + 1 < body.size() && body[i + 1] == '"') {
      stringified = !stringified;
      i += 2;
      continue;
    }
    if (c == '"' && !stringified) {  // a string literal: nothing in it is substituted
      for (++i; i < body.size() && body[i] != '"'; ++i) {
        if (body[i] == '\\') ++i;
      }
      ++i;
      continue;
    }
    if (!vlog_parser::token::is_identifier_byte(c)) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < body.size() && vlog_parser::token::is_identifier_byte(body[end])) ++end;
    const std::string_view word = body.substr(i, end - i);
    const bool pasted_before = i >= 2 && body.substr(i - 2, 2) == "``";
    const bool macro_use = i > 0 && body[i - 1] == '`' && !pasted_before;
    if (macro_use && word == param) return false;  // the argument names the macro it invokes
    if (!macro_use && word == param) {
      if (pasted_before || body.substr(end, 2) == "``" || stringified) return false;
    } else if (!macro_use && word == name) {
      return false;
    }
    i = end;
  }
  return true;
}

}  // namespace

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
    const ws::ExternalTarget t = ws::follow_paths(index, name, paths->paths);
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
  bool any = false;
  for (const auto& [file, define] : index.find_define(macro)) {
    if (define->undef) continue;
    if (!define->params || argument >= define->params->size()) return false;
    const std::string_view param = parameter_name((*define->params)[argument]);
    if (param.empty() || !whole_tokens(define->code(), param, name)) return false;
    any = true;
  }
  return any;
}

}  // namespace vlog_refactor::scope

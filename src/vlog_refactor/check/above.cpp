#include "vlog_refactor/check/above.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "vlog_parser/lexer/defines.h"
#include "vlog_parser/tree/instantiations.h"
#include "vlog_parser/tree/modules.h"
#include "vlog_refactor/scope/macro_args.h"
#include "vlog_refactor/scope/macro_writers.h"
#include "vlog_refactor/scope/word_index.h"

namespace vlog_refactor::check {

namespace {

namespace ast = vlog_parser::ast;
using scope::is_symbol;
using scope::plain_name;
using vlog_parser::token::Token;
using vlog_parser::token::TokenKind;

using Names = std::unordered_set<std::string_view>;

// Whether a token spells one of `names`: as an identifier, in the arguments
// of a macro invocation, which may paste it as one, or as an invocation of
// one of `writers`, whose definitions write one.
bool spells(const Token& t, const Names& names, const Names& writers) {
  if (t.kind != TokenKind::Ident) return false;
  if (!t.is_macro()) return names.contains(plain_name(t.text));
  if (writers.contains(vlog_parser::defines::directive_word(t.text))) return true;
  if (!t.has_macro_args()) return false;
  const std::string_view args = t.text.substr(t.text.find('('));
  return std::any_of(names.begin(), names.end(),
                     [&](std::string_view n) { return scope::contains_word(args, n); });
}

bool is_bind(const Token& t) {
  return (t.kind == TokenKind::Keyword || t.kind == TokenKind::Ident) && t.text == "bind";
}

// A `bind` statement: what it binds into (a module's name, or the first
// name of an instance path), the last name of that path (the name itself
// when it is one), and its tokens, `bind` through `;`.
struct BindAt {
  std::string_view into;
  std::string_view instance;
  std::size_t first = 0;
  std::size_t last = 0;
};

std::vector<BindAt> binds_of(std::span<const Token> toks) {
  std::vector<BindAt> out;
  for (std::size_t i = 0; i + 1 < toks.size(); ++i) {
    if (!is_bind(toks[i]) || toks[i + 1].kind != TokenKind::Ident || toks[i + 1].is_macro()) continue;
    std::size_t name = i + 1;
    while (name + 2 < toks.size() && is_symbol(toks[name + 1], ".") &&
           toks[name + 2].kind == TokenKind::Ident)
      name += 2;
    std::size_t end = name;
    while (end + 1 < toks.size() && !is_symbol(toks[end], ";")) ++end;
    out.push_back({plain_name(toks[i + 1].text), plain_name(toks[name].text), i, end});
    i = end;
  }
  return out;
}

// The innermost declaration that holds `offset`, if any.
const ast::ModuleDecl* enclosing(std::span<const ast::ModuleDecl> decls, std::uint32_t offset) {
  const ast::ModuleDecl* best = nullptr;
  for (const ast::ModuleDecl& d : decls) {
    if (d.range.start > offset || offset >= d.range.end) continue;
    if (!best || d.range.end - d.range.start < best->range.end - best->range.start) best = &d;
  }
  return best;
}

}  // namespace

std::vector<ModuleSpan> modules_above(scope::Scope& scope, std::span<const std::string> modules) {
  std::vector<std::string> names;  // grows while it is read: the modules reached, each once
  std::unordered_set<std::string> seen;
  const auto reach = [&](std::string_view name) {
    if (!name.empty() && seen.emplace(name).second) names.emplace_back(name);
  };
  // A bind into an instance (`bind top.u_leaf ...`, or `bind u_leaf ...`)
  // instantiates into that instance's module: any module an instance of
  // that name has, as paths are not followed.
  std::vector<const ast::Instantiation*> instantiations;
  const auto reach_instances = [&](std::string_view instance) {
    const std::vector<std::uint32_t> holding = scope.holding(instance);
    for (const auto& parsed : scope.parses(holding, scope.pool())) {
      if (!parsed) continue;
      instantiations.clear();
      ast::collect_instantiations(parsed->parse.file.items, instantiations);
      for (const ast::Instantiation* inst : instantiations) {
        for (const ast::Instance& one : inst->instances) {
          if (plain_name(one.name) == instance) reach(plain_name(inst->module));
        }
      }
    }
  };
  for (const std::string& m : modules) reach(plain_name(m));
  std::vector<ModuleSpan> out;
  std::vector<ast::ModuleDecl> decls;
  // Level by level: one search of the project for all the modules a level
  // reached, rather than one per module, as a design's tree is wide and flat.
  for (std::size_t k = 0; k < names.size();) {
    const std::vector<std::string> level(names.begin() + static_cast<std::ptrdiff_t>(k), names.end());
    k = names.size();
    const Names wanted(level.begin(), level.end());
    // A macro whose definition writes a reached name (an instance, or its
    // module's name) reaches the module that invokes it as the name would.
    const std::vector<std::string> writing = scope::macros_writing(scope, level);
    const Names writers(writing.begin(), writing.end());
    std::vector<std::uint32_t> holding = scope.holding_any(level);
    const std::vector<std::uint32_t> invoking = scope.holding_any(writing);
    holding.insert(holding.end(), invoking.begin(), invoking.end());
    for (const std::string& name : level) {
      if (scope::is_word(name)) continue;  // an escaped name such as `\a+b`: no word holds it
      const std::vector<std::uint32_t> more = scope.holding(name);
      holding.insert(holding.end(), more.begin(), more.end());
    }
    std::sort(holding.begin(), holding.end());
    holding.erase(std::unique(holding.begin(), holding.end()), holding.end());
    const auto parsed = scope.parses(holding, scope.pool());
    for (std::size_t h = 0; h < holding.size(); ++h) {
      if (!parsed[h] || !parsed[h]->tokens) continue;
      const auto toks = parsed[h]->tokens->tokens();
      decls.clear();
      ast::collect_modules(parsed[h]->parse.file.items, decls);
      for (const ast::ModuleDecl& d : decls) {
        if (wanted.contains(plain_name(d.module->name))) out.push_back({holding[h], d.range});
      }
      for (const BindAt& b : binds_of(toks)) {
        if (wanted.contains(b.into)) out.push_back({holding[h], {toks[b.first].start, toks[b.last].end}});
        const bool spelled = std::any_of(toks.begin() + static_cast<std::ptrdiff_t>(b.first) + 2,
                                         toks.begin() + static_cast<std::ptrdiff_t>(b.last) + 1,
                                         [&](const Token& t) { return spells(t, wanted, writers); });
        if (!spelled) continue;
        reach(b.into);
        reach_instances(b.instance);
      }
      for (const Token& t : toks) {
        if (!spells(t, wanted, writers)) continue;
        if (const ast::ModuleDecl* d = enclosing(decls, t.start)) reach(plain_name(d->module->name));
      }
    }
  }
  std::sort(out.begin(), out.end(), [](const ModuleSpan& a, const ModuleSpan& b) {
    return a.source != b.source ? a.source < b.source : a.range.start < b.range.start;
  });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace vlog_refactor::check

#include "vlog_refactor/scope/defining_macros.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vlog_parser/lexer/identifier.h"
#include "vlog_parser/lexer/macro_text.h"
#include "vlog_refactor/scope/joined_macros.h"

namespace vlog_refactor::scope {

using vlog_parser::macro_text::Invoked;
using vlog_parser::macro_text::MacroItem;
using vlog_parser::macro_text::MacroText;

namespace {

using vlog_parser::defines::Define;
using Kind = Directive::Kind;

// A definition's code as invoking it runs it: the directives it writes, and
// the macros it invokes, in order.
struct Piece {
  std::optional<Directive> directive;
  std::string invoked;  // when no directive; a pasted name as written, with its backtick
  // For a name built by pasting (`DEF_``K): the defined names it may join
  // into whatever words its parameters take, kept once for every definition
  // of the pattern; null past their bound, where it may invoke any macro.
  // Which of them it joins is read only for the macros that may reach a
  // writer through it.
  bool pasted = false;  // or a parameter standing for the whole name
  const std::vector<std::string_view>* may_join = nullptr;
};
struct Code {
  bool anything = false;
  const Define* definition = nullptr;
  std::vector<Piece> pieces;
};

bool writes_directives(std::string_view code) {
  return code.find("`define") != std::string_view::npos || code.find("`undef") != std::string_view::npos;
}

bool is_parameter(const Define& d, std::string_view name) {
  if (!d.params) return false;
  for (const std::string& p : *d.params) {
    if (std::string_view(p).substr(0, vlog_parser::token::identifier_end(p, 0)) == name) return true;
  }
  return false;
}

// Whether a directive of a code leaves what invoking it writes to the
// place it is invoked: a condition, or an include.
bool runs_in_place(std::string_view word) {
  static constexpr std::string_view kWords[] = {"ifdef", "ifndef", "elsif", "else", "endif", "include"};
  return std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords);
}

// Reads the code of `d` (its parameters' texts after it, as their defaults
// are pasted too) through the one reading of macro text. Where what it
// writes cannot be named it may write anything, and the macros it invokes
// are still read, as one it reaches may write directives too.
Code read_code(const Define& d, JoinedMacros& joined) {
  Code out;
  out.definition = &d;
  std::string text(d.code());
  if (d.params) {
    for (const std::string& p : *d.params) text += " " + p;
  }
  MacroText reading(text, &d);
  for (std::optional<MacroItem> item = reading.next(); item; item = reading.next()) {
    // A directive compilers read differently (one runs it, another prints
    // it as text) writes what tarvek cannot name.
    if (item->disputed) out.anything = true;
    // What follows a `define is the body of the macro it defines: run only
    // where that macro is invoked, which tarvek does not follow.
    if (item->kind == MacroItem::Kind::Invocation && !item->in_define) {
      const Invoked& invoked = item->invoked;
      Piece p{std::nullopt, std::string(invoked.written), invoked.built(), {}};
      if (invoked.built()) {
        p.invoked = "`" + p.invoked;
        p.may_join = joined.bounded_any_word(&d, invoked);
      }
      out.pieces.push_back(std::move(p));
      continue;
    }
    if (item->kind != MacroItem::Kind::Directive) continue;
    const bool writes = item->word == "define" || item->word == "undef";
    if (item->in_define || !writes) {
      if (writes || item->word == "undefineall" || (!item->in_define && runs_in_place(item->word)))
        out.anything = true;
      continue;
    }
    if (item->name.empty() || is_parameter(d, item->name)) {
      out.anything = true;
      continue;
    }
    const Kind kind = item->word == "define" ? Kind::Define : Kind::Undef;
    out.pieces.push_back({Directive{kind, 0, 0, std::string(item->name)}, {}, false, {}});
  }
  return out;
}

// Resolves what invoking each macro writes, following the macros its code
// invokes; a chain deeper than kDepth, or a cycle, may write anything.
class Resolver {
 public:
  Resolver(std::unordered_map<std::string_view, std::vector<Code>> codes, JoinedMacros& joined)
      : codes_(std::move(codes)), joined_(joined) {}

  // None when invoking `name` writes no directive.
  std::optional<Writes> writes(std::string_view name, int depth = 0) {
    if (const auto m = memo_.find(name); m != memo_.end()) return m->second;
    const auto c = codes_.find(name);
    if (c == codes_.end()) return std::nullopt;
    name = c->first;  // a view that outlives the caller's, to keep
    constexpr int kDepth = 64;
    if (depth > kDepth || !open_.insert(name).second) return Writes{true, {}};
    std::optional<std::optional<Writes>> agreed;
    for (const Code& code : c->second) {
      std::optional<Writes> one = of(code, depth);
      if (agreed && *agreed != one) one = Writes{true, {}};
      agreed = std::move(one);
      if (*agreed && (*agreed)->anything) break;
    }
    open_.erase(name);
    return memo_[name] = agreed.value_or(std::nullopt);
  }

 private:
  std::optional<Writes> of(const Code& code, int depth) {
    if (code.anything) return Writes{true, {}};
    Writes out;
    for (const Piece& p : code.pieces) {
      if (p.directive) {
        out.directives.push_back(*p.directive);
        continue;
      }
      const std::optional<Writes> inner =
          p.pasted ? joined_writes(code, p, depth) : writes(p.invoked, depth + 1);
      if (!inner) continue;
      if (inner->anything) return Writes{true, {}};
      out.directives.insert(out.directives.end(), inner->directives.begin(), inner->directives.end());
    }
    if (out.directives.empty()) return std::nullopt;
    return out;
  }

  // What the pasted name `p` of `code` writes: what each name it may join
  // into writes, where they all agree (a name no definition holds writes
  // nothing); anything where they differ or its pieces cannot be bounded.
  std::optional<Writes> joined_writes(const Code& code, const Piece& p, int depth) {
    const bool reaches =
        !p.may_join || std::any_of(p.may_join->begin(), p.may_join->end(),
                                   [&](std::string_view m) { return writes(m, depth + 1).has_value(); });
    if (!reaches) return std::nullopt;
    const std::optional<MacroItem> invoked = MacroText(p.invoked, code.definition).next();
    const std::optional<std::vector<std::string>> names =
        invoked ? joined_.names(code.definition, invoked->invoked) : std::nullopt;
    if (!names) return Writes{true, {}};
    std::optional<std::optional<Writes>> agreed;
    for (const std::string& m : *names) {
      std::optional<Writes> one = writes(m, depth + 1);
      if (agreed && *agreed != one) return Writes{true, {}};
      agreed = std::move(one);
    }
    return agreed.value_or(std::nullopt);
  }

  std::unordered_map<std::string_view, std::vector<Code>> codes_;
  JoinedMacros& joined_;
  std::unordered_map<std::string_view, std::optional<Writes>> memo_;
  std::unordered_set<std::string_view> open_;
};

}  // namespace

Writers writers_among(std::span<const Define* const> definitions, JoinedMacros& joined) {
  Writers out;
  // Nearly every project has no such macro: one look at each code says so.
  std::unordered_set<std::string_view> direct;
  for (const Define* d : definitions) {
    if (!d->undef && writes_directives(d->code())) direct.insert(d->name);
  }
  if (direct.empty()) return out;
  std::unordered_map<std::string_view, std::vector<Code>> codes;
  // The macros that reach a direct writer through the macros they invoke:
  // by name, by the pattern a pasted name joins (thousands of generated
  // macros may paste one), or any macro past the pattern's bound.
  std::unordered_map<std::string, std::vector<std::string_view>> invokers;  // by the macro invoked
  using Pattern = const std::vector<std::string_view>*;
  std::unordered_map<Pattern, std::vector<std::string_view>> pattern_invokers;
  std::unordered_map<std::string_view, std::vector<Pattern>> joined_by;
  std::vector<std::string_view> any_invokers;
  for (const Define* d : definitions) {
    if (d->undef) continue;
    Code code = d->code().find('`') == std::string_view::npos ? Code{} : read_code(*d, joined);
    for (const Piece& p : code.pieces) {
      if (p.directive) continue;
      if (!p.pasted) {
        invokers[p.invoked].push_back(d->name);
      } else if (!p.may_join) {
        any_invokers.push_back(d->name);
      } else {
        const auto [it, fresh] = pattern_invokers.try_emplace(p.may_join);
        if (fresh) {
          for (const std::string_view m : *p.may_join) joined_by[m].push_back(p.may_join);
        }
        it->second.push_back(d->name);
      }
    }
    codes[d->name].push_back(std::move(code));
  }
  std::vector<std::string_view> reaching(direct.begin(), direct.end());
  std::unordered_set<std::string_view> seen(direct.begin(), direct.end());
  std::unordered_set<Pattern> patterns_seen;
  const auto reach = [&](std::span<const std::string_view> names) {
    for (const std::string_view name : names) {
      if (seen.insert(name).second) reaching.push_back(name);
    }
  };
  reach(any_invokers);
  for (std::size_t k = 0; k < reaching.size(); ++k) {
    if (const auto by = invokers.find(std::string(reaching[k])); by != invokers.end()) reach(by->second);
    if (const auto by = joined_by.find(reaching[k]); by != joined_by.end()) {
      for (const Pattern pattern : by->second) {
        if (patterns_seen.insert(pattern).second) reach(pattern_invokers[pattern]);
      }
    }
  }
  std::erase_if(codes, [&](const auto& c) { return !seen.contains(c.first); });
  Resolver resolver(std::move(codes), joined);
  for (const std::string_view name : reaching) {
    if (std::optional<Writes> w = resolver.writes(name)) out.emplace(std::string(name), std::move(*w));
  }
  return out;
}

bool writes_disputed(const Define& d) {
  MacroText reading(d.code(), &d);
  for (std::optional<MacroItem> item = reading.next(); item; item = reading.next()) {
    if (item->disputed) return true;
  }
  return false;
}

}  // namespace vlog_refactor::scope

#include "vlog_refactor/check/redefined.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "vlog_parser/lexer/defines.h"
#include "vlog_parser/lexer/macro_text.h"
#include "vlog_refactor/check/compile_order.h"
#include "vlog_refactor/scope/arms.h"
#include "vlog_refactor/scope/joined_macros.h"
#include "vlog_refactor/scope/macro_index.h"

namespace vlog_refactor::check {

using vlog_parser::macro_text::each_invoked;
using vlog_parser::macro_text::Invoked;

namespace {

using vlog_parser::lexer::TokenList;
using vlog_parser::token::Token;
using vlog_parser::token::TokenKind;

// A text that may change what macros are defined as for the text compiled
// after it.
struct Changer {
  std::uint32_t source = 0;
  std::uint32_t offset = 0;
  Redefiner said;
  bool any = false;
  std::vector<std::string> names;  // sorted: the macros it may define or undefine, unless `any`
};

// The files among the sources and the headers outside the project whose
// text spells one of `words` after a backtick (any backtick, for none).
std::vector<std::uint32_t> files_spelling(scope::Scope& scope, const std::vector<std::string>* words) {
  std::vector<std::uint32_t> out = words ? scope.holding_any(*words) : scope.holding("`");
  const auto outside = scope.outside();
  for (std::size_t k = 0; k < outside.size(); ++k) {
    const std::string_view text = outside[k].text;
    const bool spells = words == nullptr
                            ? text.find('`') != std::string_view::npos
                            : std::any_of(words->begin(), words->end(), [&](const std::string& w) {
                                return text.find("`" + w) != std::string_view::npos;
                              });
    if (spells) out.push_back(static_cast<std::uint32_t>(scope.sources().size() + k));
  }
  return out;
}

// Calls `visit(file, tokens, token)` for each macro invocation of `files`
// in the arms the design may compile (every arm, with `every_arm`; a file
// outside the project is compiled in its includer's).
template <typename Visit>
void each_compiled_invocation(scope::Scope& scope, std::span<const std::uint32_t> files, bool every_arm,
                              const Visit& visit) {
  for (const std::uint32_t f : files) {
    const TokenList* tokens = scope.file_tokens(f);
    if (tokens == nullptr) continue;
    std::optional<scope::Arms> arms;  // read at the first invocation
    for (std::size_t k = 0; k < tokens->size(); ++k) {
      const Token& t = (*tokens)[k];
      if (!t.is_macro() || needs_no_definition(vlog_parser::defines::directive_word(t.text))) continue;
      if (!every_arm && f < scope.sources().size()) {
        if (!arms) arms.emplace(scope.arms(f, tokens->tokens()));
        if (arms->at(t.start).arm == scope::Arm::Inactive) continue;
      }
      visit(f, *tokens, k);
    }
  }
}

// The invocations of the macros whose code writes `define or `undef: each
// may give the macros it names a definition that tarvek does not read.
std::vector<Changer> writing_invocations(scope::Scope& scope, bool every_arm) {
  const scope::Writers& writers = scope.project_defines().writers();
  std::vector<Changer> out;
  if (writers.empty()) return out;
  std::vector<std::string> names;
  for (const auto& [name, w] : writers) names.push_back(name);
  std::sort(names.begin(), names.end());
  const std::vector<std::uint32_t> files = files_spelling(scope, &names);
  each_compiled_invocation(
      scope, files, every_arm, [&](std::uint32_t f, const TokenList& tokens, std::size_t k) {
        const Token& t = tokens[k];
        const std::string_view macro = vlog_parser::defines::directive_word(t.text);
        const auto w = writers.find(macro);
        if (w == writers.end()) return;
        const std::uint32_t line = tokens.line_index().line_col(t.start).first;
        Changer c{
            f, t.start, Redefiner{f, line, std::string(macro), {}, false, true}, w->second.anything, {}};
        for (const scope::Directive& d : w->second.directives) {
          if (d.kind == scope::Directive::Kind::Define || d.kind == scope::Directive::Kind::Undef) {
            c.names.push_back(d.name);
          } else {
            c.any = true;
          }
        }
        std::sort(c.names.begin(), c.names.end());
        out.push_back(std::move(c));
      });
  return out;
}

// `names`, and the macros whose definitions invoke one of them, however
// deep: the macros whose expansion a change of one of `names` changes.
std::vector<std::string> reaching(scope::Scope& scope, std::vector<std::string> names) {
  using vlog_parser::defines::Define;
  std::vector<const Define*> definitions(scope.macros().all().begin(), scope.macros().all().end());
  for (const Define& d : scope.predefined()) definitions.push_back(&d);
  for (const Define& d : scope.outside_defines()) definitions.push_back(&d);
  scope::JoinedMacros joined(scope);
  std::unordered_map<std::string, std::vector<std::string_view>> invokers;  // by the macro invoked
  for (const Define* d : definitions) {
    if (d->undef) continue;
    scope::each_reached(joined, d, d->code(),
                        [&](std::string_view m) { invokers[std::string(m)].push_back(d->name); });
  }
  std::unordered_set<std::string> met(names.begin(), names.end());
  for (std::size_t k = 0; k < names.size(); ++k) {
    const auto it = invokers.find(names[k]);
    if (it == invokers.end()) continue;
    for (const std::string_view m : it->second) {
      if (met.emplace(m).second) names.emplace_back(m);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Whether `macro`, invoked at token `at` of `tokens`, is defined above it
// and past byte `from` by a definition that invokes no macro, in a stretch
// compiled whenever the invocation is, with no include, invocation or
// `undef of it between them: nothing before `from` can change it there.
bool defined_above(std::span<const Token> tokens, std::size_t at, std::uint32_t from,
                   std::string_view macro) {
  int closed = 0;  // conditionals opened and closed between the two
  for (std::size_t j = at; j-- > 0;) {
    const Token& t = tokens[j];
    if (t.start < from) return false;
    if (t.is_macro()) {
      if (!needs_no_definition(vlog_parser::defines::directive_word(t.text))) return false;
      continue;
    }
    if (t.kind != TokenKind::Directive) continue;
    const std::string_view word = vlog_parser::defines::directive_word(t.text);
    if (word == "endif") {
      ++closed;
    } else if (word == "ifdef" || word == "ifndef") {
      closed = std::max(0, closed - 1);
    } else if (word == "else" || word == "elsif") {
      if (closed == 0) return false;
    } else if (word == "include" || word == "undefineall") {
      return false;
    } else if (word == "define" || word == "undef") {
      const vlog_parser::defines::DefineTable d = vlog_parser::defines::collect_defines(tokens.subspan(j, 1));
      if (d.empty() || d.front().name != macro) continue;
      if (d.front().undef || closed > 0) return false;
      return !each_invoked(d.front().code(),
                           [](const Invoked& i) { return !needs_no_definition(i.written); });
    }
  }
  return false;
}

// Where a changer is read, for the invocations after it.
struct ChangerPlace {
  CompileOrder::Place place;
  std::size_t changer = 0;  // index into the changers
  bool anywhere = false;    // tarvek cannot tell where it is read
};

// The places the changers are read at, in the changers' order. A changer
// that may change any macro counts only where it comes first in its file
// compiled on its own: those after it there change nothing more.
std::vector<ChangerPlace> placed(CompileOrder& order, std::span<const Changer> changers) {
  std::vector<ChangerPlace> out;
  std::unordered_map<std::uint32_t, std::size_t> first_in;  // by file: its first changer of any macro
  for (std::size_t c = 0; c < changers.size(); ++c) {
    const std::vector<CompileOrder::Place> places = order.places(changers[c].source, changers[c].offset);
    if (places.empty()) out.push_back({{}, c, true});
    for (const CompileOrder::Place& p : places) {
      if (!changers[c].any) {
        out.push_back({p, c, false});
        continue;
      }
      const auto [it, fresh] = first_in.try_emplace(p.file, out.size());
      if (fresh) {
        out.push_back({p, c, false});
      } else if (p.offset < out[it->second].place.offset) {
        out[it->second] = {p, c, false};
      }
    }
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const ChangerPlace& a, const ChangerPlace& b) { return a.changer < b.changer; });
  return out;
}

}  // namespace

std::vector<Missing> redefined_invocations(scope::Scope& scope, std::span<const Missing> unread_texts,
                                           bool every_arm) {
  std::vector<Changer> changers;
  for (const Missing& m : unread_texts)
    changers.push_back(
        {m.source, m.offset, Redefiner{m.source, m.line, m.name, m.through, m.header, false}, true, {}});
  std::vector<Changer> writing = writing_invocations(scope, every_arm);
  changers.insert(changers.end(), std::make_move_iterator(writing.begin()),
                  std::make_move_iterator(writing.end()));
  std::vector<Missing> out;
  if (changers.empty()) return out;
  // What the writers change reaches the macros that invoke it; which macros
  // that is bounds the files to read, unless a text may change any macro.
  std::vector<std::string> names;
  for (const Changer& c : changers) names.insert(names.end(), c.names.begin(), c.names.end());
  const std::vector<std::string> changed = names.empty() ? names : reaching(scope, std::move(names));
  const bool any = std::any_of(changers.begin(), changers.end(), [](const Changer& c) { return c.any; });
  std::vector<std::uint32_t> files = files_spelling(scope, any ? nullptr : &changed);
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  CompileOrder order(scope);
  const std::vector<ChangerPlace> from = placed(order, changers);
  std::unordered_set<std::uint64_t> changing;  // the changers' own places
  for (const Changer& c : changers) changing.insert(std::uint64_t{c.source} << 32 | c.offset);
  std::optional<scope::JoinedMacros> joined;  // for a pasted name, made at the first
  const auto reached = [&](const Changer& c, const Invoked& i) {
    if (c.any) return true;
    if (!i.pasted()) return std::binary_search(changed.begin(), changed.end(), i.written);
    if (!joined) joined.emplace(scope);
    const std::vector<std::string_view> names = joined->any_word(nullptr, i);
    return std::any_of(names.begin(), names.end(), [&](std::string_view n) {
      return std::binary_search(changed.begin(), changed.end(), n);
    });
  };
  each_compiled_invocation(
      scope, files, every_arm, [&](std::uint32_t f, const TokenList& tokens, std::size_t k) {
        const Token& t = tokens[k];
        // The unread texts are refused around already, and a writer does not
        // change its own invocation.
        if (changing.contains(std::uint64_t{f} << 32 | t.start)) return;
        const std::vector<CompileOrder::Place> at = order.places(f, t.start);
        for (const ChangerPlace& p : from) {
          const bool before =
              p.anywhere || at.empty() ||
              std::any_of(at.begin(), at.end(), [&](const auto& a) { return order.precedes(p.place, a); });
          if (!before) continue;
          const Changer& c = changers[p.changer];
          const std::uint32_t above = c.source == f ? c.offset : 0;
          const bool redefined = each_invoked(t.text, [&](const Invoked& i) {
            if (needs_no_definition(i.written) || !reached(c, i)) return false;
            return i.pasted() || !defined_above(tokens.tokens(), k, above, i.written);
          });
          if (!redefined) continue;
          const std::string_view macro = vlog_parser::defines::directive_word(t.text);
          out.push_back(Missing{f,
                                t.start,
                                tokens.line_index().line_col(t.start).first,
                                std::string(macro),
                                {},
                                false,
                                c.said});
          return;
        }
      });
  return out;
}

}  // namespace vlog_refactor::check

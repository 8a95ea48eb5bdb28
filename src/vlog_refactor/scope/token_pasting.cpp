/*
 * Answers, erring towards yes, whether a macro invocation may paste its tokens into a given name,
 * or into text that follows a selection. The definitions are read on first use: read() finds the
 * macros that paste and then climbs to their invokers. handing() reduces an invocation to its
 * argument text and the macros it and its arguments invoke, and may_write() and may_select()
 * question those macros. Both call handing() first, which also runs read(), so around_ is filled
 * before other tables are built from it. The tables hold pointers and views into the scope's
 * definitions, which must stay in place meanwhile.
 */
#include "vlog_refactor/scope/token_pasting.h"

#include <algorithm>

#include "vlog_parser/lexer/macro_text.h"
#include "vlog_refactor/scope/joined_macros.h"
#include "vlog_refactor/scope/macro_index.h"
#include "vlog_refactor/scope/macro_invokers.h"
#include "vlog_refactor/scope/word_index.h"

namespace vlog_refactor::scope {

using vlog_parser::macro_text::invocation_extent;

namespace {

using vlog_parser::defines::Define;

// An entry of params holds the parameter's default along with its name, so a default that pastes
// counts as well.
bool pastes(const Define& d) {
  if (d.code().find("``") != std::string_view::npos) return true;
  return d.params && std::any_of(d.params->begin(), d.params->end(),
                                 [](const std::string& p) { return p.find("``") != std::string::npos; });
}

// The two backticks of a paste satisfy this too, so a definition that pastes is kept as a possible
// invoker, since the name it joins may be a macro's.
bool may_invoke(const Define& d) {
  if (d.code().find('`') != std::string_view::npos) return true;
  return d.params && std::any_of(d.params->begin(), d.params->end(),
                                 [](const std::string& p) { return p.find('`') != std::string::npos; });
}

// Whether `name` joins from two pieces or more that `has` knows.
template <typename Has>
bool joins(std::string_view name, const Has& has) {
  // reached[i] tells that the first i characters split into known pieces. For `leaf` with the
  // pieces `le` and `af`, reached[2] is set from 0 and reached[4] from 2. Pieces are never empty,
  // so reached[from] is final by the time the outer loop gets to it.
  std::vector<char> reached(name.size() + 1, 0);
  reached[0] = 1;
  for (std::size_t from = 0; from < name.size(); ++from) {
    if (!reached[from]) continue;
    for (std::size_t to = from + 1; to <= name.size(); ++to) {
      if (from == 0 && to == name.size()) continue;  // the whole name is a spelling, not a join
      if (!reached[to] && has(name.substr(from, to - from))) reached[to] = 1;
    }
  }
  return reached[name.size()] != 0;
}

// A plain text search: the dot of a number such as 1.5 counts as well, which can add a yes but not
// lose one.
bool may_stand_after_selection(std::string_view text) {
  return text.find('.') != std::string_view::npos || text.find("::") != std::string_view::npos;
}

}  // namespace

template <typename Visit, typename Anything>
void TokenPasting::each_reached_by(const Define& d, const Visit& visit, const Anything& anything) {
  each_reached(reading_, &d, d.code(), visit, anything);
  if (!d.params) return;
  for (const std::string& p : *d.params) each_reached(reading_, &d, p, visit, anything);
}

// A macro defined several times yields all its definitions, since which one is in force at an
// invocation is not worked out. The undefs of around_ were already dropped by read().
std::vector<const Define*> TokenPasting::definitions(std::string_view macro) const {
  std::vector<const Define*> out;
  for (const Define* d : scope_.macros().named(macro)) {
    if (!d->undef) out.push_back(d);
  }
  if (const auto it = around_.find(macro); it != around_.end())
    out.insert(out.end(), it->second.begin(), it->second.end());
  return out;
}

void TokenPasting::read_invokers() {
  if (invokers_read_) return;
  // Set before the work, as read_ is in read(): the two functions call each other, and the flags
  // end that circle. Callers get here from within read() or after it.
  invokers_read_ = true;
  read();
  const auto index_invoker = [&](const Define& d) {
    if (!d.undef) invokers_.add(d);
  };
  for (const Define* d : scope_.macros().invoking()) index_invoker(*d);
  for (const auto& [name, defs] : around_) {
    for (const Define* d : defs) {
      if (may_invoke(*d)) index_invoker(*d);
    }
  }
}

// The macros that paste are found first, then those that invoke them, over
// a table of who invokes whom: each definition is read once, however long
// the chains of invocations are.
void TokenPasting::read() {
  if (read_) return;
  read_ = true;
  std::vector<const Define*> around;
  for (const Define& d : scope_.predefined()) around.push_back(&d);
  for (const Define& d : scope_.outside_defines()) around.push_back(&d);
  for (const Define* d : around) {
    if (!d->undef) around_[d->name].push_back(d);
  }
  std::unordered_set<std::string> found;
  std::vector<std::string_view> pending;
  const auto add = [&](std::string_view name) {
    if (found.emplace(name).second) pending.push_back(name);
  };
  for (const Define* d : scope_.macros().pasting()) add(d->name);
  for (const Define* d : around) {
    if (!d->undef && pastes(*d)) add(d->name);
  }
  // With nothing that pastes, the table of invokers is not built, and macros_ and pasting_ stay
  // empty.
  if (found.empty()) return;
  read_invokers();
  MacroInvokers::Walk walk;
  // If CAT pastes, ID invokes CAT and WRAP invokes ID, CAT brings in ID and ID brings in WRAP. A
  // name enters pending once, so macros that invoke each other do not loop.
  while (!pending.empty()) {
    const std::string_view m = pending.back();
    pending.pop_back();
    invokers_.each_invoker(m, walk, [&](const Define& by) { add(by.name); });
  }
  macros_.assign(found.begin(), found.end());
  std::sort(macros_.begin(), macros_.end());
  pasting_ = std::move(found);
}

const std::vector<std::string>& TokenPasting::macros() {
  read();
  return macros_;
}

std::vector<std::uint32_t> TokenPasting::sources() {
  // Without a pasting macro no text's words are asked for: a scope with no
  // cache would read every text's to answer.
  std::vector<std::uint32_t> out;
  if (!macros().empty()) out = scope_.holding_any(macros());
  // Scope::passing keeps its answers under this key and the text's hash, so a different test needs
  // a different key or it would be given these answers.
  const std::vector<std::uint32_t> pasting = scope_.passing(
      "pastes tokens", [](std::string_view text) { return text.find("``") != std::string_view::npos; },
      scope_.pool());
  out.insert(out.end(), pasting.begin(), pasting.end());
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<std::string_view> TokenPasting::handing(std::string_view invocation, std::string_view& args) {
  read();
  invocation = invocation_extent(invocation);
  const std::string_view macro = vlog_parser::defines::directive_word(invocation);
  // The 1 is the backtick: for `CAT(le, af) the arguments start at offset 4 and keep their
  // parenthesis. The minimum keeps substr from throwing when the text ends sooner.
  args = invocation.substr(std::min(invocation.size(), 1 + macro.size()));
  std::vector<std::string_view> out{macro};
  bool pastes = args.find("``") != std::string_view::npos || pasting_.contains(std::string(macro));
  each_reached(reading_, nullptr, args, [&](std::string_view inner) {
    out.push_back(inner);
    pastes = pastes || pasting_.contains(std::string(inner));
  });
  if (!pastes) out.clear();
  return out;
}

// A part reaches the macros whose definitions spell it as a word of their
// code (not as a parameter, which stands for what is handed), then those
// that invoke one of these, however deep: a walk up the table of who invokes
// whom, one a part.
void TokenPasting::read_parts(std::string_view name) {
  if (name == name_) return;
  // The keys of parts_ are views into name_, so the two have to be replaced together.
  name_ = name;
  parts_.clear();
  read_invokers();
  if (around_words_.empty()) {
    for (const auto& [macro, defs] : around_) {
      for (const Define* d : defs) {
        for (const std::string_view w : words_of(d->code())) around_words_[w].push_back(d);
        if (!d->params) continue;
        for (const std::string& p : *d->params) {
          for (const std::string_view w : words_of(p)) around_words_[w].push_back(d);
        }
      }
    }
  }
  const std::string_view whole = name_;
  const auto spelled = [](const Define& d, std::string_view part) {
    if (d.undef) return false;
    return !d.params || std::none_of(d.params->begin(), d.params->end(),
                                     [&](const std::string& p) { return parameter_name(p) == part; });
  };
  for (std::size_t from = 0; from < whole.size(); ++from) {
    for (std::size_t to = from + 1; to <= whole.size(); ++to) {
      if (from == 0 && to == whole.size()) continue;
      const std::string_view part = whole.substr(from, to - from);
      // A part can recur, as `a` does in `data`; its first walk serves for both places.
      if (parts_.contains(part)) continue;
      std::unordered_set<std::string_view> reached;
      std::vector<std::string_view> pending;
      const auto add = [&](const Define* d) {
        if (spelled(*d, part) && reached.insert(d->name).second) pending.push_back(d->name);
      };
      for (const Define* d : scope_.macros().spelling(part)) add(d);
      if (const auto it = around_words_.find(part); it != around_words_.end()) {
        for (const Define* d : it->second) add(d);
      }
      MacroInvokers::Walk walk;
      while (!pending.empty()) {
        const std::string_view m = pending.back();
        pending.pop_back();
        invokers_.each_invoker(m, walk, [&](const Define& by) {
          // An invoker is not put through spelled: the part comes from the macro it invokes,
          // whatever its own parameters are called.
          if (reached.insert(by.name).second) pending.push_back(by.name);
        });
      }
      parts_.emplace(part, std::move(reached));
    }
  }
}

bool TokenPasting::may_write(std::string_view invocation, std::string_view name) {
  if (!is_word(name)) return false;
  std::string_view args;
  const std::vector<std::string_view> macros = handing(invocation, args);
  if (macros.empty()) return false;
  read_parts(name);
  const std::vector<std::string_view> handed = words_of(args);
  // For `leaf`, `CAT(le, af) finds both pieces in handed, while `CAT(`PFX, af) with PFX defined as
  // `le` finds the first through parts_. The order of the pieces is not compared, so `CAT(af, le)
  // answers yes too. The binary search relies on words_of returning sorted words.
  return joins(name, [&](std::string_view piece) {
    if (std::binary_search(handed.begin(), handed.end(), piece)) return true;
    const auto it = parts_.find(piece);
    return it != parts_.end() && std::any_of(macros.begin(), macros.end(),
                                             [&](std::string_view m) { return it->second.contains(m); });
  });
}

// Definitions reached through invocations, however deep, are read with a
// list of their own, never the call stack. Only an invocation that may write
// the name is asked about, so each walk is kept for its macro alone.
bool TokenPasting::selects(std::string_view macro) {
  const std::string key(macro);
  if (const auto it = selects_.find(key); it != selects_.end()) return it->second;
  bool out = false;
  std::unordered_set<std::string> reached{key};
  std::vector<std::string> pending{key};
  while (!pending.empty() && !out) {
    // Moved out before the walk, because the visitor below appends to pending and may relocate its
    // elements.
    const std::string m = std::move(pending.back());
    pending.pop_back();
    for (const Define* d : definitions(m)) {
      out = out || may_stand_after_selection(d->code());
      if (d->params) {
        for (const std::string& p : *d->params) {
          if (const std::optional<std::string_view> fallback = parameter_default(p))
            out = out || may_stand_after_selection(*fallback);
        }
      }
      each_reached_by(
          *d,
          [&](std::string_view inner) {
            if (reached.emplace(inner).second) pending.emplace_back(inner);
          },
          [&] { out = out || any_selects(); });
    }
  }
  return selects_.emplace(key, out).first->second;
}

bool TokenPasting::any_selects() {
  // An optional, so that a false answer is remembered too and the definitions are scanned once.
  if (any_selects_) return *any_selects_;
  const auto stands_after = [](const Define& d) {
    if (d.undef) return false;
    if (may_stand_after_selection(d.code())) return true;
    return d.params && std::any_of(d.params->begin(), d.params->end(), [](const std::string& p) {
             const std::optional<std::string_view> fallback = parameter_default(p);
             return fallback && may_stand_after_selection(*fallback);
           });
  };
  read();
  bool out = std::any_of(scope_.macros().all().begin(), scope_.macros().all().end(),
                         [&](const Define* d) { return stands_after(*d); });
  for (const auto& [name, defs] : around_) {
    out = out || std::any_of(defs.begin(), defs.end(), [&](const Define* d) { return stands_after(*d); });
  }
  any_selects_ = out;
  return out;
}

bool TokenPasting::may_select(std::string_view invocation) {
  std::string_view args;
  const std::vector<std::string_view> macros = handing(invocation, args);
  if (macros.empty()) return false;
  // The arguments are tested first, which spares the walks of selects() when they already hold a
  // selection.
  return may_stand_after_selection(args) ||
         std::any_of(macros.begin(), macros.end(), [&](std::string_view m) { return selects(m); });
}

}  // namespace vlog_refactor::scope

// Where a file pastes headers: its include directives, and the invocations
// of macros whose definitions write one. A header a macro pastes is read
// where the macro is invoked, as the compiler reads it, so that every body
// reads it as it reads a directive written there.

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "vlog_parser/lexer/identifier.h"
#include "vlog_parser/lexer/macro_text.h"
#include "vlog_refactor/scope/include_directive.h"
#include "vlog_refactor/scope/macro_index.h"
#include "vlog_refactor/scope/reading.h"
#include "vlog_refactor/scope/scope.h"
#include "vlog_refactor/scope/unread_bodies.h"

namespace vlog_refactor::scope {

using vlog_parser::defines::Define;
using vlog_parser::macro_text::MacroItem;
using vlog_parser::macro_text::MacroText;

namespace {

constexpr std::string_view kInclude = "`include";

// Macros that invoke one another deeper than this are read as pasting a
// header tarvek cannot name.
constexpr std::size_t kDeepestInvocation = 64;

bool invokes(const Define& d, std::string_view name) {
  const std::string_view code = d.code();
  for (std::size_t at = find_spelling(code, name); at != std::string_view::npos;
       at = find_spelling(code, name, at + 1)) {
    if (at > 0 && code[at - 1] == '`' && find_word(code, name, at) == at) return true;
  }
  return false;
}

// Whether `text` invokes one of the pasting macros: each backtick's word
// looked up, one pass over the text however many the macros, which a
// project of many pasting macros and many headers asks of every file.
bool invokes_any(std::string_view text, const std::function<bool(std::string_view)>& pasting) {
  for (std::size_t at = text.find('`'); at != std::string_view::npos; at = text.find('`', at + 1)) {
    std::size_t end = at + 1;
    while (end < text.size() && vlog_parser::token::is_identifier_byte(text[end])) ++end;
    if (pasting(text.substr(at + 1, end - at - 1))) return true;
  }
  return false;
}

}  // namespace

// Few definitions write an include; the names of those that do, and of
// those that invoke one of them, are found through the index's words of
// definitions, so that a file that spells none of them is not lexed for its
// macros; kept in the cache for the project as it stands, so that a request
// over an unchanged one reads no definition again.
const std::vector<std::string>& Scope::pasting_macros() {
  if (kept_->pasting_macros_) return *kept_->pasting_macros_;
  ++cache_->built_.pasting_searches;
  const std::uint64_t around = this->around();
  std::optional<Cache::PastingAnswer>& kept = cache_->pasting_answer_;
  if (kept && kept->index == builder_ && kept->stamp == builder_->stamp() && kept->around == around)
    return kept_->pasting_macros_.emplace(kept->names);
  std::vector<const Define*> others;  // the build's and the outside headers' definitions
  for (const Define& d : predefined_) others.push_back(&d);
  for (const Define& d : outside_defines()) others.push_back(&d);
  std::vector<std::string> out;
  // A chain of macros each invoking the one before adds one name a link:
  // looked up, not searched for among those added. Each lookup counts the
  // names it may compare with, those of the name's bucket, and one more.
  std::unordered_set<std::string_view> added;
  const auto add = [&](const Define* d) {
    if (d->undef) return;
    macro_names_sought_ += 1 + added.bucket_size(added.bucket(d->name));
    if (added.insert(d->name).second) out.push_back(d->name);
  };
  for (const Define* d : macros().spelling("include")) {
    if (find_spelling(d->code(), kInclude) != std::string_view::npos) add(d);
  }
  for (const Define* d : others) {
    if (find_spelling(d->code(), kInclude) != std::string_view::npos) add(d);
  }
  for (std::size_t k = 0; k < out.size(); ++k) {
    const std::string name = out[k];
    for (const Define* d : macros().spelling(name)) {
      if (invokes(*d, name)) add(d);
    }
    for (const Define* d : others) {
      if (invokes(*d, name)) add(d);
    }
  }
  std::sort(out.begin(), out.end());
  kept = Cache::PastingAnswer{builder_, builder_->stamp(), around, out};
  return kept_->pasting_macros_.emplace(std::move(out));
}

// Looked up by hashing, each lookup counting the names it may compare
// with (those of its bucket) and one more: a file's backticks and a
// definition's invocations cost one look each however many the macros.
bool Scope::pastes_headers(std::string_view name) {
  if (!kept_->pasting_names_) kept_->pasting_names_.emplace(pasting_macros().begin(), pasting_macros().end());
  const std::unordered_set<std::string, NameHash, std::equal_to<>>& names = *kept_->pasting_names_;
  if (names.empty()) return false;
  macro_names_sought_ += 1 + names.bucket_size(names.bucket(std::string(name)));
  return names.find(name) != names.end();
}

namespace {

bool same_file(std::string_view a, std::string_view b) { return included_file(a) == included_file(b); }

// Whether an include in a macro's code names its file as written: not
// through a parameter (whose argument names it, quoted or stringified) nor
// a name built by pasting or quoting in the code.
bool names_as_written(const Define& d, std::string_view spelled) {
  if (spelled.find('`') != std::string_view::npos) return false;
  if (!d.params) return true;
  return std::none_of(d.params->begin(), d.params->end(), [&](const std::string& p) {
    const std::string_view param = std::string_view(p).substr(0, p.find_first_of("= \t"));
    return !param.empty() && contains_word(spelled, param);
  });
}

}  // namespace

// Where the definitions of a macro paste different headers, which one holds
// at an invocation is read there (pastes_at); where they all paste the
// same, any of them answers.
const Scope::MacroPastes& Scope::macro_pastes(std::string_view name, std::size_t depth) {
  if (const auto kept = kept_->macro_pastes_.find(std::string(name)); kept != kept_->macro_pastes_.end())
    return kept->second;
  // A macro that comes back to itself while it is read pastes nothing more
  // through that invocation: the entry stands empty meanwhile.
  kept_->macro_pastes_.try_emplace(std::string(name));
  std::vector<const Define*> definitions;
  for (const Define* d : macros().named(name)) definitions.push_back(d);
  for (const Define& d : outside_defines()) {
    if (d.name == name) definitions.push_back(&d);
  }
  for (const Define& d : predefined_) {
    if (d.name == name) definitions.push_back(&d);
  }
  MacroPastes out;
  bool first = true;
  std::vector<std::string_view> every;
  for (const Define* d : definitions) {
    if (d->undef) continue;
    DefinitionPastes pieces{definition_key(*d), {}};
    MacroPastes one;
    const std::string_view code = d->code();
    MacroText reading(code, d);
    for (std::optional<MacroItem> item = reading.next(); item; item = reading.next()) {
      if (item->kind == MacroItem::Kind::Directive && item->word == "include") {
        const std::string_view directive = code.substr(item->start, item->line_end - item->start);
        const std::optional<std::string_view> spelled = included_file(directive);
        if (spelled && names_as_written(*d, *spelled)) {
          one.directives.push_back(directive);
          pieces.pieces.push_back({directive, {}, false});
        } else {
          one.unnamed = true;
          pieces.pieces.push_back({{}, {}, true});
        }
      } else if (item->kind == MacroItem::Kind::Invocation && !item->invoked.built()) {
        const std::string_view invoked = item->invoked.written;
        if (!pastes_headers(invoked)) continue;
        if (depth >= kDeepestInvocation) {
          one.unnamed = true;
          pieces.pieces.push_back({{}, {}, true});
          continue;
        }
        const MacroPastes& deeper = macro_pastes(invoked, depth + 1);
        one.directives.insert(one.directives.end(), deeper.directives.begin(), deeper.directives.end());
        one.unnamed = one.unnamed || deeper.unnamed;
        one.disputed = one.disputed || deeper.disputed;
        pieces.pieces.push_back({{}, invoked, false});
      }
    }
    every.insert(every.end(), one.directives.begin(), one.directives.end());
    if (first) {
      out = std::move(one);
      first = false;
    } else if (one.disputed || one.unnamed != out.unnamed ||
               !std::equal(one.directives.begin(), one.directives.end(), out.directives.begin(),
                           out.directives.end(), same_file)) {
      out.disputed = true;
    }
    out.definitions.push_back(std::move(pieces));
  }
  if (out.disputed) {
    out.directives = std::move(every);
  } else {
    out.definitions.clear();
  }
  return kept_->macro_pastes_.insert_or_assign(std::string(name), std::move(out)).first->second;
}

bool Scope::pastes_at(std::string_view name, const std::function<InForce(std::string_view)>& in_force,
                      std::size_t depth, std::vector<std::string_view>& directives) {
  const MacroPastes& pasted = macro_pastes(name);
  if (!pasted.disputed) {
    directives.insert(directives.end(), pasted.directives.begin(), pasted.directives.end());
    return pasted.unnamed;
  }
  const InForce held = in_force(name);
  if (!held.told || depth >= kDeepestInvocation) return true;
  // An undefined macro pastes nothing (the compiler stops there).
  if (held.definition == 0) return false;
  const auto one = std::find_if(pasted.definitions.begin(), pasted.definitions.end(),
                                [&](const DefinitionPastes& d) { return d.key == held.definition; });
  if (one == pasted.definitions.end()) return true;
  bool unnamed = false;
  for (const PastePiece& piece : one->pieces) {
    if (piece.unnamed) {
      unnamed = true;
    } else if (!piece.invoked.empty()) {
      unnamed = pastes_at(piece.invoked, in_force, depth + 1, directives) || unnamed;
    } else {
      directives.push_back(piece.directive);
    }
  }
  return unnamed;
}

// A file that invokes a macro whose definitions paste different headers is
// read as the compiler reads it, once, from its top on: its directives in
// order, each header it pastes read in place, what the invocations above
// paste too, so that the definition in force at each invocation is the one
// its arms, redefinitions and `undef leave there, after what the texts
// compiled before it in its unit leave.
const std::vector<Scope::PasteDirective>& Scope::pastes_of(std::uint32_t file) {
  if (const auto kept = kept_->pastes_of_.find(file); kept != kept_->pastes_of_.end()) return kept->second;
  ++cache_->built_.paste_listings;
  const std::vector<std::uint32_t>& includes = include_tokens(file);
  const std::vector<std::string>& macros = pasting_macros();
  const std::string_view text = text_of(file);
  const bool invokes_one =
      !macros.empty() && invokes_any(text, [&](std::string_view m) { return pastes_headers(m); });
  const vlog_parser::lexer::TokenList* tokens =
      includes.empty() && !invokes_one ? nullptr : file_tokens(file);
  if (!tokens) return kept_->pastes_of_[file];
  const bool disputed = invokes_one && std::any_of(macros.begin(), macros.end(), [&](const std::string& m) {
                          return macro_pastes(m).disputed && contains_word(text, m);
                        });
  // The unit's reading of the files before this one reads this one's pastes
  // too: it comes first, so that this reading may start from it.
  const std::optional<std::uint32_t> k = disputed ? unit_place(file) : std::nullopt;
  if (const auto kept = kept_->pastes_of_.find(file); kept != kept_->pastes_of_.end()) return kept->second;
  std::vector<PasteDirective> out;
  // The reading, carried on from one invocation to the next: the file's
  // directives and the pastes found so far, in text order (of one start,
  // the directive first), each include read in place of the header it pastes.
  Directives own;
  ArmsReading reading;
  std::size_t own_read = 0;
  std::size_t pastes_read = 0;
  const ProjectDefines* defines = disputed ? &project_defines() : nullptr;
  if (disputed) own = directives_of(tokens->tokens(), &defines->writers());
  const Arms::Before before = [&](std::string_view m) -> std::optional<bool> {
    return k ? kept_->carried_->unit.before(*k, m) : std::nullopt;
  };
  const auto before_file = [&](std::string_view m) -> InForce {
    if (k) return kept_->carried_->unit.in_force_before(*k, m);
    return {};
  };
  const auto read = [&](const Directive& d, std::string_view directive) {
    const Directives* pasted =
        d.kind == Directive::Kind::Include ? read_in_place_of(file, directive) : nullptr;
    const std::span<const Directive> next = pasted ? std::span<const Directive>(*pasted) : std::span(&d, 1);
    arm_directives_read_ += next.size();
    reading.read(next, *defines, before);
  };
  const auto read_to = [&](std::uint32_t at) {
    for (;;) {
      while (pastes_read < out.size() && !out[pastes_read].by_macro) ++pastes_read;
      const bool own_next = own_read < own.size() && own[own_read].start < at;
      const bool paste_next = pastes_read < out.size() && out[pastes_read].start < at;
      if (own_next && (!paste_next || own[own_read].start <= out[pastes_read].start)) {
        const Directive& d = own[own_read++];
        read(d, d.end <= text.size() ? text.substr(d.start, d.end - d.start) : std::string_view());
      } else if (paste_next) {
        const PasteDirective& p = out[pastes_read++];
        read(p.unnamed ? Directive{Directive::Kind::Unfollowed, p.start, p.start, {}}
                       : Directive{Directive::Kind::Include, p.start, p.start, {}},
             p.directive);
      } else {
        return;
      }
    }
  };
  // A header that pastes this file back is not read in it.
  expanding_.push_back(file);
  for (const vlog_parser::token::Token& t : *tokens) {
    if (is_include(t)) {
      out.push_back({t.start, t.text, false, false, 0});
      continue;
    }
    if (!invokes_one || !t.is_macro()) continue;
    const std::string_view name = vlog_parser::defines::directive_word(t.text);
    if (!pastes_headers(name)) continue;
    std::vector<std::string_view> directives;
    const auto in_force = [&](std::string_view m) {
      read_to(t.start);
      return reading.in_force(m, before_file);
    };
    const bool unnamed = pastes_at(name, in_force, 0, directives);
    std::uint32_t nth = 0;
    for (const std::string_view d : directives) out.push_back({t.start, d, false, true, nth++});
    if (unnamed) out.push_back({t.start, {}, true, true, nth});
  }
  expanding_.pop_back();
  if (find_word(text, "program") != std::string_view::npos) {
    const std::vector<TextRange> programs = unread_bodies(*tokens);
    for (PasteDirective& p : out) {
      for (const TextRange body : programs) {
        if (body.start <= p.start && p.start < body.end) p.program = body;
      }
    }
  }
  return kept_->pastes_of_.insert_or_assign(file, std::move(out)).first->second;
}

std::span<const Scope::PasteSite> Scope::unnamed_pastes(std::string_view name) const {
  const auto met = unnamed_pastes_.find(std::string(name));
  if (met == unnamed_pastes_.end()) return {};
  return met->second;
}

}  // namespace vlog_refactor::scope

// Where a file pastes headers: its include directives, and the invocations
// of macros whose definitions write one. A header a macro pastes is read
// where the macro is invoked, as the compiler reads it, so that every body
// reads it as it reads a directive written there.

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "vlog_parser/lexer/identifier.h"
#include "vlog_parser/lexer/macro_text.h"
#include "vlog_refactor/scope/include_directive.h"
#include "vlog_refactor/scope/macro_index.h"
#include "vlog_refactor/scope/scope.h"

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

// Whether `text` invokes one of `macros` (sorted): each backtick's word
// looked up, one pass over the text however many the macros, which a
// project of many pasting macros and many headers asks of every file.
bool invokes_any(std::string_view text, const std::vector<std::string>& macros, std::uint64_t& sought) {
  for (std::size_t at = text.find('`'); at != std::string_view::npos; at = text.find('`', at + 1)) {
    ++sought;
    std::size_t end = at + 1;
    while (end < text.size() && vlog_parser::token::is_identifier_byte(text[end])) ++end;
    if (std::binary_search(macros.begin(), macros.end(), text.substr(at + 1, end - at - 1))) return true;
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
  if (pasting_macros_) return *pasting_macros_;
  const std::uint64_t around = this->around();
  std::optional<Cache::PastingAnswer>& kept = cache_->pasting_answer_;
  if (kept && kept->index == builder_ && kept->stamp == builder_->stamp() && kept->around == around)
    return pasting_macros_.emplace(kept->names);
  std::vector<const Define*> others;  // the build's and the outside headers' definitions
  for (const Define& d : predefined_) others.push_back(&d);
  for (const Define& d : outside_defines()) others.push_back(&d);
  std::vector<std::string> out;
  // A chain of macros each invoking the one before adds one name a link:
  // looked up, not searched for among those added.
  std::unordered_set<std::string_view> added;
  const auto add = [&](const Define* d) {
    ++macro_names_sought_;
    if (!d->undef && added.insert(d->name).second) out.push_back(d->name);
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
  return pasting_macros_.emplace(std::move(out));
}

// Every definition of the macro counts, wherever it stands: where they
// paste different headers, which one holds at an invocation is not read
// here, and the invocation pastes a header tarvek cannot name.
const Scope::MacroPastes& Scope::macro_pastes(std::string_view name, std::size_t depth) {
  if (const auto kept = macro_pastes_.find(std::string(name)); kept != macro_pastes_.end())
    return kept->second;
  // A macro that comes back to itself while it is read pastes nothing more
  // through that invocation: the entry stands empty meanwhile.
  macro_pastes_.try_emplace(std::string(name));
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
  for (const Define* d : definitions) {
    if (d->undef) continue;
    MacroPastes one;
    const std::string_view code = d->code();
    MacroText reading(code, d);
    for (std::optional<MacroItem> item = reading.next(); item; item = reading.next()) {
      if (item->kind == MacroItem::Kind::Directive && item->word == "include") {
        const std::string_view directive = code.substr(item->start, item->line_end - item->start);
        if (included_file(directive)) {
          one.directives.push_back(directive);
        } else {
          one.unnamed = true;
        }
      } else if (item->kind == MacroItem::Kind::Invocation && !item->invoked.built()) {
        const std::string_view invoked = item->invoked.written;
        if (!std::binary_search(pasting_macros().begin(), pasting_macros().end(), invoked)) continue;
        if (depth >= kDeepestInvocation) {
          one.unnamed = true;
          continue;
        }
        const MacroPastes& deeper = macro_pastes(invoked, depth + 1);
        one.directives.insert(one.directives.end(), deeper.directives.begin(), deeper.directives.end());
        one.unnamed = one.unnamed || deeper.unnamed;
      }
    }
    const auto same_file = [](std::string_view a, std::string_view b) {
      return included_file(a) == included_file(b);
    };
    if (first) {
      out = std::move(one);
      first = false;
    } else if (one.unnamed || !std::equal(one.directives.begin(), one.directives.end(),
                                          out.directives.begin(), out.directives.end(), same_file)) {
      out.unnamed = true;
    }
  }
  return macro_pastes_.insert_or_assign(std::string(name), std::move(out)).first->second;
}

const std::vector<Scope::PasteDirective>& Scope::pastes_of(std::uint32_t file) {
  auto [kept, fresh] = pastes_of_.try_emplace(file);
  if (!fresh) return kept->second;
  const std::vector<std::uint32_t>& includes = include_tokens(file);
  const std::vector<std::string>& macros = pasting_macros();
  const std::string_view text = text_of(file);
  const bool invokes_one = !macros.empty() && invokes_any(text, macros, macro_names_sought_);
  const vlog_parser::lexer::TokenList* tokens =
      includes.empty() && !invokes_one ? nullptr : file_tokens(file);
  if (!tokens) return kept->second;
  std::vector<PasteDirective> out;
  for (const vlog_parser::token::Token& t : *tokens) {
    if (is_include(t)) {
      out.push_back({t.start, t.text, false, false});
      continue;
    }
    if (!invokes_one || !t.is_macro()) continue;
    const std::string_view name = vlog_parser::defines::directive_word(t.text);
    if (!std::binary_search(macros.begin(), macros.end(), name)) continue;
    const MacroPastes& pasted = macro_pastes(name);
    for (const std::string_view d : pasted.directives) out.push_back({t.start, d, false, true});
    if (pasted.unnamed) out.push_back({t.start, {}, true, true});
  }
  kept->second = std::move(out);
  return kept->second;
}

std::span<const Scope::PasteSite> Scope::unnamed_pastes(std::string_view name) const {
  const auto met = unnamed_pastes_.find(std::string(name));
  if (met == unnamed_pastes_.end()) return {};
  return met->second;
}

}  // namespace vlog_refactor::scope

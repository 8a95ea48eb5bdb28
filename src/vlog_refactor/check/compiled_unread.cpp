#include "vlog_refactor/check/compiled_unread.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/lexer/macro_text.h"
#include "vlog_refactor/scope/arms.h"
#include "vlog_refactor/scope/include_directive.h"

namespace vlog_refactor::check {

using vlog_parser::macro_text::MacroItem;
using vlog_parser::macro_text::MacroText;

namespace {

using vlog_parser::lexer::TokenList;
using vlog_parser::token::Token;

// Whether what a text's letters may paste names a macro or header tarvek
// did not find.
bool names_missing(const scope::Pasted& pasted, Unread& unread) {
  if (pasted.unnamed_header) return true;
  const auto header = [&](const std::string& h) { return unread.missing_header(h); };
  const auto macro = [&](const std::string& m) { return unread.missing_macro(m).has_value(); };
  return std::any_of(pasted.headers.begin(), pasted.headers.end(), header) ||
         std::any_of(pasted.macros.begin(), pasted.macros.end(), macro);
}

// The first place where a text that does not lex invokes a macro its
// letters name and tarvek did not find: nothing of it can be read, so that
// place stands for the text.
Missing first_unlexed(std::string_view text, const scope::Pasted& pasted, Unread& unread) {
  MacroText reading(text);
  for (std::optional<MacroItem> item = reading.next(); item; item = reading.next()) {
    if (item->kind != MacroItem::Kind::Invocation) continue;
    const std::string m(item->invoked.pieces.front());
    if (!std::binary_search(pasted.macros.begin(), pasted.macros.end(), m)) continue;
    std::optional<std::string> missing = unread.missing_macro(m);
    if (!missing) continue;
    const std::size_t at = item->start;
    const auto line = static_cast<std::uint32_t>(1 + std::count(text.begin(), text.begin() + at, '\n'));
    return Missing{0,           static_cast<std::uint32_t>(at),    line,
                   *missing,    *missing != m ? m : std::string(), false,
                   std::nullopt};
  }
  return Missing{0,  0,    1,           pasted.headers.empty() ? std::string("?") : pasted.headers.front(),
                 {}, true, std::nullopt};
}

void add_compiled(scope::Scope& scope, std::uint32_t source, const TokenList& tokens, Unread& unread,
                  bool every_arm, std::vector<Missing>& out) {
  std::optional<scope::Arms> arms;  // read at the first missing text
  for (const Token& t : tokens) {
    if (!t.is_macro() && !scope::is_include(t)) continue;
    std::optional<Missing> m = unread.missing_at(t);
    if (!m) continue;
    if (!every_arm) {
      if (!arms) arms.emplace(scope.arms(source, tokens.tokens()));
      if (arms->at(t.start).arm == scope::Arm::Inactive) continue;
    }
    m->source = source;
    m->line = tokens.line_index().line_col(t.start).first;
    out.push_back(std::move(*m));
  }
}

}  // namespace

std::vector<Missing> compiled_unread(scope::Scope& scope, Unread& unread, bool every_arm) {
  const auto sources = scope.sources();
  const auto outside = scope.outside();
  // Which texts name a missing macro or header changes only with the
  // project: a request over an unchanged one lexes those few texts alone.
  const std::vector<std::uint32_t> naming = scope.project_sources("name a text tarvek did not find", [&] {
    std::vector<std::uint32_t> out;
    for (std::uint32_t s = 0; s < sources.size(); ++s) {
      if (names_missing(scope.pasted(s), unread)) out.push_back(s);
    }
    for (std::size_t k = 0; k < outside.size(); ++k) {
      if (names_missing(scope::pasted_by(outside[k].text), unread))
        out.push_back(static_cast<std::uint32_t>(sources.size() + k));
    }
    return out;
  });
  std::vector<Missing> out;
  for (const std::uint32_t s : naming) {
    const std::string_view text = s < sources.size() ? sources[s].text : outside[s - sources.size()].text;
    std::optional<vlog_parser::lexer::TokenList> lexed;
    const TokenList* tokens = nullptr;
    if (s < sources.size()) {
      tokens = scope.tokens(s);
    } else if (auto l = vlog_parser::lexer::tokenize(text)) {
      lexed.emplace(std::move(*l));
      tokens = &*lexed;
    }
    if (tokens != nullptr) {
      add_compiled(scope, s, *tokens, unread, every_arm, out);
    } else {
      Missing m = first_unlexed(text, scope::pasted_by(text), unread);
      m.source = s;
      out.push_back(std::move(m));
    }
  }
  return out;
}

}  // namespace vlog_refactor::check

// Whether a declaration can be named from outside its own file: automatic
// variables cannot (no hierarchical name reaches them), so their renames and
// references read the declaring file alone.

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "vlog_parser/lexer/defines.h"
#include "vlog_parser/lexer/lexer.h"
#include "vlog_refactor/scope/include_directive.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::scope {

namespace model = vlog_semantic::model;
namespace ws = vlog_semantic::workspace;

namespace {

using vlog_parser::lexer::TokenList;
using vlog_parser::token::Token;
using vlog_parser::token::TokenKind;

enum class Lifetime : std::uint8_t { Unsaid, Automatic, Static };

// What stands before the declared name at token `name`, back to the first
// `(`, `)`, `;`, `,`, `begin`, `end` or `fork` outside brackets, or a keyword
// among `stops`: the lifetime written there, and the token where the walk
// stopped.
struct Before {
  Lifetime lifetime = Lifetime::Unsaid;
  std::optional<std::size_t> stop;
};

Before walk_back(const TokenList& tokens, std::size_t name, std::initializer_list<std::string_view> stops) {
  Before out;
  int depth = 0;
  for (std::size_t k = name; k-- > 0 && name - k < 64;) {
    const Token& t = tokens[k];
    if (is_symbol(t, "]")) ++depth;
    if (is_symbol(t, "[")) --depth;
    if (depth > 0) continue;
    if (is_keyword(t, "automatic")) out.lifetime = Lifetime::Automatic;
    if (is_keyword(t, "static") && out.lifetime == Lifetime::Unsaid) out.lifetime = Lifetime::Static;
    const bool stop =
        is_symbol(t, "(") || is_symbol(t, ")") || is_symbol(t, ";") || is_symbol(t, ",") ||
        is_keyword(t, "begin") || is_keyword(t, "end") || is_keyword(t, "fork") ||
        std::any_of(stops.begin(), stops.end(), [&](std::string_view w) { return is_keyword(t, w); });
    if (stop) {
      out.stop = k;
      return out;
    }
  }
  return out;
}

// The lifetime written after the keyword that declares `owner` (`function
// automatic f`, `module automatic m`).
Lifetime declared_lifetime(const TokenList& tokens, const model::Symbol& owner) {
  const std::optional<std::size_t> name = token_starting_at(tokens, owner.name_range.start);
  if (!name) return Lifetime::Unsaid;
  return walk_back(tokens, *name, {"function", "task", "module", "program", "interface", "package"}).lifetime;
}

// Whether the variable or argument `symbol` is automatic: declared in a
// for-loop's header, written `automatic`, or declared in a subroutine whose
// lifetime is automatic (said so, a class's method, or in a module declared
// automatic) and not written `static`.
bool is_automatic(const vlog_semantic::Semantics& sem, const model::Symbol& symbol, const TokenList& tokens) {
  const std::optional<std::size_t> name = token_starting_at(tokens, symbol.name_range.start);
  if (!name) return false;
  const Before own = walk_back(tokens, *name, {});
  if (own.lifetime != Lifetime::Unsaid) return own.lifetime == Lifetime::Automatic;
  if (own.stop && *own.stop > 0 && is_symbol(tokens[*own.stop], "(") &&
      is_keyword(tokens[*own.stop - 1], "for"))
    return true;
  std::optional<Lifetime> subroutine;
  for (std::optional<model::ScopeId> id = symbol.scope; id; id = sem.scope(*id).parent) {
    const model::Scope& sc = sem.scope(*id);
    const model::Symbol* owner = sc.owner ? &sem.symbol(*sc.owner) : nullptr;
    switch (sc.kind) {
      case model::ScopeKind::Function:
      case model::ScopeKind::Task:
        if (!owner || subroutine) return false;  // a subroutine inside a subroutine is not expected
        subroutine = declared_lifetime(tokens, *owner);
        if (*subroutine != Lifetime::Unsaid) return *subroutine == Lifetime::Automatic;
        break;
      case model::ScopeKind::Block:
        break;
      case model::ScopeKind::Class:
        return subroutine.has_value();  // methods are automatic
      case model::ScopeKind::Module:
      case model::ScopeKind::Package:
        return subroutine && owner && declared_lifetime(tokens, *owner) == Lifetime::Automatic;
      default:
        return false;
    }
  }
  return false;
}

// The text from each include directive of `text` to the end of its line.
std::vector<std::string> include_lines(std::string_view text) {
  constexpr std::string_view kInclude = "`include";
  std::vector<std::string> out;
  for (std::size_t at = text.find(kInclude); at != std::string_view::npos; at = text.find(kInclude, at + 1)) {
    const std::size_t line_end = std::min(text.find('\n', at), text.size());
    out.emplace_back(text.substr(at, line_end - at));
  }
  return out;
}

// Whether the text of a file can stand in another file's scope or take text
// from elsewhere by itself: it includes a file, invokes a macro it does not
// define or defines one that invokes others.
bool opens_to_others(const TokenList& tokens, const ws::DefineTable* defines) {
  if (!defines) return true;
  // A generated header defines thousands, each invoked there: one look-up an invocation.
  std::unordered_set<std::string_view> defined;
  for (const vlog_parser::defines::Define& d : *defines) defined.insert(d.name);
  for (const Token& t : tokens) {
    if (is_include(t)) return true;
    if (t.is_macro() && !defined.contains(vlog_parser::defines::directive_word(t.text))) return true;
  }
  for (const vlog_parser::defines::Define& d : *defines) {
    if (d.code().find('`') != std::string_view::npos) return true;
  }
  return false;
}

// Whether `text` writes `.word(`, blanks between: a named argument, which
// binds an argument of that name wherever its subroutine is called from.
bool binds_by_name(std::string_view text, std::string_view word) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  for (std::size_t at = find_word(text, word); at != std::string_view::npos;
       at = find_word(text, word, at + word.size())) {
    std::size_t before = at;
    while (before > 0 && blank(text[before - 1])) --before;
    std::size_t after = at + word.size();
    while (after < text.size() && blank(text[after])) ++after;
    if (before > 0 && text[before - 1] == '.' && after < text.size() && text[after] == '(') return true;
  }
  return false;
}

}  // namespace

bool Scope::is_local(const Located& located) {
  if (local_ && local_->first.file == located.file && local_->first.symbol == located.symbol)
    return local_->second;
  bool local = false;
  const Analysis* a = analysis(located.file);
  const vlog_parser::lexer::TokenList* lexed = tokens(located.file);
  if (a && lexed && model::index(located.symbol) < a->semantics->symbols.size()) {
    const auto& sem = *a->semantics;
    const model::Symbol& symbol = sem.symbol(located.symbol);
    const std::optional<FileId> id = file_ids_[located.file];
    const ws::DefineTable* defines =
        id && ws::index(*id) < index().defines.size() ? &index().defines[ws::index(*id)] : nullptr;
    local = (symbol.kind == model::SymbolKind::Variable || symbol.kind == model::SymbolKind::Argument) &&
            is_automatic(sem, symbol, *lexed) && !opens_to_others(*lexed, defines) &&
            !included_elsewhere(located.file);
    if (local && symbol.kind == model::SymbolKind::Argument) local = !bound_elsewhere(located);
  }
  local_ = std::pair(located, local);
  return local;
}

// Whether another source binds an argument of the located one's name by
// name (`.amount(3)`), as a call of its subroutine from there would. Which
// texts do is kept per text in the cache.
bool Scope::bound_elsewhere(const Located& located) {
  const std::string word(model::plain_spelling(located.name));
  const std::vector<std::uint32_t> binding = passing(
      fmt::format("binds .{}( by name", word),
      [word](std::string_view text) { return binds_by_name(text, word); }, pool());
  return std::any_of(binding.begin(), binding.end(), [&](std::uint32_t s) { return s != located.file; });
}

// Whether an include directive of another source names a file whose name
// ends in that of `source`. Each text's directives are read once and kept in
// the cache while the text stays the same; each answer is kept for the
// scope, which the guard of every header a class pastes asks about that class.
bool Scope::included_elsewhere(std::uint32_t source) {
  if (const auto kept = included_elsewhere_.find(source); kept != included_elsewhere_.end())
    return kept->second;
  Cache::Layout& layout = cache_->layout_;
  if (layout.includes.size() != sources_.size()) {
    layout.includes.assign(sources_.size(), {});
    layout.includes_read.assign(sources_.size(), std::nullopt);
  }
  const std::string name = display(sources_[source].path);
  bool found = false;
  for (std::uint32_t k = 0; k < sources_.size(); ++k) {
    if (layout.includes_read[k] != sources_[k].hash) {
      layout.includes[k] = include_lines(sources_[k].text);
      layout.includes_read[k] = sources_[k].hash;
    }
    if (k == source || found) continue;
    found = std::any_of(layout.includes[k].begin(), layout.includes[k].end(),
                        [&](const std::string& line) { return line.find(name) != std::string::npos; });
  }
  included_elsewhere_.emplace(source, found);
  return found;
}

}  // namespace vlog_refactor::scope

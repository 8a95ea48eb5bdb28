#include "vlog_refactor/rename/unit_name.h"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/lexer/token.h"
#include "vlog_semantic/model.h"
#include "vlog_semantic/workspace.h"

namespace vlog_refactor::rename {

namespace model = vlog_semantic::model;
namespace ws = vlog_semantic::workspace;
using vlog_parser::lexer::TokenList;
using vlog_parser::token::Token;
using vlog_parser::token::TokenKind;

namespace {

// Another unit that already has the name.
struct Taken {
  std::string_view kind;  // the keyword that declares it
  std::string name;       // as written there
  std::uint32_t source = 0;
};

using scope::is_keyword;

// Modules, interfaces and programs share one name space and packages have
// another, but tools take a module and a package of one name for the same
// unit declared twice (verilator reports MODDUP and finds no top), so a
// rename keeps every unit's name apart from every other's.
bool is_unit(model::SymbolKind kind) {
  return kind == model::SymbolKind::Module || kind == model::SymbolKind::Package;
}

// The keyword that declares the module-like unit whose name starts at
// `start` of a source (`module automatic m`, `interface static i`),
// "module" when the tokens do not say.
std::string_view unit_keyword(scope::Scope& scope, std::uint32_t source, std::uint32_t start) {
  constexpr std::array<std::string_view, 4> kWords = {"module", "macromodule", "interface", "program"};
  const TokenList* tokens = scope.tokens(source);
  const std::optional<std::size_t> name = tokens ? scope::token_starting_at(*tokens, start) : std::nullopt;
  if (!name) return "module";
  for (std::size_t k = *name; k-- > 0 && *name - k <= 2;) {
    const Token& t = (*tokens)[k];
    for (std::string_view w : kWords) {
      if (is_keyword(t, w)) return w;
    }
    if (!is_keyword(t, "automatic") && !is_keyword(t, "static")) break;
  }
  return "module";
}

// The spellings under which the index may list a unit that `name` would
// name: as written, plainly and escaped (`\fifo ` names `fifo`).
std::vector<std::string> spellings(std::string_view name) {
  const std::string_view plain = model::plain_spelling(name);
  std::vector<std::string> out{std::string(name)};
  if (plain != name) out.emplace_back(plain);
  if (plain.front() != '\\') out.push_back("\\" + std::string(plain));
  return out;
}

// The first unit the index lists under `name`, other than the renamed one.
std::optional<Taken> indexed_unit(scope::Scope& scope, const scope::Located& located,
                                  const model::Symbol& renamed, std::string_view name) {
  const ws::WorkspaceIndex& index = scope.index();
  for (const std::string& spelling : spellings(name)) {
    const auto defs = index.defs.find(spelling);
    if (defs == index.defs.end()) continue;
    for (const ws::Def& def : defs->second) {
      const std::optional<std::uint32_t> source = scope.index_of(index.files[ws::index(def.file)]);
      if (!is_unit(def.kind) || !source) continue;
      if (*source == located.file && def.name_range == renamed.name_range) continue;
      const std::string_view kind = def.kind == model::SymbolKind::Package
                                        ? "package"
                                        : unit_keyword(scope, *source, def.name_range.start);
      return Taken{kind, defs->first, *source};
    }
  }
  return std::nullopt;
}

// The first program declared under `name`: the parser keeps no tree for a
// program, so the index lists none, and its tokens are read instead.
std::optional<Taken> program_unit(scope::Scope& scope, std::string_view name) {
  const std::string_view plain = model::plain_spelling(name);
  for (const std::uint32_t source : scope.holding(plain)) {
    if (scope.sources()[source].text.find("program") == std::string_view::npos) continue;
    const TokenList* tokens = scope.tokens(source);
    if (!tokens) continue;
    for (std::size_t i = 0; i + 1 < tokens->size(); ++i) {
      if (!is_keyword((*tokens)[i], "program")) continue;
      std::size_t at = i + 1;
      if (is_keyword((*tokens)[at], "automatic") || is_keyword((*tokens)[at], "static")) ++at;
      const Token& t = (*tokens)[at];
      if (t.kind == TokenKind::Ident && model::plain_spelling(t.text) == plain)
        return Taken{"program", std::string(t.text), source};
    }
  }
  return std::nullopt;
}

}  // namespace

scope::Refusable<support::Unit> refuse_taken_unit_name(scope::Scope& scope, const scope::Located& located,
                                                       std::string_view new_name) {
  const scope::Analysis* analysis = scope.analysis(located.file);
  if (!analysis) return support::Unit{};
  const model::Symbol& renamed = analysis->semantics->symbol(located.symbol);
  if (!is_unit(renamed.kind) || renamed.scope != model::kRootScope) return support::Unit{};
  std::optional<Taken> taken = indexed_unit(scope, located, renamed, new_name);
  if (!taken) taken = program_unit(scope, new_name);
  if (!taken) return support::Unit{};
  return support::fail(fmt::format(
      "`{}` is already the name of {} `{}` in {}; renaming `{}` to it would declare it twice, so the rename "
      "was abandoned.",
      new_name, taken->kind, taken->name, scope::display(scope.sources()[taken->source].path), located.name));
}

}  // namespace vlog_refactor::rename

// A header may declare one name in several arms of a condition, most often
// once in each so that whichever arm the build compiles declares it. Its
// analysis reads the first as the declaration and the others as uses of it;
// each arm read alone tells which of those uses declare the name again.
// The arm read alone keeps the declaration where the header holds it, for
// the navigation that answers the arm the compiler reads.

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <variant>

#include "support/overloaded.h"
#include "vlog_parser/lexer/line_index.h"
#include "vlog_refactor/scope/macro_args.h"
#include "vlog_refactor/scope/reading.h"
#include "vlog_refactor/scope/scope.h"
#include "vlog_semantic/analyze.h"
#include "vlog_semantic/workspace.h"

namespace vlog_refactor::scope {

namespace model = vlog_semantic::model;
namespace ws = vlog_semantic::workspace;
using Kind = Directive::Kind;

namespace {

// One `ifdef or `ifndef up to its `endif, as the header's own directives
// spell it.
struct Condition {
  std::uint32_t opener = 0;  // where its first directive starts
  // Each arm's text: from past its directive up to the next of the group.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> arms;
  bool has_else = false;
};

// The innermost group one of whose arms holds `offset`; none outside every
// group, or past a directive the reading does not follow.
std::optional<Condition> condition_around(const Directives& own, std::uint32_t offset) {
  std::vector<Condition> open;
  for (const Directive& d : own) {
    if (d.start > offset && open.empty()) break;
    switch (d.kind) {
      case Kind::Ifdef:
      case Kind::Ifndef:
        open.push_back({d.start, {{d.end, d.end}}, false});
        break;
      case Kind::Elsif:
      case Kind::Else:
      case Kind::Endif: {
        if (open.empty()) return std::nullopt;
        Condition& g = open.back();
        g.arms.back().second = d.start;
        if (d.kind != Kind::Endif) {
          g.arms.emplace_back(d.end, d.end);
          g.has_else = g.has_else || d.kind == Kind::Else;
          break;
        }
        const bool holds = std::any_of(g.arms.begin(), g.arms.end(), [&](const auto& arm) {
          return arm.first <= offset && offset < arm.second;
        });
        if (holds) return std::move(g);
        open.pop_back();
        break;
      }
      case Kind::Unfollowed:
        return std::nullopt;
      default:
        break;
    }
  }
  return std::nullopt;
}

// The symbol of `semantics` (the analysis of `source`) declared where
// `meant`, a symbol of another model of its text, is.
std::optional<Scope::Declared> same_symbol(const vlog_semantic::Semantics& semantics,
                                           const model::Symbol& meant, std::uint32_t source) {
  const auto& symbols = semantics.symbols;
  for (std::uint32_t k = 0; k < symbols.size(); ++k) {
    if (symbols[k].name_range == meant.name_range && symbols[k].name == meant.name)
      return Scope::Declared(source, model::SymbolId{k});
  }
  return std::nullopt;
}

}  // namespace

const model::Symbol* Scope::declared_again(std::uint32_t header, vlog_parser::span::TextRange use,
                                           std::string_view name) {
  const std::optional<Condition> g = condition_around(own_directives(header), use.start);
  if (!g) return nullptr;
  const auto arm = std::find_if(g->arms.begin(), g->arms.end(),
                                [&](const auto& a) { return a.first <= use.start && use.start < a.second; });
  auto [kept, fresh] = kept_->arms_alone_.try_emplace({header, arm->first});
  if (fresh) {
    // The arm's text where it stands, every other byte blank, so that its
    // offsets are the header's.
    const std::string_view text = text_of(header);
    std::string alone(text.size(), ' ');
    for (std::size_t k = 0; k < text.size(); ++k) {
      if (text[k] == '\n' || (arm->first <= k && k < arm->second)) alone[k] = text[k];
    }
    auto [tree, table] = vlog_semantic::workspace::parse_and_collect(alone);
    kept->second = std::make_shared<const vlog_semantic::Semantics>(vlog_semantic::analyze(tree, *tree.text));
  }
  const std::optional<model::SymbolId> declared = kept->second->scope(model::kRootScope).find(name);
  if (!declared || kept->second->symbol(*declared).name_range != use) return nullptr;
  return &kept->second->symbol(*declared);
}

const model::Symbol* Scope::port_in_arm(std::uint32_t source, TextRange use, std::string_view name) {
  const std::optional<Condition> g = condition_around(own_directives(source), use.start);
  if (!g) return nullptr;
  std::vector<TextRange> others;
  for (const auto& [from, to] : g->arms) {
    if (use.start < from || to <= use.start) others.push_back({from, to});
  }
  const std::shared_ptr<const vlog_semantic::Semantics> without = without_arms(source, others);
  for (const model::Symbol& symbol : without->symbols) {
    if (symbol.name_range == use && symbol.name == name && symbol.kind == model::SymbolKind::Port)
      return &symbol;
  }
  return nullptr;
}

const std::vector<vlog_parser::span::TextRange>& Scope::uses_at_top(std::uint32_t header,
                                                                    model::SymbolId symbol) {
  auto [kept, fresh] = kept_->uses_at_top_.try_emplace(header);
  if (fresh) {
    for (const model::Reference& r : analysis(header)->semantics->references) {
      const auto* local = std::get_if<model::resolution::Local>(&r.resolution);
      if (local && r.scope == model::kRootScope) kept->second[local->symbol].push_back(r.range);
    }
  }
  static const std::vector<vlog_parser::span::TextRange> kNone;
  const auto uses = kept->second.find(symbol);
  return uses == kept->second.end() ? kNone : uses->second;
}

Scope::LiveDeclaration Scope::live_declaration(const Paste& paste, const Declared& first,
                                               std::string_view name) {
  const vlog_semantic::Semantics& sem = *analysis(paste.header)->semantics;
  const TextRange declared_first = sem.symbol(first.second).name_range;
  const std::vector<TextRange>& at_top = uses_at_top(paste.header, first.second);
  const Arm first_arm = pasted_arm(paste, declared_first.start);
  if (first_arm == Arm::Active && at_top.empty()) return {Arm::Active, declared_first.start, nullptr, {}};
  // The places that declare the name, the first first, with the
  // declarations of the others, and the uses of it at the header's top,
  // which may stand for what it is declared as.
  std::vector<TextRange> places = {declared_first};
  std::vector<const model::Symbol*> again = {nullptr};
  std::vector<std::uint32_t> uses;
  for (const TextRange r : at_top) {
    if (const model::Symbol* declared = declared_again(paste.header, r, name)) {
      places.push_back(r);
      again.push_back(declared);
    } else {
      uses.push_back(r.start);
    }
  }
  std::vector<TextRange> left_out;
  for (const TextRange p : places) {
    if (pasted_arm(paste, p.start) == Arm::Inactive) left_out.push_back(p);
  }
  if (first_arm == Arm::Active) return {Arm::Active, declared_first.start, nullptr, std::move(left_out)};
  const Directives& own = own_directives(paste.header);
  // Whether every arm of `g` declares the name outside any condition of its own.
  const auto every_arm = [&](const Condition& g) {
    return g.has_else && std::all_of(g.arms.begin(), g.arms.end(), [&](const auto& arm) {
             return std::any_of(places.begin(), places.end(), [&](TextRange p) {
               if (p.start < arm.first || p.start >= arm.second) return false;
               const std::optional<Condition> around = condition_around(own, p.start);
               return around && around->opener == g.opener;
             });
           });
  };
  std::optional<std::uint32_t> undecided_at;
  for (std::size_t k = 0; k < places.size(); ++k) {
    const std::uint32_t p = places[k].start;
    // A condition each of whose arms declares the name declares it wherever
    // the condition itself is compiled.
    for (std::uint32_t q = p;;) {
      const Arm arm = pasted_arm(paste, q);
      if (arm == Arm::Active) return {Arm::Active, p, again[k], std::move(left_out)};
      if (arm == Arm::Inactive) break;
      const std::optional<Condition> g = condition_around(own, q);
      if (!g || !every_arm(*g)) {
        if (!undecided_at) undecided_at = p;
        break;
      }
      q = g->opener;
    }
  }
  for (const std::uint32_t u : uses) {
    if (!undecided_at && pasted_arm(paste, u) != Arm::Inactive) undecided_at = u;
  }
  if (undecided_at) return {Arm::Undecided, *undecided_at, nullptr, {}};
  return {Arm::Inactive, declared_first.start, nullptr, {}};
}

std::size_t ArmGroup::meant_at(std::uint32_t offset) const {
  for (std::size_t k = 0; k < declared.size(); ++k) {
    const TextRange name = declared[k]->name_range;
    if (name.start <= offset && offset < name.end) return k;
  }
  for (const auto& [use, meant] : uses) {
    if (use.start <= offset && offset < use.end) return meant;
  }
  const Arm arm = arms.at(offset).arm;
  if (none_compiled && arm != Arm::Inactive) return kNone;
  return arm == Arm::Active ? compiled : 0;
}

bool Scope::may_declare_again(std::string_view text, const model::Symbol& symbol,
                              const model::Reference& use) {
  if (use.scope != symbol.scope || use.range.start < symbol.name_range.end || use.range.end > text.size())
    return false;
  const std::string_view between =
      text.substr(symbol.name_range.end, use.range.start - symbol.name_range.end);
  return between.find("`e") != std::string_view::npos || between.find("`if") != std::string_view::npos;
}

const ArmGroup* Scope::arm_group(std::uint32_t source, model::SymbolId symbol) {
  const Analysis* a = analysis(source);
  if (a == nullptr || model::index(symbol) >= a->semantics->symbols.size()) return nullptr;
  const vlog_semantic::Semantics& sem = *a->semantics;
  const model::Symbol& first = sem.symbol(symbol);
  const std::string_view text = text_of(source);
  const auto means_it = [&](const model::Reference& r) {
    const auto* local = std::get_if<model::resolution::Local>(&r.resolution);
    return local != nullptr && local->symbol == symbol && r.range.start != r.range.end;
  };
  if (std::none_of(sem.references.begin(), sem.references.end(), [&](const model::Reference& r) {
        return means_it(r) && may_declare_again(text, first, r);
      }))
    return nullptr;
  auto [kept, fresh] = arm_groups_.try_emplace({source, symbol});
  if (!fresh) return kept->second ? &*kept->second : nullptr;
  const vlog_parser::lexer::TokenList* lexed = tokens(source);
  if (lexed == nullptr || included_elsewhere(source)) return nullptr;
  ArmGroup found{{&first}, {}, 0, this->arms(source, lexed->tokens())};
  std::vector<TextRange> uses;
  for (const model::Reference& r : sem.references) {
    if (!means_it(r)) continue;
    const model::Symbol* again =
        may_declare_again(text, first, r) ? declaration_in_arm(source, r.range, first.name) : nullptr;
    // An ANSI port reads as no declaration alone, without its module's
    // header around it.
    if (again == nullptr && first.kind == model::SymbolKind::Port && may_declare_again(text, first, r))
      again = port_in_arm(source, r.range, first.name);
    if (again != nullptr) {
      found.declared.push_back(again);
    } else {
      uses.push_back(r.range);
    }
  }
  if (found.declared.size() < 2) return nullptr;
  const auto compiled = [&](std::uint32_t offset) { return found.arms.at(offset).arm == Arm::Active; };
  const auto live = std::find_if(found.declared.begin(), found.declared.end(),
                                 [&](const model::Symbol* d) { return compiled(d->name_range.start); });
  if (live != found.declared.end()) found.compiled = static_cast<std::size_t>(live - found.declared.begin());
  found.none_compiled = live == found.declared.end();
  // The arms that hold the declarations, where none is compiled: a use the
  // design may compile outside them means what the name means around them
  // (arm_binding).
  std::vector<std::pair<std::uint32_t, std::uint32_t>> holding;
  if (found.none_compiled) {
    for (const model::Symbol* d : found.declared) {
      const std::optional<Condition> g = condition_around(own_directives(source), d->name_range.start);
      for (const auto& arm : g ? g->arms : std::vector<std::pair<std::uint32_t, std::uint32_t>>{}) {
        if (arm.first <= d->name_range.start && d->name_range.start < arm.second) holding.push_back(arm);
      }
    }
  }
  for (const TextRange use : uses) {
    const bool beyond = found.none_compiled && found.arms.at(use.start).arm != Arm::Inactive &&
                        std::none_of(holding.begin(), holding.end(), [&](const auto& arm) {
                          return arm.first <= use.start && use.start < arm.second;
                        });
    found.uses.emplace_back(use, beyond ? ArmGroup::kNone : compiled(use.start) ? found.compiled : 0);
  }
  kept->second = std::move(found);
  return &*kept->second;
}

ArmBinding Scope::arm_binding(std::uint32_t source, model::SymbolId symbol, TextRange use) {
  auto [kept, fresh] = arm_declared_.try_emplace({source, symbol});
  if (fresh) {
    const Analysis* a = analysis(source);
    if (a == nullptr || model::index(symbol) >= a->semantics->symbols.size()) return {};
    const TextRange first = a->semantics->symbol(symbol).name_range;
    const std::string_view text = text_of(source);
    // Read from the text alone first, so that nearly every name costs no
    // arms: a declaration after no condition stands in none.
    if (first.end > text.size() || text.substr(0, first.start).find("`if") == std::string_view::npos ||
        included_elsewhere(source))
      return {};
    const vlog_parser::lexer::TokenList* lexed = tokens(source);
    if (lexed == nullptr) return {};
    ArmDeclared found;
    found.names.push_back(first);
    if (const ArmGroup* group = arm_group(source, symbol)) {
      for (std::size_t k = 1; k < group->declared.size(); ++k)
        found.names.push_back(group->declared[k]->name_range);
    }
    auto arms = own_arms_.find(source);
    if (arms == own_arms_.end()) arms = own_arms_.emplace(source, this->arms(source, lexed->tokens())).first;
    const Directives& own = own_directives(source);
    for (const TextRange name : found.names) {
      found.at.push_back(arms->second.at(name.start));
      found.compiled = found.compiled || found.at.back().arm == Arm::Active;
      const std::optional<Condition> g = condition_around(own, name.start);
      if (!g) continue;
      for (const auto& [from, to] : g->arms) {
        if (from <= name.start && name.start < to) found.arms.push_back({from, to});
      }
    }
    // Where the reading cannot tell the arm of one, none is blanked.
    if (found.arms.size() != found.names.size()) found.arms.clear();
    if (!found.compiled) kept->second = std::move(found);
  }
  if (!kept->second || kept->second->compiled) return {};
  const ArmDeclared& declared = *kept->second;
  const Arms& arms = own_arms_.at(source);
  // A use left out itself, or one in the arm of a declaration, is compiled
  // only with its arm.
  if (arms.at(use.start).arm == Arm::Inactive) return {};
  const auto holds_use = [&](TextRange arm) { return arm.start <= use.start && use.start < arm.end; };
  if (std::any_of(declared.arms.begin(), declared.arms.end(), holds_use)) return {};
  ArmBinding out{ArmBinding::Kind::Beyond, std::nullopt, true, declared.arms, 0};
  const auto undecided = std::find_if(declared.at.begin(), declared.at.end(),
                                      [](const Arms::At& at) { return at.arm != Arm::Inactive; });
  if (undecided != declared.at.end() || declared.arms.empty()) {
    out.kind = ArmBinding::Kind::Undecided;
    out.declared =
        declared
            .names[undecided != declared.at.end() ? static_cast<std::size_t>(undecided - declared.at.begin())
                                                  : 0]
            .start;
  }
  // The reading with the arms blanked does not follow the headers the file
  // pastes, which may declare the name nearer the use: there no one tells.
  if (out.kind == ArmBinding::Kind::Beyond && !pastes_of(source).empty()) {
    out.kind = ArmBinding::Kind::Undecided;
    out.declared = declared.names.front().start;
  }
  out.told = !declared.arms.empty();
  if (!out.told) return out;
  // The name read where those arms are blanked, as the compiler reads it.
  const std::shared_ptr<const vlog_semantic::Semantics> without = without_arms(source, declared.arms);
  const Analysis* a = analysis(source);
  const auto ref = std::find_if(without->references.begin(), without->references.end(),
                                [&](const model::Reference& r) { return r.range == use; });
  const auto untold = [&] {
    out.kind = ArmBinding::Kind::Undecided;
    out.told = false;
  };
  if (a == nullptr) {
    untold();
    return out;
  }
  if (ref == without->references.end()) {
    // A name in a macro's arguments, which no analysis lists: looked up
    // where the invocation stands, in the blanked model.
    const std::optional<Resolved> argument = argument_without_arms(source, *without, use);
    if (!argument || argument->inherited || argument->defs.size() > 1) {
      untold();
    } else if (argument->local) {
      out.meant = same_symbol(*a->semantics, without->symbol(*argument->local), source);
    } else if (argument->defs.size() == 1) {
      out.meant = indexed_symbol(argument->defs.front());
      if (!out.meant) untold();
    }
    return out;
  }
  std::visit(support::overloaded{
                 [&](const model::resolution::Local& l) {
                   out.meant = same_symbol(*a->semantics, without->symbol(l.symbol), source);
                 },
                 [&](const model::resolution::Paths& paths) {
                   const ws::ExternalTarget t = ws::follow_paths(index(), ref->name, paths);
                   if (const auto* one = std::get_if<ws::target::Single>(&t)) {
                     out.meant = indexed_symbol(one->def);
                     if (!out.meant) untold();
                   } else if (!std::holds_alternative<ws::target::Missing>(t)) {
                     untold();
                   }
                 },
                 [&](const model::resolution::Inherited&) { untold(); },
                 [&](const model::resolution::Unresolved&) {},
             },
             ref->resolution);
  return out;
}

std::optional<Resolved> Scope::argument_without_arms(std::uint32_t source,
                                                     const vlog_semantic::Semantics& without, TextRange use) {
  const vlog_parser::lexer::TokenList* lexed = tokens(source);
  if (lexed == nullptr) return std::nullopt;
  for (const vlog_parser::token::Token& call : *lexed) {
    if (call.start > use.start || use.start >= call.end || !call.has_macro_args()) continue;
    const std::optional<MacroArguments> args = macro_arguments(call);
    if (!args) return std::nullopt;
    const auto written = args->tokens.tokens();
    for (std::size_t k = 0; k < written.size(); ++k) {
      if (args->base + written[k].start != use.start) continue;
      if (written[k].kind != vlog_parser::token::TokenKind::Ident || written[k].is_macro())
        return std::nullopt;
      return resolve_argument(without, index(), written, k, call.start);
    }
    return std::nullopt;
  }
  return std::nullopt;
}

std::string Scope::undecided_binding(std::uint32_t source, const ArmBinding& binding, TextRange use,
                                     std::string_view name) {
  const std::string_view text = text_of(source);
  const vlog_parser::line_index::LineIndex lines(text);
  const auto line = [&](std::uint32_t offset) {
    return lines.line_col(std::min<std::uint32_t>(offset, static_cast<std::uint32_t>(text.size()))).first;
  };
  const std::string file = display(path_of(source));
  return fmt::format(
      "tarvek cannot tell whether the arm holding the declaration of `{}` at {}:{} is compiled, or what `{}` "
      "names at {}:{} without it, so what it names there is unknown",
      name, file, line(binding.declared), name, file, line(use.start));
}

std::shared_ptr<const vlog_semantic::Semantics> Scope::without_arms(std::uint32_t source,
                                                                    std::span<const TextRange> arms) {
  std::vector<std::uint32_t> starts;
  for (const TextRange arm : arms) starts.push_back(arm.start);
  auto [kept, fresh] = kept_->without_arms_.try_emplace({source, std::move(starts)});
  if (fresh) kept->second = model_without_arms(text_of(source), arms);
  return kept->second;
}

std::shared_ptr<const vlog_semantic::Semantics> model_without_arms(std::string_view text,
                                                                   std::span<const TextRange> arms) {
  std::string blanked(text);
  for (const TextRange arm : arms) {
    for (std::uint32_t k = arm.start; k < arm.end && k < blanked.size(); ++k) {
      if (blanked[k] != '\n' && blanked[k] != '\r') blanked[k] = ' ';
    }
  }
  auto [tree, table] = vlog_semantic::workspace::parse_and_collect(blanked);
  return std::make_shared<const vlog_semantic::Semantics>(vlog_semantic::analyze(tree, *tree.text));
}

const model::Symbol& Scope::compiled_symbol(const Located& located) {
  const auto kept = compiled_.find({located.file, located.symbol});
  if (kept != compiled_.end() && kept->second.again != nullptr) return *kept->second.again;
  return analysis(located.file)->semantics->symbol(located.symbol);
}

std::span<const TextRange> Scope::left_out(const Located& located) const {
  const auto kept = compiled_.find({located.file, located.symbol});
  if (kept == compiled_.end()) return {};
  return kept->second.left_out;
}

}  // namespace vlog_refactor::scope

/*
 * Decides whether a name used at an offset reaches a net, variable or port, by climbing the scopes
 * from that offset and judging each declaration found by the conditional arm it stands in. The
 * directives and arms of the source are read when the first declaration is found and then kept for
 * later questions on the same Signals. Position is compared first: a declaration whose arms all
 * hold the offset counts as live, and the project's defines are consulted just for the rest. An
 * undecided arm ends the search with a refusal.
 */
#include "vlog_refactor/ports/signals.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

#include "vlog_parser/lexer/defines.h"
#include "vlog_refactor/ports/undecided_arm.h"
#include "vlog_refactor/scope/macro_args.h"

namespace vlog_refactor::ports {

namespace model = vlog_semantic::model;
using Kind = scope::Directive::Kind;

namespace {

bool is_signal(model::SymbolKind kind) {
  return kind == model::SymbolKind::Port || kind == model::SymbolKind::Net ||
         kind == model::SymbolKind::Variable;
}

// The conditional directives among `tokens`, in order; their names unread.
std::vector<scope::Directive> branches_of(std::span<const vlog_parser::token::Token> tokens) {
  std::vector<scope::Directive> out;
  for (const vlog_parser::token::Token& t : tokens) {
    if (t.kind != vlog_parser::token::TokenKind::Directive) continue;
    const std::string_view word = vlog_parser::defines::directive_word(t.text);
    // Any other directive, such as `define or a macro use, gives no kind and is dropped, so
    // enclosing can take each entry as part of a conditional.
    const std::optional<Kind> kind = word == "ifdef"    ? Kind::Ifdef
                                     : word == "ifndef" ? Kind::Ifndef
                                     : word == "elsif"  ? Kind::Elsif
                                     : word == "else"   ? Kind::Else
                                     : word == "endif"  ? Kind::Endif
                                                        : std::optional<Kind>();
    if (kind) out.push_back({*kind, t.start, t.end, {}});
  }
  return out;
}

}  // namespace

bool Signals::enclosing(std::uint32_t declared, std::uint32_t offset) const {
  const auto before = [](const scope::Directive& d, std::uint32_t at) { return d.start < at; };
  // The range holds the directives from the smaller offset up to, but not including, the larger.
  // The binary search relies on branches_ being sorted by start, which pushing them in token order
  // gives.
  const auto from = std::lower_bound(branches_.begin(), branches_.end(), std::min(declared, offset), before);
  const auto to = std::lower_bound(from, branches_.end(), std::max(declared, offset), before);
  // Walking from the declaration towards `offset`, no arm it stands in may
  // turn or end (begin, walking back) on the way.
  const auto walk = [](auto first, auto last, bool forward) {
    // Depth counts the conditionals opened on the way and not yet closed, whose own `else and
    // `endif must not count. Over `ifdef, `else, `endif it goes 1, 1, 0 and the walk succeeds; a
    // lone `endif meets depth 0, so the declaration's arm has ended and the walk fails.
    int depth = 0;
    for (; first != last; ++first) {
      const Kind k = first->kind;
      if (k == Kind::Elsif || k == Kind::Else) {
        if (depth == 0) return false;
      } else if ((k == Kind::Endif) != forward) {
        // Going forward an `ifdef or `ifndef opens a nested conditional; going back an `endif
        // does, as its end is met first.
        ++depth;
      } else if (depth-- == 0) {
        return false;
      }
    }
    return true;
  };
  if (declared <= offset) return walk(from, to, true);
  return walk(std::make_reverse_iterator(to), std::make_reverse_iterator(from), false);
}

scope::Arms::At Signals::arm_at(std::uint32_t declared, std::uint32_t offset) {
  if (!read_) {
    // Set before the tokens are asked for, so a source without any is not tried again.
    read_ = true;
    if (const vlog_parser::lexer::TokenList* tokens = scope_.tokens(source_)) {
      branches_ = branches_of(tokens->tokens());
      // A text without conditions compiles every declaration wherever it
      // compiles anything: its arms need no reading.
      if (!branches_.empty()) arms_.emplace(scope_.arms(source_, tokens->tokens()));
    }
  }
  // Asking enclosing before the defines keeps an undecided arm that holds both offsets from
  // causing a refusal.
  if (!arms_ || enclosing(declared, offset)) return {};
  return arms_->at(declared);
}

Refusable<bool> Signals::connectable(std::uint32_t offset, std::string_view name) {
  const scope::Analysis* a = scope_.analysis(source_);
  if (a == nullptr || a->semantics->scopes.empty()) return false;
  const vlog_semantic::Semantics& sem = *a->semantics;
  // The first declaration found in a live arm settles the answer, so a parameter in an inner scope
  // hides a net of the same name further out.
  for (std::optional<model::ScopeId> s = scope::scope_at(sem, offset); s; s = sem.scope(*s).parent) {
    const std::optional<model::SymbolId> found = sem.scope(*s).find(name);
    if (!found) continue;
    if (model::index(*found) >= sem.symbols.size()) return false;
    const model::Symbol& symbol = sem.symbol(*found);
    const scope::Arms::At at = arm_at(symbol.name_range.start, offset);
    if (at.arm == scope::Arm::Active) return is_signal(symbol.kind);
    if (at.arm == scope::Arm::Inactive) continue;
    // When the arm names no directive, `offset` stands in for it; if no token starts there, the
    // message names no directive.
    const std::optional<UndecidedArm> u = undecided_arm(scope_, source_, at.directive.value_or(offset));
    const std::string shown = scope::display(scope_.sources()[source_].path);
    // The lambda below uses this pointer unchecked: an undecided arm can only come from arms_,
    // which arm_at fills only when the source has tokens.
    const vlog_parser::lexer::TokenList* tokens = scope_.tokens(source_);
    const auto line = [&](std::uint32_t at) { return tokens->line_index().line_col(at).first; };
    const std::string where =
        !u            ? std::string("in an arm the project's defines do not decide")
        : u->rewrites ? fmt::format("below `{}` at {}, {}", u->directive, u->place, *u->rewrites)
                      : fmt::format("inside `{}` at {}, whose arm the project's defines do not decide",
                                    u->directive, u->place);
    return support::fail(fmt::format(
        "`{}` is declared at {}:{} {}, so tarvek cannot tell whether a connection by name at {}:{} reaches "
        "it; tarvek made no edits.",
        name, shown, line(symbol.name_range.start), where, shown, line(offset)));
  }
  return false;
}

Refusable<bool> name_visible(scope::Scope& scope, std::uint32_t source, std::uint32_t offset,
                             std::string_view name) {
  return Signals(scope, source).connectable(offset, name);
}

}  // namespace vlog_refactor::ports

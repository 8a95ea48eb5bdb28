/*
 * Checks a rename's old and new names against a small table of methods that run without a written
 * call, and refuses on the first match.
 */
#include "vlog_refactor/rename/called_by_name.h"

#include <fmt/format.h>

#include <array>

#include "vlog_refactor/scope/macro_args.h"

namespace vlog_refactor::rename {

namespace {

namespace model = vlog_semantic::model;

// The caller of each method the language calls by name.
struct Hook {
  std::string_view method;
  // Opening words of the refusal, which the method's name follows directly, so each must read on
  // as a sentence.
  std::string_view caller;
};
constexpr std::array<Hook, 3> kHooks = {{
    {"pre_randomize", "`randomize()` calls"},
    {"post_randomize", "`randomize()` calls"},
    {"new", "constructing an object calls"},
}};

}  // namespace

scope::Refusable<support::Unit> refuse_called_by_name(scope::Scope& scope, const scope::Located& located,
                                                      std::string_view new_name) {
  const scope::Analysis* analysis = scope.analysis(located.file);
  // With no analysis the symbol's kind is unknown, and the rename passes this check.
  if (!analysis) return support::Unit{};
  const model::SymbolKind kind = analysis->semantics->symbol(located.symbol).kind;
  if (kind != model::SymbolKind::Function && kind != model::SymbolKind::Task) return support::Unit{};
  // The old name is tried first, and both are compared in their plain spelling, so an escaped form
  // matches too.
  for (const std::string_view name : {scope::plain_name(located.name), scope::plain_name(new_name)}) {
    for (const Hook& hook : kHooks) {
      if (name != hook.method) continue;
      return support::fail(fmt::format(
          "{} `{}` of a class by that name, with no call written for a rename to follow; renaming "
          "`{}` to `{}` was abandoned.",
          hook.caller, hook.method, located.name, new_name));
    }
  }
  return support::Unit{};
}

}  // namespace vlog_refactor::rename

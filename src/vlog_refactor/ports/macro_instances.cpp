/*
 * Looks for macro invocations that could expand to an instance of a given module and turns the
 * first match into a refusal. It first narrows the project to the sources worth parsing: those
 * holding a relevant word, and those whose tokens show an invocation that may paste the name
 * together. Each item of those sources that stands where an instantiation may is reduced to its
 * invocation, which is tested against the macro writers, its arguments and token pasting. Sources
 * are visited in ascending index, so the refusal does not depend on which search found them.
 */
#include "vlog_refactor/ports/macro_instances.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "vlog_parser/lexer/defines.h"
#include "vlog_parser/lexer/line_index.h"
#include "vlog_parser/lexer/macro_text.h"
#include "vlog_refactor/ports/unread_items.h"
#include "vlog_refactor/scope/joined_macros.h"
#include "vlog_refactor/scope/macro_args.h"
#include "vlog_refactor/scope/macro_index.h"
#include "vlog_refactor/scope/macro_writers.h"
#include "vlog_refactor/scope/token_pasting.h"
#include "vlog_refactor/scope/word_index.h"

namespace vlog_refactor::ports {

using vlog_parser::macro_text::invocation_extent;

namespace {

namespace ast = vlog_parser::ast;

// A macro invocation standing where an instantiation may: its text from the
// backtick on, and where that starts.
struct Invocation {
  std::string_view text;
  std::uint32_t start = 0;
};

// Four shapes can hide such an invocation: a macro call item, an instantiation or a bind whose
// module name begins with a backtick, and text the parser left unread. Everything else gives
// nullopt, which the caller treats as no match.
std::optional<Invocation> invocation_of(const ast::Item& item) {
  const auto macro_named = [](const ast::Instantiation& inst) -> std::optional<Invocation> {
    if (!inst.module.starts_with('`')) return std::nullopt;
    return Invocation{inst.module, inst.module_range.start};
  };
  if (const auto* call = std::get_if<ast::item::MacroCall>(&item.kind))
    return Invocation{call->text.text, call->text.range.start};
  if (const auto* inst = std::get_if<ast::item::Instantiation>(&item.kind)) return macro_named(inst->inst);
  if (const auto* bind = ast::get_if<ast::item::Bind>(item.kind)) return macro_named(bind->instantiation);
  if (const ast::RawText* raw = unread_text(item)) {
    const std::string_view rest = skip_item_blanks(raw->text);
    if (!rest.starts_with('`')) return std::nullopt;
    // The skipped blanks are added back so that the start stays a file offset: raw text "  `MK" at
    // 100 has 5 bytes, the rest has 3, so the invocation starts at 102.
    return Invocation{rest, raw->range.start + static_cast<std::uint32_t>(raw->text.size() - rest.size())};
  }
  return std::nullopt;
}

// Whether tarvek reads a definition of `macro`.
bool is_read(scope::Scope& scope, std::string_view macro) {
  if (!scope.macros().named(macro).empty()) return true;
  const auto predefined = scope.predefined();
  return std::any_of(predefined.begin(), predefined.end(),
                     [&](const vlog_parser::defines::Define& d) { return d.name == macro; });
}

}  // namespace

Refusable<support::Unit> check_macro_instances(scope::Scope& scope, Trees& trees, std::string_view module) {
  const std::string name(scope::plain_name(module));
  const std::vector<std::string> writers = scope::macros_writing(scope, std::span(&name, 1));
  std::vector<std::string> words;
  for (const std::string& w : writers) {
    if (scope::is_word(w)) words.push_back(w);
  }
  // The name itself is searched too, because a macro that does not spell it can still receive it
  // as an argument.
  if (scope::is_word(name)) words.push_back(name);
  std::vector<std::uint32_t> reading = scope.holding_any(words);
  // A macro that pastes tokens may join the name from pieces (`CAT(le, af)),
  // and so may the arguments of any (`ID(le``af)):
  // the sources with such an invocation, told by their tokens, are read too.
  scope::TokenPasting pasting(scope);
  for (const std::uint32_t s : pasting.sources()) {
    const vlog_parser::lexer::TokenList* tokens = scope.tokens(s);
    if (tokens != nullptr &&
        std::any_of(tokens->begin(), tokens->end(), [&](const vlog_parser::token::Token& t) {
          return t.is_macro() && pasting.may_write(scope.sources()[s].text.substr(t.start), name);
        }))
      reading.push_back(s);
  }
  // Both searches may report the same source; std::unique drops only adjacent duplicates, so the
  // sort must come first.
  std::sort(reading.begin(), reading.end());
  reading.erase(std::unique(reading.begin(), reading.end()), reading.end());
  for (const std::uint32_t s : reading) {
    const scope::FileText file = scope.sources()[s];
    // Set by the predicate as a side effect and read after the search, where it must still name
    // the macro of the item that matched.
    std::string_view macro;
    const ast::Item* item = find_instance_place_item(trees.of(file.text).items, [&](const ast::Item& i) {
      const std::optional<Invocation> use = invocation_of(i);
      if (!use) return false;
      // From the file's text: the arguments may stand on the lines below.
      const std::string_view invocation = invocation_extent(file.text.substr(use->start));
      macro = vlog_parser::defines::directive_word(invocation);
      // The 1 skips the backtick: for `ID(leaf)` the word is ID, so the arguments start at index 3
      // with the parenthesis.
      const std::string_view args = invocation.substr(1 + macro.size());
      // A macro tarvek cannot read is the unread-text proof's to judge.
      return std::binary_search(writers.begin(), writers.end(), macro) ||
             (scope::contains_word(args, name) && is_read(scope, macro)) ||
             pasting.may_write(invocation, name);
    });
    if (item == nullptr) continue;
    const vlog_parser::line_index::LineIndex lines(file.text);
    return support::fail(fmt::format(
        "the macro `{}` invoked at {}:{} may write an instance of `{}`, whose connections tarvek cannot keep "
        "in step through a macro; tarvek made no edits.",
        macro, scope::display(file.path), line_of(lines, invocation_of(*item)->start), module));
  }
  return support::Unit{};
}

}  // namespace vlog_refactor::ports

/*
 * Decides whether raw text left by the parser could hide an instantiation of a given module. The
 * check walks each host source's item tree with a predicate that picks items carrying raw text and
 * compares their first word with the module name. Finding that word means skipping leading blanks,
 * comments and attributes, then skipping them again behind the word to tell a label from a name.
 * The first match in host order becomes a refusal with file and line; without one the check
 * passes.
 */
#include "vlog_refactor/ports/unread_items.h"

#include <fmt/format.h>

#include <functional>
#include <optional>

#include "vlog_parser/lexer/line_index.h"
#include "vlog_parser/tree/chain.h"

namespace vlog_refactor::ports {

namespace ast = vlog_parser::ast;

namespace {

bool is_item_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool is_first_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// `text` from where `close` ends, or empty when it does not occur.
std::string_view after_close(std::string_view text, std::string_view close) {
  const std::size_t at = text.find(close);
  return at == std::string_view::npos ? std::string_view() : text.substr(at + close.size());
}

// `text` without the blanks, comments and attributes it starts with.
std::string_view skip_to_word(std::string_view text) {
  // Each pass removes one leading piece, so any mix of them is consumed. An unclosed comment or
  // attribute leaves an empty text, which ends the loop.
  while (!text.empty()) {
    if (is_item_blank(text.front())) {
      text.remove_prefix(1);
    } else if (text.starts_with("//")) {
      const std::size_t feed = text.find('\n');
      // The newline itself stays in the text and goes as a blank on the next pass.
      text = feed == std::string_view::npos ? std::string_view() : text.substr(feed);
    } else if (text.starts_with("/*")) {
      text = after_close(text.substr(2), "*/");
    } else if (text.starts_with("(*") && !text.starts_with("(*)")) {
      text = after_close(text.substr(2), "*)");
    } else {
      break;
    }
  }
  return text;
}

}  // namespace

const ast::Item* find_instance_place_item(ast::List<ast::Item> items,
                                          const std::function<bool(const ast::Item&)>& test) {
  const ast::Item* found = nullptr;
  const auto in = [&](ast::List<ast::Item> inner) {
    // The guard matters for the conditional and case generates, whose branches are all visited
    // even after one of them gave a result; without it a later branch would overwrite the first
    // match.
    if (found == nullptr) found = find_instance_place_item(inner, test);
  };
  for (const ast::Item& item : items) {
    if (found != nullptr) break;
    // The test comes before the descent, so an accepted module is returned itself and not
    // searched.
    if (test(item)) {
      found = &item;
    } else if (const auto* m = ast::get_if<ast::item::Module>(item.kind)) {
      in(m->items);
    } else if (const auto* p = ast::get_if<ast::item::Package>(item.kind)) {
      in(p->items);
    } else if (const auto* g = ast::get_if<ast::item::Generate>(item.kind)) {
      in(g->items);
    } else if (const auto* gi = ast::get_if<ast::item::GenIf>(item.kind)) {
      ast::for_each_branch(gi->gen_if, [&](const ast::GenBlock& block) { in(block.items); });
    } else if (const auto* gf = ast::get_if<ast::item::GenFor>(item.kind)) {
      in(gf->body.items);
    } else if (const auto* gc = ast::get_if<ast::item::GenCase>(item.kind)) {
      for (const ast::GenCaseItem& c : gc->items) in(c.body.items);
    }
  }
  return found;
}

const ast::RawText* unread_text(const ast::Item& item) {
  if (const auto* u = std::get_if<ast::item::Unparsed>(&item.kind)) return &u->text;
  if (const auto* v = std::get_if<ast::item::Verbatim>(&item.kind)) return &v->text;
  return nullptr;
}

std::string_view skip_item_blanks(std::string_view text) { return skip_to_word(text); }

std::string_view item_first_word(std::string_view text) {
  text = skip_to_word(text);
  std::size_t end = 0;
  std::string_view word;
  if (text.starts_with('\\')) {
    while (end < text.size() && !is_item_blank(text[end])) ++end;
    // An escaped identifier runs to the next blank: for `\a+b (` the scan stops at 4 and the word
    // is `a+b`.
    word = text.substr(1, end - 1);
  } else {
    while (end < text.size() && is_first_word_char(text[end])) ++end;
    word = text.substr(0, end);
  }
  const std::string_view after = skip_to_word(text.substr(end));
  // `lbl : assert` yields nothing, while `pkg::item` keeps `pkg`, since a double colon is a scope
  // operator and not a label.
  if (after.starts_with(':') && !after.starts_with("::")) return {};
  return word;
}

Refusable<support::Unit> check_unread_instances(scope::Scope& scope, std::span<const std::uint32_t> hosts,
                                                Trees& trees, std::string_view module) {
  for (const std::uint32_t s : hosts) {
    const scope::FileText file = scope.sources()[s];
    const ast::Item* item = find_instance_place_item(trees.of(file.text).items, [&](const ast::Item& i) {
      const ast::RawText* raw = unread_text(i);
      return raw != nullptr && item_first_word(raw->text) == module;
    });
    if (item == nullptr) continue;
    // Not null here, because the predicate accepts only items that have raw text.
    const ast::RawText* raw = unread_text(*item);
    const vlog_parser::line_index::LineIndex lines(file.text);
    return support::fail(
        fmt::format("tarvek cannot read the text at {}:{}, which starts with `{}` and so may instantiate it; "
                    "that instance's connections would be left behind, so tarvek made no edits.",
                    scope::display(file.path), line_of(lines, raw->range.start), module));
  }
  return support::Unit{};
}

}  // namespace vlog_refactor::ports

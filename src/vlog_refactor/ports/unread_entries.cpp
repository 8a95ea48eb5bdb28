/*
 * Finds the earliest thing in a port or connection list that may write entries unseen, and words
 * it for a refusal. Such a thing can stand in two places, among the parsed entries or among the
 * directives the parser kept beside the list, so each search takes the first of both and keeps the
 * one that starts earlier. The result carries its text or, failing that, just a range from which
 * the text is cut when it is described.
 */
#include "vlog_refactor/ports/unread_entries.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

#include "vlog_parser/lexer/defines.h"
#include "vlog_parser/lexer/line_index.h"
#include "vlog_refactor/ports/insert.h"
#include "vlog_refactor/scope/include_directive.h"

namespace vlog_refactor::ports {

namespace ast = vlog_parser::ast;

namespace {

// Whether a directive kept apart in a list writes no entry of it: the
// conditional ones choose among the entries written, the others write none.
bool writes_no_entry(std::string_view text) {
  // A word not in this table, such as include or a macro's name, counts as able to write entries,
  // so an unfamiliar directive is reported rather than passed over.
  static constexpr std::string_view kKept[] = {"ifdef",  "ifndef", "elsif",  "else",      "endif",   "undef",
                                               "define", "line",   "pragma", "timescale", "resetall"};
  const std::string_view word = vlog_parser::defines::directive_word(text);
  return std::find(std::begin(kKept), std::end(kKept), word) != std::end(kKept);
}

// The first of the list's directives that may write entries.
std::optional<Directive> first_unread(ast::List<ast::ListDirective> directives) {
  for (const ast::ListDirective& d : directives) {
    if (!writes_no_entry(d.text)) return Directive{std::string(d.text), d.range};
  }
  return std::nullopt;
}

// The earlier of two entries.
std::optional<Directive> earlier(std::optional<Directive> a, std::optional<Directive> b) {
  if (!a) return b;
  if (!b) return a;
  return b->range.start < a->range.start ? b : a;
}

// A macro standing as a port entry reads as a port of the macro's name.
template <typename Port>
std::optional<Directive> macro_port(ast::List<Port> ports) {
  for (const Port& p : ports) {
    if (p.name.starts_with('`')) return Directive{std::string(p.name), p.range};
  }
  return std::nullopt;
}

}  // namespace

std::optional<Directive> unread_port_entry(const ast::item::Module& module) {
  std::optional<Directive> entry;
  if (const auto* ansi = std::get_if<ast::port_list::Ansi>(&module.ports)) entry = macro_port(ansi->ports);
  if (const auto* listed = std::get_if<ast::port_list::NonAnsi>(&module.ports))
    entry = macro_port(listed->ports);
  // The directives are looked at whatever form the list has, so a port list holding nothing but an
  // included file is still reported.
  return earlier(std::move(entry), first_unread(module.port_directives));
}

std::optional<Directive> unread_connection(const ast::Instance& instance) {
  const auto* named = std::get_if<ast::connections::Named>(&instance.connections);
  if (named == nullptr) return std::nullopt;
  std::optional<Directive> entry;
  for (const ast::Connection& c : named->entries) {
    if (!c.name.empty()) continue;
    // The text is left empty because only the range is known here; describe_unread needs the
    // file's text to fill it in. The value's range is preferred, as it covers just the expression
    // written.
    const TextRange r = c.value != nullptr ? c.value->range : c.range;
    entry = Directive{"", r};
    break;
  }
  return earlier(std::move(entry), first_unread(instance.connection_directives));
}

std::string describe_unread(const Directive& entry, std::string_view path, std::string_view text) {
  const vlog_parser::line_index::LineIndex lines(text);
  const std::string place = fmt::format("{}:{}", scope::display(path), line_of(lines, entry.range.start));
  std::string_view written = entry.text;
  // The bounds are checked before the cut, as substr throws when it starts past the end; a range
  // that does not fit leaves the text empty.
  if (written.empty() && entry.range.start <= entry.range.end && entry.range.end <= text.size())
    written = text.substr(entry.range.start, entry.range.end - entry.range.start);
  const std::string_view word = vlog_parser::defines::directive_word(written);
  if (written.starts_with('`') && word == "include") {
    if (const std::optional<std::string_view> file = scope::included_file(written))
      return fmt::format("the header `{}` included at {}", *file, place);
  }
  if (written.starts_with('`') && !word.empty()) return fmt::format("the macro `{}` at {}", word, place);
  return fmt::format("`{}` at {}", first_line(written), place);
}

}  // namespace vlog_refactor::ports

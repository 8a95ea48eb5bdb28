#pragma once

// Writing one more entry into a hand-written, comma-separated list (a
// module's port list or an instance's connection list) in the layout its
// author chose, and the checks around it: where the list opens, whether a
// signal is visible where an instance stands, and whether the new entry
// would land inside a conditional-compilation arm. Everything works on byte
// offsets of the unedited text and only ever inserts text.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vlog_parser/lexer/line_index.h"
#include "vlog_parser/lexer/token.h"
#include "vlog_parser/tree/ast.h"
#include "vlog_refactor/ports/model.h"

namespace vlog_refactor::ports {

// Appends `element` after the last of `elements` (the entries' ranges, in list
// order) in the list layout: on its own line with the last entry's indent when
// the entries stand one per line, after ", " otherwise. A line comment after
// the last entry stays on its line (the comma goes before it, the entry on the
// next line); single-line block comments after it are stepped over. For an
// empty list, the element goes right before the ")" after `open` (when
// `open` is known). Zero, one or two insertions, sorted.
std::vector<TextEdit> append_to_list(std::string_view text, std::optional<std::uint32_t> open,
                                     std::span<const TextRange> elements, std::string_view element);

// From `offset`, past blanks and single-line block comments on the same line:
// the offset after them and false, or the end of a line comment's line and true.
std::pair<std::uint32_t, bool> after_same_line_comments(std::string_view text, std::uint32_t offset);

// The spaces and tabs from the start of `offset`'s line up to it; empty when
// anything else stands there.
std::string line_indent(std::string_view text, std::uint32_t offset);

// When the token at `index` is "(": whether its ")" was found, and the index
// just after it.
std::pair<bool, std::size_t> skip_group(std::span<const vlog_parser::token::Token> tokens, std::size_t index);

// The "(" opening an instance's connection list: the nearest one before the
// first connection, or, without connections, the one before the last ")" of
// the instance (which ends at `instance_end`).
std::optional<std::uint32_t> conn_list_open(std::string_view text, std::uint32_t instance_end,
                                            bool has_connections, std::uint32_t first_connection);

// The refusal for an instance whose connection list cannot be found.
std::string missing_parens(std::string_view instance, std::string_view path);

// "`instance` (file:line)" for notes.
std::string at_site(std::string_view instance, std::string_view path,
                    const vlog_parser::line_index::LineIndex& lines, std::uint32_t offset);

// Succeeds when an edit at `offset` lands outside every `ifdef/`ifndef arm of
// `directives` (the directives of the list or body edited, described by
// `description`, such as "`leaf`'s port list"), noting once in `notes` that
// the place carries directives; a refusal when it would land inside an arm
// or the directives before it do not balance.
Refusable<support::Unit> guard_conditionals(std::span<const Directive> directives, std::uint32_t offset,
                                            std::string_view description, std::string_view text,
                                            std::string_view path, std::vector<std::string>& notes);

// The first line of a directive's text, trimmed.
std::string first_line(std::string_view text);

// The directives standing directly among a module's body items.
std::vector<Directive> body_directives(vlog_parser::ast::List<vlog_parser::ast::Item> items);

// The directives recorded between the entries of a list (port, parameter or
// connection list).
std::vector<Directive> list_directives(vlog_parser::ast::List<vlog_parser::ast::ListDirective> directives);

// The ranges of the declared ports' entries, in order.
std::vector<TextRange> element_spans(std::span<const DeclaredPort> ports);

}  // namespace vlog_refactor::ports

#pragma once

// Items the parser could not read that may instantiate a module. An
// instantiation the parser gives up on becomes text tarvek cannot see into,
// so a port operation would leave that instance's connections behind; it
// refuses instead, naming the place.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "support/result.h"
#include "vlog_refactor/ports/model.h"
#include "vlog_refactor/ports/trees.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::ports {

// The first word of an item's text after its attributes and comments: an
// identifier, an escaped one without its backslash, or empty. A word that a
// `:` follows is a label, never the start of an instantiation, and reads as
// empty too.
std::string_view item_first_word(std::string_view text);
// `text` without the blanks, comments and attributes it starts with.
std::string_view skip_item_blanks(std::string_view text);

// The raw text of an item the parser could not read: skipped by error
// recovery, or kept as written after a failure (its other uses, assertions
// and coverage, start with a keyword or a label); null for any other item.
const vlog_parser::ast::RawText* unread_text(const vlog_parser::ast::Item& item);

// The first item that `test` accepts among those where an instantiation may
// stand (a file's items, module, interface and package bodies, generate
// constructs), in text order; the walk does not descend into an accepted
// item. Null when there is none.
const vlog_parser::ast::Item* find_instance_place_item(
    vlog_parser::ast::List<vlog_parser::ast::Item> items,
    const std::function<bool(const vlog_parser::ast::Item&)>& test);

// Nothing when no item that the parser could not read, among those where an
// instantiation may stand (a file's items, module, interface and package
// bodies, generate constructs) in the sources `hosts` of `scope` (parsed in
// `trees`), starts with the word `module`; else a refusal naming the first
// such item's place.
Refusable<support::Unit> check_unread_instances(scope::Scope& scope, std::span<const std::uint32_t> hosts,
                                                Trees& trees, std::string_view module);

}  // namespace vlog_refactor::ports

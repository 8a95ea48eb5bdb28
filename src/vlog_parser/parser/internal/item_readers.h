#pragma once

// Readers of design items: the keyword dispatch, modules and their port
// lists, instantiations, continuous assignments, generate constructs and the
// simple items (procedural blocks, gates, modports, bind, genvar, defparam,
// time units, property and sequence declarations). Internal to the library,
// like parser.h: each reader starts at the parser's cursor with the item's
// comments and attributes already taken, returns its node and reports a
// syntax error by throwing `Parser::Failure`. Nodes live in the parser's arena.

#include <span>
#include <string_view>

#include "vlog_parser/parser/internal/parser_readers.h"

namespace vlog_parser::parser {

// ---- Dispatch ------------------------------------------------------------------------

// The item led by the keyword at the cursor; fails with "unsupported construct
// starting with keyword `{}`" for a keyword that starts no item read here.
ast::ItemKind parse_keyword_item(Parser& p);
// Whether the keyword `t` leads an item that parse_keyword_item reads.
bool starts_keyword_item(const Token& t);
// parse_keyword_item's error for a keyword at the cursor that starts no item.
ParseError unsupported_keyword_error(const Parser& p);
// The item led by the identifier at the cursor: a macro use with its own
// argument list, a bind directive, a concurrent assertion, a declaration with
// a named type or an instantiation.
ast::ItemKind parse_ident_item(Parser& p);
// A macro use standing as an item.
ast::ItemKind parse_macro_item(Parser& p);

enum class IdentItem { Declaration, Instantiation, Neither };
// Tells, without consuming, whether the identifier-led text at the cursor is a
// declaration (`foo x;`) or an instantiation (`foo u1 (...)`).
IdentItem classify_ident_item(Parser& p);
// `bind` followed by a dotted path and then a name or ":".
bool at_bind_item(const Parser& p);

// ---- Modules --------------------------------------------------------------------------

// At `module`, `macromodule` or `interface`; through `closer` and its label.
ast::item::Module parse_module(Parser& p, std::string_view closer);

// ---- Instantiations ----------------------------------------------------------------------

// At the instantiated name; through the final ";".
ast::Instantiation parse_instantiation(Parser& p);
// One named or positional entry; a following "," is left to the caller.
ast::Connection parse_connection(Parser& p);

// ---- Continuous assignments ----------------------------------------------------------------

// At `assign`; through the ";".
ast::item::ContAssign parse_cont_assign(Parser& p);

// ---- Generate constructs ----------------------------------------------------------------------

// At `generate`; through `endgenerate`.
ast::item::Generate parse_generate_region(Parser& p);
// At `if`; the caller applies the nesting guard.
ast::GenIf parse_gen_if_inner(Parser& p);
// At `for`; through the loop body.
ast::item::GenFor parse_gen_for(Parser& p);
// At `case`; through `endcase`.
ast::item::GenCase parse_gen_case(Parser& p);
// `begin ... end` with its labels, or one item.
ast::GenBlock parse_gen_block(Parser& p);

// ---- Simple items --------------------------------------------------------------------------------

// At `always`, `always_comb`, `always_ff`, `always_latch`, `initial` or `final`.
ast::ItemKind parse_procedural_block(Parser& p);
// At `timeunit` or `timeprecision`; through the ";".
ast::item::TimeUnit parse_time_unit(Parser& p);
// At `defparam`; through the ";".
ast::item::Defparam parse_defparam(Parser& p);
// At `genvar`; through the ";".
ast::item::Genvar parse_genvar(Parser& p);
// At `modport`; through the ";".
ast::item::Modport parse_modport(Parser& p);
// At a gate keyword; through the ";".
ast::item::GateInstantiation parse_gate_instantiation(Parser& p);
// At `bind` (see at_bind_item); through the instantiation's ";".
ast::item::Bind parse_bind(Parser& p);
// At `property` or `sequence`; the declaration as written, through its label.
ast::RawText parse_property_or_sequence(Parser& p);
// An identifier, ".", and two identifiers: an interface port with its modport.
bool at_modport_port(const Parser& p);

// ---- Helpers ------------------------------------------------------------------------------------

// The names joined by `sep`: a view into the source when they were written
// that way without blanks, else a copy in the arena.
std::string_view join_names(Parser& p, std::span<const ast::Name> parts, std::string_view sep);

}  // namespace vlog_parser::parser

// The choice of an item's reader from its first token: keyword-led items by
// the keyword table, identifier-led items by look-ahead.

#include <fmt/format.h>

#include <optional>

#include "vlog_parser/lexer/keyword_set.h"
#include "vlog_parser/parser/internal/item_readers.h"
#include "vlog_parser/parser/internal/sv_item_readers.h"

namespace vlog_parser::parser {

namespace {

// Chooses a reader by looking ahead from the cursor and then lets that reader consume the item. A
// keyword is mapped to a group, and parse_group turns the group into one reader call; keywords
// that share a reader share a group. An identifier is tested in a fixed order, as a macro call, a
// bind, a concurrent assertion, and last as a declaration or an instantiation, because the later
// tests would misread what the earlier ones catch. A token that leads no known item ends in a
// thrown `Parser::Failure`, which read_item catches.
enum class Group {
  Module,
  Interface,
  Import,
  TimeUnit,
  Typedef,
  Param,
  Port,
  Assign,
  Procedural,
  Genvar,
  Generate,
  GenIf,
  GenFor,
  GenCase,
  Modport,
  Assertion,
  PropertyOrSequence,
  Defparam,
  Qualifier,
  Gate,
  DataDecl,
  Package,
  Export,
  Function,
  Task,
  Let,
  Class,
  Clocking,
  DefaultClocking,
  Constraint,
  Covergroup,
};

// Keywords that start an item read here.
constexpr token::KeywordMap<Group> kKeywordItems = {
    {"module", Group::Module},
    {"macromodule", Group::Module},
    {"interface", Group::Interface},
    {"import", Group::Import},
    {"timeunit", Group::TimeUnit},
    {"timeprecision", Group::TimeUnit},
    {"typedef", Group::Typedef},
    {"parameter", Group::Param},
    {"localparam", Group::Param},
    {"input", Group::Port},
    {"output", Group::Port},
    {"inout", Group::Port},
    {"assign", Group::Assign},
    {"always", Group::Procedural},
    {"always_comb", Group::Procedural},
    {"always_ff", Group::Procedural},
    {"always_latch", Group::Procedural},
    {"initial", Group::Procedural},
    {"final", Group::Procedural},
    {"genvar", Group::Genvar},
    {"generate", Group::Generate},
    {"if", Group::GenIf},
    {"for", Group::GenFor},
    {"case", Group::GenCase},
    {"modport", Group::Modport},
    {"assert", Group::Assertion},
    {"assume", Group::Assertion},
    {"cover", Group::Assertion},
    {"property", Group::PropertyOrSequence},
    {"sequence", Group::PropertyOrSequence},
    {"defparam", Group::Defparam},
    {"var", Group::Qualifier},
    {"pure", Group::Qualifier},
    {"rand", Group::Qualifier},
    {"local", Group::Qualifier},
    {"randc", Group::Qualifier},
    {"const", Group::Qualifier},
    {"extern", Group::Qualifier},
    {"static", Group::Qualifier},
    {"virtual", Group::Qualifier},
    {"protected", Group::Qualifier},
    {"automatic", Group::Qualifier},
    {"tri", Group::DataDecl},
    {"wor", Group::DataDecl},
    {"reg", Group::DataDecl},
    {"bit", Group::DataDecl},
    {"int", Group::DataDecl},
    {"wire", Group::DataDecl},
    {"tri0", Group::DataDecl},
    {"tri1", Group::DataDecl},
    {"wand", Group::DataDecl},
    {"byte", Group::DataDecl},
    {"time", Group::DataDecl},
    {"real", Group::DataDecl},
    {"void", Group::DataDecl},
    {"enum", Group::DataDecl},
    {"uwire", Group::DataDecl},
    {"logic", Group::DataDecl},
    {"event", Group::DataDecl},
    {"union", Group::DataDecl},
    {"trireg", Group::DataDecl},
    {"string", Group::DataDecl},
    {"signed", Group::DataDecl},
    {"struct", Group::DataDecl},
    {"supply0", Group::DataDecl},
    {"supply1", Group::DataDecl},
    {"longint", Group::DataDecl},
    {"integer", Group::DataDecl},
    {"chandle", Group::DataDecl},
    {"shortint", Group::DataDecl},
    {"realtime", Group::DataDecl},
    {"unsigned", Group::DataDecl},
    {"shortreal", Group::DataDecl},
    {"package", Group::Package},
    {"export", Group::Export},
    {"function", Group::Function},
    {"task", Group::Task},
    {"let", Group::Let},
    {"class", Group::Class},
    {"clocking", Group::Clocking},
    {"default", Group::DefaultClocking},
    {"constraint", Group::Constraint},
    {"covergroup", Group::Covergroup},
    {"and", Group::Gate},
    {"or", Group::Gate},
    {"nand", Group::Gate},
    {"nor", Group::Gate},
    {"xor", Group::Gate},
    {"xnor", Group::Gate},
    {"not", Group::Gate},
    {"buf", Group::Gate},
    {"bufif0", Group::Gate},
    {"bufif1", Group::Gate},
    {"notif0", Group::Gate},
    {"notif1", Group::Gate},
    {"pullup", Group::Gate},
    {"pulldown", Group::Gate},
    {"cmos", Group::Gate},
    {"rcmos", Group::Gate},
    {"nmos", Group::Gate},
    {"pmos", Group::Gate},
    {"rnmos", Group::Gate},
    {"rpmos", Group::Gate},
    {"tran", Group::Gate},
    {"rtran", Group::Gate},
    {"tranif0", Group::Gate},
    {"tranif1", Group::Gate},
    {"rtranif0", Group::Gate},
    {"rtranif1", Group::Gate},
};

// Empty for a token that is not in the table; callers take that to mean it starts no item.
std::optional<Group> group_of(const Token& t) { return kKeywordItems.find(t); }

// The message names the token at the cursor, so this has to be called before anything is consumed:
// `interface class` is reported under `interface`.
[[noreturn]] void unsupported(const Parser& p) { throw Parser::Failure{unsupported_keyword_error(p)}; }

// An empty optional compares unequal to any group, so tokens outside the table give false without
// a separate check.
bool is_qualifier(const Token& t) {
  auto g = group_of(t);
  return g == Group::Qualifier;
}

// A run of member qualifiers, with any directives among and after them; the
// first other token decides what it leads.
ast::ItemKind parse_qualified_item(Parser& p) {
  // Only looks ahead: the readers below start at the qualifiers and take them themselves. For
  // `virtual protected function` the loop stops at k = 2 and `function` decides.
  std::size_t k = 0;
  while (is_qualifier(p.nth(k)) || is_head_directive(p.nth(k))) ++k;
  const Token& decider = p.nth(k);
  if (Parser::is_kw(decider, "function")) return p.box(parse_function_decl(p, nullptr));
  if (Parser::is_kw(decider, "task")) return p.box(parse_task_decl(p, nullptr));
  if (Parser::is_kw(decider, "class")) return p.box(parse_class(p));
  if (Parser::is_kw(decider, "constraint")) return ast::item::Verbatim{parse_constraint(p)};
  if (Parser::is_kw(decider, "covergroup")) return ast::item::Verbatim{parse_covergroup(p)};
  // Any other decider makes it a data declaration, as `int` does in `rand int x;`.
  return p.box(ast::item::DataDecl{parse_data_decl(p)});
}

// parse_param_decl stops before the ";", so the item form has to take it here.
ast::ItemKind parse_param_item(Parser& p) {
  ast::ParamDecl decl = parse_param_decl(p);
  p.expect_sym(";");
  return ast::item::ParamDecl{decl};
}

// Expects the cursor on the keyword that gave the group. Each reader starts there, except that
// `default` is taken first for a default clocking block.
ast::ItemKind parse_group(Parser& p, Group group) {
  switch (group) {
    case Group::Module:
      return p.box(parse_module(p, "endmodule"));
    case Group::Interface:
      // Tested before parse_module, which would take `interface` and then look for the interface's
      // name at `class`.
      if (Parser::is_kw(p.nth(1), "class")) unsupported(p);
      return p.box(parse_module(p, "endinterface"));
    case Group::Import:
      // A string after `import` is a DPI linkage, so `import "DPI-C" ...` gives a subroutine
      // prototype; otherwise a package import list follows.
      if (p.nth(1).kind == TokenKind::StringLit) return parse_dpi_import(p);
      return ast::item::Import{parse_import_list(p)};
    case Group::TimeUnit:
      return parse_time_unit(p);
    case Group::Typedef:
      return p.box(ast::item::Typedef{parse_typedef(p)});
    case Group::Param:
      return parse_param_item(p);
    case Group::Port:
      return ast::item::PortDecl{parse_port_decl(p)};
    case Group::Assign:
      return parse_cont_assign(p);
    case Group::Procedural:
      return parse_procedural_block(p);
    case Group::Genvar:
      return parse_genvar(p);
    case Group::Generate:
      return parse_generate_region(p);
    case Group::GenIf: {
      // Holds a further nesting level, besides the one item_or_recover takes, until the whole
      // generate-if has been read.
      Parser::DepthGuard guard(p);
      return p.box(ast::item::GenIf{parse_gen_if_inner(p)});
    }
    case Group::GenFor:
      return p.box(parse_gen_for(p));
    case Group::GenCase:
      return parse_gen_case(p);
    case Group::Modport:
      return parse_modport(p);
    case Group::Assertion:
      // The keyword alone does not settle it: an `assert`, `assume` or `cover` that does not begin
      // a concurrent assertion is reported as unsupported.
      if (!at_concurrent_assertion(p)) unsupported(p);
      return ast::item::Verbatim{parse_concurrent_assertion(p)};
    case Group::PropertyOrSequence:
      return ast::item::Verbatim{parse_property_or_sequence(p)};
    case Group::Defparam:
      return parse_defparam(p);
    case Group::Qualifier:
      return parse_qualified_item(p);
    case Group::Gate:
      return parse_gate_instantiation(p);
    case Group::DataDecl:
      return p.box(ast::item::DataDecl{parse_data_decl(p)});
    case Group::Package:
      return p.box(parse_package(p));
    case Group::Export:
      return ast::item::Export{parse_export(p)};
    case Group::Function:
      return p.box(parse_function_decl(p, nullptr));
    case Group::Task:
      return p.box(parse_task_decl(p, nullptr));
    case Group::Let:
      return parse_let(p);
    case Group::Class:
      return p.box(parse_class(p));
    case Group::Clocking:
      return p.box(parse_clocking(p, false));
    case Group::DefaultClocking:
      // Checked before the bump, so that the error for another `default` construct still names
      // `default`. The bump then puts the cursor on `clocking`, where parse_clocking starts.
      if (!Parser::is_kw(p.nth(1), "clocking")) unsupported(p);
      p.bump();
      return p.box(parse_clocking(p, true));
    case Group::Constraint:
      return ast::item::Verbatim{parse_constraint(p)};
    case Group::Covergroup:
      return ast::item::Verbatim{parse_covergroup(p)};
  }
  // Every enumerator returns or throws above, so only a value outside the enumeration gets here.
  unsupported(p);
}

// The identifier-led item at the cursor is neither a declaration nor an
// instantiation.
[[noreturn]] void neither(const Parser& p) { p.fail("expected declaration or instantiation"); }

}  // namespace

// read_item asks this first so that a stray keyword fails without a throw. It shares group_of with
// parse_keyword_item, so the two cannot disagree about what starts an item.
bool starts_keyword_item(const Token& t) { return group_of(t).has_value(); }

// Returns the error instead of throwing it, so that read_item can store it directly; unsupported
// wraps the same error in a `Failure`.
ParseError unsupported_keyword_error(const Parser& p) {
  return p.make_error(fmt::format("unsupported construct starting with keyword `{}`", p.cur().text));
}

ast::ItemKind parse_keyword_item(Parser& p) {
  std::optional<Group> group = group_of(p.cur());
  if (!group) unsupported(p);
  return parse_group(p, *group);
}

// The ";" after a macro call is optional; the node records whether one was eaten.
ast::ItemKind parse_macro_item(Parser& p) {
  MacroCallText call = parse_macro_call(p);
  return ast::item::MacroCall{call.text, call.semicolon};
}

ast::ItemKind parse_ident_item(Parser& p) {
  const Token& t = p.cur();
  // Catches a call with a blank before its arguments, such as `` `CHECK (a, b)``, which
  // classify_ident_item would answer with Neither because "(" directly follows the name. A "(" on
  // a later line does not count as the macro's arguments.
  if (t.is_macro() && !t.has_macro_args() && Parser::is_sym(p.nth(1), "(") &&
      !p.line_ends_between(t.start, p.nth(1).start)) {
    return parse_macro_item(p);
  }
  // `bind` arrives here as an identifier, so it may also be an ordinary name. The test must
  // precede classification: `bind top chk c(...)` has two names after `bind` and would be
  // classified as a declaration.
  if (t.text == "bind" && at_bind_item(p)) return p.box(parse_bind(p));
  // Also ahead of classification, which knows only declarations and instantiations.
  if (at_concurrent_assertion(p)) return ast::item::Verbatim{parse_concurrent_assertion(p)};
  switch (classify_ident_item(p)) {
    case IdentItem::Declaration:
      return p.box(ast::item::DataDecl{parse_data_decl(p)});
    case IdentItem::Instantiation:
      return ast::item::Instantiation{parse_instantiation(p)};
    case IdentItem::Neither:
      break;
  }
  neither(p);
}

// Steps over a dotted target with k resting on a name, then judges by the token after it. In `bind
// top.u1 chk c(...)` k goes from 1 to 3 and the name `chk` gives true; in `bind u (...)` the "("
// gives false, leaving `bind` as a plain name.
bool at_bind_item(const Parser& p) {
  if (p.nth(1).kind != TokenKind::Ident) return false;
  std::size_t k = 1;
  while (true) {
    const Token& next = p.nth(k + 1);
    if (next.kind == TokenKind::Eof) return false;
    if (next.kind == TokenKind::Ident || Parser::is_sym(next, ":")) return true;
    if (!Parser::is_sym(next, ".") || p.nth(k + 2).kind != TokenKind::Ident) return false;
    k += 2;
  }
}

// Decides by token shape alone, without knowing whether the leading name is a type or a module,
// and leaves the cursor in place. A "(" after the second name means an instantiation: `foo u (` is
// one, `foo x;` is a declaration.
IdentItem classify_ident_item(Parser& p) {
  std::size_t k = 0;
  while (Parser::is_sym(p.nth(k + 1), "::")) k += 2;
  const Token& next = p.nth(k + 1);
  if (next.kind == TokenKind::Ident) {
    const Token& after = p.nth(k + 2);
    if (Parser::is_sym(after, "(")) return IdentItem::Instantiation;
    if (!Parser::is_sym(after, "[")) return IdentItem::Declaration;
    // scan_matching works on absolute token indexes, hence p.pos(), and yields the index just past
    // the closing bracket. So `foo u [3:0] (` is an instantiation and `foo u [3:0];` a
    // declaration.
    std::size_t close = p.scan_matching(p.pos() + k + 2, '[', ']');
    return Parser::is_sym(p.token_at(close), "(") ? IdentItem::Instantiation : IdentItem::Declaration;
  }
  // A range directly after the type name, as in `t [3:0] x;`, belongs to a declared type.
  if (Parser::is_sym(next, "[")) return IdentItem::Declaration;
  if (!Parser::is_sym(next, "#")) return IdentItem::Neither;
  // A "#" value without parentheses, as in `foo #4 u (...)`, is taken for an instantiation at
  // once.
  if (!Parser::is_sym(p.nth(k + 2), "(")) return IdentItem::Instantiation;
  std::size_t j = p.scan_matching(p.pos() + k + 2, '(', ')');
  const Token& instance = p.token_at(j);
  // No name after the parameter list, as in `foo #(8) (a, b)`, is read as an instance without a
  // name.
  if (instance.kind != TokenKind::Ident) return IdentItem::Instantiation;
  const Token& after = p.token_at(j + 1);
  if (Parser::is_sym(after, "(")) return IdentItem::Instantiation;
  if (Parser::is_sym(after, "[")) {
    std::size_t close = p.scan_matching(j + 1, '[', ']');
    if (Parser::is_sym(p.token_at(close), "(")) return IdentItem::Instantiation;
  }
  // A parameterized type with a plain name after it, such as `fifo #(8) q;`.
  return IdentItem::Declaration;
}

// The result never points into the local string: it is empty, the single name's own text, a slice
// of the source, or an arena copy. The slice is used when the names were written with exactly
// `sep` between them, as in `bus.slave`; `bus . slave` spans 11 characters instead of 9 and is
// copied.
std::string_view join_names(Parser& p, std::span<const ast::Name> parts, std::string_view sep) {
  if (parts.empty()) return {};
  if (parts.size() == 1) return parts[0].text;
  std::string joined(parts[0].text);
  for (std::size_t i = 1; i < parts.size(); ++i) {
    joined += sep;
    joined += parts[i].text;
  }
  std::uint32_t start = parts.front().range.start;
  std::uint32_t end = parts.back().range.end;
  std::string_view src = p.source();
  // The bounds come first because `end - start` is unsigned and would wrap, and `substr` throws
  // when the start lies past the end of the source.
  if (start <= end && end <= src.size() && src.substr(start, end - start) == joined) {
    return src.substr(start, end - start);
  }
  return p.arena().copy(std::string_view(joined));
}

}  // namespace vlog_parser::parser

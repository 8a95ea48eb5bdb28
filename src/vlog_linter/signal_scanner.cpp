/*
 * Builds the signal table in one walk over the module bodies followed by two passes. The walk
 * records declarations, drivers, the offsets of written identifiers, and the ranges whose names
 * are connected or cannot be followed. The token pass then collects where names occur and which of
 * them are opaque, and the reference pass sorts the remaining references into reads and
 * connections. Syntax nodes and the semantic model are matched by start offset, so both must come
 * from the same text. The passes depend on the finished walk, and a scanner is meant for one
 * `run`, since its state accumulates.
 */
#include "vlog_linter/signal_scanner.h"

#include <string_view>

#include "support/overloaded.h"
#include "vlog_linter/visit.h"
#include "vlog_parser/lexer/identifier.h"
#include "vlog_parser/tree/chain.h"

namespace vlog_linter::signals {

namespace ast = vlog_parser::ast;
namespace model = vlog_semantic::model;
using vlog_parser::token::Token;
using vlog_parser::token::TokenKind;

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Text made of backticks alone gives an empty view; the check for `npos` matters because `substr`
// would throw on it.
std::string_view without_backticks(std::string_view text) {
  const std::size_t at = text.find_first_not_of('`');
  return at == std::string_view::npos ? std::string_view{} : text.substr(at);
}

// `ifdef`, `ifndef`, `elsif`, `else` and `endif`, spelled exactly so.
bool is_conditional(std::string_view directive) {
  const std::string_view rest = without_backticks(directive);
  // The word ends at the first byte that is not a letter, so "`ifdef FOO" is compared as `ifdef`.
  // Letter case counts.
  std::size_t n = 0;
  while (n < rest.size() && is_letter(rest[n])) ++n;
  const std::string_view word = rest.substr(0, n);
  return word == "ifdef" || word == "ifndef" || word == "elsif" || word == "else" || word == "endif";
}

// The symbol of the file a use stands for, for counting uses: a name a class
// leaves to a base of another file may be what it means outside the class,
// and is counted so, as a use is never taken for none.
std::optional<SymbolId> counted_symbol(const model::Reference& ref) {
  if (const auto* local = std::get_if<model::resolution::Local>(&ref.resolution)) return local->symbol;
  if (const auto* inherited = std::get_if<model::resolution::Inherited>(&ref.resolution))
    return inherited->outer;
  // References resolved in another way have no symbol to count against, and both the constructor
  // and `reference_pass` skip them.
  return std::nullopt;
}

}  // namespace

// Indexes references and symbols by start offset, so the walk can get from an identifier in the
// tree to its symbol without resolving names. The scanner keeps a pointer to `semantics` for the
// reference pass, so the model must outlive it.
Scanner::Scanner(const vlog_semantic::Semantics& semantics) : semantics_(&semantics) {
  reference_at.reserve(semantics.references.size());
  for (const model::Reference& ref : semantics.references) {
    if (const auto symbol = counted_symbol(ref)) reference_at.emplace(ref.range.start, *symbol);
  }
  symbol_at.reserve(semantics.symbols.size());
  table.declared_at.reserve(semantics.symbols.size());
  for (std::uint32_t i = 0; i < semantics.symbols.size(); ++i) {
    const TextRange name = semantics.symbols[i].name_range;
    // A symbol with an empty name range cannot be looked up by its name, so it gets no entry here.
    // `emplace` keeps the first symbol if two share an offset.
    if (name.start != name.end) symbol_at.emplace(name.start, SymbolId{i});
    table.declared_at.insert(name.start);
  }
}

void Scanner::run(const ast::SourceFile& tree, std::span<const Token> tokens) {
  for (const ast::Item& item : tree.items) {
    const auto* m = ast::get_if<ast::item::Module>(item.kind);
    // Signals of a skipped interface get no `Decl`, yet the token and reference passes still cover
    // the text of the whole file.
    if (m == nullptr || m->keyword == "interface") continue;
    table.modules.push_back({});
    items(m->items, table.modules.size() - 1, false);
  }
  // `contains` needs sorted, disjoint ranges. The opaque ranges are merged before `token_pass`
  // searches them, and the connection ranges before `reference_pass` does; a range added after its
  // merge could break the search.
  merge(opaque_ranges);
  token_pass(tokens);
  merge(connection_ranges);
  reference_pass();
}

void Scanner::items(ast::List<ast::Item> list, std::size_t module, bool in_generate) {
  for (const ast::Item& entry : list) item(entry, module, in_generate);
}

// Sorts one module item into declarations, writes, connections or opaque text; kinds without a
// branch of their own add nothing. The item's start offset serves as the process of the drivers
// found in it, so two writes in one `always` share a process while writes in two `always` blocks
// do not. A `final` block is recorded with the kind `Initial`.
void Scanner::item(const ast::Item& entry, std::size_t module, bool in_generate) {
  namespace it = ast::item;
  const std::uint32_t start = entry.range.start;
  ast::visit(support::overloaded{
                 [&](const it::Directive& d) {
                   // An include may bring in declarations and drivers of its own, so it makes the
                   // whole module opaque. Other directives affect just the names within their
                   // range.
                   if (without_backticks(d.text.text).starts_with("include")) {
                     table.modules[module].opaque = true;
                   } else {
                     opaque_ranges.push_back(entry.range);
                   }
                 },
                 [&](const it::MacroCall&) { opaque_ranges.push_back(entry.range); },
                 [&](const it::Verbatim&) { opaque_ranges.push_back(entry.range); },
                 [&](const it::Unparsed&) { opaque_ranges.push_back(entry.range); },
                 [&](const it::DataDecl& d) { data_decl(d.decl, module, in_generate); },
                 [&](const it::ContAssign& c) {
                   for (const ast::AssignPair& pair : c.assigns)
                     write(pair.lhs, DriverKind::Continuous, start, in_generate);
                 },
                 [&](const it::Always& a) { procedure(a.stmt, DriverKind::Always, start, in_generate); },
                 [&](const it::Initial& i) { procedure(i.stmt, DriverKind::Initial, start, in_generate); },
                 [&](const it::Final& f) { procedure(f.stmt, DriverKind::Initial, start, in_generate); },
                 [&](const it::Function& f) {
                   for (const ast::Stmt& s : f.sub.body)
                     procedure(&s, DriverKind::Subroutine, start, in_generate);
                 },
                 [&](const it::Task& t) {
                   for (const ast::Stmt& s : t.sub.body)
                     procedure(&s, DriverKind::Subroutine, start, in_generate);
                 },
                 [&](const it::Instantiation& i) { instantiation(i.inst, module); },
                 [&](const it::Bind& b) { instantiation(b.instantiation, module); },
                 [&](const it::GateInstantiation& g) {
                   for (const ast::GateInstance& gate : g.instances) {
                     // The direction of a terminal is not worked out, so its identifiers count as
                     // connected instead of read or written. A terminal without an expression
                     // falls back to its own range.
                     for (const ast::ExprItem& t : gate.terminals)
                       connection_ranges.push_back(t.expr != nullptr ? t.expr->range : t.range);
                   }
                 },
                 [&](const it::Generate& g) { items(g.items, module, true); },
                 [&](const it::GenFor& g) { items(g.body.items, module, true); },
                 [&](const it::GenIf& g) { gen_if(g.gen_if, module); },
                 [&](const it::GenCase& g) {
                   for (const ast::GenCaseItem& c : g.items) items(c.body.items, module, true);
                 },
                 [&](const it::Clocking& c) {
                   for (const ast::ClockingItem& ci : c.items) {
                     // A clocking signal group may sample or drive what it names, so those names
                     // become opaque.
                     if (std::holds_alternative<ast::clocking_item::Signals>(ci.kind))
                       opaque_ranges.push_back(ci.range);
                   }
                 },
                 [](const auto&) {},
             },
             entry.kind);
}

// Walks each branch that `for_each_branch` yields without evaluating the condition, so alternative
// branches may all add declarations and drivers for the same design.
void Scanner::gen_if(const ast::GenIf& g, std::size_t module) {
  ast::for_each_branch(g, [&](const ast::GenBlock& block) { items(block.items, module, true); });
}

void Scanner::data_decl(const ast::DataDecl& decl, std::size_t module, bool in_generate) {
  for (const ast::Declarator& d : decl.declarators) {
    Decl out{d.name, std::nullopt, d.name_range, module, decl.net_type.has_value(), d.init != nullptr};
    // Without a name range or a matching symbol the declaration is still listed, but `symbol`
    // stays empty and `judgeable` turns it down.
    if (d.name_range.start != d.name_range.end) {
      const auto it = symbol_at.find(d.name_range.start);
      if (it != symbol_at.end()) out.symbol = it->second;
    }
    // An initializer drives the whole signal, and the declarator's own offset is its process, so
    // each initialized declarator stands apart from the others.
    if (out.has_initializer && out.symbol)
      table.usages[*out.symbol].drivers.push_back(
          {d.range.start, DriverKind::Initializer, true, in_generate});
    table.decls.push_back(out);
  }
}

// Records the connections of each instance by range. Port directions are not looked up, so a
// connected signal may be read, driven or both. Bind items pass through here too and are charged
// to the module that contains them.
void Scanner::instantiation(const ast::Instantiation& inst, std::size_t module) {
  for (const ast::Instance& instance : inst.instances) {
    std::visit(support::overloaded{
                   [&](const ast::connections::Named& named) {
                     for (const ast::Connection& c : named.entries) {
                       // With `.*` the connected signals are not named, so any signal of the
                       // module may be among them and the whole module becomes opaque.
                       if (c.name == "*") {
                         table.modules[module].opaque = true;
                       } else if (c.value == nullptr) {
                         // With no value there is no expression to search for identifiers; the
                         // port name is the only trace of the signal and is kept by itself.
                         table.implicit_connections.insert(c.name);
                       }
                       connection_ranges.push_back(c.range);
                     }
                   },
                   [&](const ast::connections::Ordered& ordered) {
                     for (const ast::OrderedConn& c : ordered.entries) connection_ranges.push_back(c.range);
                   },
               },
               instance.connections);
  }
}

// Adds one driver for each identifier that `target` assigns. For `{a, b[3]}`, `a` is driven as a
// whole and `b` in part, and both get the same process.
void Scanner::write(const ast::Expr* target, DriverKind kind, std::uint32_t process, bool in_generate) {
  // The scratch vector is a member reused between calls, so it must be emptied first, and nothing
  // inside the loop may call `write` again.
  targets_.clear();
  lvalue_targets(target, true, targets_);
  for (const Target& t : targets_) {
    const std::uint32_t start = t.ident->range.start;
    // Marks the identifier so that `reference_pass` does not count it as a read. The target of
    // `i++` therefore counts as written only.
    writes.insert(start);
    const auto it = reference_at.find(start);
    if (it != reference_at.end())
      table.usages[it->second].drivers.push_back({process, kind, t.whole, in_generate});
  }
}

// `walk_stmts` does the descent into nested statements, so `body` handles one statement at a time;
// if it descended as well, writes would be recorded twice. A missing statement adds nothing.
void Scanner::procedure(const ast::Stmt* stmt, DriverKind kind, std::uint32_t process, bool in_generate) {
  if (stmt == nullptr) return;
  visit::walk_stmts(*stmt, [&](const ast::Stmt& s) { body(s, kind, process, in_generate); });
}

void Scanner::body(const ast::Stmt& stmt, DriverKind kind, std::uint32_t process, bool in_generate) {
  namespace st = ast::stmt;
  ast::visit(support::overloaded{
                 [&](const st::Assign& a) { write(a.lhs, kind, process, in_generate); },
                 [&](const st::For& f) { for_loop(f, kind, process, in_generate); },
                 [&](const st::ExprStmt& e) {
                   if (const ast::Expr* operand = increment_target(e.expr)) {
                     write(operand, kind, process, in_generate);
                   } else {
                     // An expression that is not an increment is treated like a subroutine call:
                     // an argument may be an output, so its identifiers count as connected.
                     connection_ranges.push_back(e.expr != nullptr ? e.expr->range : stmt.range);
                   }
                 },
                 [&](const st::Trigger& t) { write(t.expr, DriverKind::EventTrigger, process, in_generate); },
                 [&](const st::ProcContAssign& p) {
                   // `force` has a kind of its own because `undriven-net` accepts it as a driver,
                   // while it ignores `ProceduralContinuous`, the kind of the other keywords.
                   const DriverKind k =
                       p.keyword == "force" ? DriverKind::Force : DriverKind::ProceduralContinuous;
                   write(p.lhs, k, process, in_generate);
                 },
                 [&](const st::Directive&) { opaque_ranges.push_back(stmt.range); },
                 [&](const st::MacroCall&) { opaque_ranges.push_back(stmt.range); },
                 [&](const st::ConcurrentAssertion&) { opaque_ranges.push_back(stmt.range); },
                 [&](const st::Unparsed&) { opaque_ranges.push_back(stmt.range); },
                 [](const auto&) {},
             },
             stmt.kind);
}

// Records the writes in the loop header alone; the statements of the loop body are not visited
// here.
void Scanner::for_loop(const ast::stmt::For& loop, DriverKind kind, std::uint32_t process, bool in_generate) {
  for (const ast::ForInit& init : loop.init) write(init.assign.lhs, kind, process, in_generate);
  for (const ast::ForStep& step : loop.step) {
    std::visit(support::overloaded{
                   [&](const ast::for_step::Assign& a) { write(a.assign.lhs, kind, process, in_generate); },
                   [&](const ast::for_step::Expr& e) {
                     if (const ast::Expr* operand = increment_target(e.expr)) {
                       write(operand, kind, process, in_generate);
                     } else if (e.expr != nullptr) {
                       // As with expression statements, a step that is no increment may be a call
                       // with output arguments.
                       connection_ranges.push_back(e.expr->range);
                     }
                   },
               },
               step);
  }
}

void Scanner::token_pass(std::span<const Token> tokens) {
  for (const Token& token : tokens) {
    // These tokens carry raw text that may hold several names, so they are split into words, and
    // each word found becomes opaque. A plain identifier is one name and becomes opaque only
    // inside an opaque range.
    if (token.kind == TokenKind::Directive || token.kind == TokenKind::Attribute || token.is_macro()) {
      words(token);
      if (token.kind == TokenKind::Directive && is_conditional(token.text))
        table.conditionals.push_back(token.start);
    } else if (token.kind == TokenKind::Ident) {
      table.occurrences[token.text].push_back(token.start);
      // Opaque names are kept by spelling for the whole file, so `foo` in one module's opaque text
      // also shields a `foo` declared in another.
      if (contains(opaque_ranges, token.start)) table.opaque_names.insert(token.text);
    }
  }
}

// Every word of the token's text, skipping numbers and the base letter and
// digits of a based literal such as 8'hff.
void Scanner::words(const Token& token) {
  const std::string_view text = token.text;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!vlog_parser::token::is_identifier_byte(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && vlog_parser::token::is_identifier_byte(text[end])) ++end;
    // In `8'hff` the word `8` starts with a digit and `hff` follows an apostrophe, so neither is
    // recorded.
    if (!is_digit(text[i]) && (i == 0 || text[i - 1] != '\'')) {
      const std::string_view word = text.substr(i, end - i);
      // The offset is that of the word in the file: in "`define W 1" at offset 100, `define` is
      // recorded at 101 and `W` at 108.
      table.occurrences[word].push_back(token.start + static_cast<std::uint32_t>(i));
      table.opaque_names.insert(word);
    }
    // Skipped words are passed as a whole too, so `1ns` does not yield `ns`.
    i = end;
  }
}

void Scanner::reference_pass() {
  for (const model::Reference& ref : semantics_->references) {
    const auto symbol = counted_symbol(ref);
    // Only the written identifier itself is left out: in `a[i] = b`, `a` is skipped while `i` and
    // `b` still count.
    if (!symbol || writes.contains(ref.range.start)) continue;
    Usage& usage = table.usages[*symbol];
    // A reference in a connection sets the flag without adding a read, which lets rules tell a
    // sure read from a possible drive.
    if (contains(connection_ranges, ref.range.start)) {
      usage.in_connection = true;
    } else {
      ++usage.reads;
    }
  }
}

}  // namespace vlog_linter::signals

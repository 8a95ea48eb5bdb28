/*
 * Carries a port operation from naming its module to a checked edit. An operation resolves its
 * target with locate_module, has parsed_spelling fill the shared trees with each source that may
 * mention the module, and collects edits and expected signatures in a Plan. finish then settles
 * the edits, has the splice verified, compares the resulting signatures with the expected ones and
 * asks about ambiguous headers. Sources are plain indices into the scope throughout and become
 * paths only in the finished result. Each failure returns a refusal in place of a partial edit.
 */
#include "vlog_refactor/ports/model.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "vlog_parser/parser/parse.h"
#include "vlog_refactor/check/guard.h"
#include "vlog_refactor/check/splice.h"
#include "vlog_refactor/check/word_search.h"
#include "vlog_refactor/ports/trees.h"
#include "vlog_semantic/path_order.h"

namespace vlog_refactor::ports {

namespace ast = vlog_parser::ast;
namespace model = vlog_semantic::model;
namespace ws = vlog_semantic::workspace;

vlog_parser::TolerantParse tolerant_tree(std::string_view text) {
  return vlog_parser::parse_source_tolerant(std::make_shared<const std::string>(text));
}

std::uint32_t line_of(const vlog_parser::line_index::LineIndex& lines, std::uint32_t offset) {
  return lines.line_col(std::min(offset, lines.len())).first;
}

namespace {

// Positional connections have no names, yet each still yields an empty string, so comparing two
// shapes notices a changed count: three ordered entries give three empty strings.
std::vector<std::string> connection_names(const ast::Connections& connections) {
  std::vector<std::string> out;
  if (const auto* named = std::get_if<ast::connections::Named>(&connections)) {
    for (const ast::Connection& c : named->entries) out.emplace_back(c.name);
  } else {
    out.resize(std::get<ast::connections::Ordered>(connections).entries.size());
  }
  return out;
}

}  // namespace

// Merging into the existing entry matters beyond tidiness: settle looks for overlaps within one
// entry at a time, so a second entry for the same source would escape that check.
void Plan::add(std::uint32_t source, std::vector<TextEdit> added) {
  if (added.empty()) return;
  for (EditGroup& group : edits) {
    if (group.first != source) continue;
    group.second.insert(group.second.end(), std::make_move_iterator(added.begin()),
                        std::make_move_iterator(added.end()));
    return;
  }
  edits.emplace_back(source, std::move(added));
}

// Descends while the offset lies in an item's half-open range, letting an inner answer replace the
// outer one. With module A at [0,100) holding B at [20,60), offset 30 gives B and offset 60 gives
// A. A package contributes no name itself, so an offset in a package but outside its modules gives
// nullopt.
std::optional<std::string> module_at(ast::List<ast::Item> items, std::uint32_t offset) {
  std::optional<std::string> answer;
  for (const ast::Item& item : items) {
    if (!(item.range.start <= offset && offset < item.range.end)) continue;
    if (const auto* p = ast::get_if<ast::item::Package>(item.kind)) {
      if (auto inner = module_at(p->items, offset)) answer = std::move(inner);
    } else if (const auto* m = ast::get_if<ast::item::Module>(item.kind)) {
      answer = std::string(m->name);
      if (auto inner = module_at(m->items, offset)) answer = std::move(inner);
    }
  }
  return answer;
}

bool spells(std::string_view text, const ast::Expr* expr, std::string_view word) {
  // A range that is reversed or runs past the text answers false, which also keeps the subtraction
  // below from wrapping around and substr from throwing.
  if (expr == nullptr || expr->range.end > text.size() || expr->range.start > expr->range.end) return false;
  return scope::contains_word(text.substr(expr->range.start, expr->range.end - expr->range.start), word);
}

std::string not_in_scope(std::string_view path) {
  return fmt::format(
      "{} is not one of the files tarvek indexes; nothing outside the project scope can be refactored.",
      scope::display(path));
}

// A position is first turned into a name, and both kinds of target then go through the same
// lookup. A position inside one of two modules with the same name is therefore refused too,
// although the position alone would tell them apart.
Refusable<LocatedModule> locate_module(scope::Scope& scope, const ModuleTarget& target, Trees* trees) {
  std::string name;
  if (const auto* at = std::get_if<module_target::At>(&target)) {
    const std::optional<std::uint32_t> source = scope.index_of(at->path);
    if (!source) return support::fail(not_in_scope(at->path));
    // Used only when the caller lends no trees; the name is copied out as a string, so it outlives
    // this local parse.
    Trees made_here;
    Trees& parses = trees != nullptr ? *trees : made_here;
    std::optional<std::string> found = module_at(parses.of(scope.sources()[*source].text).items, at->offset);
    if (!found) return support::fail(std::string("there is no module declaration at this position."));
    name = std::move(*found);
  } else {
    name = std::get<module_target::Named>(target).name;
  }
  const ws::WorkspaceIndex& index = scope.index();
  const ws::Def* def = nullptr;
  std::size_t count = 0;
  if (const auto it = index.defs.find(name); it != index.defs.end()) {
    for (const ws::Def& d : it->second) {
      // Other kinds of definition may share the name and do not count towards ambiguity. The
      // pointer keeps the last module seen, which is the sole one once the count checks below have
      // passed.
      if (d.kind != model::SymbolKind::Module) continue;
      def = &d;
      ++count;
    }
  }
  if (count == 0) return support::fail(fmt::format("tarvek indexes no module named `{}`.", name));
  if (count >= 2) {
    return support::fail(
        fmt::format("`{}` is declared in more than one indexed file; tarvek will not guess which module's "
                    "ports these are.",
                    name));
  }
  std::optional<std::uint32_t> source;
  // The workspace index and the scope number files separately, so the definition's file is
  // translated through its path.
  if (ws::index(def->file) < index.files.size()) source = scope.index_of(index.files[ws::index(def->file)]);
  if (!source) return support::fail(fmt::format("`{}`'s declaring file is not in scope.", name));
  return LocatedModule{std::move(name), *source};
}

std::vector<std::uint32_t> parsed_spelling(scope::Scope& scope, std::string_view name, Trees& trees) {
  const check::WordSearch search(name);
  std::vector<std::uint32_t> out = scope.passing(
      fmt::format("spells {}", name), [&](std::string_view text) { return search.spelled_in(text); },
      trees.pool());
  std::vector<std::string_view> texts;
  texts.reserve(out.size());
  for (const std::uint32_t s : out) texts.push_back(scope.sources()[s].text);
  // The parses come from the scope's cache, which keeps them for unchanged texts.
  const std::vector<std::size_t> missing = trees.missing(texts);
  // The lists run in parallel: missing holds positions in texts, which are also positions in out.
  // With out {2, 5, 9} and missing {0, 2}, sources 2 and 9 are parsed, and the second parse is
  // adopted under texts[2].
  std::vector<std::uint32_t> unparsed;
  unparsed.reserve(missing.size());
  for (const std::size_t k : missing) unparsed.push_back(out[k]);
  std::vector<std::shared_ptr<const scope::Parsed>> parsed = scope.parses(unparsed, trees.pool());
  for (std::size_t i = 0; i < missing.size(); ++i) trees.adopt(texts[missing[i]], std::move(parsed[i]));
  return out;
}

std::vector<DeclaredPort> declared_ports(const ast::item::Module& module) {
  std::vector<DeclaredPort> out;
  if (const auto* ansi = std::get_if<ast::port_list::Ansi>(&module.ports)) {
    for (const ast::AnsiPort& p : ansi->ports) out.push_back({std::string(p.name), p.range});
  } else if (const auto* listed = std::get_if<ast::port_list::NonAnsi>(&module.ports)) {
    for (const ast::NonAnsiPort& p : listed->ports) out.push_back({std::string(p.name), p.range});
  }
  return out;
}

Shape shape(std::string_view text, std::string_view name) { return shape(tolerant_tree(text).file, name); }

Shape shape(const ast::SourceFile& file, std::string_view name) {
  Shape out;
  // Ports stay nullopt when the file does not declare the module, which compares unequal to the
  // empty list of a module declared without ports.
  if (const auto found = ast::find_module(file.items, name)) {
    std::vector<std::string> names;
    for (DeclaredPort& p : declared_ports(*found->first)) names.push_back(std::move(p.name));
    out.ports = std::move(names);
  }
  std::vector<const ast::Instantiation*> all;
  collect_instantiations(file.items, all);
  for (const ast::Instantiation* inst : all) {
    if (inst->module != name) continue;
    for (const ast::Instance& i : inst->instances) {
      out.instances.emplace_back(std::string(i.name), connection_names(i.connections));
    }
  }
  return out;
}

Refusable<std::vector<EditGroup>> settle(std::vector<EditGroup> edits) {
  for (auto& [source, list] : edits) {
    // Ordering equal starts by end puts an insertion at [5,5) before a deletion at [5,9); the
    // other way round, the check below would take them for an overlap. Stability keeps several
    // insertions at one offset in the order they were added.
    std::stable_sort(list.begin(), list.end(), [](const TextEdit& a, const TextEdit& b) {
      return a.range.start != b.range.start ? a.range.start < b.range.start : a.range.end < b.range.end;
    });
    // Comparing neighbours is enough: once each edit starts at or after the previous end, the ends
    // never decrease. [5,9) followed by [9,12) passes, while [5,9) followed by [8,8) is refused.
    for (std::size_t i = 1; i < list.size(); ++i) {
      if (list[i].range.start < list[i - 1].range.end) {
        return support::fail(std::string("two of the edits tarvek computed overlap, so it made none."));
      }
    }
  }
  std::stable_sort(edits.begin(), edits.end(),
                   [](const EditGroup& a, const EditGroup& b) { return a.first < b.first; });
  return edits;
}

// The plan is taken by value and used up. Its edits are moved into the settled list first, so
// every later step must read that list and not plan.edits.
Refusable<Finished> finish(scope::Scope& scope, Plan plan, std::string_view module, std::string_view action,
                           const Trees* trees) {
  if (plan.edits.empty()) return support::fail(fmt::format("tarvek found nothing to change for {}.", action));
  auto settled = settle(std::move(plan.edits));
  if (!settled) return support::fail(std::move(settled).error());
  const auto sources = scope.sources();
  for (const EditGroup& g : *settled) {
    if (scope.is_outside(g.first)) {
      return support::fail(fmt::format(
          "{} would edit {}, a header outside the files tarvek indexes, which tarvek never edits; no edits "
          "were made.",
          action, scope::display(sources[g.first].path)));
    }
  }
  // Stays empty without trees. Otherwise it hands the verification the parse already held for a
  // source's unedited text.
  check::UneditedFn unedited;
  if (trees != nullptr) {
    unedited = [&](std::uint32_t source) -> std::optional<check::Unedited> {
      if (source >= sources.size()) return std::nullopt;
      return trees->unedited(sources[source].text);
    };
  }
  // The verification parses every edited text; the signatures are read off those parses.
  std::vector<std::pair<std::uint32_t, ast::SourceFile>> edited;
  if (auto verified = check::verify_splice(scope, *settled, module, action, plan.placeholders, unedited,
                                           &edited, trees != nullptr ? trees->pool() : nullptr);
      !verified) {
    return support::fail(std::move(verified).error());
  }
  // Each signature is read side by side on the pool; the first file in plan
  // order that misses its own is the answer.
  std::vector<std::optional<Shape>> got(plan.shapes.size());
  support::for_each(trees != nullptr ? trees->pool() : nullptr, plan.shapes.size(), [&](std::size_t k) {
    const std::uint32_t source = plan.shapes[k].first;
    if (source >= sources.size()) return;
    const auto tree =
        std::find_if(edited.begin(), edited.end(), [&](const auto& t) { return t.first == source; });
    if (tree != edited.end()) {
      got[k] = shape(tree->second, module);
      return;
    }
    // Reached when the verification returned no parse for this source. The span stays empty if the
    // plan has no edits for it, and the shape is then read from the unchanged text.
    std::span<const TextEdit> edits;
    for (const EditGroup& g : *settled) {
      if (g.first == source) edits = g.second;
    }
    // If the edits cannot be applied, the slot stays empty and the operation is refused below.
    if (const std::optional<std::string> text = vlog_refactor::apply(sources[source].text, edits))
      got[k] = shape(*text, module);
  });
  for (std::size_t k = 0; k < plan.shapes.size(); ++k) {
    const auto& [source, expected] = plan.shapes[k];
    if (source >= sources.size()) {
      return support::fail(fmt::format("tarvek could not re-read a file it edited for {}.", action));
    }
    if (!got[k] || *got[k] != expected) {
      return support::fail(
          fmt::format("{} would not leave {} with the signature tarvek intended; no edits were made.", action,
                      scope::display(sources[source].path)));
    }
  }
  // A header the edits or the module's instances reach that another file
  // may stand in for would leave the design reading the other one unedited.
  // Asked last: what holds the edit back inside the design is read first.
  std::vector<std::uint32_t> touched;
  for (const EditGroup& g : *settled) touched.push_back(g.first);
  const std::string_view names[] = {module};
  if (auto refused = check::refuse_ambiguous_header(scope, touched, names, check::Spelled::Anywhere, action,
                                                    "no edits were made."))
    return support::fail(std::move(*refused));
  if (!plan.port.empty()) {
    const std::string_view port[] = {plan.port};
    // No touched sources are passed here, since the call above already asked about them; this one
    // concerns only headers that spell the port.
    if (auto refused = check::refuse_ambiguous_header(scope, {}, port, check::Spelled::Unselected, action,
                                                      "no edits were made."))
      return support::fail(std::move(*refused));
  }
  Finished out;
  // Moves the edit lists out of the settled groups, so it must follow every check that reads them.
  // Paths are copied into strings because the result may outlive the scope.
  for (auto& [source, edits] : *settled) {
    if (source >= sources.size()) {
      return support::fail(fmt::format("tarvek could not name one of the files it edited for {}.", action));
    }
    out.edit.edits.emplace_back(std::string(sources[source].path), std::move(edits));
  }
  // The groups arrive in source index order, which need not agree with the path order that callers
  // are promised.
  std::stable_sort(out.edit.edits.begin(), out.edit.edits.end(),
                   [](const auto& a, const auto& b) { return ws::compare_paths(a.first, b.first) < 0; });
  out.edit.notes = std::move(plan.notes);
  out.instantiations = plan.instantiations;
  return out;
}

}  // namespace vlog_refactor::ports

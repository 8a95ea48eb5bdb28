/*
 * Builds call-hierarchy answers in which modules are the callables and their instantiations are
 * the calls. Incoming calls are gathered for several names in one pass over the instantiation
 * sites of the indexed files, followed by open documents the index does not cover. Outgoing calls
 * are read from the parse of the requested module's file, and each module name found there is
 * resolved through the workspace index to its declaration. In both directions an open document's
 * text takes the place of the file on its path, and a macro invocation counts as a call to each
 * module the macro may write.
 */
#include "tarvek_server/engines/hierarchy.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "tarvek_server/engines/macro_writes.h"
#include "tarvek_server/protocol/results.h"
#include "tarvek_server/protocol/uri.h"
#include "vlog_parser/lexer/defines.h"
#include "vlog_parser/lexer/line_index.h"
#include "vlog_parser/parser/parse.h"
#include "vlog_parser/tree/instantiations.h"

namespace tarvek_server::hierarchy {

namespace ast = vlog_parser::ast;
using vlog_parser::span::TextRange;

namespace {

constexpr int kModuleKind = 2;

json::Json ranges_json(const std::vector<convert::Range>& ranges) {
  // Starting from an explicit array makes an empty list come out as [] and not as null.
  json::Json out = json::Json::array();
  for (const convert::Range& r : ranges) out.push_back(protocol::to_json(r));
  return out;
}

bool position_less(const convert::Position& a, const convert::Position& b) {
  return a.line != b.line ? a.line < b.line : a.character < b.character;
}

// Each distinct non-empty name requested, with the list that collects its calls.
using Slots = std::unordered_map<std::string_view, std::size_t>;

// The requested slots each macro may write an instance of, read once per macro.
class MacroSlots {
 public:
  // Keeps a reference to `slots`, which must outlive this object and be completely filled before
  // the first lookup, because each macro's result is cached.
  MacroSlots(const vlog_semantic::workspace::WorkspaceIndex& index, const Slots& slots)
      : macros_(index), slots_(slots) {}

  // The slots of the requested names that `macro` (without its backtick) may write, ascending.
  const std::vector<std::size_t>& of(std::string_view macro) {
    // The empty entry made here is filled in place below, so a macro that writes none of the
    // requested names is also remembered and not read again. References to map values survive
    // later insertions, so lists handed out earlier stay valid.
    const auto [it, fresh] = known_.try_emplace(std::string(macro));
    if (!fresh) return it->second;
    for (const std::string& word : macros_.words(macro)) {
      if (const auto slot = slots_.find(word); slot != slots_.end()) it->second.push_back(slot->second);
    }
    std::sort(it->second.begin(), it->second.end());
    return it->second;
  }

 private:
  macro_writes::MacroWrites macros_;
  const Slots& slots_;
  std::unordered_map<std::string, std::vector<std::size_t>> known_;
};

// The requested slots a site calls: its module's, or, for a macro's
// invocation, those of every requested name the macro may write.
std::span<const std::size_t> slots_of(const sites::Site& site, const Slots& slots, MacroSlots& macros,
                                      std::size_t& own) {
  // A module name with a leading backtick is a macro use: "`CELL" is looked up as "CELL" and may
  // yield several slots.
  if (site.module.starts_with('`')) return macros.of(std::string_view(site.module).substr(1));
  const auto slot = slots.find(site.module);
  if (slot == slots.end()) return {};
  // The one-element result points at the caller's `own`, so it holds only until the next call
  // overwrites that variable.
  own = slot->second;
  return {&own, 1};
}

// The calls one source's sites make to the requested names: one call per
// name and caller, callers in order of their first site of that name.
void callers_in(std::string_view path, const sites::FileSites& file, const Slots& slots, MacroSlots& macros,
                std::vector<std::vector<IncomingCall>>& out) {
  struct Open {
    std::size_t slot;
    std::uint32_t caller;
    std::size_t call;  // index into out[slot]
  };
  // Calls already started for this file, keyed by slot and caller. Positions in out[slot] are kept
  // instead of pointers because push_back may move the elements.
  std::vector<Open> open;
  std::optional<std::string> file_uri;
  std::size_t own = 0;
  for (const sites::Site& site : file.sites) {
    for (const std::size_t slot : slots_of(site, slots, macros, own)) {
      // The URI is made only once a site matches, so files without a requested call skip the
      // conversion. A path that has no URI ends the whole file, since no caller item could be
      // built for it.
      if (!file_uri) {
        file_uri = uri::path_to_uri(path);
        if (!file_uri) return;
      }
      auto found = std::find_if(open.begin(), open.end(),
                                [&](const Open& o) { return o.slot == slot && o.caller == site.caller; });
      // The first site of a slot and caller opens a call and later ones only add a range: two
      // instances of one requested module inside the same caller give one call with two ranges.
      if (found == open.end()) {
        const sites::Caller& caller = file.callers[site.caller];
        out[slot].push_back(
            IncomingCall{Item{caller.name, *file_uri, caller.item_range, caller.selection}, {}});
        found = open.insert(open.end(), Open{slot, site.caller, out[slot].size() - 1});
      }
      out[slot][found->call].from_ranges.push_back(site.range);
    }
  }
}

// The open documents with a path, whose current text stands in for the
// indexed one; a path opened under two URIs counts with the later URI's text,
// as in the workspace's sources.
class Live {
 public:
  // Stores pointers into the workspace's documents, so the workspace must outlive this object and
  // keep its documents unchanged meanwhile.
  explicit Live(const state::Workspace& workspace) {
    for (const auto& [u, d] : workspace.documents) {
      if (d.path) documents_.push_back(&d);
    }
    used_.assign(documents_.size(), false);
  }

  // The document standing in for the file at `path`, if any.
  const state::Document* of(std::string_view path) {
    const std::size_t k = winner(path);
    if (k == documents_.size()) return nullptr;
    // The mark is what keeps the document out of unused(), so every indexed path has to be asked
    // for before unused() is called.
    used_[k] = true;
    return documents_[k];
  }

  // The documents that stood in for no indexed file, each path once.
  std::vector<const state::Document*> unused() const {
    std::vector<const state::Document*> out;
    for (std::size_t k = 0; k < documents_.size(); ++k) {
      // Only the winning document of a path is ever marked, so the winner test is needed too: if
      // documents 0 and 1 share a path, 1 wins and 0 is left out whether or not 1 was used.
      if (!used_[k] && winner(*documents_[k]->path) == k) out.push_back(documents_[k]);
    }
    return out;
  }

 private:
  std::size_t winner(std::string_view path) const {
    // Counts down so that the last match wins. The test happens before the decrement, so index 0
    // is still visited and the unsigned counter is never used after wrapping.
    for (std::size_t k = documents_.size(); k-- > 0;) {
      if (state::same_path(*documents_[k]->path, path)) return k;
    }
    return documents_.size();
  }

  std::vector<const state::Document*> documents_;
  std::vector<bool> used_;
};

}  // namespace

json::Json to_json(const Item& item) {
  return {{"name", item.name},
          {"kind", kModuleKind},
          {"uri", item.uri},
          {"range", protocol::to_json(item.range)},
          {"selectionRange", protocol::to_json(item.selection)}};
}

json::Json to_json(const IncomingCall& call) {
  return {{"from", to_json(call.from)}, {"fromRanges", ranges_json(call.from_ranges)}};
}

json::Json to_json(const OutgoingCall& call) {
  return {{"to", to_json(call.to)}, {"fromRanges", ranges_json(call.from_ranges)}};
}

std::optional<Item> item(std::string uri, const convert::Positions& positions, const ast::ModuleDecl& decl) {
  const TextRange name = decl.module->name_range;
  if (name.start == name.end) return std::nullopt;
  // The protocol wants the selection range inside the full range. A name at 17..20 in a
  // declaration at 10..50 keeps the declaration's range; a name at 60..63 lies outside it, so the
  // name's range then serves as both.
  const bool holds = decl.range.start <= name.start && name.end <= decl.range.end;
  return Item{std::string(decl.module->name), std::move(uri), positions.range(holds ? decl.range : name),
              positions.range(name)};
}

// Calls `visit` at most once, before returning, and tells whether it did. An open document at the
// path is preferred; otherwise the workspace's text is parsed, and a path with no text gives
// false.
bool with_parse(const state::Workspace& workspace, std::string_view path,
                const std::function<void(const Parsed&)>& visit) {
  for (const auto& [u, d] : workspace.documents) {
    if (!d.path || !state::same_path(*d.path, path)) continue;
    visit(Parsed{d.file, d.positions()});
    return true;
  }
  std::shared_ptr<const std::string> text = workspace.shared_text_of(path).text;
  if (!text) return false;
  const auto parsed = workspace.parsed(std::string(path), std::move(text));
  visit(Parsed{parsed->file, parsed->positions()});
  return true;
}

// Visits once per matching definition, not once per file, so a file with two definitions of the
// kind is visited twice. Definitions whose file number lies outside the index, whose path has no
// URI or whose text is unavailable are skipped.
void for_each_defining_file(const state::Workspace& workspace,
                            std::span<const vlog_semantic::workspace::Def> defs,
                            vlog_semantic::model::SymbolKind kind, const DefiningFileFn& visit) {
  const auto& files = workspace.index().files;
  for (const vlog_semantic::workspace::Def& def : defs) {
    if (def.kind != kind) continue;
    const std::uint32_t id = vlog_semantic::workspace::index(def.file);
    if (id >= files.size()) continue;
    std::optional<std::string> file_uri = uri::path_to_uri(files[id]);
    if (!file_uri) continue;
    // Moving the URI out inside the lambda is sound only because with_parse calls it at most once.
    with_parse(workspace, files[id], [&](const Parsed& parsed) { visit(std::move(*file_uri), parsed, def); });
  }
}

// Turns index entries into items by finding each one again in the parsed file by name and name
// range. An entry that is not found there, or whose name is empty, adds nothing, so the result can
// be shorter than `defs`.
std::vector<Item> declarations_of(const state::Workspace& workspace, std::string_view name,
                                  const std::vector<vlog_semantic::workspace::Def>& defs) {
  std::vector<Item> out;
  for_each_defining_file(
      workspace, defs, vlog_semantic::model::SymbolKind::Module,
      [&](std::string file_uri, const Parsed& parsed, const vlog_semantic::workspace::Def& def) {
        const auto found = ast::find_module(parsed.file.items, name, def.name_range);
        if (!found) return;
        const ast::ModuleDecl decl{found->first, found->second};
        if (auto made = item(std::move(file_uri), parsed.positions(), decl)) out.push_back(std::move(*made));
      });
  return out;
}

// The result runs parallel to `names`: entry i holds the callers of names[i], and an empty name
// keeps an empty list.
std::vector<std::vector<IncomingCall>> callers_of_each(const state::Workspace& workspace,
                                                       std::span<const std::string> names) {
  std::vector<std::vector<IncomingCall>> out(names.size());
  Slots slots;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The keys are views into `names`. A repeated name keeps its first index: for {"a", "b", "a"}
    // the calls to "a" are collected in slot 0 alone, and entry 2 is filled from it at the end.
    if (!names[i].empty()) slots.try_emplace(names[i], i);
  }
  if (slots.empty()) return out;

  Live live(workspace);
  MacroSlots macros(workspace.index(), slots);
  for (const std::string& path : workspace.index().files) {
    // An open document's current sites replace the stored ones. A file that is neither open nor
    // has stored sites contributes nothing.
    if (const state::Document* d = live.of(path)) {
      callers_in(path, sites::sites_of(d->file, d->positions()), slots, macros, out);
    } else if (const sites::FileSites* file = workspace.sites.find(path)) {
      callers_in(path, *file, slots, macros, out);
    }
  }
  // Documents opened since the last rebuild are sources too.
  for (const state::Document* d : live.unused()) {
    callers_in(*d->path, sites::sites_of(d->file, d->positions()), slots, macros, out);
  }

  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty()) continue;
    const std::size_t first = slots.at(names[i]);
    // The first index is always smaller than i, so the list copied here has already been sorted.
    if (first != i) {
      out[i] = out[first];
      continue;
    }
    // Orders callers by URI and then by where their names stand. Callers that tie keep the order
    // in which they were collected.
    std::stable_sort(out[i].begin(), out[i].end(), [](const IncomingCall& a, const IncomingCall& b) {
      if (a.from.uri != b.from.uri) return a.from.uri < b.from.uri;
      return position_less(a.from.selection.start, b.from.selection.start);
    });
  }
  return out;
}

namespace {

// The outgoing calls of the declaration that `requested` names in `parsed`.
std::vector<OutgoingCall> outgoing_from(const state::Workspace& workspace, const Parsed& parsed,
                                        const params::HierarchyItem& requested) {
  const convert::Positions positions = parsed.positions();
  const std::uint32_t start = positions.offset(requested.selection_range.start);
  // Keeps the range from being inverted when the requested end lies before the start: offsets 40
  // and 30 become 40..40.
  const std::uint32_t end = std::max(start, positions.offset(requested.selection_range.end));
  const auto found = ast::find_module(parsed.file.items, requested.name, TextRange{start, end});
  if (!found) return {};

  const auto& defs = workspace.index().defs;
  // Keeps only the macro words that the index knows as modules, since a macro's words need not be
  // module names. Directly instantiated names skip this test and are checked when they are
  // resolved below.
  const auto is_module = [&](std::string_view name) {
    const auto def = defs.find(name);
    return def != defs.end() && std::any_of(def->second.begin(), def->second.end(), [](const auto& d) {
             return d.kind == vlog_semantic::model::SymbolKind::Module;
           });
  };
  // Each instantiation's module, and each module a macro invoked there may
  // write an instance of, by where it is written.
  struct Call {
    std::uint32_t at;
    std::string_view module;
    TextRange range;
  };
  std::vector<Call> calls;
  macro_writes::MacroWrites macros(workspace.index());
  const auto written_by = [&](std::string_view invocation, TextRange range) {
    const std::string_view macro = vlog_parser::defines::directive_word(invocation);
    std::vector<std::string_view> modules;
    for (const std::string& word : macros.words(macro)) {
      if (is_module(word)) modules.push_back(word);
    }
    // All modules of one invocation share the same start, and the later sort is stable, so this
    // alphabetical order is the one they keep in the answer.
    std::sort(modules.begin(), modules.end());
    for (const std::string_view m : modules) calls.push_back(Call{range.start, m, range});
  };
  std::vector<ast::EnclosedInstantiation> entries;
  ast::collect_instantiations(found->first->items, std::nullopt, entries);
  for (const ast::EnclosedInstantiation& e : entries) {
    if (e.decl) continue;  // inside a nested declaration: that one's call
    const ast::Instantiation& inst = *e.instantiation;
    if (inst.module.starts_with('`')) {
      written_by(inst.module, inst.module_range);
    } else {
      calls.push_back(Call{inst.module_range.start, inst.module, inst.module_range});
    }
  }
  std::vector<ast::EnclosedMacroCall> invoked;
  ast::collect_item_macro_calls(found->first->items, std::nullopt, invoked);
  for (const ast::EnclosedMacroCall& c : invoked) {
    if (c.decl) continue;
    const std::string_view text = c.call->text.text;
    const std::uint32_t from = c.call->text.range.start;
    // The added 1 covers the backtick, so the range spans the macro's name without its arguments:
    // "`CELL(a)" at offset 100 gives 100..105.
    const auto name_end =
        from + static_cast<std::uint32_t>(1 + vlog_parser::defines::directive_word(text).size());
    written_by(text, TextRange{from, name_end});
  }
  // Instantiations and macro calls were collected in two separate passes; sorting by start offset
  // merges them into source order.
  std::stable_sort(calls.begin(), calls.end(), [](const Call& a, const Call& b) { return a.at < b.at; });
  // Names in order of first appearance, each with its instantiations.
  std::vector<std::pair<std::string_view, std::vector<convert::Range>>> groups;
  // Calls to a, b and a again become two groups, a with two ranges and b with one.
  for (const Call& c : calls) {
    auto g = std::find_if(groups.begin(), groups.end(),
                          [&](const auto& group) { return group.first == c.module; });
    if (g == groups.end()) g = groups.insert(groups.end(), {c.module, {}});
    g->second.push_back(positions.range(c.range));
  }

  std::vector<OutgoingCall> out;
  for (auto& [name, ranges] : groups) {
    const auto found = defs.find(name);
    if (found == defs.end()) continue;
    std::vector<Item> targets = declarations_of(workspace, name, found->second);
    // A call is reported only when its name leads to exactly one declaration. A module declared
    // twice, or one whose declaration can't be found again, is left out along with its ranges.
    if (targets.size() == 1) out.push_back(OutgoingCall{std::move(targets.front()), std::move(ranges)});
  }
  return out;
}

}  // namespace

// Looks for an open document under the requested URI first, and only then converts the URI to a
// path for with_parse. A URI with no path, a file without text or a module that is not found
// leaves the list empty.
std::vector<OutgoingCall> outgoing(const state::Workspace& workspace,
                                   const params::HierarchyItem& requested) {
  std::vector<OutgoingCall> out;
  const auto answer = [&](const Parsed& parsed) { out = outgoing_from(workspace, parsed, requested); };
  if (const state::Document* d = workspace.document(requested.uri)) {
    answer(Parsed{d->file, d->positions()});
  } else if (const std::optional<std::string> path = uri::uri_to_path(requested.uri)) {
    with_parse(workspace, *path, answer);
  }
  return out;
}

}  // namespace tarvek_server::hierarchy

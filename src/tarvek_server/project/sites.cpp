/*
 * Turns a parsed file into its list of instantiation sites and the declarations that hold them.
 * Entries are first gathered from the tree as views and byte ranges, then converted to owned
 * strings and protocol positions, with each site pointing to its caller by index. The table at the
 * end keeps these results by path.
 */
#include "tarvek_server/project/sites.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <utility>

#include "vlog_parser/lexer/defines.h"
#include "vlog_parser/lexer/line_index.h"
#include "vlog_parser/tree/instantiations.h"

namespace tarvek_server::sites {

namespace ast = vlog_parser::ast;

namespace {

bool holds(TextRange outer, TextRange inner) { return outer.start <= inner.start && inner.end <= outer.end; }

// The index of the caller for `decl`, added on its first site.
std::uint32_t caller_of(const ast::ModuleDecl& decl, const convert::Positions& positions,
                        std::vector<Caller>& callers) {
  // Searches from the back because sites come in text order, so the caller wanted is usually the
  // one added last. The decrement inside the test lets the unsigned index stop at 0 without
  // wrapping into the body.
  for (std::uint32_t i = static_cast<std::uint32_t>(callers.size()); i-- > 0;) {
    if (callers[i].range.start == decl.range.start && callers[i].range.end == decl.range.end) return i;
  }
  const TextRange name = decl.module->name_range;
  callers.push_back(Caller{std::string(decl.module->name), decl.range,
                           positions.range(holds(decl.range, name) ? decl.range : name),
                           positions.range(name)});
  return static_cast<std::uint32_t>(callers.size() - 1);
}

}  // namespace

namespace {

// One site before its positions are converted: the module as written (a
// macro's invocation, backtick included, for an instance a macro may write)
// and its range.
struct Entry {
  ast::ModuleDecl decl;
  // Borrows from the parsed file, which must outlive the entry; sites_from makes the copy that is
  // kept.
  std::string_view module;
  TextRange range;
};

// An empty name range marks a declaration without a name.
bool named(const std::optional<ast::ModuleDecl>& decl) {
  return decl && decl->module->name_range.start != decl->module->name_range.end;
}

// The instantiations and the macro invocations standing as items that have
// a site: inside a named declaration; in text order.
std::vector<Entry> entries_of(const ast::SourceFile& file) {
  std::vector<ast::EnclosedInstantiation> instantiations;
  ast::collect_instantiations(file.items, std::nullopt, instantiations);
  std::vector<ast::EnclosedMacroCall> calls;
  ast::collect_item_macro_calls(file.items, std::nullopt, calls);
  std::vector<Entry> entries;
  entries.reserve(instantiations.size());
  for (const ast::EnclosedInstantiation& e : instantiations) {
    if (named(e.decl))
      entries.push_back(Entry{*e.decl, e.instantiation->module, e.instantiation->module_range});
  }
  for (const ast::EnclosedMacroCall& c : calls) {
    if (!named(c.decl)) continue;
    const std::string_view text = c.call->text.text;
    // The added 1 is the backtick: "`MK(a)" gives "`MK", and a call starting at offset 100 gets
    // the range 100 to 103.
    const std::string_view macro = text.substr(0, 1 + vlog_parser::defines::directive_word(text).size());
    const std::uint32_t start = c.call->text.range.start;
    entries.push_back(Entry{*c.decl, macro, {start, start + static_cast<std::uint32_t>(macro.size())}});
  }
  // The calls were appended after all instantiations, so the two runs must be merged by offset.
  // Without calls the order is left as collected.
  if (!calls.empty()) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.range.start < b.range.start; });
  }
  return entries;
}

FileSites sites_from(const std::vector<Entry>& entries, const convert::Positions& positions) {
  FileSites out;
  out.sites.reserve(entries.size());
  for (const Entry& e : entries) {
    // An index stays right when a later site makes the callers vector grow, where a pointer would
    // not.
    const std::uint32_t caller = caller_of(e.decl, positions, out.callers);
    out.sites.push_back(Site{std::string(e.module), caller, positions.range(e.range)});
  }
  return out;
}

}  // namespace

FileSites sites_of(const ast::SourceFile& file) {
  const std::vector<Entry> entries = entries_of(file);
  // Leaves before the line tables are built, and before a null text would be dereferenced.
  if (entries.empty() || !file.text) return {};
  const std::string_view text = *file.text;
  const vlog_parser::line_index::LineIndex lines(text);
  const convert::LineTable table(text);
  return sites_from(entries, convert::Positions(text, lines, table));
}

FileSites sites_of(const ast::SourceFile& file, const convert::Positions& positions) {
  return sites_from(entries_of(file), positions);
}

void Table::put(std::string path, FileSites sites) {
  // A file without sites gets no entry, and any earlier one is dropped, so find answers null for
  // it just as for an unknown path.
  if (sites.sites.empty()) {
    files_.erase(path);
    return;
  }
  files_.insert_or_assign(std::move(path), std::move(sites));
}

void Table::keep_only(std::span<const std::string> paths) {
  // The set holds views into `paths`, which saves copying them and is sound because the set ends
  // with this call.
  std::unordered_set<std::string_view> kept(paths.begin(), paths.end());
  std::erase_if(files_, [&](const auto& entry) { return !kept.contains(entry.first); });
}

const FileSites* Table::find(std::string_view path) const {
  // The transparent hash and equality let the view be looked up without building a string.
  const auto it = files_.find(path);
  return it == files_.end() ? nullptr : &it->second;
}

}  // namespace tarvek_server::sites

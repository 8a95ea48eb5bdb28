#include "vlog_formatter/internal/disputed.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "support/unicode.h"
#include "vlog_parser/lexer/built_names.h"
#include "vlog_parser/lexer/macro_text.h"

namespace vlog_formatter::disputed {

namespace {

using vlog_parser::macro_text::MacroItem;
using vlog_parser::macro_text::MacroText;

// One `define of the text: its name, whether tools read it differently,
// the macros its text invokes, and the names it builds by pasting or takes
// from a parameter (each may be any macro its pieces can spell).
struct Definition {
  std::string_view name;
  bool disputed = false;
  std::vector<std::string_view> invokes;
  std::vector<vlog_parser::macro_text::Invoked> built;
  std::vector<std::string_view> parameters;
};

// The names of the parameters of the definition whose name ends at `at`.
std::vector<std::string_view> parameters_at(std::string_view text, std::size_t at) {
  std::vector<std::string_view> out;
  if (at >= text.size() || text[at] != '(') return out;
  const auto listed = vlog_parser::macro_text::arguments_at(text, at);
  if (!listed) return out;
  for (const std::string_view p : *listed) out.push_back(support::trim(p.substr(0, p.find('='))));
  return out;
}

// What one reading of a text finds: its definitions and the uses outside them.
struct Read {
  std::vector<Definition> definitions;
  std::vector<Use> uses;
};

Use use_of(std::string_view text, const MacroItem& item) {
  Use out{static_cast<std::uint32_t>(item.start), static_cast<std::uint32_t>(item.end), item.invoked.written};
  if (item.end < text.size() && text[item.end] == '(') {
    const std::string_view extent = vlog_parser::macro_text::invocation_extent(text.substr(item.start));
    out.end = static_cast<std::uint32_t>(item.start + extent.size());
  }
  return out;
}

Read read(std::string_view text) {
  Read out;
  MacroText reading(text);
  std::optional<std::size_t> open;  // the definition whose text the reading is in
  for (std::optional<MacroItem> item = reading.next(); item; item = reading.next()) {
    if (!item->in_define) open.reset();
    if (item->kind == MacroItem::Kind::Directive && item->word == "define" && !item->in_define) {
      if (!item->name.empty()) {
        out.definitions.push_back({item->name, false, {}, {}, parameters_at(text, item->end)});
        open = out.definitions.size() - 1;
      }
      continue;
    }
    if (open) {
      Definition& d = out.definitions[*open];
      d.disputed = d.disputed || item->disputed;
      if (item->kind != MacroItem::Kind::Invocation) continue;
      const std::string_view written = item->invoked.written;
      // A parameter invoked as the whole name invokes what it takes.
      if (item->invoked.built() ||
          std::find(d.parameters.begin(), d.parameters.end(), written) != d.parameters.end()) {
        d.built.push_back(item->invoked);
      } else {
        d.invokes.push_back(written);
      }
    } else if (item->kind == MacroItem::Kind::Invocation && !item->in_define && !item->invoked.built()) {
      out.uses.push_back(use_of(text, *item));
    }
  }
  return out;
}

// The names of the disputed definitions and of those that invoke one, at
// any depth: a use of either pastes the disputed text.
std::unordered_set<std::string_view> disputed_names(const std::vector<Definition>& definitions,
                                                    std::span<const std::string> elsewhere) {
  std::unordered_set<std::string_view> out;
  std::vector<std::string_view> pending;
  for (const std::string& name : elsewhere) {
    if (out.insert(name).second) pending.push_back(name);
  }
  std::unordered_map<std::string_view, std::vector<std::string_view>> invokers;
  for (const Definition& d : definitions) {
    if (d.disputed && out.insert(d.name).second) pending.push_back(d.name);
    for (const std::string_view invoked : d.invokes) invokers[invoked].push_back(d.name);
  }
  while (!pending.empty()) {
    const std::string_view name = pending.back();
    pending.pop_back();
    // A name built from what the parameters take invokes each disputed
    // macro its pieces can spell.
    for (const Definition& d : definitions) {
      if (d.built.empty() || out.contains(d.name)) continue;
      const bool spells = std::any_of(d.built.begin(), d.built.end(), [&](const auto& built) {
        return vlog_parser::macro_text::may_spell(built, d.parameters, name);
      });
      if (spells && out.insert(d.name).second) pending.push_back(d.name);
    }
    const auto found = invokers.find(name);
    if (found == invokers.end()) continue;
    for (const std::string_view invoker : found->second) {
      if (out.insert(invoker).second) pending.push_back(invoker);
    }
  }
  return out;
}

// Whether `text` holds a line a backslash continues or the quote a
// definition writes: without either, no definition in it is disputed.
bool may_dispute(std::string_view text) {
  if (text.find("`\"") != std::string_view::npos) return true;
  for (std::size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at + 1)) {
    std::size_t next = at + 1;
    while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) ++next;
    if (next < text.size() && (text[next] == '\n' || text[next] == '\r')) return true;
  }
  return false;
}

}  // namespace

std::vector<Use> uses(std::string_view text, std::span<const std::string> elsewhere) {
  // Most texts define nothing tools read differently: a look for a
  // continued line, then a reading that keeps nothing, tell so.
  if (elsewhere.empty()) {
    if (!may_dispute(text)) return {};
    MacroText first(text);
    bool any = false;
    for (std::optional<MacroItem> item = first.next(); item && !any; item = first.next())
      any = item->disputed;
    if (!any) return {};
  }
  Read found = read(text);
  const std::unordered_set<std::string_view> names = disputed_names(found.definitions, elsewhere);
  std::erase_if(found.uses, [&](const Use& u) { return !names.contains(u.macro); });
  return std::move(found.uses);
}

std::string_view rest_of_line(std::string_view text, const Use& use) {
  const std::size_t from = std::min<std::size_t>(use.end, text.size());
  const std::size_t line_end = text.find('\n', from);
  return text.substr(from, line_end == std::string_view::npos ? std::string_view::npos : line_end - from);
}

}  // namespace vlog_formatter::disputed

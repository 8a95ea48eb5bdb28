#include "vlog_refactor/check/unread.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "support/unicode.h"
#include "vlog_parser/lexer/macro_text.h"
#include "vlog_refactor/scope/include_directive.h"
#include "vlog_refactor/scope/macro_index.h"

namespace vlog_refactor::check {

using vlog_parser::macro_text::each_invoked;
using vlog_parser::macro_text::Invoked;

bool needs_no_definition(std::string_view word) {
  // Sorted, for the binary search: the macros the language defines, the
  // directives of the standard, and the older tools' directives, which the
  // lexer leaves as macro uses and which paste nothing.
  static constexpr std::string_view kWords[] = {
      "SV_COV_ASSERTION",
      "SV_COV_CHECK",
      "SV_COV_ERROR",
      "SV_COV_FSM_STATE",
      "SV_COV_HIER",
      "SV_COV_MODULE",
      "SV_COV_NOCOV",
      "SV_COV_OK",
      "SV_COV_OVERFLOW",
      "SV_COV_PARTIAL",
      "SV_COV_RESET",
      "SV_COV_START",
      "SV_COV_STATEMENT",
      "SV_COV_STOP",
      "SV_COV_TOGGLE",
      "__FILE__",
      "__LINE__",
      "accelerate",
      "autoexpand_vectornets",
      "begin_keywords",
      "celldefine",
      "default_decay_time",
      "default_nettype",
      "default_trireg_strength",
      "define",
      "delay_mode_distributed",
      "delay_mode_path",
      "delay_mode_unit",
      "delay_mode_zero",
      "disable_portfaults",
      "else",
      "elsif",
      "enable_portfaults",
      "end_keywords",
      "endcelldefine",
      "endif",
      "endprotect",
      "endprotected",
      "error",
      "expand_vectornets",
      "ifdef",
      "ifndef",
      "include",
      "line",
      "noaccelerate",
      "noexpand_vectornets",
      "noremove_gatenames",
      "noremove_netnames",
      "nosuppress_faults",
      "nounconnected_drive",
      "pragma",
      "protect",
      "protected",
      "remove_gatenames",
      "remove_netnames",
      "resetall",
      "suppress_faults",
      "timescale",
      "unconnected_drive",
      "undef",
      "undefineall",
      "uselib",
      "warning",
  };
  return std::binary_search(std::begin(kWords), std::end(kWords), word);
}

void Unread::add_invoked(const vlog_parser::defines::Define* d, std::string_view text,
                         std::vector<std::string>& out) {
  each_invoked(
      text,
      [&](const Invoked& i) {
        std::optional<std::vector<std::string>> names = joined_.invoked(d, i);
        if (!names) {
          out.emplace_back(i.written);  // may name anything: no definition holds it
          return false;
        }
        for (std::string& n : *names) {
          if (!needs_no_definition(n)) out.push_back(std::move(n));
        }
        return false;
      },
      d);
}

std::optional<std::string> Unread::missing_in(std::string_view text) {
  std::vector<std::string> invoked;
  add_invoked(nullptr, text, invoked);
  for (const std::string& m : invoked) {
    if (std::optional<std::string> missing = missing_macro(m)) return missing;
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> Unread::invoked_by(std::string_view macro) {
  using Define = vlog_parser::defines::Define;
  bool defined = false;
  std::vector<std::string> out;
  const auto read = [&](const Define& d) {
    if (d.undef || d.name != macro) return;
    defined = true;
    add_invoked(&d, d.code(), out);
    if (!d.params) return;
    for (const std::string& p : *d.params) add_invoked(&d, p, out);
  };
  for (const Define* d : scope_.macros().named(macro)) read(*d);
  for (const Define& d : scope_.predefined()) read(d);
  if (!defined) {
    for (const Define& d : scope_.outside_defines()) read(d);
  }
  if (!defined) return std::nullopt;
  return out;
}

// Macros invoking one another form a graph that generated headers make
// tens of thousands deep, with cycles where definitions in several arms of
// a conditional invoke each other: it is walked with a stack of its own,
// never the call stack. A macro's answer is the first missing one that its
// invocations reach, in the order the definitions spell them; the macros of
// one cycle reach the same ones, so they share the answer of the first met.
std::optional<std::string> Unread::missing_macro(std::string_view macro) {
  if (needs_no_definition(macro)) return std::nullopt;
  std::string key(macro);
  if (const auto it = answers_.find(key); it != answers_.end()) return it->second;
  struct Node {
    std::string name;
    std::vector<std::string> invokes;
    std::size_t next = 0;  // the invocation to follow next
    std::size_t low = 0;   // the first node met that this one reaches back to
    std::optional<std::string> missing;
  };
  std::vector<Node> nodes;                           // in the order met
  std::unordered_map<std::string, std::size_t> met;  // macro to node, while unanswered
  std::vector<std::size_t> path;                     // from the asked macro to the one read now
  std::vector<std::size_t> open;                     // met, not yet answered
  // Whether `name` has definitions to follow; one without is answered at once.
  const auto enter = [&](const std::string& name) {
    std::optional<std::vector<std::string>> invokes = invoked_by(name);
    if (!invokes) {
      answers_.emplace(name, name);
      return false;
    }
    const std::size_t id = nodes.size();
    nodes.push_back({name, std::move(*invokes), 0, id, std::nullopt});
    met.emplace(name, id);
    path.push_back(id);
    open.push_back(id);
    return true;
  };
  const auto take = [&](std::size_t id, const std::optional<std::string>& missing) {
    if (!nodes[id].missing) nodes[id].missing = missing;
  };
  if (!enter(key)) return answers_.at(key);
  while (!path.empty()) {
    const std::size_t id = path.back();
    if (nodes[id].next < nodes[id].invokes.size()) {
      const std::string child = nodes[id].invokes[nodes[id].next++];
      if (const auto done = answers_.find(child); done != answers_.end()) {
        take(id, done->second);
      } else if (const auto back = met.find(child); back != met.end()) {
        nodes[id].low = std::min(nodes[id].low, back->second);
      } else if (!enter(child)) {
        take(id, child);
      }
      continue;
    }
    path.pop_back();
    if (nodes[id].low != id) {
      nodes[path.back()].low = std::min(nodes[path.back()].low, nodes[id].low);
      continue;
    }
    // `id` and the nodes met after it that are still open reach each other.
    const auto first = std::find(open.rbegin(), open.rend(), id).base() - 1;
    std::optional<std::string> missing;
    for (auto it = first; it != open.end() && !missing; ++it) missing = nodes[*it].missing;
    for (auto it = first; it != open.end(); ++it) {
      met.erase(nodes[*it].name);
      answers_.emplace(nodes[*it].name, missing);
    }
    open.erase(first, open.end());
    if (!path.empty()) take(path.back(), missing);
  }
  return answers_.at(key);
}

bool Unread::missing_header(std::string_view header) {
  read_outside();
  return !files_.contains(scope::display(header));
}

void Unread::read_outside() {
  if (outside_read_) return;
  outside_read_ = true;
  for (const scope::FileText& f : scope_.sources()) files_.insert(scope::display(f.path));
  for (const scope::FileText& f : scope_.outside()) files_.insert(scope::display(f.path));
}

std::optional<Missing> Unread::missing_at(const vlog_parser::token::Token& t) {
  if (scope::is_include(t)) {
    // A header named through a macro is found by no name: it is shown as
    // the directive writes it.
    const std::optional<std::string_view> file = scope::included_file(t.text);
    if (file && !missing_header(*file)) return std::nullopt;
    const std::string_view named =
        file ? *file : support::trim(t.text.substr(std::string_view("`include").size()));
    return Missing{0, t.start, 0, std::string(named), {}, true, std::nullopt};
  }
  if (!t.is_macro()) return std::nullopt;
  std::optional<std::string> macro = missing_in(t.text);
  if (!macro) return std::nullopt;
  const std::string_view invoked = vlog_parser::defines::directive_word(t.text);
  return Missing{0,     t.start,     0, *macro, invoked != *macro ? std::string(invoked) : std::string(),
                 false, std::nullopt};
}

const scope::ProjectDefines& Unread::defines() { return scope_.project_defines(); }

}  // namespace vlog_refactor::check

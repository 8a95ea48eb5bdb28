#include "vlog_refactor/scope/arms.h"

#include <algorithm>
#include <iterator>

#include "support/unicode.h"
#include "vlog_parser/lexer/identifier.h"

namespace vlog_refactor::scope {

namespace {

using vlog_parser::token::Token;
using vlog_parser::token::TokenKind;
using Tri = std::optional<bool>;  // none: cannot tell

// Macros that compilers define for themselves, so that a design may test
// which one reads it: whether one is defined depends on the tool. Sorted.
constexpr std::string_view kCompilers[] = {
    "INCA",          "IVERILOG",   "MODEL_TECH", "QUESTA",    "RIVIERA",          "SYNTHESIS",
    "SYSTEMVERILOG", "VCS",        "VERILATOR",  "XCELIUM",   "XILINX_SIMULATOR", "YOSYS",
    "__FILE__",      "__ICARUS__", "__LINE__",   "verilator", "verilator3",
};

bool compiler_defines(std::string_view name) {
  return name.starts_with("SV_COV_") ||
         std::find(std::begin(kCompilers), std::end(kCompilers), name) != std::end(kCompilers);
}

// A conditional directive read: its word, the macro it names (empty when
// it names none, or an expression), and whether anything else follows.
struct Read {
  std::string_view word;
  std::string_view name;
  bool trailing = false;
};

Read read_directive(std::string_view text) {
  Read out;
  out.word = vlog_parser::defines::directive_word(text);
  std::string_view rest = support::trim(text.substr(std::min(text.size(), out.word.size() + 1)));
  std::size_t n = 0;
  while (n < rest.size() && vlog_parser::token::is_identifier_byte(rest[n])) ++n;
  out.name = rest.substr(0, n);
  out.trailing = !support::trim(rest.substr(n)).empty();
  return out;
}

Tri tri_and(Tri a, Tri b) {
  if (a == false || b == false) return false;
  if (a == true && b == true) return true;
  return std::nullopt;
}

Tri tri_or(Tri a, Tri b) {
  if (a == true || b == true) return true;
  if (a == false && b == false) return false;
  return std::nullopt;
}

Tri tri_not(Tri a) { return a ? Tri(!*a) : std::nullopt; }

// One `ifdef ... `endif group being read.
struct Group {
  Arms::At outer;  // the stretch the group stands in
  Tri taken;       // whether an earlier arm was compiled
};

}  // namespace

ProjectDefines::ProjectDefines(std::span<const Define* const> sources, std::span<const Define> outside,
                               std::span<const Define> predefined) {
  const auto note = [&](const Define& d) { (d.undef ? undefined_ : defined_).insert(d.name); };
  for (const Define* d : sources) note(*d);
  for (const Define& d : outside) note(d);
  for (const Define& d : predefined) {
    note(d);
    built_.insert(d.name);
  }
}

std::optional<bool> ProjectDefines::defined(std::string_view name) const {
  const std::string key(name);
  if (built_.contains(key)) return undefined_.contains(key) ? std::nullopt : std::optional<bool>(true);
  if (!defined_.contains(key) && !compiler_defines(name)) return false;
  return std::nullopt;
}

bool ProjectDefines::undefined_somewhere(std::string_view name) const {
  return undefined_.contains(std::string(name));
}

Arms::Arms(std::span<const Token> tokens, const ProjectDefines& defines) {
  stretches_.push_back({0, {}});
  std::vector<Group> open;
  std::unordered_set<std::string_view> defined_here;  // by a compiled `define read so far
  const auto current = [&]() -> At { return stretches_.back().at; };
  const auto enter = [&](std::uint32_t from, At at) {
    if (stretches_.back().from == from) {
      stretches_.back().at = at;
    } else {
      stretches_.push_back({from, at});
    }
  };
  // The arm a condition opens in a group standing in `outer`.
  const auto arm_of = [](const At& outer, Tri compiled, std::uint32_t directive) -> At {
    if (outer.arm == Arm::Inactive) return outer;
    if (compiled == false) return {Arm::Inactive, directive};
    if (compiled == true) return outer;
    return {Arm::Undecided, outer.arm == Arm::Undecided ? outer.directive : directive};
  };
  const auto holds = [&](std::string_view name) -> Tri {
    if (name.empty()) return std::nullopt;
    if (defined_here.contains(name) && !defines.undefined_somewhere(name)) return true;
    return defines.defined(name);
  };
  for (const Token& t : tokens) {
    if (t.kind != TokenKind::Directive) continue;
    const Read d = read_directive(t.text);
    if (d.word == "define") {
      if (current().arm == Arm::Active && !d.name.empty()) defined_here.insert(d.name);
      continue;
    }
    const bool opens = d.word == "ifdef" || d.word == "ifndef";
    const bool continues = d.word == "elsif" || d.word == "else" || d.word == "endif";
    if (!opens && !continues && d.word != "undefineall") continue;
    const bool bare = d.word == "else" || d.word == "endif";
    // A directive the reading below does not follow (text after its macro
    // name, an unbalanced arm) leaves the rest of the text undecided.
    const bool more = bare ? !d.name.empty() || d.trailing : !d.name.empty() && d.trailing;
    if (d.word == "undefineall" || (continues && open.empty()) || more) {
      enter(t.start, {Arm::Undecided, t.start});
      return;
    }
    if (opens) {
      Tri compiled = holds(d.name);
      if (d.word == "ifndef") compiled = tri_not(compiled);
      open.push_back({current(), compiled});
      enter(t.end, arm_of(open.back().outer, compiled, t.start));
    } else if (d.word == "elsif") {
      Group& g = open.back();
      const Tri cond = holds(d.name);
      enter(t.end, arm_of(g.outer, tri_and(tri_not(g.taken), cond), t.start));
      g.taken = tri_or(g.taken, cond);
    } else if (d.word == "else") {
      Group& g = open.back();
      enter(t.end, arm_of(g.outer, tri_not(g.taken), t.start));
      g.taken = true;
    } else {
      enter(t.end, open.back().outer);
      open.pop_back();
    }
  }
}

Arms::At Arms::at(std::uint32_t offset) const {
  const auto after = std::upper_bound(stretches_.begin(), stretches_.end(), offset,
                                      [](std::uint32_t o, const Stretch& s) { return o < s.from; });
  return std::prev(after)->at;
}

}  // namespace vlog_refactor::scope

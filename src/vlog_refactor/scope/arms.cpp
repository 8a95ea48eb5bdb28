#include "vlog_refactor/scope/arms.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "support/unicode.h"
#include "vlog_parser/lexer/directive_end.h"
#include "vlog_parser/lexer/identifier.h"
#include "vlog_parser/lexer/macro_text.h"
#include "vlog_refactor/scope/include_directive.h"

namespace vlog_refactor::scope {

using vlog_parser::macro_text::each_invoked;
using vlog_parser::macro_text::Invoked;
using vlog_parser::macro_text::MacroItem;
using vlog_parser::macro_text::MacroText;

namespace {

using vlog_parser::token::Token;
using vlog_parser::token::TokenKind;
using Kind = Directive::Kind;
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

// The kind of a directive by its word; none for one the arms do not read.
std::optional<Kind> kind_of(std::string_view word) {
  static constexpr std::pair<std::string_view, Kind> kKinds[] = {
      {"define", Kind::Define},   {"else", Kind::Else},   {"elsif", Kind::Elsif},
      {"endif", Kind::Endif},     {"ifdef", Kind::Ifdef}, {"ifndef", Kind::Ifndef},
      {"include", Kind::Include}, {"undef", Kind::Undef}, {"undefineall", Kind::Undefineall},
  };
  for (const auto& [w, k] : kKinds) {
    if (w == word) return k;
  }
  return std::nullopt;
}

// Whether the arguments of a macro invocation invoke one of `writers`: by
// its name, or, for a name built by pasting, by any name its first piece
// may begin.
bool hands_on_writer(const Token& use, const Writers& writers) {
  if (!use.has_macro_args()) return false;
  const std::string_view args = use.text.substr(use.text.find('('));
  return each_invoked(args, [&](const Invoked& i) {
    if (!i.pasted()) return writers.contains(i.written);
    return std::any_of(writers.begin(), writers.end(), [&](const auto& w) {
      return std::string_view(w.first).starts_with(i.pieces.front());
    });
  });
}

// Whether compilers read the definition `t` differently: a line comment
// ends its line in a backslash with more on the next line, which one
// compiler reads as the definition's and another as the text's. `next` is
// the token after it.
bool disputed_definition(const Token& t, const Token* next) {
  const vlog_parser::token::Comment* comment = t.trailing();
  if (comment == nullptr || next == nullptr || !comment->text.ends_with('\\') || next->start < t.end)
    return false;
  // The definition's text up to the token below it, where both stand in one text.
  const auto at = [](const Token& k) { return reinterpret_cast<std::uintptr_t>(k.text.data()); };
  if (at(*next) - at(t) != next->start - t.start) return false;
  MacroText reading(std::string_view(t.text.data(), next->start - t.start + next->text.size()));
  for (std::optional<MacroItem> item = reading.next(); item; item = reading.next()) {
    if (item->disputed) return true;
  }
  return false;
}

bool is_condition(Kind k) {
  return k == Kind::Ifdef || k == Kind::Ifndef || k == Kind::Elsif || k == Kind::Else || k == Kind::Endif;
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

using Group = ArmsReading::Group;

// The arm a condition opens in a group standing in `outer`.
Arms::At arm_of(const Arms::At& outer, Tri compiled, std::uint32_t directive) {
  if (outer.arm == Arm::Inactive) return outer;
  if (compiled == false) return {Arm::Inactive, directive};
  if (compiled == true) return outer;
  return {Arm::Undecided, outer.arm == Arm::Undecided ? outer.directive : directive};
}

// What reading one text does to what its unit carries past it.
struct Step {
  bool lost = false;     // it leaves an arm open or is past a directive the reading does not follow
  bool forgets = false;  // an include in it may change what those before it left
  // What it leaves each macro it writes as: none where it no longer tells.
  std::unordered_map<std::string_view, ArmsReading::Held> writes;
};

// Whether something other than the text that set it may change a state.
bool changeable(std::string_view name, bool defined, const ProjectDefines& defines) {
  return defined ? defines.undefined_somewhere(name) : defines.defined_somewhere(name);
}

// Reads one text's directives in order: `enter(from, at)` for each stretch
// that starts, `counted(d)` for each define, undef and undefineall that
// stands in a stretch the reading does not leave out. `before(name)` is
// what the texts compiled before it in one unit left `name` as; `after`,
// when given, receives what the text does to that. `from`, when given, is
// where the reading starts, and holds where it ends.
template <typename Enter, typename Counted, typename Before>
void read_arms(std::span<const Directive> directives, const ProjectDefines& defines, Enter&& enter,
               Counted&& counted, Before&& before, Step* after = nullptr, ArmsReading* from = nullptr) {
  ArmsReading fresh;
  ArmsReading& state = from != nullptr ? *from : fresh;
  std::vector<Group>& open = state.open;
  Arms::At& current = state.current;
  bool& lost = state.lost;
  std::unordered_map<std::string_view, ArmsReading::Held>& here = state.here;
  bool& forgets = state.forgets;
  const auto set = [&](std::uint32_t from, Arms::At at) {
    current = at;
    enter(from, at);
  };
  const auto holds = [&](std::string_view name) -> Tri {
    if (name.empty()) return std::nullopt;
    if (const auto h = here.find(name); h != here.end())
      return h->second.defined ? h->second.defined : defines.defined(name);
    if (const Tri b = before(name); b && !(forgets && changeable(name, *b, defines))) return b;
    return defines.defined(name);
  };
  for (const Directive& d : directives) {
    if (d.writes()) {
      if (!lost && current.arm == Arm::Inactive) continue;
      counted(d);
      if (lost) continue;
      if (d.kind == Kind::Undefineall || d.kind == Kind::Rewrites) {
        lost = true;
        set(d.start, {Arm::Undecided, d.start});
      } else {
        const bool defines_it = d.kind == Kind::Define;
        here[d.name] = current.arm == Arm::Active
                           ? ArmsReading::Held{defines_it, defines_it ? d.definition : 0}
                           : ArmsReading::Held{};
      }
      continue;
    }
    if (lost) continue;
    if (d.kind == Kind::Include) {
      if (current.arm == Arm::Inactive) continue;
      forgets = true;
      // The header it pastes may define any of them again.
      for (auto& [name, held] : here) {
        if (held.defined && changeable(name, *held.defined, defines)) held.defined.reset();
        held.definition = 0;
      }
      continue;
    }
    const bool opens = d.kind == Kind::Ifdef || d.kind == Kind::Ifndef;
    if (d.kind == Kind::Unfollowed || (!opens && open.empty())) {
      lost = true;
      set(d.start, {Arm::Undecided, d.start});
      continue;
    }
    if (opens) {
      Tri compiled = holds(d.name);
      if (d.kind == Kind::Ifndef) compiled = tri_not(compiled);
      open.push_back({current, compiled});
      set(d.end, arm_of(open.back().outer, compiled, d.start));
    } else if (d.kind == Kind::Elsif) {
      Group& g = open.back();
      const Tri cond = holds(d.name);
      set(d.end, arm_of(g.outer, tri_and(tri_not(g.taken), cond), d.start));
      g.taken = tri_or(g.taken, cond);
    } else if (d.kind == Kind::Else) {
      Group& g = open.back();
      set(d.end, arm_of(g.outer, tri_not(g.taken), d.start));
      g.taken = true;
    } else {
      set(d.end, open.back().outer);
      open.pop_back();
    }
  }
  if (after == nullptr) return;
  // Past an arm left open, or lost, what the text leaves defined is not told.
  after->lost = lost || !open.empty();
  after->forgets = forgets;
  if (!after->lost) after->writes = std::move(here);
}

// For a text read alone: nothing before it told.
Tri told_nothing(std::string_view) { return std::nullopt; }

}  // namespace

std::uint64_t definition_key(const vlog_parser::defines::Define& d) {
  std::string spelled;
  if (d.params) {
    spelled += '(';
    for (const std::string& p : *d.params) {
      spelled += p;
      spelled += ',';
    }
  }
  spelled += '\n';
  spelled += d.code();
  const std::uint64_t h = std::hash<std::string>{}(spelled);
  return h == 0 ? 1 : h;
}

Directives directives_of(std::span<const Token> tokens, const Writers* writers) {
  Directives out;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    const Token& t = tokens[k];
    if (writers != nullptr && !writers->empty() && t.is_macro()) {
      const auto w = writers->find(vlog_parser::defines::directive_word(t.text));
      if (w != writers->end()) {
        if (w->second.anything) out.push_back({Kind::Rewrites, t.start, t.end, {}});
        for (const Directive& d : w->second.directives) out.push_back({d.kind, t.start, t.end, d.name});
      } else if (hands_on_writer(t, *writers)) {
        // Where the macro runs what it is handed, tarvek does not follow.
        out.push_back({Kind::Rewrites, t.start, t.end, {}});
      }
      continue;
    }
    if (t.kind != TokenKind::Directive) continue;
    const std::string_view word = vlog_parser::defines::directive_word(t.text);
    const std::optional<Kind> kind = kind_of(word);
    if (!kind) continue;
    if (*kind == Kind::Include) {
      if (is_include(t)) out.push_back({Kind::Include, t.start, t.end, {}});
      continue;
    }
    // A condition's or an undef's name may follow a block comment.
    const std::size_t word_end = std::min(t.text.size(), word.size() + 1);
    const std::string_view rest =
        support::trim(t.text.substr(vlog_parser::lexer::directive_name_start(t.text, word_end, word)));
    std::size_t n = 0;
    while (n < rest.size() && vlog_parser::token::is_identifier_byte(rest[n])) ++n;
    const std::string_view name = rest.substr(0, n);
    if (*kind == Kind::Define || *kind == Kind::Undef) {
      if (!name.empty()) {
        std::uint64_t definition = 0;
        if (*kind == Kind::Define) {
          const vlog_parser::defines::DefineTable read =
              vlog_parser::defines::collect_defines(tokens.subspan(k, 1));
          if (read.size() == 1) definition = definition_key(read.front());
        }
        out.push_back({*kind, t.start, t.end, std::string(name), definition});
      }
      if (*kind == Kind::Define && disputed_definition(t, k + 1 < tokens.size() ? &tokens[k + 1] : nullptr))
        out.push_back({Kind::Rewrites, t.start, t.end, {}});
      continue;
    }
    Directive d{*kind, t.start, t.end, std::string(name)};
    if (is_condition(*kind)) {
      // A directive whose line holds more than the reading follows (text
      // after its macro's name, or after a bare `else or `endif) leaves the
      // rest of the text undecided.
      const bool trailing = !support::trim(rest.substr(n)).empty();
      const bool bare = *kind == Kind::Else || *kind == Kind::Endif;
      if (bare ? !name.empty() || trailing : !name.empty() && trailing) d.kind = Kind::Unfollowed;
    }
    out.push_back(std::move(d));
  }
  return out;
}

ProjectDefines::ProjectDefines(std::span<const Directives* const> texts, std::span<const Define> predefined,
                               bool more_predefined, Writers writers)
    : more_predefined_(more_predefined), writers_(std::move(writers)) {
  for (const Define& d : predefined) built_.insert(d.name);
  // The reading that decides each arm by the project's defines alone counts
  // at least what the whole reading counts, in linear time. Where the whole
  // reading of every text over it counts the same, it is the answer; else
  // (a define or undef above a test in its own text left an arm out) the
  // texts are read again from nothing.
  count_coarsely(texts);
  if (counts_alike(texts)) return;
  defined_.clear();
  undefined_.clear();
  undefine_all_ = false;
  define_any_ = false;
  count_by_reading(texts);
}

// Whether every text read whole over what counts now counts the same.
bool ProjectDefines::counts_alike(std::span<const Directives* const> texts) const {
  Names defined;
  Names undefined;
  bool undefine_all = false;
  bool define_any = false;
  for (const Directives* text : texts) {
    read_arms(
        *text, *this, [](std::uint32_t, const Arms::At&) {},
        [&](const Directive& d) {
          undefine_all = undefine_all || d.kind == Kind::Undefineall || d.kind == Kind::Rewrites;
          define_any = define_any || d.kind == Kind::Rewrites;
          if (d.kind == Kind::Define) defined.insert(d.name);
          if (d.kind == Kind::Undef) undefined.insert(d.name);
        },
        told_nothing);
  }
  return defined.size() == defined_.size() && undefined.size() == undefined_.size() &&
         undefine_all == undefine_all_ && define_any == define_any_;
}

void ProjectDefines::count_by_reading(std::span<const Directives* const> texts) {
  // What counts in a text changes only when what it names does: a text is
  // read again only then, so a chain of macros each defined in the arm of
  // the one before costs one reading per link, not one of every text.
  std::unordered_map<std::string_view, std::vector<std::uint32_t>> readers;  // texts by the macros they name
  for (std::uint32_t k = 0; k < texts.size(); ++k) {
    for (const Directive& d : *texts[k]) {
      if (d.name.empty()) continue;
      std::vector<std::uint32_t>& r = readers[d.name];
      if (r.empty() || r.back() != k) r.push_back(k);
    }
  }
  std::vector<std::uint32_t> queue(texts.size());
  for (std::uint32_t k = 0; k < queue.size(); ++k) queue[k] = k;
  const std::vector<std::uint32_t> every = queue;
  std::vector<char> queued(texts.size(), 1);
  const auto again = [&](std::span<const std::uint32_t> which) {
    for (const std::uint32_t k : which) {
      if (!queued[k]) {
        queued[k] = 1;
        queue.push_back(k);
      }
    }
  };
  for (std::size_t next = 0; next < queue.size(); ++next) {
    const std::uint32_t k = queue[next];
    queued[k] = 0;
    read_arms(
        *texts[k], *this, [](std::uint32_t, const Arms::At&) {},
        [&](const Directive& d) {
          if (d.kind == Kind::Undefineall || d.kind == Kind::Rewrites) {
            const bool more = !undefine_all_ || (d.kind == Kind::Rewrites && !define_any_);
            undefine_all_ = true;
            define_any_ = define_any_ || d.kind == Kind::Rewrites;
            if (more) again(every);
            return;
          }
          Names& names = d.kind == Kind::Define ? defined_ : undefined_;
          if (names.insert(d.name).second) again(readers.find(d.name)->second);
        },
        told_nothing);
  }
}

std::optional<bool> ProjectDefines::defined(std::string_view name) const {
  if (built_.contains(name)) return undefined_somewhere(name) ? std::nullopt : std::optional<bool>(true);
  if (!defined_.contains(name) && !compiler_defines(name) && !more_predefined_ && !define_any_) return false;
  return std::nullopt;
}

bool ProjectDefines::defined_by_texts_only(std::string_view name) const {
  return !built_.contains(name) && !compiler_defines(name) && !more_predefined_ && !define_any_;
}

bool ProjectDefines::defined_somewhere(std::string_view name) const {
  return define_any_ || defined_.contains(name);
}

bool ProjectDefines::undefined_somewhere(std::string_view name) const {
  return undefine_all_ || undefined_.contains(name);
}

void Carried::read(const Directives* directives, const ProjectDefines& defines) {
  defines_ = &defines;
  const auto k = static_cast<std::uint32_t>(texts_.size() - 1);
  Step step;
  if (directives != nullptr) {
    read_arms(
        *directives, defines, [](std::uint32_t, const Arms::At&) {}, [](const Directive&) {},
        [&](std::string_view name) { return before(k, name); }, &step);
  }
  const Text& text = texts_.back();
  const Text next{step.lost ? k + 1 : text.from, text.forgetting + (step.forgets ? 1u : 0u),
                  text.changing + (step.writes.empty() ? 0u : 1u)};
  for (const auto& [name, held] : step.writes) {
    auto c = changes_.find(name);
    if (c == changes_.end()) c = changes_.emplace(std::string(name), std::vector<Change>{}).first;
    c->second.push_back(
        {k, held.defined, held.defined && changeable(name, *held.defined, defines), held.definition});
  }
  texts_.push_back(next);
}

std::optional<bool> Carried::before(std::uint32_t k, std::string_view name) const {
  if (k >= texts_.size()) return std::nullopt;
  const auto c = changes_.find(name);
  // The last change made by a text before the `k`th.
  const auto after =
      c == changes_.end()
          ? std::vector<Change>::const_iterator{}
          : std::lower_bound(c->second.begin(), c->second.end(), k,
                             [](const Change& change, std::uint32_t t) { return change.text < t; });
  if (c == changes_.end() || after == c->second.begin()) {
    // No text before it wrote the macro: what the build defines alone holds.
    const bool whole = texts_[k].from == 0 && texts_[k].forgetting == 0;
    if (whole && defines_ != nullptr && defines_->defined_by_texts_only(name)) return false;
    return std::nullopt;
  }
  const Change& last = *std::prev(after);
  if (last.text < texts_[k].from || !last.defined) return std::nullopt;
  if (last.changeable && texts_[k].forgetting != texts_[last.text + 1].forgetting) return std::nullopt;
  return last.defined;
}

InForce Carried::in_force_before(std::uint32_t k, std::string_view name) const {
  const auto c = changes_.find(name);
  if (c == changes_.end() || k >= texts_.size()) return {};
  const auto after = std::lower_bound(c->second.begin(), c->second.end(), k,
                                      [](const Change& change, std::uint32_t t) { return change.text < t; });
  if (after == c->second.begin()) return {};
  const Change& last = *std::prev(after);
  // Any include left unread after it may have defined the macro again.
  if (last.text < texts_[k].from || !last.defined || texts_[k].forgetting != texts_[last.text + 1].forgetting)
    return {};
  if (!*last.defined) return {true, 0};
  if (last.definition == 0) return {};
  return {true, last.definition};
}

bool Carried::carries(std::uint32_t k) const {
  return k < texts_.size() && texts_[k].changing != texts_[texts_[k].from].changing;
}

Arms::Arms(std::span<const Token> tokens, const ProjectDefines& defines, const Carried* unit, std::uint32_t k)
    : Arms(directives_of(tokens, &defines.writers()), defines, unit, k) {}

Arms::Arms(std::span<const Directive> directives, const ProjectDefines& defines, const Carried* unit,
           std::uint32_t k)
    : Arms(directives, defines,
           [&](std::string_view name) { return unit != nullptr ? unit->before(k, name) : std::nullopt; }) {}

Arms::Arms(std::span<const Directive> directives, const ProjectDefines& defines, const Before& before)
    : Arms(ArmsReading{}, directives, defines, before) {}

Arms::Arms(ArmsReading above, std::span<const Directive> directives, const ProjectDefines& defines,
           const Before& before) {
  stretches_.push_back({0, above.current});
  read_arms(
      directives, defines,
      [&](std::uint32_t from, const At& at) {
        if (stretches_.back().from == from) {
          stretches_.back().at = at;
        } else {
          stretches_.push_back({from, at});
        }
      },
      [](const Directive&) {}, before, nullptr, &above);
}

void ArmsReading::read(std::span<const Directive> directives, const ProjectDefines& defines,
                       const Arms::Before& before) {
  read_arms(
      directives, defines, [](std::uint32_t, const Arms::At&) {}, [](const Directive&) {}, before, nullptr,
      this);
}

InForce ArmsReading::in_force(std::string_view name,
                              const std::function<InForce(std::string_view)>& before) const {
  if (lost) return {};
  if (const auto h = here.find(name); h != here.end()) {
    if (h->second.defined == false) return {true, 0};
    if (h->second.defined == true && h->second.definition != 0) return {true, h->second.definition};
    return {};
  }
  // Past an include left unread, the header may have defined it.
  if (forgets) return {};
  return before(name);
}

Arms::At Arms::at(std::uint32_t offset) const {
  const auto after = std::upper_bound(stretches_.begin(), stretches_.end(), offset,
                                      [](std::uint32_t o, const Stretch& s) { return o < s.from; });
  return std::prev(after)->at;
}

}  // namespace vlog_refactor::scope

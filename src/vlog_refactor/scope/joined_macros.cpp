#include "vlog_refactor/scope/joined_macros.h"

#include <algorithm>
#include <limits>
#include <span>

#include "support/unicode.h"
#include "vlog_parser/lexer/macro_text.h"
#include "vlog_refactor/scope/macro_index.h"
#include "vlog_refactor/scope/scope.h"
#include "vlog_refactor/scope/word_index.h"

namespace vlog_refactor::scope {

using vlog_parser::macro_text::arguments_at;
using vlog_parser::macro_text::each_invoked;
using vlog_parser::macro_text::Invoked;
using vlog_parser::macro_text::MacroItem;
using vlog_parser::macro_text::MacroText;

namespace {

using vlog_parser::defines::Define;

// A parameter takes at most this many words, and a pasted name joins into at
// most this many names, before they count as unbounded.
constexpr std::size_t kMostWords = 256;
constexpr std::size_t kMostNames = 1024;

std::optional<std::size_t> param_index(const Define& d, std::string_view word) {
  if (!d.params) return std::nullopt;
  for (std::size_t k = 0; k < d.params->size(); ++k) {
    if (parameter_name((*d.params)[k]) == word) return k;
  }
  return std::nullopt;
}

}  // namespace

std::string_view parameter_name(std::string_view param) {
  return support::trim(param.substr(0, std::min(param.find('='), param.size())));
}

std::optional<std::string_view> parameter_default(std::string_view param) {
  const std::size_t eq = param.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return support::trim(param.substr(eq + 1));
}

namespace {

// A pasted name as a pattern: the literal runs between its open pieces (a
// parameter's, which stand for any run of identifier bytes, empty too), the
// first before any open piece and the last after all, either empty.
std::vector<std::string> literal_runs(const Define* d, const Invoked& name) {
  std::vector<std::string> runs(1);
  for (const std::string_view piece : name.pieces) {
    if (d && param_index(*d, piece)) {
      runs.emplace_back();
    } else {
      runs.back() += piece;
    }
  }
  return runs;
}

// Whether `text` is the runs joined with any run between each two. The first
// run is a prefix and the last a suffix; each other run is taken at its
// leftmost place after the one before, which leaves the most room to those
// after it: one pass over `text` per run decides, whatever the count of ways
// to split it.
bool joins_into(std::string_view text, std::span<const std::string> runs) {
  if (runs.size() == 1) return text == runs.front();
  const std::string& first = runs.front();
  const std::string& last = runs.back();
  if (first.size() + last.size() > text.size() || !text.starts_with(first) || !text.ends_with(last))
    return false;
  std::string_view middle = text.substr(first.size(), text.size() - first.size() - last.size());
  for (std::size_t k = 1; k + 1 < runs.size(); ++k) {
    const std::size_t at = middle.find(runs[k]);
    if (at == std::string_view::npos) return false;
    middle.remove_prefix(at + runs[k].size());
  }
  return true;
}

}  // namespace

DefinedNames::DefinedNames(std::vector<std::string_view> names) : read_(true), names_(std::move(names)) {
  std::sort(names_.begin(), names_.end());
  names_.erase(std::unique(names_.begin(), names_.end()), names_.end());
}

void DefinedNames::read() {
  if (read_) return;
  read_ = true;
  for (const Define* def : scope_->macros().all()) names_.push_back(def->name);
  for (const Define& def : scope_->predefined()) names_.push_back(def.name);
  for (const Define& def : scope_->outside_defines()) names_.push_back(def.name);
  std::sort(names_.begin(), names_.end());
  names_.erase(std::unique(names_.begin(), names_.end()), names_.end());
}

std::vector<std::string_view> DefinedNames::joining(const std::vector<std::string>& runs, std::size_t most) {
  read();
  // The literal pieces before the first open one are the names' prefix.
  const std::string_view prefix = runs.front();
  std::vector<std::string_view> out;
  for (auto it = std::lower_bound(names_.begin(), names_.end(), prefix);
       it != names_.end() && it->starts_with(prefix) && out.size() <= most; ++it) {
    if (joins_into(*it, runs)) out.push_back(*it);
  }
  return out;
}

std::vector<std::string_view> DefinedNames::matching(const Define* d, const Invoked& name) {
  return joining(literal_runs(d, name), std::numeric_limits<std::size_t>::max());
}

const std::vector<std::string_view>* DefinedNames::bounded(const Define* d, const Invoked& name) {
  const std::vector<std::string> runs = literal_runs(d, name);
  std::string key;
  for (const std::string& run : runs) key += run + '`';
  auto [it, fresh] = bounded_.try_emplace(std::move(key));
  if (fresh) {
    std::vector<std::string_view> joined = joining(runs, kMostJoined);
    if (joined.size() <= kMostJoined) it->second = std::move(joined);
  }
  return it->second ? &*it->second : nullptr;
}

JoinedMacros::JoinedMacros(Scope& scope, Counted counted) : scope_(scope), counted_(counted) {}

JoinedMacros::~JoinedMacros() = default;

std::optional<std::vector<std::string>> JoinedMacros::invoked(const Define* d, const Invoked& name) {
  if (!name.built()) return std::vector<std::string>{std::string(name.written)};
  return names(d, name);
}

std::vector<std::string_view> JoinedMacros::any_word(const Define* d, const Invoked& name) {
  if (!defined_) defined_ = std::make_unique<DefinedNames>(scope_);
  return defined_->matching(d, name);
}

const std::vector<std::string_view>* JoinedMacros::bounded_any_word(const Define* d, const Invoked& name) {
  if (!defined_) defined_ = std::make_unique<DefinedNames>(scope_);
  return defined_->bounded(d, name);
}

bool JoinedMacros::left_out(std::uint32_t s, std::size_t offset) {
  if (counted_ == Counted::Every) return false;
  auto [it, fresh] = arms_.try_emplace(s);
  if (fresh) {
    if (const vlog_parser::lexer::TokenList* tokens = scope_.tokens(s))
      it->second.emplace(scope_.arms(s, tokens->tokens()));
  }
  return it->second && it->second->at(static_cast<std::uint32_t>(offset)).arm == Arm::Inactive;
}

void JoinedMacros::read() {
  if (read_) return;
  read_ = true;
  for (const Define* d : scope_.macros().all()) definitions_.push_back(d);
  for (const Define& d : scope_.predefined()) definitions_.push_back(&d);
  for (const Define& d : scope_.outside_defines()) definitions_.push_back(&d);
  std::erase_if(definitions_, [](const Define* d) { return d->undef; });
  for (const Define* d : definitions_) {
    named_[d->name].push_back(d);
    const auto add = [&](std::string_view text) {
      if (text.find('`') == std::string_view::npos) return;
      each_invoked(
          text,
          [&](const Invoked& i) {
            if (i.parameter) return false;  // it invokes what the parameter takes, no macro of its name
            std::vector<const Define*>& list = invokers_[i.written];
            if (list.empty() || list.back() != d) list.push_back(d);
            return false;
          },
          d);
    };
    add(d->code());
    if (d->params) {
      for (const std::string& p : *d->params) add(p);
    }
  }
}

// The parameters that hand words on to the one asked for make a graph (a
// macro hands its own parameter to another's, and chains of them can
// cycle): it is gathered with a list of its own, then the words flow along
// its edges until nothing changes.
const JoinedMacros::Words& JoinedMacros::words(const Param& asked) {
  if (const auto it = words_.find(asked); it != words_.end()) return it->second;
  read();
  struct Node {
    Param param;
    std::unordered_set<std::string> words;
    bool unbounded = false;
    bool defaulted = false;          // every definition gives the parameter a default
    std::vector<std::size_t> feeds;  // the nodes whose parameter this one's is handed to
  };
  std::vector<Node> nodes;
  std::unordered_map<Param, std::size_t, ParamHash> ids;
  const auto node = [&](const Param& p) {
    const auto [it, fresh] = ids.try_emplace(p, nodes.size());
    if (fresh) nodes.push_back({p, {}, false, false, {}});
    return it->second;
  };
  node(asked);
  const auto take = [&](std::size_t id, std::string_view word) {
    Node& n = nodes[id];
    if (!is_word(word) && !word.empty()) {
      n.unbounded = true;
    } else {
      n.words.emplace(word);
    }
  };
  // What one invocation of the node's macro hands its parameter; `within`
  // is the definition whose code (`code`) or parameter holds the invocation,
  // if any.
  const auto handed = [&](std::size_t id, const Define* within, bool code, std::string_view text,
                          std::size_t end) {
    const std::optional<std::vector<std::string_view>> args = arguments_at(text, end);
    const std::size_t k = nodes[id].param.index;
    if (!args && within && code && support::trim(text.substr(end)).empty()) {
      // The code ends in the invocation: it takes the arguments written
      // after the invocation of `within`, as an alias's do, which are known
      // only where `within` takes none of its own.
      if (within->params) {
        nodes[id].unbounded = true;
      } else {
        nodes[node(Param{within->name, k})].feeds.push_back(id);
      }
      return;
    }
    if (!args || k >= args->size() || (*args)[k].empty()) {
      if (!nodes[id].defaulted) take(id, {});  // left empty, with no default to stand for it
      return;
    }
    const std::string_view arg = (*args)[k];
    if (within) {
      if (const std::optional<std::size_t> j = param_index(*within, arg)) {
        const std::size_t from = node(Param{within->name, *j});
        nodes[from].feeds.push_back(id);
        return;
      }
    }
    take(id, arg);
  };
  for (std::size_t id = 0; id < nodes.size(); ++id) {
    const std::string macro = nodes[id].param.macro;
    const std::size_t k = nodes[id].param.index;
    if (const auto it = named_.find(macro); it != named_.end()) {
      nodes[id].defaulted = true;
      for (const Define* d : it->second) {
        const std::optional<std::string_view> fallback =
            d->params && k < d->params->size() ? parameter_default((*d->params)[k]) : std::nullopt;
        if (fallback) {
          take(id, *fallback);
        } else {
          nodes[id].defaulted = false;
        }
      }
    }
    if (const auto it = invokers_.find(macro); it != invokers_.end()) {
      for (const Define* e : it->second) {
        const auto read = [&](std::string_view text, bool code) {
          each_invoked(
              text,
              [&](const Invoked& i) {
                if (i.written == macro && !i.parameter) handed(id, e, code, text, i.end);
                return false;
              },
              e);
        };
        read(e->code(), true);
        if (e->params) {
          for (const std::string& p : *e->params) read(p, false);
        }
      }
    }
    // The texts' own invocations, outside any definition, and those in the
    // arguments of others: a request reads the texts that spell the macro,
    // lexing none but those that do, for their arms: an invocation in an arm
    // the design leaves out hands nothing.
    const auto read_text = [&](std::string_view text, std::uint32_t number,
                               std::optional<std::uint32_t> source) {
      const std::vector<Use>& uses = uses_in(text, number);
      const auto named = std::equal_range(uses.begin(), uses.end(), Use{macro, 0, 0},
                                          [](const Use& a, const Use& b) { return a.name < b.name; });
      for (auto u = named.first; u != named.second; ++u) {
        if (source && left_out(*source, u->start)) continue;
        handed(id, nullptr, false, text, u->end);
      }
    };
    const auto sources = scope_.sources();
    for (const std::uint32_t s : scope_.holding_word(macro)) read_text(sources[s].text, s, s);
    const auto outside = scope_.outside();
    for (std::size_t k = 0; k < outside.size(); ++k)
      read_text(outside[k].text, static_cast<std::uint32_t>(sources.size() + k), std::nullopt);
  }
  // The words flow from each node to those it feeds.
  std::vector<std::size_t> pending(nodes.size());
  for (std::size_t id = 0; id < nodes.size(); ++id) pending[id] = id;
  while (!pending.empty()) {
    const std::size_t id = pending.back();
    pending.pop_back();
    for (const std::size_t to : nodes[id].feeds) {
      Node& n = nodes[to];
      const std::size_t before = n.words.size();
      const bool was = n.unbounded;
      n.unbounded = n.unbounded || nodes[id].unbounded;
      if (!n.unbounded) n.words.insert(nodes[id].words.begin(), nodes[id].words.end());
      if (n.words.size() > kMostWords) n.unbounded = true;
      if (n.unbounded) n.words.clear();
      if (n.words.size() != before || n.unbounded != was) pending.push_back(to);
    }
  }
  for (Node& n : nodes) {
    if (n.words.size() > kMostWords) n.unbounded = true;
    words_.try_emplace(n.param, n.unbounded ? Words() : Words(std::move(n.words)));
  }
  return words_.at(asked);
}

const std::vector<JoinedMacros::Use>& JoinedMacros::uses_in(std::string_view text, std::uint32_t number) {
  const auto [it, fresh] = uses_.try_emplace(number);
  if (!fresh) return it->second;
  ++texts_read_;
  MacroText reading(text);
  for (std::optional<MacroItem> item = reading.next(); item; item = reading.next()) {
    if (item->kind != MacroItem::Kind::Invocation || item->in_define || item->invoked.built()) continue;
    it->second.push_back({item->invoked.written, item->invoked.start, item->invoked.end});
  }
  std::stable_sort(it->second.begin(), it->second.end(),
                   [](const Use& a, const Use& b) { return a.name < b.name; });
  return it->second;
}

std::optional<std::vector<std::string>> JoinedMacros::names(const Define* d, const Invoked& name) {
  std::vector<std::string> out{""};
  for (const std::string_view piece : name.pieces) {
    const std::optional<std::size_t> k = d ? param_index(*d, piece) : std::nullopt;
    if (!k) {
      for (std::string& n : out) n += piece;
      continue;
    }
    const Words& taken = words(Param{d->name, *k});
    if (!taken || out.size() * taken->size() > kMostNames) return std::nullopt;
    std::vector<std::string> joined;
    for (const std::string& n : out) {
      for (const std::string& w : *taken) joined.push_back(n + w);
    }
    out = std::move(joined);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace vlog_refactor::scope

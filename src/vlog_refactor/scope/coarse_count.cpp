// The first count of what the project's directives define: each arm is
// decided by the sets counted so far, so an arm is opened at most once and
// a chain of defines, each in the arm of the next one's test, costs one
// step per link whatever order the texts write it in.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vlog_refactor/scope/arms.h"

namespace vlog_refactor::scope {

namespace {

using Kind = Directive::Kind;
using Tri = std::optional<bool>;

constexpr std::uint32_t kTop = UINT32_MAX;  // the stretch outside every arm

// How one text's directives nest: its groups, their arms, and what stands
// directly in each arm.
struct Nesting {
  struct Arm {
    std::uint32_t condition = 0;        // the directive that opens it
    std::vector<std::uint32_t> writes;  // directives that write, directly in it
    std::vector<std::uint32_t> groups;  // groups directly in it
    bool open = false;                  // whether the counting compiles it
  };
  struct Group {
    std::uint32_t outer = kTop;  // the arm it stands in
    std::vector<std::uint32_t> arms;
  };
  std::vector<Arm> arms;
  std::vector<Group> groups;
  std::vector<std::uint32_t> top_writes, top_groups;
  // The first directive past which nothing is decided and everything
  // counts: one the reading does not follow.
  std::uint32_t lost = 0;

  explicit Nesting(const Directives& directives) {
    lost = static_cast<std::uint32_t>(directives.size());
    std::vector<std::uint32_t> open_groups;
    std::uint32_t current = kTop;
    const auto in_current = [&](std::vector<std::uint32_t> Arm::*list, std::vector<std::uint32_t>& top) {
      return current == kTop ? std::ref(top) : std::ref(arms[current].*list);
    };
    for (std::uint32_t i = 0; i < directives.size(); ++i) {
      const Kind kind = directives[i].kind;
      if (directives[i].writes()) {
        in_current(&Arm::writes, top_writes).get().push_back(i);
        continue;
      }
      if (kind == Kind::Include) continue;
      const bool opens = kind == Kind::Ifdef || kind == Kind::Ifndef;
      if (kind == Kind::Unfollowed || (!opens && open_groups.empty())) {
        lost = i;
        return;
      }
      if (opens) {
        const auto g = static_cast<std::uint32_t>(groups.size());
        in_current(&Arm::groups, top_groups).get().push_back(g);
        groups.push_back({current, {}});
        open_groups.push_back(g);
      }
      Group& group = groups[open_groups.back()];
      if (kind == Kind::Endif) {
        current = group.outer;
        open_groups.pop_back();
        continue;
      }
      current = static_cast<std::uint32_t>(arms.size());
      group.arms.push_back(current);
      arms.push_back({i, {}, {}, false});
    }
  }
};

Tri negated(Tri a) { return a ? Tri(!*a) : std::nullopt; }

}  // namespace

void ProjectDefines::count_coarsely(std::span<const Directives* const> texts) {
  std::vector<Nesting> nestings;
  nestings.reserve(texts.size());
  std::unordered_map<std::string_view, std::vector<std::pair<std::uint32_t, std::uint32_t>>> tests;
  for (std::uint32_t k = 0; k < texts.size(); ++k) {
    nestings.emplace_back(*texts[k]);
    const Nesting& n = nestings.back();
    for (std::uint32_t g = 0; g < n.groups.size(); ++g) {
      for (const std::uint32_t a : n.groups[g].arms) {
        const Directive& d = (*texts[k])[n.arms[a].condition];
        if (d.name.empty()) continue;
        auto& t = tests[d.name];
        if (t.empty() || t.back() != std::pair(k, g)) t.emplace_back(k, g);
      }
    }
  }
  std::vector<std::uint32_t> lost(texts.size());  // per text: past this directive everything counts
  std::vector<std::vector<char>> counted(texts.size());
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pending;  // groups to decide again
  std::vector<std::string_view> changed;                         // names whose sets grew
  bool everything = false;                                       // every name's answer may have changed

  const auto count = [&](std::uint32_t k, std::uint32_t i, const auto& count_from) -> void {
    if (counted[k][i]) return;
    counted[k][i] = 1;
    const Directive& d = (*texts[k])[i];
    if (d.kind == Kind::Undefineall || d.kind == Kind::Rewrites) {
      const bool more = !undefine_all_ || (d.kind == Kind::Rewrites && !define_any_);
      undefine_all_ = true;
      define_any_ = define_any_ || d.kind == Kind::Rewrites;
      everything = everything || more;
      count_from(k, i + 1, count_from);
      return;
    }
    Names& names = d.kind == Kind::Define ? defined_ : undefined_;
    if (names.insert(d.name).second) changed.push_back(d.name);
  };
  // Everything past directive `from` of text `k` counts.
  const auto count_from = [&](std::uint32_t k, std::uint32_t from, const auto& self) -> void {
    const std::uint32_t until = lost[k];
    if (from >= until) return;
    lost[k] = from;
    for (std::uint32_t i = from; i < until; ++i) {
      if ((*texts[k])[i].writes()) count(k, i, self);
    }
  };
  const auto counts = [&](std::uint32_t k, std::uint32_t i) { count(k, i, count_from); };
  const auto open = [&](std::uint32_t k, std::uint32_t a) {
    Nesting::Arm& arm = nestings[k].arms[a];
    arm.open = true;
    for (const std::uint32_t i : arm.writes) {
      if (i < lost[k]) counts(k, i);
    }
    for (const std::uint32_t g : arm.groups) pending.emplace_back(k, g);
  };
  // Decides the arms of a group again; the counting only opens arms.
  const auto decide = [&](std::uint32_t k, std::uint32_t g) {
    Nesting& n = nestings[k];
    const Nesting::Group& group = n.groups[g];
    if (group.outer != kTop && !n.arms[group.outer].open) return;
    // Whether an earlier arm of the group was compiled: surely, surely not,
    // or (neither) cannot tell. Two flags rather than a Tri, which GCC 12's
    // optimiser reads as used before it is set.
    bool surely = false;
    bool never = true;
    for (const std::uint32_t a : group.arms) {
      const Directive& d = (*texts[k])[n.arms[a].condition];
      Tri compiled;
      if (d.kind == Kind::Ifdef || d.kind == Kind::Ifndef) {
        compiled = d.kind == Kind::Ifdef ? defined(d.name) : negated(defined(d.name));
        surely = compiled == true;
        never = compiled == false;
      } else if (d.kind == Kind::Elsif) {
        const Tri cond = defined(d.name);
        compiled = surely ? Tri(false) : never ? cond : (cond == false ? Tri(false) : std::nullopt);
        // Left surely not only where both were.
        surely = surely || cond == true;
        never = never && cond == false;
      } else {
        compiled = surely ? Tri(false) : never ? Tri(true) : std::nullopt;
        surely = true;
        never = false;
      }
      if (compiled != false && !n.arms[a].open) open(k, a);
    }
  };

  for (std::uint32_t k = 0; k < texts.size(); ++k) {
    lost[k] = static_cast<std::uint32_t>(texts[k]->size());
    counted[k].assign(texts[k]->size(), 0);
  }
  for (std::uint32_t k = 0; k < texts.size(); ++k) {
    const Nesting& n = nestings[k];
    for (const std::uint32_t i : n.top_writes) {
      if (i < lost[k]) counts(k, i);
    }
    count_from(k, n.lost + 1, count_from);
    for (const std::uint32_t g : n.top_groups) pending.emplace_back(k, g);
  }
  while (!pending.empty() || !changed.empty() || everything) {
    if (everything) {
      everything = false;
      for (std::uint32_t k = 0; k < texts.size(); ++k) {
        for (std::uint32_t g = 0; g < nestings[k].groups.size(); ++g) pending.emplace_back(k, g);
      }
    }
    while (!changed.empty()) {
      const std::string_view name = changed.back();
      changed.pop_back();
      if (const auto t = tests.find(name); t != tests.end())
        pending.insert(pending.end(), t->second.begin(), t->second.end());
    }
    while (!pending.empty()) {
      const auto [k, g] = pending.back();
      pending.pop_back();
      decide(k, g);
    }
  }
}

}  // namespace vlog_refactor::scope

/*
 * Reduces one file's analysis to a print: its declarations, references with what each resolves to,
 * and ports, all at places moved through the given shifts. Two prints can then be compared entry
 * by entry, and the first mismatch is named. Excluded ranges are dropped before an entry is added.
 * The rest of the code picks the files to watch, from the edit groups and a search for two words,
 * and builds a workspace index over texts with the edits put in.
 */
#include "vlog_refactor/check/print.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>

#include "vlog_refactor/check/word_search.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::check {

namespace model = vlog_semantic::model;
namespace ws = vlog_semantic::workspace;

namespace {

// Shared by all prints of the process; relaxed order is enough for a plain total that guards no
// other data.
std::atomic<std::uint64_t> compared{0};

// Ranges by start, each with the furthest end up to it, so that whether a
// range overlaps one of them is one binary search: a file with many left
// out costs their logarithm an entry, not their number.
class Overlapped {
 public:
  // With ranges 0-100, 10-20 and 30-40, `furthest_` is 100, 100, 100. A query of 50-60 is thus
  // found to overlap the first, though the range sorted nearest before it ends at 40.
  explicit Overlapped(std::span<const TextRange> ranges) : ranges_(ranges.begin(), ranges.end()) {
    std::sort(ranges_.begin(), ranges_.end(), [](TextRange a, TextRange b) { return a.start < b.start; });
    furthest_.reserve(ranges_.size());
    for (const TextRange x : ranges_)
      furthest_.push_back(furthest_.empty() ? x.end : std::max(furthest_.back(), x.end));
  }
  // A copy would add the same comparisons to the process's count again when destroyed.
  Overlapped(const Overlapped&) = delete;
  Overlapped& operator=(const Overlapped&) = delete;
  ~Overlapped() { compared.fetch_add(compared_, std::memory_order_relaxed); }

  // Whether one of the ranges starts before `r` ends and ends after it starts.
  bool by(TextRange r) {
    // The sort by start makes this test true for a leading run and false after it, as the binary
    // search requires.
    const auto starting = std::partition_point(ranges_.begin(), ranges_.end(), [&](TextRange x) {
      ++compared_;
      return x.start < r.end;
    });
    const auto n = static_cast<std::size_t>(starting - ranges_.begin());
    // Ends are exclusive: a range 10-20 does not overlap 20-25, since 20 is not greater than 20.
    return n > 0 && furthest_[n - 1] > r.start;
  }

 private:
  std::vector<TextRange> ranges_;
  std::vector<std::uint32_t> furthest_;
  std::uint64_t compared_ = 0;  // added to the process's count once, when the print is made
};

bool by_place(TextRange a, TextRange b) { return a.start != b.start ? a.start < b.start : a.end < b.end; }

// What a reference points at, in a form that survives the edit: a local target becomes its
// declaration's moved place, an external one its file's path and moved place. Symbol numbers are
// left out, as they may differ between two analyses of the same design.
Anchor anchor_of(const vlog_semantic::Semantics& semantics, const ws::ExternalResolutions& externals,
                 const ws::WorkspaceIndex& index, const Shift* own, const Shifts& shifts, std::uint32_t ref) {
  const model::Reference& r = semantics.references[ref];
  if (const auto* local = std::get_if<model::resolution::Local>(&r.resolution)) {
    if (model::index(local->symbol) < semantics.symbols.size()) {
      return anchor::Local{Shifts::map_in(own, semantics.symbol(local->symbol).name_range)};
    }
  }
  // Also reached by a local resolution whose symbol number is out of range.
  const ws::ExternalTarget* t = externals.get(model::ReferenceId{ref});
  if (!t) return anchor::Unresolved{};
  const auto target = [&](const ws::Def& d) {
    const std::uint32_t file = ws::index(d.file);
    const std::string p = file < index.files.size() ? index.files[file] : std::string("?");
    // The target's own file decides the shift here, not the file that holds the reference.
    TextRange moved = shifts.map(p, d.name_range);
    return std::pair<std::string, TextRange>(p, moved);
  };
  if (const auto* single = std::get_if<ws::target::Single>(t)) return anchor::External{{target(single->def)}};
  if (const auto* several = std::get_if<ws::target::Multiple>(t); several && !several->defs.empty()) {
    anchor::External e;
    for (const ws::Def& d : several->defs) e.targets.push_back(target(d));
    return e;
  }
  return anchor::Unresolved{};
}

}  // namespace

// Counts finished prints; one still being made adds its share when its `Overlapped` is destroyed.
std::uint64_t left_out_comparisons() { return compared.load(std::memory_order_relaxed); }

Print print(const vlog_semantic::Semantics& semantics, const ws::ExternalResolutions& externals,
            const ws::WorkspaceIndex& index, std::string_view path, const Shifts& shifts,
            std::span<const TextRange> excluded, std::span<const PortSignature> ports) {
  Print p;
  const Shift* own = shifts.shift_of(path);
  Overlapped left_out(excluded);
  // Entries are built in place order rather than sorted afterwards: a large
  // file has hundreds of thousands of them, and moving indices is far cheaper
  // than moving entries that own strings.
  std::vector<TextRange> places;
  std::vector<std::uint32_t> order;
  // Fills `places` and `order` afresh, so the second call overwrites what the first left: the
  // declarations must be built before the references are placed. Sorting goes by moved places, and
  // ties keep the analysis's order.
  const auto place_order = [&](std::size_t count, auto range_of) {
    places.resize(count);
    order.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      places[i] = Shifts::map_in(own, range_of(i));
      order[i] = i;
    }
    const auto before = [&](std::uint32_t a, std::uint32_t b) { return by_place(places[a], places[b]); };
    // The check is one linear pass, which spares the sort when the entries already come in order.
    if (!std::is_sorted(order.begin(), order.end(), before))
      std::stable_sort(order.begin(), order.end(), before);
  };
  place_order(semantics.symbols.size(), [&](std::uint32_t i) { return semantics.symbols[i].name_range; });
  p.declarations.reserve(order.size());
  for (const std::uint32_t i : order) {
    const model::Symbol& s = semantics.symbols[i];
    // Tested with the unmoved range, so `excluded` must be given in the coordinates of this
    // analysis, not of the shifted text.
    if (left_out.by(s.name_range)) continue;
    p.declarations.push_back({places[i], shifts.name_in(own, s.name_range, s.name), s.kind});
  }
  place_order(semantics.references.size(), [&](std::uint32_t i) { return semantics.references[i].range; });
  p.references.reserve(order.size());
  for (const std::uint32_t i : order) {
    const model::Reference& r = semantics.references[i];
    if (left_out.by(r.range)) continue;
    p.references.push_back({places[i], shifts.name_in(own, r.range, r.name),
                            anchor_of(semantics, externals, index, own, shifts, i)});
  }
  for (const PortSignature& port : ports) {
    if (left_out.by(port.name)) continue;
    p.ports.push_back({Shifts::map_in(own, port.name), port.port, port.signature});
  }
  // Sorted after mapping, since entries are compared by position and both prints must list ports
  // alike.
  std::stable_sort(p.ports.begin(), p.ports.end(),
                   [](const PortSignature& a, const PortSignature& b) { return by_place(a.name, b.name); });
  return p;
}

namespace {

// Whether `now` names some of the several definitions `before` named.
bool settled(const Use& before, const Use& now) {
  // A reference once open between definitions A and B passes when it now names A alone, but not
  // when it names A and C, or nothing. Place and name must be unchanged.
  if (before.range != now.range || before.name != now.name) return false;
  const auto* was = std::get_if<anchor::External>(&before.anchor);
  const auto* is = std::get_if<anchor::External>(&now.anchor);
  if (was == nullptr || is == nullptr || was->targets.size() < 2 || is->targets.empty()) return false;
  return std::all_of(is->targets.begin(), is->targets.end(), [&](const auto& t) {
    return std::find(was->targets.begin(), was->targets.end(), t) != was->targets.end();
  });
}

}  // namespace

// Sizes are compared before entries, so that the loops may index both prints with one counter.
// Declarations come first, then ports, then references, and the first mismatch ends the search;
// the name reported is taken from the new print.
std::optional<std::string> Print::first_difference(const Print& old_print, const Print& new_print,
                                                   bool settling) {
  if (old_print.declarations.size() != new_print.declarations.size()) return "the set of declarations";
  for (std::size_t i = 0; i < old_print.declarations.size(); ++i) {
    if (!(old_print.declarations[i] == new_print.declarations[i])) {
      return fmt::format("the declaration of `{}`", new_print.declarations[i].name);
    }
  }
  if (old_print.ports.size() != new_print.ports.size()) return "the set of ports";
  for (std::size_t i = 0; i < old_print.ports.size(); ++i) {
    if (!(old_print.ports[i] == new_print.ports[i])) {
      return fmt::format("the port declaration of `{}`", new_print.ports[i].port);
    }
  }
  if (old_print.references.size() != new_print.references.size()) return "the set of names";
  for (std::size_t i = 0; i < old_print.references.size(); ++i) {
    // `settling` loosens references alone; declarations and ports must be equal either way.
    if (!(old_print.references[i] == new_print.references[i]) &&
        !(settling && settled(old_print.references[i], new_print.references[i]))) {
      return fmt::format("`{}`", new_print.references[i].name);
    }
  }
  return std::nullopt;
}

std::vector<std::uint32_t> watched_files(std::span<const FileText> sources, std::span<const EditGroup> groups,
                                         std::string_view first_word, std::string_view second_word,
                                         support::WorkerPool* pool) {
  // Bytes rather than bits, so that the searches may set their own side by side.
  std::vector<char> watched(sources.size(), 0);
  std::vector<std::uint32_t> out;
  // Marks: 0 is undecided, 1 is edited and already in `out`, 2 is found by the search. An edited
  // file is listed whether or not it holds a word.
  for (const auto& [source, edits] : groups) {
    out.push_back(source);
    if (source < watched.size()) watched[source] = 1;
  }
  const WordSearch first(first_word);
  const WordSearch second(second_word);
  const bool two = second_word != first_word;
  constexpr std::size_t kFilesPerTask = 64;
  // Each task writes just its own element of `watched`; `out` is filled afterwards on one thread,
  // so the searches need no lock.
  support::for_each_in_runs(pool, sources.size(), kFilesPerTask, [&](std::size_t i) {
    if (watched[i] == 0 && (first.whole_in(sources[i].text) || (two && second.whole_in(sources[i].text))))
      watched[i] = 2;
  });
  for (std::uint32_t i = 0; i < sources.size(); ++i) {
    if (watched[i] == 2) out.push_back(i);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Same selection as above, but starting from the files the scope reports for each word instead of
// searching every text. Here one thread does the marking, so a vector of bits will do.
std::vector<std::uint32_t> watched_files(scope::Scope& scope, std::span<const EditGroup> groups,
                                         std::string_view first_word, std::string_view second_word) {
  std::vector<std::uint32_t> candidates = scope.holding(first_word);
  const std::vector<std::uint32_t> second = scope.holding(second_word);
  candidates.insert(candidates.end(), second.begin(), second.end());
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  const auto sources = scope.sources();
  std::vector<bool> listed(sources.size(), false);
  std::vector<std::uint32_t> out;
  for (const auto& [source, edits] : groups) {
    out.push_back(source);
    if (source < listed.size()) listed[source] = true;
  }
  for (const std::uint32_t i : candidates) {
    if (i >= sources.size() || listed[i]) continue;
    // A candidate counts once its text is seen to hold one of the words.
    if (scope::contains_word(sources[i].text, first_word) ||
        scope::contains_word(sources[i].text, second_word))
      out.push_back(i);
  }
  std::sort(out.begin(), out.end());
  return out;
}

ws::WorkspaceIndex rebuilt_index(std::span<const FileText> sources,
                                 std::span<const std::pair<std::string, std::string>> edited) {
  std::vector<FileText> files(sources.begin(), sources.end());
  for (FileText& f : files) {
    // Paths must match exactly. The first entry for a path wins, and one whose path is not among
    // `sources` adds no file.
    for (const auto& [path, text] : edited) {
      if (path == f.path) {
        f.text = text;
        break;
      }
    }
  }
  return ws::WorkspaceIndex::build(files);
}

}  // namespace vlog_refactor::check

#include "tarvek_core/walk.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "support/unicode.h"
#include "tarvek_core/path.h"

namespace tarvek_core::walk {

namespace {

// Removes and returns the last non-empty `/`-separated piece of `s`; empty
// when none is left.
std::string_view pop_last(std::string_view& s) {
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  const std::size_t slash = s.rfind('/');
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string_view last = s.substr(start);
  s = s.substr(0, start);
  return last;
}

bool has_source_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view ext = name.substr(dot + 1);
  return ext == "v" || ext == "sv" || ext == "vh" || ext == "svh";
}

// An anchored rule: its pieces (empty ones kept) match the relative path one for one.
bool match_anchored(std::string_view pattern, const std::vector<std::string>& names, std::size_t from) {
  std::size_t i = from;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = pattern.find('/', start);
    const std::string_view piece = pattern.substr(start, slash - start);
    if (i == names.size() || !match_component(piece, names[i])) return false;
    ++i;
    if (slash == std::string_view::npos) return i == names.size();
    start = slash + 1;
  }
}

std::optional<Rule> parse_rule(std::string_view line) {
  std::string_view p = support::trim_end(line);
  if (p.empty() || p.front() == '#') return std::nullopt;
  Rule rule;
  if (p.front() == '!') {
    rule.negated = true;
    p.remove_prefix(1);
  }
  if (!p.empty() && p.back() == '/') {
    rule.dir_only = true;
    p.remove_suffix(1);
  }
  rule.anchored = p.find('/') != std::string_view::npos;
  if (!p.empty() && p.front() == '/') p.remove_prefix(1);
  if (p.empty()) return std::nullopt;
  rule.pattern = std::string(p);
  return rule;
}

}  // namespace

std::vector<Rule> parse_ignore(std::string_view text) {
  std::vector<Rule> rules;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (auto rule = parse_rule(text.substr(start, end - start))) rules.push_back(std::move(*rule));
    start = end + 1;
  }
  return rules;
}

bool match_component(std::string_view pattern, std::string_view name) {
  // Backtracks only to the last `*`, so the match stays linear in practice.
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (p < pattern.size() && pattern[p] == name[n]) {
      ++p, ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool excluded_by(std::string_view pattern, std::string_view path) {
  bool any_piece = false;
  for (;;) {
    const std::string_view piece = pop_last(pattern);
    if (piece.empty()) return any_piece;
    any_piece = true;
    const std::string_view component = pop_last(path);
    if (component.empty() || !match_component(piece, component)) return false;
  }
}

std::string describe(const Problem& problem) { return fmt::format("{}: {}", problem.path, problem.error); }

// One directory being listed: its sorted entries and what entering it pushed.
struct Walk::Frame {
  struct Entry {
    std::string name;
    std::optional<fs::Kind> kind;  // when the listing told it
  };
  std::string path;
  std::vector<Entry> entries;
  std::size_t next = 0;
  bool pushed_ignore = false;
  bool named = false;  // its name is on `names_` (every directory but the root)
};

// A symbolic link to a directory, kept with the rules and names in force
// where it was met so that it is walked as if it had been entered there.
struct Walk::Link {
  std::string path;
  std::vector<Ignore> ignores;
  std::vector<std::string> names;  // the link's own name last
};

bool affects_walk(std::string_view name, bool is_dir) {
  return is_dir || has_source_extension(name) || name == ".gitignore" || name == ".git" ||
         config::is_file_name(name);
}

Walk::Walk(const std::vector<std::string>& exclude, std::vector<std::string>& files,
           std::vector<Problem>& problems, std::vector<std::string>* dirs)
    : exclude_(exclude), files_(files), problems_(problems), dirs_(dirs) {}

void Walk::dir(std::string_view dir) {
  // An explicit stack: deep trees cannot exhaust the call stack.
  std::vector<Frame> stack;
  std::vector<Link> links;
  if (enter(std::string(dir), /*named=*/false, stack)) drain(stack, links);
  // Links wait until every real directory has been entered: one that sorts
  // before its target (gen/src -> ../src) would otherwise claim it, and the
  // rules anchored at the real path would not apply. The list grows while it
  // is read; each entry leads to a directory not entered yet, so it ends.
  for (std::size_t i = 0; i < links.size(); ++i) {
    Link link = std::move(links[i]);
    ignores_ = std::move(link.ignores);
    names_ = std::move(link.names);
    if (enter(std::move(link.path), /*named=*/true, stack)) drain(stack, links);
  }
  ignores_.clear();
  names_.clear();
}

void Walk::drain(std::vector<Frame>& stack, std::vector<Link>& links) {
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.entries.size()) {
      leave(stack);
      continue;
    }
    const Frame::Entry& entry = frame.entries[frame.next++];
    const std::string& name = entry.name;
    std::string full = path::join(frame.path, name);
    if (is_excluded(full)) continue;
    const bool is_dir = (entry.kind ? *entry.kind : fs::kind_of(full)) == fs::Kind::directory;
    names_.push_back(support::to_valid_utf8(name));
    if (!is_ignored(is_dir)) {
      // The listing tells no kind for links, so only those entries need the look-up.
      if (is_dir && !entry.kind && fs::is_link(full)) {
        links.push_back({std::move(full), ignores_, names_});
      } else if (is_dir && enter(std::move(full), /*named=*/true, stack)) {
        continue;  // its name stays until it is left
      } else if (!is_dir && has_source_extension(name)) {
        files_.push_back(std::move(full));
      }
    }
    names_.pop_back();
  }
}

bool Walk::enter(std::string dir, bool named, std::vector<Frame>& stack) {
  auto listing = fs::list_dir(dir);
  if (!listing.ok()) {
    problems_.push_back({Problem::Kind::folder, std::move(dir), std::move(listing).error()});
    return false;
  }
  // Symbolic links can lead back into a directory already walked.
  if (!entered_.insert(listing->identity).second) return false;
  if (dirs_ != nullptr) dirs_->push_back(dir);
  Frame frame{std::move(dir), {}};
  frame.entries.reserve(listing->names.size());
  for (std::size_t i = 0; i < listing->names.size(); ++i)
    frame.entries.push_back({std::move(listing->names[i]), listing->kinds[i]});
  frame.named = named;
  std::sort(frame.entries.begin(), frame.entries.end(),
            [](const Frame::Entry& a, const Frame::Entry& b) { return a.name < b.name; });
  std::string ignore_path = path::join(frame.path, ".gitignore");
  if (fs::kind_of(ignore_path) == fs::Kind::regular) {
    auto text = fs::read_text(ignore_path);
    if (text.ok()) {
      ignores_.push_back(Ignore{parse_ignore(text->text), names_.size()});
      frame.pushed_ignore = true;
    } else {
      problems_.push_back({Problem::Kind::ignore_file, std::move(ignore_path), std::move(text).error()});
    }
  }
  stack.push_back(std::move(frame));
  return true;
}

void Walk::leave(std::vector<Frame>& stack) {
  if (stack.back().pushed_ignore) ignores_.pop_back();
  if (stack.back().named) names_.pop_back();
  stack.pop_back();
}

bool Walk::is_excluded(std::string_view path) const {
  return std::any_of(exclude_.begin(), exclude_.end(),
                     [&](const std::string& pattern) { return excluded_by(pattern, path); });
}

bool Walk::is_ignored(bool is_dir) const {
  bool ignored = false;
  for (const Ignore& ignore : ignores_) {
    for (const Rule& rule : ignore.rules) {
      if (rule.dir_only && !is_dir) continue;
      const bool hit = rule.anchored ? match_anchored(rule.pattern, names_, ignore.depth)
                                     : match_component(rule.pattern, names_.back());
      if (hit) ignored = !rule.negated;
    }
  }
  return ignored;
}

Sources collect_sources(const std::vector<std::string>& roots, const std::vector<std::string>& extra_exclude,
                        config::Discovery& discovery) {
  Sources out;
  for (const std::string& root : roots) {
    if (!support::is_valid_utf8(root)) continue;
    const std::string dir = path::absolute(discovery.base(), root);
    const fs::Kind kind = fs::kind_of(dir);
    if (kind == fs::Kind::regular) out.files.push_back(dir);
    if (kind != fs::Kind::directory) continue;
    // A configuration that cannot be read or parsed excludes nothing.
    std::vector<std::string> exclude;
    auto config = discovery.for_dir(dir);
    if (config.ok() && config->exclude) exclude = *config->exclude;
    if (!config.ok() && std::find(out.config_errors.begin(), out.config_errors.end(), config.error()) ==
                            out.config_errors.end())
      out.config_errors.push_back(std::move(config).error());
    exclude.insert(exclude.end(), extra_exclude.begin(), extra_exclude.end());
    Walk(exclude, out.files, out.problems, &out.dirs).dir(dir);
  }
  // Each directory is walked in the order of its sorted entries, so one root
  // without links gives its files in order already: checking takes one
  // comparison a file where sorting 5,000 files takes a dozen.
  if (!std::is_sorted(out.files.begin(), out.files.end(), path::less)) {
    std::sort(out.files.begin(), out.files.end(), path::less);
  }
  out.files.erase(std::unique(out.files.begin(), out.files.end()), out.files.end());
  return out;
}

}  // namespace tarvek_core::walk

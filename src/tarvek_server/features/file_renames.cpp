// Include directives rewritten when files are moved or renamed.

#include "tarvek_server/features/file_renames.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>

#include "support/unicode.h"
#include "tarvek_core/path.h"
#include "tarvek_server/project/file_ops.h"
#include "tarvek_server/project/locate.h"
#include "tarvek_server/project/lone_crs.h"
#include "tarvek_server/protocol/convert.h"
#include "tarvek_server/protocol/edit_writer.h"
#include "tarvek_server/protocol/uri.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "vlog_parser/lexer/lexer.h"
#include "vlog_refactor/check/listed_missing.h"

namespace tarvek_server::file_ops {

namespace {

namespace path = tarvek_core::path;

std::vector<std::string_view> components(std::string_view p) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < p.size()) {
    const std::size_t slash = p.find('/', i);
    const std::size_t end = slash == std::string_view::npos ? p.size() : slash;
    if (end > i) out.push_back(p.substr(i, end - i));
    i = end + 1;
  }
  return out;
}

// The components of `p` below `base`, joined: "" when they are equal, none
// when `base` is not `p` nor one of its folders.
std::optional<std::string> below(std::string_view base, std::string_view p) {
  if (path::is_absolute(base) != path::is_absolute(p)) return std::nullopt;
  const auto b = components(base);
  const auto c = components(p);
  if (b.size() > c.size() || !std::equal(b.begin(), b.end(), c.begin())) return std::nullopt;
  std::string rest;
  for (std::size_t i = b.size(); i < c.size(); ++i) {
    if (!rest.empty()) rest += '/';
    rest += c[i];
  }
  return rest;
}

std::string joined(std::string_view base, const std::string& rest) {
  return rest.empty() ? std::string(base) : path::join(base, rest);
}

// The extensions of the files whose moves can break an include.
bool verilog_extension(std::string_view p) {
  const std::string_view name = path::file_name(p);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view ext = name.substr(dot + 1);
  return ext == "v" || ext == "sv" || ext == "vh" || ext == "svh";
}

bool is_directory(const std::string& p) {
  std::error_code ec;
  return std::filesystem::is_directory(p, ec);
}

// The 1-based line of `offset`, as the editor counts lines.
std::uint32_t line_of(std::string_view text, std::uint32_t offset) {
  const vlog_parser::line_index::LineIndex lines(text);
  const convert::LineTable table(text);
  return convert::Positions(text, lines, table).line(offset) + 1;
}

// The climb from the includer's folder up to the nearest folder it shares
// with the target, then down to the target.
std::optional<std::string> climbing(std::string_view folder, std::string_view target) {
  if (path::is_absolute(folder) != path::is_absolute(target)) return std::nullopt;
  const auto from = components(folder);
  const auto to = components(target);
  std::size_t shared = 0;
  while (shared < from.size() && shared < to.size() && from[shared] == to[shared]) ++shared;
  if (shared == 0) return std::nullopt;
  std::string out;
  for (std::size_t i = shared; i < from.size(); ++i) out += "../";
  for (std::size_t i = shared; i < to.size(); ++i) {
    out += to[i];
    if (i + 1 < to.size()) out += '/';
  }
  return out;
}

// Where the reading of a directive changed in place may start and end: the
// start of its line and the end of the last line it continues onto, where
// the reading of the whole text starts and ends the same with nothing
// carried across. None where that is not sure (a line continued from above,
// a comment or a string that may reach across either end), and the whole
// text is read instead.
std::optional<std::pair<std::size_t, std::size_t>> own_lines(std::string_view text, std::size_t start,
                                                             std::size_t past) {
  const std::size_t nl = start == 0 ? std::string_view::npos : text.rfind('\n', start - 1);
  const std::size_t from = nl == std::string_view::npos ? 0 : nl + 1;
  if (from >= 2) {
    std::size_t last = from - 2;  // the last byte of the line above, before its line end
    if (text[last] == '\r' && last > 0) --last;
    if (text[last] == '\\') return std::nullopt;
  }
  const std::string_view before = text.substr(from, start - from);
  if (before.find("*/") != std::string_view::npos || before.find('"') != std::string_view::npos)
    return std::nullopt;
  std::size_t to = past;
  while (true) {
    to = text.find('\n', to);
    if (to == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(from, to - from);
    if (!line.ends_with('\\') && !line.ends_with("\\\r")) break;
    ++to;
  }
  ++to;
  if (text.substr(from, to - from).find("/*") != std::string_view::npos) return std::nullopt;
  return std::pair{from, to};
}

// Where the window of `text` that own_lines needs around a directive
// starting at `start` begins: two bytes into the line above, which tell
// whether that line goes on into the directive's.
std::size_t window_start(std::string_view text, std::size_t start) {
  const std::size_t nl = start == 0 ? std::string_view::npos : text.rfind('\n', start - 1);
  const std::size_t from = nl == std::string_view::npos ? 0 : nl + 1;
  return from >= 3 ? from - 3 : 0;
}

// Where it ends, reading on from `at` (the directive's closing mark): past
// the line end of each line that goes on, and of any a changed spelling may
// end; the end of the text where a line end is missing.
std::size_t window_end(std::string_view text, std::size_t at) {
  for (std::size_t pos = at;;) {
    const std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) return text.size();
    const std::string_view line = text.substr(0, nl);
    if (nl >= at + 2 && !line.ends_with('\\') && !line.ends_with("\\\r")) return nl + 1;
    pos = nl + 1;
  }
}

std::atomic<std::uint64_t> reread{0};
std::atomic<std::uint64_t> copied{0};

struct Rewrite {
  const includes::IncludeGraph& graph;
  const includes::ExistsFn& after_moves;
  std::string_view text;
  std::string_view includer_after;
  mutable std::optional<bool> lexes = std::nullopt;  // whether the whole text lexes, read once

  // Whether `candidate` in place of the directive's spelling still reads,
  // in the whole text, as that one include directive of the candidate and
  // names `target` alone once the moves are done. A text that lexes is read
  // again only on the directive's own lines, which nothing else changes:
  // a file pasting a moved header at every one of its functions is not read
  // whole once per directive.
  bool reaches(const includes::Include& include, const std::string& candidate,
               std::string_view target) const {
    const std::uint32_t start = include.directive_range.start;
    const std::uint32_t open_end = include.spelling_range.start + 1;
    const std::uint32_t close_start = std::max(include.spelling_range.end - 1, open_end);
    if (!lexes) lexes = static_cast<bool>(vlog_parser::lexer::tokenize(text));
    // The changed text around the directive's lines first, as own_lines
    // reads them: the end of the line above, and on to the end of the last
    // line the directive's continues onto.
    const std::size_t from = window_start(text, start);
    std::string changed(text.substr(from, open_end - from));
    changed += candidate;
    changed += text.substr(close_start, window_end(text, close_start) - close_start);
    std::string_view read = changed;
    auto shift = static_cast<std::uint32_t>(from);
    std::optional<std::pair<std::size_t, std::size_t>> lines;
    if (*lexes) lines = own_lines(changed, start - from, open_end - from + candidate.size());
    if (lines) {
      read = read.substr(lines->first, lines->second - lines->first);
      shift += static_cast<std::uint32_t>(lines->first);
    } else {
      changed = std::string(text.substr(0, open_end)) + candidate + std::string(text.substr(close_start));
      read = changed;
      shift = 0;
    }
    copied.fetch_add(changed.size(), std::memory_order_relaxed);
    reread.fetch_add(read.size(), std::memory_order_relaxed);
    const auto found = includes::scan(read);
    const auto same = std::find_if(found.begin(), found.end(), [&](const includes::Include& i) {
      return i.directive_range.start + shift == start;
    });
    if (same == found.end() || same->spelling != candidate || same->angle != include.angle) return false;
    auto tokens = vlog_parser::lexer::tokenize(read);
    if (!tokens) return false;
    // The lexer takes the rest of a directive's line into its token, a
    // second directive on the line too.
    const bool directive = std::any_of(tokens->tokens().begin(), tokens->tokens().end(), [&](const auto& t) {
      return t.kind == vlog_parser::token::TokenKind::Directive && t.start + shift <= start &&
             start < t.end + shift;
    });
    if (!directive) return false;
    includes::Include there = *same;
    there.spelling_range = {there.spelling_range.start + shift, there.spelling_range.end + shift};
    there.directive_range = {there.directive_range.start + shift, there.directive_range.end + shift};
    const std::vector<std::string> after = graph.candidates(includer_after, there, after_moves);
    return after.size() == 1 && after.front() == target;
  }
};

// The includer as the workspace shows it, and the line of a directive's backtick.
std::string place(const includes::IncludeGraph& graph, std::string_view includer, std::string_view text,
                  std::uint32_t offset) {
  return fmt::format("{}:{}", support::to_valid_utf8(path::shown_below(includer, graph.working_folders())),
                     line_of(text, offset));
}

// Why a move may not go on where an include directive it touches may name
// two files, before the moves (`today`) or after them (`after`).
std::string ambiguous_include(const includes::IncludeGraph& graph, std::string_view includer,
                              std::string_view text, const includes::Include& include,
                              const std::vector<std::string>& files) {
  std::vector<std::string> shown;
  for (const std::string& f : files)
    shown.push_back(support::to_valid_utf8(path::shown_below(f, graph.working_folders())));
  const std::string last = std::move(shown.back());
  shown.pop_back();
  return fmt::format(
      "the `include at {} may name {} or {}: tools look beside the including file, in the folder they run "
      "from and along the include folders in orders of their own, so tarvek cannot tell which of them the "
      "design reads, nor spell the include so that it names the moved file alone; no edits were made.",
      place(graph, includer, text, include.directive_range.start), fmt::join(shown, ", "), last);
}

// Why a move may not go on where a directive names its file through a
// macro, and the moves may touch the file it names.
std::string named_by_macro(const includes::IncludeGraph& graph, std::string_view includer,
                           std::string_view text, vlog_parser::span::TextRange directive) {
  return fmt::format(
      "the `include at {} names its file through a macro ({}), which may name a moved file: tarvek cannot "
      "tell which file it reads, nor spell it anew; no edits were made.",
      place(graph, includer, text, directive.start),
      support::to_valid_utf8(text.substr(directive.start, directive.end - directive.start)));
}

// Why a move may not go on where a directive in a macro's text may name a moved file.
std::string in_define(const includes::IncludeGraph& graph, std::string_view includer, std::string_view text,
                      const includes::Include& include) {
  return fmt::format(
      "the `include at {} stands in a `define: tools read it where the macro is invoked, beside the file "
      "that invokes it, so tarvek cannot tell which file it names once the files move, nor spell it anew; no "
      "edits were made.",
      place(graph, includer, text, include.directive_range.start));
}

// Why a move may not go on where no spelling of a directive reaches its file after it.
std::string unreachable(const includes::IncludeGraph& graph, std::string_view includer, std::string_view text,
                        const includes::Include& include, std::string_view target) {
  const char* open = include.angle ? "<" : "\"";
  const char* close = include.angle ? ">" : "\"";
  return fmt::format(
      "the `include {}{}{} at {} would no longer name its file, and no include path reaches {}, so no "
      "spelling "
      "of it can; no edits were made.",
      open, support::to_valid_utf8(include.spelling), close,
      place(graph, includer, text, include.directive_range.start),
      support::to_valid_utf8(path::shown_below(target, graph.working_folders())));
}

}  // namespace

std::optional<std::string> Moves::after(std::string_view p) const {
  for (const auto& [from, to] : moves_) {
    if (auto rest = below(from, p)) return joined(to, *rest);
  }
  return std::nullopt;
}

bool Moves::resolves_to(const std::string& p, const includes::ExistsFn& exists) const {
  const std::string normal = includes::normalize(p);
  for (const auto& [from, to] : moves_) {
    if (auto rest = below(to, normal)) return exists(joined(from, *rest));
  }
  if (after(normal)) return false;
  return exists(normal);
}

bool Moves::may_land(std::string_view spelling) const {
  return std::any_of(moves_.begin(), moves_.end(), [&](const auto& move) {
    const std::string_view name = path::file_name(move.second);
    return !name.empty() && spelling.find(name) != std::string_view::npos;
  });
}

bool Moves::named_in(std::string_view text) const {
  return std::any_of(moves_.begin(), moves_.end(), [&](const auto& move) {
    const std::string_view name = path::file_name(move.first);
    return !name.empty() && text.find(name) != std::string_view::npos;
  });
}

Moves moves_of(const std::vector<params::FileRename>& renames) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const params::FileRename& r : renames) {
    auto from = path_of(r.old_uri);
    auto to = path_of(r.new_uri);
    if (!from || !to || path::compare(*from, *to) == 0) continue;
    if (verilog_extension(*from) || is_directory(*from)) out.emplace_back(std::move(*from), std::move(*to));
  }
  return Moves(std::move(out));
}

std::optional<std::string> spelling_of(std::string_view p) {
  if (!support::is_valid_utf8(p)) return std::nullopt;
  std::string out(p);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::vector<std::string> candidate_spellings(const includes::IncludeGraph& graph,
                                             const includes::Include& include, std::string_view includer,
                                             std::string_view target) {
  std::vector<std::string> out;
  if (path::is_absolute(include.spelling)) {
    if (auto s = spelling_of(target)) out.push_back(std::move(*s));
    return out;
  }
  const std::string includer_normal = includes::normalize(includer);
  const std::string_view folder = path::parent(includer_normal).value_or(std::string_view());
  const auto add_below = [&](std::string_view base) {
    auto rest = below(base, target);
    if (!rest || rest->empty()) return;
    if (auto s = spelling_of(*rest)) out.push_back(std::move(*s));
  };
  if (!include.angle) add_below(folder);
  for (const std::string& dir : graph.include_dirs()) add_below(dir);
  std::stable_sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
    return std::count(a.begin(), a.end(), '/') < std::count(b.begin(), b.end(), '/');
  });
  if (!include.angle) {
    if (auto climb = climbing(folder, target)) {
      if (auto s = spelling_of(*climb)) out.push_back(std::move(*s));
    }
  }
  return out;
}

support::Result<IncludeUpdate, std::string> will_rename(const state::Workspace& workspace,
                                                        const std::vector<params::FileRename>& renames) {
  IncludeUpdate out;
  const Moves moves = moves_of(renames);
  if (moves.empty()) return out;
  const includes::IncludeGraph& graph = workspace.includes;
  const includes::ExistsFn now = workspace.disk_files();
  // Every directive of the project is asked about: each a look-up by name.
  tarvek_core::include_search::Search search_now = graph.search_with(workspace.disk_index());
  const includes::ExistsFn after_moves = [&](const std::string& p) { return moves.resolves_to(p, now); };
  protocol::WorkspaceEdit edit;
  std::map<std::string, std::string> path_of_uri;
  const state::CollectedSources collected = workspace.collect_sources();
  // A file the build compiles that is not there may include a moved file,
  // and no edit can reach its directive.
  if (const auto missing =
          vlog_refactor::check::listed_missing(collected.missing_files, collected.working_folders))
    return support::fail(fmt::format("a moved file may be included by {}; no edits were made.", *missing));
  std::optional<bool> spelled;
  const auto moves_spelled = [&] {
    if (!spelled) {
      spelled = std::any_of(collected.sources.begin(), collected.sources.end(),
                            [&](const state::CollectedSource& s) { return moves.named_in(*s.text); });
    }
    return *spelled;
  };
  for (const state::CollectedSource& source : collected.sources) {
    const std::string& includer = source.path;
    const std::string& text = *source.text;
    if (text.find("`include") == std::string::npos) continue;
    const std::string includer_after = moves.after(includer).value_or(includer);
    // A compiler reads a lone "\r" as no character at all, so it may join a
    // directive to a name on the next line that the scan, which ends lines
    // there as editors do, never reads: a file with one that spells a moved
    // name may include it.
    // Read once per includer, however many of its directives a move touches.
    std::optional<std::optional<std::string>> lone_cr;
    const auto lone_cr_refusal = [&]() -> std::optional<std::string>& {
      if (!lone_cr) lone_cr = lone_crs::refusal(workspace, includer, text);
      return *lone_cr;
    };
    if (includer_after != includer || moves.named_in(text)) {
      if (auto& refused = lone_cr_refusal()) return support::fail(std::move(*refused));
    }
    const Rewrite rewrite{graph, after_moves, text, includer_after};
    std::vector<std::pair<vlog_parser::span::TextRange, std::string>> edits;
    std::vector<vlog_parser::span::TextRange> by_macro;
    const std::vector<includes::Include> found = includes::scan(text, &by_macro);
    // A macro may name any file the project spells, or the includer's
    // neighbour that stays behind when it moves.
    if (!by_macro.empty() && (includer_after != includer || moves_spelled()))
      return support::fail(named_by_macro(graph, includer, text, by_macro.front()));
    for (const includes::Include& include : found) {
      const std::vector<std::string> today = graph.candidates(includer, include, now, search_now);
      const bool moved = std::any_of(today.begin(), today.end(),
                                     [&](const std::string& p) { return moves.after(p).has_value(); });
      // Read where the macro is invoked, a directive in a macro's text may
      // name a moved file from there whatever it names from here.
      if (include.in_define && (moved || includer_after != includer || moves.may_land(include.spelling) ||
                                moves.named_in(include.spelling)))
        return support::fail(in_define(graph, includer, text, include));
      if (today.empty()) continue;
      // A directive that names no moved file may come to name one.
      if (!moved && includer_after == includer && !moves.may_land(include.spelling)) continue;
      const std::string target = moves.after(today.front()).value_or(today.front());
      // Whether its directive still reaches the file or gets a new spelling,
      // a file that includes a moved one is read by editors and tools that
      // end its lines otherwise: the move's other edits would leave it
      // half updated, so the whole update refuses.
      if (moved || includer_after != includer) {
        if (auto& refused = lone_cr_refusal()) return support::fail(std::move(*refused));
      }
      // Tools that disagree on which file a directive names before the moves
      // may disagree on which it names after: no spelling serves them all.
      if (today.size() > 1 && (moved || includer_after != includer))
        return support::fail(ambiguous_include(graph, includer, text, include, today));
      const std::vector<std::string> still = graph.candidates(includer_after, include, after_moves);
      if (still.size() == 1 && still.front() == target) continue;
      const bool stays = !moved && includer_after == includer;
      if (stays || std::find(still.begin(), still.end(), target) != still.end())
        return support::fail(ambiguous_include(graph, includer, text, include, still));
      const std::uint32_t start = include.spelling_range.start + 1;
      const std::uint32_t end = std::max(include.spelling_range.end - 1, start);
      bool fixed = false;
      for (std::string& candidate : candidate_spellings(graph, include, includer_after, target)) {
        if (!rewrite.reaches(include, candidate, target)) continue;
        edits.emplace_back(vlog_parser::span::TextRange{start, end}, std::move(candidate));
        fixed = true;
        break;
      }
      if (!fixed) return support::fail(unreachable(graph, includer, text, include, target));
    }
    if (edits.empty()) continue;
    const std::optional<std::string> file_uri = uri::path_to_uri(includer);
    if (!file_uri) {
      return support::fail(fmt::format(
          "the `include at {} must be spelled anew, but tarvek cannot address {} as a document to the "
          "editor; "
          "no edits were made.",
          place(graph, includer, text, edits.front().first.start - 1), support::to_valid_utf8(includer)));
    }
    // Two spellings of one file would otherwise lose one's edits in the map.
    const auto [seen, fresh] = path_of_uri.emplace(*file_uri, includer);
    if (!fresh) {
      return support::fail(
          fmt::format("tarvek found {} and {} to be one document to the editor; no edits were made.",
                      support::to_valid_utf8(seen->second), support::to_valid_utf8(includer)));
    }
    // A closed file's byte-order mark is no character to the editor.
    const std::uint32_t mark = locate::hidden_mark(text, !locate::is_open(workspace, includer));
    const protocol::EditWriter writer(std::string_view(text).substr(mark));
    std::vector<protocol::TextEdit> converted;
    for (auto& [range, spelling] : edits)
      converted.push_back(writer.edit(locate::past_mark(range, mark), std::move(spelling)));
    edit.documents[*file_uri] = {locate::version_of(workspace, includer, text), std::move(converted)};
  }
  if (!edit.documents.empty()) out.edit = std::move(edit);
  return out;
}

std::uint64_t bytes_read_again() { return reread.load(std::memory_order_relaxed); }
std::uint64_t bytes_copied() { return copied.load(std::memory_order_relaxed); }

}  // namespace tarvek_server::file_ops

namespace tarvek_server::server {

Outcome handle_will_rename_files(RequestContext cx, const params::RenameFilesParams& p) {
  auto update = file_ops::will_rename(cx.workspace(), p.files);
  if (!update) return support::fail(failed(std::move(update).error()));
  cx.report_scope(std::move(update->notes));
  if (!update->edit) return null_answer();
  return to_value(*update->edit, cx.edit_shape(), cx.workspace().open_versions());
}

}  // namespace tarvek_server::server

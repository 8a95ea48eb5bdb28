// Code actions: lint quick fixes, fix-all and the port actions.

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "support/unicode.h"
#include "tarvek_server/features/formatting.h"
#include "tarvek_server/features/lint.h"
#include "tarvek_server/features/port_commands.h"
#include "tarvek_server/project/engine_cache.h"
#include "tarvek_server/project/lone_crs.h"
#include "tarvek_server/project/outside_headers.h"
#include "tarvek_server/project/state.h"
#include "tarvek_server/protocol/edit_writer.h"
#include "tarvek_server/protocol/line_ends.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "vlog_formatter/fence.h"
#include "vlog_linter/apply_fixes.h"
#include "vlog_linter/context.h"
#include "vlog_linter/lint.h"
#include "vlog_linter/registry.h"
#include "vlog_refactor/ports/connect.h"
#include "vlog_refactor/ports/remove.h"

namespace tarvek_server::code_action {

namespace {

// The document a code action request names, as a workspace edit of it is
// written: its URI as the request spelled it, the version of its text the
// edits are computed on and the client's shape of a workspace edit.
struct Named {
  const std::string& uri;
  std::optional<std::int32_t> version;
  protocol::EditShape shape;
};

// A lint fix of the one document the request named, written. A fix reads
// and writes that document's text alone, so it checks that version only.
json::Json workspace_edit(const Named& doc, std::vector<protocol::TextEdit> edits) {
  protocol::WorkspaceEdit out;
  out.documents[doc.uri] = {doc.version, std::move(edits)};
  out.lead = doc.uri;
  return protocol::to_json_of_edited(out, doc.shape);
}

using vlog_linter::violation::Violation;
using Region = vlog_formatter::fence::Region;

constexpr std::string_view kQuickFix = "quickfix";
constexpr std::string_view kFixAll = "source.fixAll.tarvek";
constexpr std::string_view kPorts = "refactor.rewrite.tarvek.ports";
constexpr std::int32_t kAutomatic = 2;  // the client's trigger kind when it asks by itself

// An entry of `only` picks a kind when it is the kind or one of its dotted
// prefixes.
bool selects(const std::optional<std::vector<std::string>>& only, std::string_view kind) {
  if (!only) return true;
  return std::any_of(only->begin(), only->end(), [&](const std::string& entry) {
    return kind == entry ||
           (kind.starts_with(entry) && kind.size() > entry.size() && kind[entry.size()] == '.');
  });
}

// The client's and the configuration's indent are both held to 1..8, so a
// wild width cannot blow a tab up into thousands of blanks.
std::size_t tab_width(const server::Server& s, const state::Document& d) {
  const format::Discovered discovered = format::discover(d.path);
  std::optional<std::size_t> width = discovered.config.indent;
  if (!width && s.workspace.settings.indent) width = *s.workspace.settings.indent;
  return width ? std::clamp<std::size_t>(*width, 1, 8) : 2;
}

// Whether a fix writes a line break, which a document with other line ends
// needs written its way.
bool writes_line_break(const Violation& v) {
  return v.fix && std::any_of(v.fix->edits.begin(), v.fix->edits.end(),
                              [](const auto& e) { return e.text.find('\n') != std::string::npos; });
}

// The findings with their fixes' text written with the document's line ends.
// The document's own lint run used the default indent; only another indent
// needs a run of its own, and only fixes that break lines in a document not
// written with "\n" need a copy. `own` holds what is made here; the answer
// views into it or into the document.
std::span<const Violation> findings(const server::Server& s, const state::Document& d,
                                    std::vector<Violation>& own) {
  auto context =
      vlog_linter::context::LintContext::from_parse(*d.text, d.tokens.tokens(), d.file, d.line_index, d.path);
  const std::size_t indent = tab_width(s, d);
  const bool default_run = indent == context.indent;
  if (!default_run) {
    context.borrow_semantics(d.semantics);
    context.indent = indent;
    own = vlog_linter::lint(context, vlog_linter::registry::default_rules());
  }
  const std::string_view style = line_ends::style_of(*d.text);
  if (style == "\n")
    return default_run ? std::span<const Violation>(d.findings) : std::span<const Violation>(own);
  if (default_run) {
    if (std::none_of(d.findings.begin(), d.findings.end(), writes_line_break)) return d.findings;
    own = d.findings;
  }
  for (Violation& v : own) {
    if (!v.fix) continue;
    for (vlog_linter::violation::Edit& e : v.fix->edits)
      e.text = line_ends::in_style(std::move(e.text), style);
  }
  return own;
}

// The starts of the lines that may hold a fence comment, in text order: a
// fence line spells one of the fence words, so no other line needs a look.
std::vector<std::uint32_t> fence_candidates(std::string_view text) {
  std::vector<std::uint32_t> out;
  for (const std::string_view word : {std::string_view("tarvek: o"), std::string_view("verilog_format: o")}) {
    const std::boyer_moore_horspool_searcher searcher(word.begin(), word.end());
    for (auto at = std::search(text.begin(), text.end(), searcher); at != text.end();
         at = std::search(at + 1, text.end(), searcher)) {
      const std::size_t before = text.find_last_of("\r\n", static_cast<std::size_t>(at - text.begin()));
      out.push_back(before == std::string_view::npos ? 0 : static_cast<std::uint32_t>(before + 1));
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The formatter's own format-off regions, then those of fence comments
// standing alone on their lines, which also cover text the parser could not
// place in a scope.
std::vector<Region> protected_regions(const state::Document& d) {
  const std::string_view text = *d.text;
  std::vector<Region> out = vlog_formatter::fence::collect(text, d.file);
  // Where the fence that is open began; none while no fence is open.
  constexpr std::uint32_t kClosed = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t open = kClosed;
  for (const std::uint32_t start : fence_candidates(text)) {
    // The line's "\n" or its lone "\r", which ends a line too.
    std::size_t stop = text.find_first_of("\r\n", start);
    if (stop == std::string_view::npos) stop = text.size();
    if (stop + 1 < text.size() && text[stop] == '\r' && text[stop + 1] == '\n') ++stop;
    const auto fence = vlog_formatter::fence::fence_of(support::trim(text.substr(start, stop - start)));
    if (fence && !*fence && open == kClosed) open = start;
    if (fence && *fence && open != kClosed) {
      out.push_back(Region{open, open, static_cast<std::uint32_t>(stop)});
      open = kClosed;
    }
  }
  if (open != kClosed) out.push_back(Region{open, open, static_cast<std::uint32_t>(text.size())});
  return out;
}

bool touches(const vlog_linter::violation::Edit& e, const Region& r) {
  const std::uint32_t s = e.range.start;
  return s < r.end && r.start < std::max(e.range.end, s + 1);
}

bool safe(const Violation& v) {
  return v.fix && v.fix->applicability == vlog_linter::violation::Applicability::Safe;
}

bool not_after(convert::Position a, convert::Position b) {
  return a.line != b.line ? a.line < b.line : a.character <= b.character;
}

json::Json quick_fix(const Named& doc, const convert::Positions& positions, const Violation& v) {
  std::vector<protocol::TextEdit> edits;
  for (const auto& e : v.fix->edits) {
    edits.push_back({positions.range(e.range), e.text});
  }
  std::stable_sort(edits.begin(), edits.end(), [](const protocol::TextEdit& a, const protocol::TextEdit& b) {
    if (a.range.start != b.range.start) return !not_after(b.range.start, a.range.start);
    return !not_after(b.range.end, a.range.end);
  });
  const auto rule = vlog_linter::registry::rule_by_name(v.rule);
  const std::string summary = rule ? std::string(rule->summary()) : v.message;
  return {{"title", fmt::format("tarvek: {} [{}]", summary, v.rule)},
          {"kind", kQuickFix},
          {"diagnostics", json::Json::array({lint::diagnostic(positions, v)})},
          {"edit", workspace_edit(doc, std::move(edits))},
          {"isPreferred", true}};
}

std::optional<json::Json> fix_all(const Named& doc, const convert::Positions& positions,
                                  std::string_view text, std::span<const Violation> fixable) {
  const auto applied = vlog_linter::violation::apply_fixes(text, fixable);
  if (applied.fixes == 0 || applied.text == text) return std::nullopt;
  const protocol::TextEdit whole{{{0, 0}, positions.position(static_cast<std::uint32_t>(text.size()))},
                                 applied.text};
  return json::Json{{"title", "tarvek: fix all auto-fixable lint violations"},
                    {"kind", kFixAll},
                    {"edit", workspace_edit(doc, {whole})}};
}

std::string instantiation_detail(std::uint32_t count) {
  if (count == 0) return "no instantiation in scope";
  if (count == 1) return "updates 1 instantiation";
  return fmt::format("updates {} instantiations", count);
}

// The port actions at `offset` of `d`, made over the project's texts while
// the client's open documents had the versions `open`. A refusal just
// leaves its action out.
std::vector<json::Json> made_port_actions(const server::Server& s, const state::Document& d,
                                          const std::shared_ptr<const state::ProjectTexts>& held,
                                          const std::vector<state::CollectedSource>& outside,
                                          std::uint32_t offset, bool on_port, bool on_instance,
                                          const protocol::OpenVersions& open) {
  std::vector<json::Json> out;
  const state::ProjectTexts& texts = *held;
  const auto source = std::find_if(texts.sources.begin(), texts.sources.end(),
                                   [&](const auto& src) { return state::same_path(src.path, *d.path); });
  if (source == texts.sources.end()) return out;
  if (source->text != d.text && *source->text != *d.text) {
    // The project holds another text at this path: the tests are made again on it.
    const auto parsed = vlog_refactor::ports::tolerant_tree(*source->text);
    on_port = vlog_refactor::ports::port_at(parsed.file, offset).has_value();
    on_instance = vlog_refactor::ports::on_instantiation(parsed.file, offset);
  }
  const std::vector<vlog_refactor::scope::FileText> beside = outside_headers::file_texts(outside);
  vlog_refactor::scope::Project project = rename_support::project_of(s.workspace, held);
  project.outside = beside;
  const auto action = [&](std::string title, const vlog_refactor::RefactorEdit& edit) {
    auto converted = ports::workspace_edit_of_texts(s, texts.files, edit.edits, source->path);
    if (!converted) return;
    out.push_back({{"title", std::move(title)},
                   {"kind", kPorts},
                   {"edit", protocol::to_json(*converted, s.edit_shape, open)}});
  };
  if (on_port) {
    if (auto removed =
            vlog_refactor::ports::removal(project, source->path, offset, &d.file, &s.workspace.pool())) {
      action(fmt::format("tarvek: remove port `{}` ({})", removed->port,
                         instantiation_detail(removed->instantiations)),
             removed->edit);
    }
  }
  if (on_instance) {
    if (auto connected = vlog_refactor::ports::propagate_ports(project, source->path, offset, &d.file)) {
      std::size_t count = 0;
      for (const auto& [path, edits] : connected->edit.edits) count += edits.size();
      action(fmt::format("tarvek: connect {} missing port{}", count, count == 1 ? "" : "s"), connected->edit);
    }
  }
  return out;
}

// The refactorings verify their own edits over the whole project, so the
// cheap tests on the document's own parse come first: where no port or
// instantiation stands, nothing is read. The actions are made from the
// document's and the project's texts alone, so those made last serve again
// while every one of these texts is the same.
void port_actions(const server::Server& s, const std::string& uri, const state::Document& d,
                  convert::Position at, std::vector<json::Json>& out) {
  if (!d.path) return;
  const std::uint32_t offset = d.positions().offset(at);
  const bool on_port = vlog_refactor::ports::port_at(d.file, offset).has_value();
  const bool on_instance = vlog_refactor::ports::on_instantiation(d.file, offset);
  if (!on_port && !on_instance) return;
  const std::shared_ptr<const state::ProjectTexts> texts = s.workspace.project_texts();
  // A header outside the project that spells the port or its module makes
  // the removal refuse, so the actions are kept with those headers' texts too.
  const std::vector<state::CollectedSource> outside =
      on_port ? outside_headers::find(s.workspace) : std::vector<state::CollectedSource>{};
  std::vector<state::CollectedSource> with_outside;
  if (!outside.empty()) {
    with_outside = texts->sources;
    with_outside.insert(with_outside.end(), outside.begin(), outside.end());
  }
  const std::span<const state::CollectedSource> read =
      outside.empty() ? std::span<const state::CollectedSource>(texts->sources) : with_outside;
  // The kept actions' edits carry the versions they were made at: they serve
  // only while every open document still has its version.
  // They are keyed on texts alone, so a project whose build also defines
  // macros or include folders or orders its files (a file list, which may
  // change while every text stays) makes them anew each time.
  protocol::OpenVersions versions = s.workspace.open_versions();
  const bool keyed_by_texts = texts->predefined.empty() && !texts->more_predefined &&
                              texts->include_dirs.empty() && texts->compiled.empty();
  if (const auto* kept =
          keyed_by_texts ? s.kept_port_actions.find(uri, d.text, offset, read, versions) : nullptr) {
    out.insert(out.end(), kept->begin(), kept->end());
    return;
  }
  std::vector<json::Json> made =
      made_port_actions(s, d, texts, outside, offset, on_port, on_instance, versions);
  out.insert(out.end(), made.begin(), made.end());
  if (keyed_by_texts)
    s.kept_port_actions.keep(uri, d.text, offset, {read.begin(), read.end()}, std::move(versions),
                             std::move(made));
}

}  // namespace

}  // namespace tarvek_server::code_action

namespace tarvek_server::server {

Outcome handle_code_action(Server& s, const params::CodeActionParams& p) {
  const state::Document* d = s.workspace.document(p.text_document.uri);
  if (d == nullptr) return null_answer();
  using namespace code_action;
  // No fix or port action edits a document with a lone "\r". The user who
  // asks is told why; a client asking by itself gets no actions.
  if (auto refused = lone_crs::refusal(s.workspace, p.text_document.uri, *d)) {
    if (p.trigger_kind == kAutomatic) return empty_list();
    return support::fail(failed(std::move(*refused)));
  }
  std::vector<json::Json> actions;
  const bool quick = selects(p.only, kQuickFix);
  const bool all = selects(p.only, kFixAll);
  if (quick || all) {
    const Named doc{p.text_document.uri, d->version, s.edit_shape};
    const convert::Positions positions = d->positions();
    std::vector<vlog_linter::violation::Violation> own;
    std::span<const vlog_linter::violation::Violation> fixable = findings(s, *d, own);
    const auto regions = protected_regions(*d);
    const auto withheld = [&](const vlog_linter::violation::Violation& v) {
      return v.fix && std::any_of(v.fix->edits.begin(), v.fix->edits.end(), [&](const auto& e) {
               return std::any_of(regions.begin(), regions.end(),
                                  [&](const Region& r) { return touches(e, r); });
             });
    };
    std::vector<vlog_linter::violation::Violation> kept;
    if (!regions.empty() && std::any_of(fixable.begin(), fixable.end(), withheld)) {
      std::copy_if(fixable.begin(), fixable.end(), std::back_inserter(kept), std::not_fn(withheld));
      fixable = kept;
    }
    if (quick) {
      for (const auto& v : fixable) {
        if (!safe(v)) continue;
        const convert::Range r = positions.diagnostic_range(v.range);
        if (!not_after(r.start, p.range.end) || !not_after(p.range.start, r.end)) continue;
        actions.push_back(quick_fix(doc, positions, v));
      }
    }
    if (all) {
      if (auto action = fix_all(doc, positions, *d->text, fixable)) actions.push_back(*action);
    }
  }
  if (selects(p.only, kPorts)) port_actions(s, p.text_document.uri, *d, p.range.start, actions);
  try {
    json::Json out = json::Json::array();
    for (json::Json& a : actions) out.push_back(std::move(a));
    return out;
  } catch (const std::exception& e) {
    return support::fail(Failure{Failure::Internal{e.what()}});
  }
}

}  // namespace tarvek_server::server

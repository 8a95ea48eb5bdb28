#pragma once

// Instantiation plans: a module's overridable parameters and its ports laid
// out for writing an instantiation of it, and the writing itself. Completion
// renders plans as snippets or plain text; signature help and inlay hints read
// their parameters, ports and labels. Nothing here edits a file.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"
#include "vlog_semantic/semantics.h"
#include "vlog_semantic/workspace.h"

namespace vlog_refactor::instantiate {

// A refusal: one whole sentence for the user.
template <typename T>
using Refusable = support::Result<T, std::string>;

// One overridable parameter of the module header.
struct PlanParam {
  std::string name;
  // The default's text on one line; empty when there is none, or when it
  // spans lines or would not parse written into an instantiation.
  std::string value;

  friend bool operator==(const PlanParam&, const PlanParam&) = default;
};

// One port of the module header.
struct PlanPort {
  std::string name;       // empty for a non-ANSI entry without a name
  std::string direction;  // as written (input, output, inout, ref), or empty
  std::string data_type;  // what stands between direction and name, on one line; or empty
  // The nearest declaration of the name, seen from where the instantiation
  // goes, is a signal (port, net, variable, parameter, genvar, argument), so
  // the port is connected to that name without a placeholder.
  bool in_scope = false;

  // Direction, type and name, the empty ones left out, joined by one blank.
  std::string label() const;

  friend bool operator==(const PlanPort&, const PlanPort&) = default;
};

// How a multi-line inserted text is indented: its first line starts with
// nothing (the caller writes it at the cursor), later lines with `indent`
// plus one `unit` per level of depth.
struct Layout {
  std::string indent;  // the blanks that start the cursor's line
  std::string unit;    // one level
};

// The text written in place of placeholder `number` (1-based, in writing
// order), whose default is `default_text`. A snippet writer answers a numbered
// field; the plain writer answers the default unchanged.
using Placeholder = std::function<std::string(std::uint32_t number, std::string_view default_text)>;

// The text written for `text` that stands as it is (names, indentation). A
// snippet writer escapes what the editor would read as snippet syntax; the
// plain writer answers the text unchanged.
using Literal = std::function<std::string(std::string_view text)>;

struct InstantiationPlan {
  std::string module;              // as asked for
  std::vector<PlanParam> params;   // header order; `localparam`s left out
  std::vector<PlanPort> ports;     // header order
  std::vector<std::string> notes;  // at most two sentences, on conditional compilation

  // The instantiation text: parameters numbered 1..P, the instance name P+1,
  // then each port that is not in scope in order; every name and the
  // indentation pass through `literal`.
  std::string render_with(const Layout& layout, const Placeholder& placeholder, const Literal& literal) const;
  // `render_with` with every placeholder's default written unchanged.
  std::string render(const Layout& layout) const;
  // Whether a name or value is an escaped identifier (a snippet would mangle it).
  bool has_escaped_identifier() const;
};

// The names of the indexed top-level modules that contain `query` (ASCII case
// ignored), sorted by name, each once.
std::vector<std::string> module_names(const vlog_semantic::workspace::WorkspaceIndex& index,
                                      std::string_view query);

// The path of the one indexed file that declares module `name`, or a refusal.
Refusable<std::string> module_definition(const vlog_semantic::workspace::WorkspaceIndex& index,
                                         std::string_view name);

// The plan of module `name` declared in `text`. With `semantics` (of the
// document where the instantiation will be written), a port is marked in
// scope when a signal of its name is visible at byte `offset` of that
// document. A refusal when `text` does not declare the module.
Refusable<InstantiationPlan> instantiation_plan(std::string_view name, std::string_view text,
                                                const vlog_semantic::Semantics* semantics,
                                                std::uint32_t offset);

// The kind of the nearest declaration of `name` seen from byte `offset` (from
// the innermost scope holding it outwards; imports not consulted); nothing
// when no scope declares it.
std::optional<vlog_semantic::model::SymbolKind> visible_kind(const vlog_semantic::Semantics& semantics,
                                                             std::uint32_t offset, std::string_view name);

// Whether the nearest declaration of `name` seen from byte `offset` is a
// signal: a port, net, variable, parameter, genvar or argument.
bool signal_visible(const vlog_semantic::Semantics& semantics, std::uint32_t offset, std::string_view name);

// `text` with every run of white space made one blank and none at either end.
std::string one_line(std::string_view text);

// Appends `piece` to `out`, then a blank when its last word holds a backslash,
// so that an escaped identifier ends before the punctuation that follows.
void terminate(std::string& out, std::string_view piece);
// Appends `written`, the form in which `value` is written (a snippet field or
// an escaped literal), then the blank that `value` itself calls for.
void terminate(std::string& out, std::string_view written, std::string_view value);

}  // namespace vlog_refactor::instantiate

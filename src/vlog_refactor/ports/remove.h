#pragma once

// Removing the port under the cursor: its entry in the module header, its
// body declaration when the header is non-ANSI, and its named connection in
// every instance of the module, proved as one edit or refused as a whole.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/worker_pool.h"
#include "vlog_parser/tree/ast.h"
#include "vlog_refactor/edit.h"
#include "vlog_refactor/ports/model.h"
#include "vlog_refactor/ports/trees.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::ports {

// A proved removal: the edit, the removed port's name and how many instances
// lost their connection of it.
struct Removal {
  RefactorEdit edit;
  std::string port;
  std::uint32_t instantiations = 0;
};

// Removes the port whose header entry or body declarator holds `offset` of
// the file at `path` from its module and from every instance in `sources`;
// or one refusal sentence. `cache`, when given, lets unchanged files skip
// their analysis. `asked`, when given, is the tolerant parse of that file the
// caller holds; it serves only if it was made from the very text the scope
// reads there. `pool`, when given, parses and checks files side by side.
Refusable<Removal> removal(std::span<const scope::Source> sources, std::string_view path,
                           std::uint32_t offset, scope::Cache* cache = nullptr,
                           const vlog_parser::ast::SourceFile* asked = nullptr,
                           support::WorkerPool* pool = nullptr);
// The same over the project as its holder keeps it: its shared texts, and the
// index it built over them, which the scope then need not build again.
Refusable<Removal> removal(const scope::Project& project, std::string_view path, std::uint32_t offset,
                           const vlog_parser::ast::SourceFile* asked = nullptr,
                           support::WorkerPool* pool = nullptr);

// A port the position of a removal names: the module and the port.
struct PortAt {
  std::string module;
  std::string port;
};

// The port whose header entry holds `offset` of the tolerantly parsed `file`,
// or whose body declarator does when the header lists it too; none where
// `removal` finds no port to remove.
std::optional<PortAt> port_at(const vlog_parser::ast::SourceFile& file, std::uint32_t offset);

// Plans the removal of port `port` from `module`: deletions only. `trees`,
// when given, holds the parses the operation made so far and gets those
// made here.
Refusable<Plan> plan_remove(scope::Scope& scope, const LocatedModule& module, std::string_view port,
                            Trees* trees = nullptr);

// The deletions that take element `index` of a comma-separated list (the
// elements' ranges, in list order) out of `text` with one separating comma.
// `directives` are those standing between the list's entries: a removal whose
// comma or neighbour lies in another conditional-compilation arm is refused,
// since it would leave that arm's configuration with a dangling comma.
Refusable<std::vector<TextEdit>> remove_element(std::string_view text, std::span<const TextRange> spans,
                                                std::size_t index,
                                                std::span<const Directive> directives = {});

// `[start, end)` widened over its whole lines (indentation and line break)
// when nothing else stands on them; otherwise unchanged.
TextRange whole_line(std::string_view text, std::uint32_t start, std::uint32_t end);

// Past white space and comments from `offset`: whether a comma stands there,
// and where the search stopped.
std::pair<bool, std::uint32_t> comma_after(std::string_view text, std::uint32_t offset);

}  // namespace vlog_refactor::ports

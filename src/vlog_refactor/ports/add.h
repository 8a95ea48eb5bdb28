#pragma once

// Adding one port to a module and connecting it in every instantiation of
// that module, proved as one edit or refused as a whole.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "support/worker_pool.h"
#include "vlog_refactor/ports/directions.h"
#include "vlog_refactor/ports/model.h"
#include "vlog_refactor/ports/trees.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::ports {

// The port to add: the name its declaration declares, the declaration
// itself, trimmed, and the direction it writes.
struct NewPort {
  std::string name;
  std::string declaration;
  Direction direction = Direction::Input;
};

// Checks that `declaration` is one ANSI port declaration with a direction
// that tarvek can write as it stands; the new port, or a refusal.
Refusable<NewPort> read_declaration(std::string_view declaration);

// Adds the port `declaration` declares to the module `target` names and
// connects it in every instance in `sources`: the proved edit and the count
// of instances given a connection, or one refusal sentence. `cache`, when
// given, lets unchanged files skip their analysis; `pool`, when given, parses
// and checks files side by side.
// With a warm cache (bench_ports, shared machine under load): a module
// instantiated in 200 of 5,000 files, 150 to 215 ms, verification included.
Refusable<Finished> add_port(std::span<const scope::Source> sources, const ModuleTarget& target,
                             std::string_view declaration, scope::Cache* cache = nullptr,
                             support::WorkerPool* pool = nullptr);
// The same over the project as its holder keeps it (see scope::Project): a
// header outside it that spells the module or the new port refuses the
// addition, as an instance or a use there could not be edited.
Refusable<Finished> add_port(const scope::Project& project, const ModuleTarget& target,
                             std::string_view declaration, support::WorkerPool* pool = nullptr);

// Plans the header (and, for a non-ANSI header, body) edits and one
// connection per instance of `module`. `trees`, when given, holds the parses
// the operation made so far and gets those made here.
Refusable<Plan> plan_add(scope::Scope& scope, const LocatedModule& module, const NewPort& port,
                         Trees* trees = nullptr);

}  // namespace vlog_refactor::ports

#pragma once

// Connecting the ports an instance leaves out, and the cheap test that tells
// the code-action handler whether a position could carry any port action.

#include <cstdint>
#include <span>
#include <string_view>

#include "vlog_parser/tree/ast.h"
#include "vlog_refactor/ports/model.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::ports {

// Appends to the named connection list of the instance at `offset` of the
// file at `path` a connection of every port its module declares and it does
// not connect yet, in the module's port order: the proved edit (one
// instantiation), or one refusal sentence. `asked`, when given, is the
// tolerant parse of that file the caller holds; it serves only if it was made
// from the very text the scope reads there.
Refusable<Finished> propagate_ports(std::span<const scope::Source> sources, std::string_view path,
                                    std::uint32_t offset, scope::Cache* cache = nullptr,
                                    const vlog_parser::ast::SourceFile* asked = nullptr);
// The same over the project as its holder keeps it (see scope::Project).
Refusable<Finished> propagate_ports(const scope::Project& project, std::string_view path,
                                    std::uint32_t offset,
                                    const vlog_parser::ast::SourceFile* asked = nullptr);

// Whether `offset` lies on an instantiation statement of the tolerantly
// parsed `file`: elsewhere propagate_ports has no instance to connect.
bool on_instantiation(const vlog_parser::ast::SourceFile& file, std::uint32_t offset);

// Whether `offset` of `text` lies on an instantiation, on a header port of the
// enclosing module or on a declarator of one of its body port declarations.
// A true answer only says that the port actions are worth trying.
bool may_have_port_action(std::string_view text, std::uint32_t offset);

}  // namespace vlog_refactor::ports

#pragma once

// The entries of port and connection lists that tarvek does not read: a
// macro use or an included file, standing as an entry or kept apart by the
// parser as a directive. Either may write any number of entries, so a list
// holding one has no count or set of names tarvek can rely on.

#include <optional>
#include <string>
#include <string_view>

#include "vlog_parser/tree/ast.h"
#include "vlog_refactor/ports/model.h"

namespace vlog_refactor::ports {

// The first entry of `module`'s port list that tarvek does not read, with
// its text as written and its range; none when it reads every entry.
std::optional<Directive> unread_port_entry(const vlog_parser::ast::item::Module& module);

// The first entry of `instance`'s named connection list that is no named
// connection (a macro use, an included file, or a positional entry among
// the named ones); none when every entry names its port or the list is
// positional.
std::optional<Directive> unread_connection(const vlog_parser::ast::Instance& instance);

// How a refusal names `entry` of the file at `path` whose text is `text`:
// "the macro `NAME` at file:line", "the header `h.svh` included at
// file:line", or the entry's first line and its place.
std::string describe_unread(const Directive& entry, std::string_view path, std::string_view text);

}  // namespace vlog_refactor::ports

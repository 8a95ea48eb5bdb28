#pragma once

// What each module port of a file is, beyond its name: its direction, its
// net or variable kind and its data type, as written or as inherited from the
// port before it in an ANSI header (`input logic [7:0] d, e` gives `e` the
// direction and type of `d`). A port edit that makes a port inherit something
// else changes the design's meaning as surely as a renamed use does.

#include <string>
#include <string_view>
#include <vector>

#include "vlog_parser/lexer/span.h"
#include "vlog_parser/tree/ast.h"

namespace vlog_refactor::check {

using vlog_parser::span::TextRange;

struct PortSignature {
  TextRange name;         // the port's name in its header (ANSI) or body declaration
  std::string port;       // the name as written
  std::string signature;  // direction, kind and type, blanks made single; empty when none is known

  friend bool operator==(const PortSignature&, const PortSignature&) = default;
};

// The signature of every port of every module (nested ones too) of `file`,
// whose views point into `text`, in text order.
std::vector<PortSignature> port_signatures(const vlog_parser::ast::SourceFile& file, std::string_view text);

// The text an ANSI port writes before its name without the attributes in
// front: its direction, kind and type, as the port after it inherits them.
// Empty when the port writes none of them.
TextRange written_prefix(const vlog_parser::ast::AnsiPort& port, std::string_view text);

}  // namespace vlog_refactor::check

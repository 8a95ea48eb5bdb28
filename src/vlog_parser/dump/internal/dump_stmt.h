#pragma once

// Text dumps of statements and declarations, in the line format of dump.h.

#include <string>

#include "vlog_parser/parser/internal/parser_readers.h"
#include "vlog_parser/tree/ast.h"

namespace vlog_parser::dump {

std::string stmt(const ast::Stmt& s);
std::string data_decl(const ast::DataDecl& decl);
std::string typedef_decl(const ast::Typedef& def);
std::string param_decl(const ast::ParamDecl& decl);
std::string port_decl(const ast::PortDecl& decl);
std::string param_port_list(const parser::ParamPortList& list);
std::string import_paths(ast::List<ast::ImportPath> paths);

// Appends at `depth` the payload lines of the item kinds built from these
// readers (always/initial/final bodies, imports, typedefs, parameter, data
// and port declarations); nothing for other kinds.
void item_payload(std::string& out, const ast::ItemKind& kind, int depth);
// Appends at `depth` the members, directives and end comments of a type body.
void enum_body(std::string& out, const ast::EnumType& type, int depth);
void struct_body(std::string& out, const ast::StructType& type, int depth);

}  // namespace vlog_parser::dump

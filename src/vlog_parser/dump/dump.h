#pragma once

// Canonical text dump of syntax trees: one node per line, children indented
// by two blanks and labelled with their role, every range as "start..end",
// every text quoted, every comment listed where it was placed. Chains are
// listed flat, so that a generated chain of any length dumps at one depth: a
// Binary whose lhs is a Binary shows its leftmost operand as "lhs", then each
// Binary of its left edge from the innermost up as a "link" with its comments
// and "rhs", then its own comments and "rhs"; an else-if ladder of a generate
// if lists each following link's "cond", "then" and "else" under an "else: If"
// line at the first if's depth, and so does a procedural one (the link's
// comments and qualifier nested under that line, its "before_else" after its
// "then"). Tests compare dumps; the format only changes together with its
// golden texts.
// A dump is an owned string; it only reads the tree, which never changes after
// parsing, so any thread may dump any tree.

#include <string>

#include "vlog_parser/tree/ast.h"

namespace vlog_parser::dump {

std::string tree(const ast::SourceFile& file);
std::string item(const ast::Item& item);
std::string expr(const ast::Expr& e);
std::string data_type(const ast::DataType& type);
std::string timing(const ast::TimingControl& control);
std::string sens_list(const ast::SensList& list);

}  // namespace vlog_parser::dump

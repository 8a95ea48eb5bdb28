#pragma once

// The working state of one signal-table build: the walk over the module
// bodies that records declarations, writes and the ranges whose identifiers
// something unmodelled may touch. Internal to the linter; `signals::build`
// runs it, and tests look at its write offsets.

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vlog_linter/signals.h"

namespace vlog_linter::signals {

class Scanner {
 public:
  // Indexes the model's local references and named symbols by offset.
  explicit Scanner(const vlog_semantic::Semantics& semantics);

  // Walks the file: modules (not interfaces) at the top level, then the
  // token pass and the reference pass; leaves the finished table in `table`.
  void run(const vlog_parser::ast::SourceFile& tree, std::span<const vlog_parser::token::Token> tokens);

  Signals table;
  std::unordered_map<std::uint32_t, SymbolId> reference_at;  // start of each local reference
  std::unordered_map<std::uint32_t, SymbolId> symbol_at;     // name start of each named symbol
  std::unordered_set<std::uint32_t> writes;                  // start of every written identifier
  std::vector<TextRange> connection_ranges;                  // connections, gate terminals, subroutine calls
  std::vector<TextRange> opaque_ranges;  // text-only constructs and clocking signal groups

  void items(vlog_parser::ast::List<vlog_parser::ast::Item> list, std::size_t module, bool in_generate);
  void instantiation(const vlog_parser::ast::Instantiation& inst, std::size_t module);
  void write(const vlog_parser::ast::Expr* target, DriverKind kind, std::uint32_t process, bool in_generate);
  // Called for every statement of a visited procedural tree.
  void body(const vlog_parser::ast::Stmt& stmt, DriverKind kind, std::uint32_t process, bool in_generate);

 private:
  void item(const vlog_parser::ast::Item& item, std::size_t module, bool in_generate);
  void data_decl(const vlog_parser::ast::DataDecl& decl, std::size_t module, bool in_generate);
  void procedure(const vlog_parser::ast::Stmt* stmt, DriverKind kind, std::uint32_t process,
                 bool in_generate);
  void gen_if(const vlog_parser::ast::GenIf& g, std::size_t module);
  void for_loop(const vlog_parser::ast::stmt::For& loop, DriverKind kind, std::uint32_t process,
                bool in_generate);
  void token_pass(std::span<const vlog_parser::token::Token> tokens);
  void words(const vlog_parser::token::Token& token);
  void reference_pass();

  const vlog_semantic::Semantics* semantics_;
  std::vector<Target> targets_;  // scratch for `write`
};

}  // namespace vlog_linter::signals

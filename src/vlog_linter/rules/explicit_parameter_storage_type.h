#pragma once

#include "vlog_linter/registry.h"
#include "vlog_parser/tree/ast.h"

namespace vlog_linter::rules::explicit_parameter_storage_type {

class ExplicitParameterStorageType final : public registry::Rule {
 public:
  std::string_view name() const override { return "explicit-parameter-storage-type"; }
  std::string_view summary() const override { return "declare a storage type on every parameter"; }
  std::string_view doc() const override;
  std::vector<violation::Violation> check(context::LintContext& ctx) const override;
};

// True when `type` names no type: nothing, or only signing or packed
// dimensions, was written before the parameter's name.
bool untyped(const vlog_parser::ast::DataType& type);

// True for a value parameter declaration written without a storage type.
bool untyped_decl(const vlog_parser::ast::ParamDecl& decl);

}  // namespace vlog_linter::rules::explicit_parameter_storage_type

/*
 * Declares the rule that ties a file's name to its single module; it is on by default and leaves
 * fix() at none.
 */
#pragma once

#include "vlog_linter/registry.h"

namespace vlog_linter::rules::module_filename {

class ModuleFilename final : public registry::Rule {
 public:
  std::string_view name() const override { return "module-filename"; }
  std::string_view summary() const override { return "name a one-module file after its module"; }
  std::string_view doc() const override;
  std::vector<violation::Violation> check(context::LintContext& ctx) const override;
};

}  // namespace vlog_linter::rules::module_filename

#pragma once

// The lint rule interface and the registry of every rule the linter knows.
// Each call makes fresh rule objects, and rules keep no state, so any thread
// may make and run them.

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "vlog_linter/context.h"
#include "vlog_linter/violation.h"

namespace vlog_linter::registry {

// A stateless lint rule. Texts are static and outlive every rule object.
class Rule {
 public:
  virtual ~Rule() = default;

  // The rule id: lower-case words joined by hyphens; waivers and diagnostic codes use it.
  virtual std::string_view name() const = 0;
  // One line saying what the rule asks for.
  virtual std::string_view summary() const = 0;
  // A longer explanation of what the rule guards against and why.
  virtual std::string_view doc() const = 0;
  // Whether the rule belongs to the default set.
  virtual bool default_on() const { return true; }
  // The applicability of the fixes its findings carry; none for a rule without fixes.
  virtual std::optional<violation::Applicability> fix() const { return std::nullopt; }
  // The rule's findings for one file, in the rule's own order.
  virtual std::vector<violation::Violation> check(context::LintContext& ctx) const = 0;
};

using RuleList = std::vector<std::unique_ptr<Rule>>;

// Every rule, in registry order (alphabetical by id).
RuleList all_rules();

// The rules of `all_rules` whose `default_on` holds, in the same order.
RuleList default_rules();

// The rule whose id equals `name` byte for byte; none when no rule has it.
std::unique_ptr<Rule> rule_by_name(std::string_view name);

}  // namespace vlog_linter::registry

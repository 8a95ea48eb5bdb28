/*
 * Holds the table of lint rules and makes rule objects from it. Each row is a plain function that
 * creates one rule; all_rules calls them in table order, while default_rules and rule_by_name
 * build that full list and keep only what they need. A new rule therefore takes an include and a
 * row here.
 */
#include "vlog_linter/registry.h"

#include "vlog_linter/rules/always_comb_blocking.h"
#include "vlog_linter/rules/always_ff_non_blocking.h"
#include "vlog_linter/rules/case_missing_default.h"
#include "vlog_linter/rules/enum_name_style.h"
#include "vlog_linter/rules/explicit_parameter_storage_type.h"
#include "vlog_linter/rules/module_filename.h"
#include "vlog_linter/rules/module_name_style.h"
#include "vlog_linter/rules/multiply_driven.h"
#include "vlog_linter/rules/no_tabs.h"
#include "vlog_linter/rules/no_trailing_whitespace.h"
#include "vlog_linter/rules/parameter_name_style.h"
#include "vlog_linter/rules/struct_union_name_style.h"
#include "vlog_linter/rules/undriven_net.h"
#include "vlog_linter/rules/unused_signal.h"
#include "vlog_linter/rules/unused_waiver.h"
#include "vlog_linter/rules/wire_reg_mixup.h"

namespace vlog_linter::registry {

namespace {

// Gives each rule type a function of the same signature, so they fit in one constexpr array. R
// must convert to Rule and be constructible without arguments.
template <typename R>
std::unique_ptr<Rule> make() {
  return std::make_unique<R>();
}

using Factory = std::unique_ptr<Rule> (*)();

// Every rule, one line each, alphabetical by id.
constexpr Factory kRules[] = {
    make<rules::always_comb_blocking::AlwaysCombBlocking>,
    make<rules::always_ff_non_blocking::AlwaysFfNonBlocking>,
    make<rules::case_missing_default::CaseMissingDefault>,
    make<rules::enum_name_style::EnumNameStyle>,
    make<rules::explicit_parameter_storage_type::ExplicitParameterStorageType>,
    make<rules::module_filename::ModuleFilename>,
    make<rules::module_name_style::ModuleNameStyle>,
    make<rules::multiply_driven::MultiplyDriven>,
    make<rules::no_tabs::NoTabs>,
    make<rules::no_trailing_whitespace::NoTrailingWhitespace>,
    make<rules::parameter_name_style::ParameterNameStyle>,
    make<rules::struct_union_name_style::StructUnionNameStyle>,
    make<rules::undriven_net::UndrivenNet>,
    make<rules::unused_signal::UnusedSignal>,
    make<rules::unused_waiver::UnusedWaiver>,
    make<rules::wire_reg_mixup::WireRegMixup>,
};

}  // namespace

// Each call makes new objects that the caller owns, so two lists share no rule object.
RuleList all_rules() {
  RuleList out;
  out.reserve(std::size(kRules));
  for (const Factory factory : kRules) out.push_back(factory());
  return out;
}

RuleList default_rules() {
  RuleList out;
  // The loop keeps the temporary list alive to its end, so rules can be moved out; the rest are
  // destroyed with it.
  for (auto& rule : all_rules()) {
    if (rule->default_on()) out.push_back(std::move(rule));
  }
  return out;
}

std::unique_ptr<Rule> rule_by_name(std::string_view name) {
  for (auto& rule : all_rules()) {
    if (rule->name() == name) return std::move(rule);
  }
  // An unknown name yields null, which the caller must check for.
  return nullptr;
}

}  // namespace vlog_linter::registry

#pragma once

// Which definitions invoke each macro: a name as written, a pasted one
// (`p``A``_zz) as each defined name it may join into, whatever words its
// parameters take, or any macro past the bound of those. Generated headers
// hold thousands of macros that paste one pattern, each joining into the same
// thousands of names: the definitions are kept once per pattern, not once per
// name, so that walking up from the macros invoked costs linear time and
// memory in the definitions and the names.

#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vlog_parser/lexer/defines.h"
#include "vlog_refactor/scope/joined_macros.h"

namespace vlog_refactor::scope {

class MacroInvokers {
 public:
  using Define = vlog_parser::defines::Define;

  // Reads pasted names through `reading`, which must outlive this.
  explicit MacroInvokers(JoinedMacros& reading) : reading_(reading) {}

  // Reads what the code and parameters of `d` invoke; `d` must outlive this.
  void add(const Define& d);

  // What one walk up the graph has visited already: the definitions of a
  // pattern, or those that may invoke any macro, are handed once a walk.
  struct Walk {
    std::vector<char> patterns;  // by pattern, whether handed
    bool any = false;
  };

  // Calls `visit` with each definition that invokes `macro`, bar those of
  // the patterns `walk` has handed already; a definition may come more than
  // once.
  template <typename Visit>
  void each_invoker(std::string_view macro, Walk& walk, const Visit& visit) const;

 private:
  JoinedMacros& reading_;
  // By macro: the definitions that invoke it by name.
  std::unordered_map<std::string_view, std::vector<const Define*>> named_;
  // By pattern (numbered as first met): the definitions that paste it.
  std::unordered_map<const std::vector<std::string_view>*, std::size_t> pattern_ids_;
  std::vector<std::vector<const Define*>> patterns_;
  // By macro: the patterns that may join into its name.
  std::unordered_map<std::string_view, std::vector<std::size_t>> joined_by_;
  std::vector<const Define*> any_;  // those that may invoke any macro
};

template <typename Visit>
void MacroInvokers::each_invoker(std::string_view macro, Walk& walk, const Visit& visit) const {
  if (const auto it = named_.find(macro); it != named_.end()) {
    for (const Define* d : it->second) visit(*d);
  }
  if (const auto it = joined_by_.find(macro); it != joined_by_.end()) {
    walk.patterns.resize(patterns_.size());
    for (const std::size_t p : it->second) {
      if (walk.patterns[p]) continue;
      walk.patterns[p] = 1;
      for (const Define* d : patterns_[p]) visit(*d);
    }
  }
  if (!walk.any) {
    walk.any = true;
    for (const Define* d : any_) visit(*d);
  }
}

}  // namespace vlog_refactor::scope

#include "vlog_refactor/scope/macro_invokers.h"

#include "vlog_parser/lexer/macro_text.h"

namespace vlog_refactor::scope {

using vlog_parser::macro_text::each_invoked;
using vlog_parser::macro_text::Invoked;

namespace {

// Adds `d` to `list` unless it is the last there: a definition's
// invocations are read together.
void add_once(std::vector<const vlog_parser::defines::Define*>& list, const vlog_parser::defines::Define& d) {
  if (list.empty() || list.back() != &d) list.push_back(&d);
}

}  // namespace

// A rename beside 16,000 macros pasting one pattern that joins into 16,000
// names: 0.3 s and 53 MB at the peak, where keeping each definition under
// each name took 211 s and 4 GB (bench_macro_costs).
void MacroInvokers::add(const Define& d) {
  const auto read = [&](std::string_view text) {
    each_invoked(
        text,
        [&](const Invoked& i) {
          if (!i.built()) {
            add_once(named_[i.written], d);
            return false;
          }
          const std::vector<std::string_view>* joined = reading_.bounded_any_word(&d, i);
          if (!joined) {
            add_once(any_, d);
            return false;
          }
          const auto [it, fresh] = pattern_ids_.try_emplace(joined, patterns_.size());
          if (fresh) {
            patterns_.emplace_back();
            for (const std::string_view m : *joined) joined_by_[m].push_back(it->second);
          }
          add_once(patterns_[it->second], d);
          return false;
        },
        &d);
  };
  read(d.code());
  if (!d.params) return;
  for (const std::string& p : *d.params) read(p);
}

}  // namespace vlog_refactor::scope

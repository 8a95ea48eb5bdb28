#pragma once

// The instantiation plans of the project's modules, kept per declaring file,
// text and module, so that typing does not parse the declaring files again.
// Owned by the Workspace, used on its thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "vlog_refactor/instantiate/plan.h"

namespace tarvek_server::plan_cache {

using Plan = vlog_refactor::instantiate::Refusable<vlog_refactor::instantiate::InstantiationPlan>;

class PlanCache {
 public:
  // The plan of module `name` declared in `text` (the file at `path`, whose
  // text has vlog_semantic's hash_text `text_hash`), without in-scope marks:
  // the kept one while the text stays the same, else made now and kept.
  // Valid until the next call.
  const Plan& plan(std::string_view path, std::string_view text, std::uint64_t text_hash,
                   std::string_view name);

  // Bounds the cache in a long session over a changing project.
  static constexpr std::size_t kMaxPlans = 4096;

 private:
  struct Entry {
    std::uint64_t text_hash = 0;
    std::size_t text_size = 0;
    Plan plan;
  };
  // Keyed by path, a NUL, and the module name.
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace tarvek_server::plan_cache

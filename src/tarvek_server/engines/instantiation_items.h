#pragma once

// Completion items that insert a ready instantiation of a project module,
// and the cache of instantiation plans they and signature help share.

#include <cstdint>
#include <string>
#include <string_view>

#include "tarvek_server/engines/completion_items.h"
#include "tarvek_server/project/state.h"
#include "vlog_refactor/instantiate/plan.h"

namespace tarvek_server::completion {

// At most this many modules are resolved, read and planned per request.
inline constexpr std::size_t kMaxInstantiations = 64;

// The plan of module `name` declared in `text` (the file at `path`, whose
// text has vlog_semantic's hash_text `text_hash`), without in-scope marks;
// kept per (path, text, module) so that typing does not parse the declaring
// files again. Valid until the next call.
const vlog_refactor::instantiate::Refusable<vlog_refactor::instantiate::InstantiationPlan>& cached_plan(
    std::string_view path, std::string_view text, std::uint64_t text_hash, std::string_view name);

// The item for `plan`, declared in the file at `path`: its rendering at
// `layout` as a snippet (when `snippets` and no escaped names) or as plain
// text, with markdown documentation of its parameters, ports and notes.
json::Json item(const vlog_refactor::instantiate::InstantiationPlan& plan, std::string_view path,
                const vlog_refactor::instantiate::Layout& layout, bool snippets,
                const protocol::Range& range);

// What the instantiation group needs of one request.
struct InstantiationRequest {
  std::string_view prefix;
  std::uint32_t word_start = 0;
  const vlog_refactor::instantiate::Layout* layout = nullptr;
  bool snippets = false;
};

// Offers the instantiations of the indexed modules whose names contain the
// prefix (sort group "0"), ports marked in scope as seen from the word start
// of `document`. More than kMaxInstantiations names mark the answer incomplete.
void add_instantiations(const state::Workspace& workspace, const state::Document& document,
                        const InstantiationRequest& request, Items& items);

}  // namespace tarvek_server::completion

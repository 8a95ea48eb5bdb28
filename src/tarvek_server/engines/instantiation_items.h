#pragma once

// Completion items that insert a ready instantiation of a project module,
// made from the instantiation plans the workspace keeps.

#include <cstdint>
#include <string>
#include <string_view>

#include "tarvek_server/engines/completion_items.h"
#include "tarvek_server/project/state.h"
#include "vlog_refactor/instantiate/plan.h"

namespace tarvek_server::completion {

// At most this many modules are resolved, read and planned per request.
inline constexpr std::size_t kMaxInstantiations = 64;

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

#pragma once

// The outline of one open document, and the protocol's symbol kind of each
// semantic symbol kind, which every answer that shows a symbol shares.

#include <cstdint>
#include <optional>

#include "tarvek_server/project/state.h"
#include "tarvek_server/transport/json_read.h"
#include "vlog_semantic/model.h"

namespace tarvek_server::symbols {

// The protocol's SymbolKind number for `kind` (5 Class for a module, 13
// Variable for a net, ...).
std::int32_t protocol_kind(vlog_semantic::model::SymbolKind kind);

// The protocol DocumentSymbol of `node` of `document`'s outline, its children
// converted alike; none when its symbol is unknown or has no name range, and
// then its whole subtree is left out.
std::optional<json::Json> convert(const state::Document& document,
                                  const vlog_semantic::model::DocumentSymbol& node);

// The converted outline of the document's root scope, as a JSON array.
json::Json document_symbols(const state::Document& document);

}  // namespace tarvek_server::symbols

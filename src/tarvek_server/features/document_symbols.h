#pragma once

// The outline of one open document, and the protocol's symbol kind of each
// semantic symbol kind, which every answer that shows a symbol shares.

#include <cstdint>

#include "tarvek_server/project/state.h"
#include "tarvek_server/transport/json_writer.h"
#include "vlog_semantic/model.h"

namespace tarvek_server::symbols {

// The protocol's SymbolKind number for `kind` (5 Class for a module, 13
// Variable for a net, ...).
std::int32_t protocol_kind(vlog_semantic::model::SymbolKind kind);

// The outline of the document's root scope as a JSON array of protocol
// DocumentSymbols, children nested. A node whose symbol is unknown or has no
// name range is left out with its whole subtree. Written as text: the outline
// of a 1 MB file has some 20,000 symbols, and as a JSON value its answer took
// 80 ms of which the outline is 1 ms (BM_DocumentSymbols1MB).
json::Written document_symbols(const state::Document& document);

}  // namespace tarvek_server::symbols

// The outline of one document.

#include "tarvek_server/features/document_symbols.h"

#include <array>
#include <string>

#include "tarvek_server/protocol/results.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::symbols {

namespace {

using vlog_semantic::model::SymbolKind;

// Indexed by SymbolKind, in its declared order.
constexpr std::array<std::int32_t, vlog_semantic::model::kSymbolKindCount> kProtocolKinds = {
    5,   // module: Class
    3,   // package: Namespace
    13,  // port: Variable
    13,  // net: Variable
    13,  // variable: Variable
    14,  // parameter: Constant
    13,  // genvar: Variable
    26,  // type: TypeParameter
    22,  // enum variant: EnumMember
    12,  // function: Function
    12,  // task: Function
    14,  // argument: Constant
    19,  // instance: Object
    2,   // block: Module
    8,   // struct member: Field
    5,   // class: Class
};

bool contains(vlog_parser::span::TextRange outer, vlog_parser::span::TextRange inner) {
  return outer.start <= inner.start && outer.end >= inner.end;
}

}  // namespace

std::int32_t protocol_kind(SymbolKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  return i < kProtocolKinds.size() ? kProtocolKinds[i] : 13;
}

std::optional<json::Json> convert(const state::Document& document,
                                  const vlog_semantic::model::DocumentSymbol& node) {
  const auto& symbols = document.semantics.symbols;
  const std::uint32_t id = vlog_semantic::model::index(node.symbol);
  if (id >= symbols.size()) return std::nullopt;
  const vlog_semantic::model::Symbol& symbol = symbols[id];
  if (symbol.name_range.start >= symbol.name_range.end) return std::nullopt;
  const convert::Positions positions = document.positions();
  const auto range_of = [&](vlog_parser::span::TextRange r) {
    return protocol::to_json(convert::Range{positions.position(r.start), positions.position(r.end)});
  };
  json::Json out(json::Json::value_t::object);
  out["name"] = symbol.name;
  out["detail"] = std::string(vlog_semantic::model::outline_word(symbol.kind));
  out["kind"] = protocol_kind(symbol.kind);
  // An editor requires the whole range to hold the name.
  out["range"] = range_of(contains(symbol.range, symbol.name_range) ? symbol.range : symbol.name_range);
  out["selectionRange"] = range_of(symbol.name_range);
  json::Json children = json::Json::array();
  for (const auto& child : node.children) {
    if (auto converted = convert(document, child)) children.push_back(std::move(*converted));
  }
  if (!children.empty()) out["children"] = std::move(children);
  return out;
}

json::Json document_symbols(const state::Document& document) {
  json::Json out = json::Json::array();
  for (const auto& node : document.semantics.outline_of(vlog_semantic::model::kRootScope)) {
    if (auto converted = convert(document, node)) out.push_back(std::move(*converted));
  }
  return out;
}

}  // namespace tarvek_server::symbols

namespace tarvek_server::server {

Outcome handle_document_symbol(Server& s, const params::DocumentSymbolParams& p) {
  const state::Document* d = s.workspace.document(p.text_document.uri);
  if (d == nullptr) return null_answer();
  return symbols::document_symbols(*d);
}

}  // namespace tarvek_server::server

// The outline of one document.

#include "tarvek_server/features/document_symbols.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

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

namespace {

// Writes outline nodes with their subtrees, leaving out those whose symbol
// cannot be shown.
class OutlineWriter {
 public:
  // Some 220 bytes a symbol, so the text need not grow.
  explicit OutlineWriter(const state::Document& document)
      : symbols_(document.semantics.symbols),
        positions_(document.positions()),
        cursor_(positions_),
        out_(document.semantics.symbols.size() * 256) {}

  // The symbol of `node` when it can be shown.
  const vlog_semantic::model::Symbol* shown(const vlog_semantic::model::DocumentSymbol& node) const {
    const std::uint32_t id = vlog_semantic::model::index(node.symbol);
    if (id >= symbols_.size()) return nullptr;
    const vlog_semantic::model::Symbol& symbol = symbols_[id];
    return symbol.name_range.start < symbol.name_range.end ? &symbol : nullptr;
  }

  void node(const vlog_semantic::model::DocumentSymbol& node, const vlog_semantic::model::Symbol& symbol) {
    out_.begin_object();
    out_.key("name");
    out_.string(symbol.name);
    out_.key("detail");
    out_.string(vlog_semantic::model::outline_word(symbol.kind));
    out_.key("kind");
    out_.number(protocol_kind(symbol.kind));
    out_.key("range");
    // An editor requires the whole range to hold the name.
    range(contains(symbol.range, symbol.name_range) ? symbol.range : symbol.name_range);
    out_.key("selectionRange");
    range(symbol.name_range);
    list(node.children, true);
    out_.end_object();
  }

  // The shown nodes of `nodes` as an array; as the member "children" when
  // `member`, which is left out when none is shown.
  void list(const std::vector<vlog_semantic::model::DocumentSymbol>& nodes, bool member) {
    bool open = !member;
    if (open) out_.begin_array();
    for (const auto& n : nodes) {
      const vlog_semantic::model::Symbol* symbol = shown(n);
      if (symbol == nullptr) continue;
      if (!open) {
        out_.key("children");
        out_.begin_array();
        open = true;
      }
      node(n, *symbol);
    }
    if (open) out_.end_array();
  }

  json::Written finish() && { return std::move(out_).finish(); }

 private:
  void position(convert::Position p) {
    out_.begin_object();
    out_.key("line");
    out_.number(p.line);
    out_.key("character");
    out_.number(p.character);
    out_.end_object();
  }

  void range(vlog_parser::span::TextRange r) {
    const convert::Range converted = cursor_.range(r);
    out_.begin_object();
    out_.key("start");
    position(converted.start);
    out_.key("end");
    position(converted.end);
    out_.end_object();
  }

  const std::vector<vlog_semantic::model::Symbol>& symbols_;
  convert::Positions positions_;
  convert::RangeCursor cursor_;  // the outline is in text order
  json::Writer out_;
};

}  // namespace

json::Written document_symbols(const state::Document& document) {
  OutlineWriter writer(document);
  writer.list(document.semantics.outline_of(vlog_semantic::model::kRootScope), false);
  return std::move(writer).finish();
}

}  // namespace tarvek_server::symbols

namespace tarvek_server::server {

WrittenOutcome handle_document_symbol(const state::Workspace& workspace,
                                      const params::DocumentSymbolParams& p) {
  const state::Document* d = workspace.document(p.text_document.uri);
  if (d == nullptr) return json::Written{"null"};
  return symbols::document_symbols(*d);
}

}  // namespace tarvek_server::server

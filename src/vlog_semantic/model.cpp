#include "vlog_semantic/model.h"

#include <array>

namespace vlog_semantic::model {

namespace {

struct KindInfo {
  std::string_view word;
  std::uint8_t protocol;
};

// Indexed by SymbolKind.
constexpr std::array<KindInfo, kSymbolKindCount> kKinds{{
    {"module", 5},
    {"package", 3},
    {"port", 13},
    {"net", 13},
    {"variable", 13},
    {"parameter", 14},
    {"genvar", 13},
    {"type", 26},
    {"enum variant", 22},
    {"function", 12},
    {"task", 12},
    {"argument", 14},
    {"instance", 19},
    {"block", 2},
    {"struct member", 8},
    {"class", 5},
}};

constexpr std::array<std::string_view, 9> kScopeWords{"root",  "module",   "package", "function", "task",
                                                      "block", "generate", "struct",  "class"};

}  // namespace

std::string_view outline_word(SymbolKind kind) { return kKinds[static_cast<std::size_t>(kind)].word; }

std::uint8_t protocol_symbol_kind(SymbolKind kind) { return kKinds[static_cast<std::size_t>(kind)].protocol; }

std::string_view scope_word(ScopeKind kind) { return kScopeWords[static_cast<std::size_t>(kind)]; }

}  // namespace vlog_semantic::model

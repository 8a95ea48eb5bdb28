#include "vlog_semantic/model.h"

#include <array>

namespace vlog_semantic::model {

namespace {

// Indexed by SymbolKind.
constexpr std::array<std::string_view, kSymbolKindCount> kKindWords{
    "module",       "package",  "port", "net",      "variable", "parameter", "genvar",        "type",
    "enum variant", "function", "task", "argument", "instance", "block",     "struct member", "class",
};

constexpr std::array<std::string_view, 9> kScopeWords{"root",  "module",   "package", "function", "task",
                                                      "block", "generate", "struct",  "class"};

}  // namespace

std::string_view outline_word(SymbolKind kind) { return kKindWords[static_cast<std::size_t>(kind)]; }

std::string_view scope_word(ScopeKind kind) { return kScopeWords[static_cast<std::size_t>(kind)]; }

}  // namespace vlog_semantic::model

#pragma once

// Semantic tokens of an open document: every token and comment coloured from
// the document's own tokens and semantic model, cut at line feeds, sorted and
// encoded as the protocol sends them (five numbers per token, relative to the
// token before).

#include <cstdint>
#include <span>
#include <vector>

#include "tarvek_server/project/state.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::tokens {

// Indices into the legend the server announces; its order is the protocol's.
enum class Type : std::uint32_t {
  Namespace,
  Class,
  Type,
  EnumMember,
  Parameter,
  Variable,
  Property,
  Function,
  Macro,
  Keyword,
  Comment,
  String,
  Number,
  Decorator,
};

inline constexpr std::uint32_t kDeclaration = 1;  // the one modifier bit

// One token in absolute coordinates: 0-based line, start and length in UTF-16
// units, legend index and modifier bits.
struct Absolute {
  std::uint32_t line = 0;
  std::uint32_t start = 0;
  std::uint32_t length = 0;
  std::uint32_t token_type = 0;
  std::uint32_t modifiers = 0;

  friend bool operator==(const Absolute&, const Absolute&) = default;
};

// The document's tokens, one per line piece, sorted by (line, start), equal
// keys in classification order. Empty when the text does not lex.
std::vector<Absolute> absolute(const state::Document& document);

// The protocol's relative encoding of sorted tokens.
std::vector<server::SemanticToken> encode(std::span<const Absolute> tokens);

// encode(absolute(document)).
std::vector<server::SemanticToken> semantic_tokens(const state::Document& document);

// The one edit that turns `old` into `now`, in whole tokens: the common
// prefix and the common suffix that does not overlap it are kept. None when
// the lists are equal.
struct Edit {
  std::uint32_t start = 0;  // in tokens
  std::uint32_t delete_count = 0;
  std::span<const server::SemanticToken> data;
};
std::optional<Edit> edit_between(std::span<const server::SemanticToken> old,
                                 std::span<const server::SemanticToken> now);

}  // namespace tarvek_server::tokens

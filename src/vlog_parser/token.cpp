/*
 * Holds the reserved words in one ordered array and answers membership through a hash table that
 * stores positions in that array, not copies of the words. `slot_of` serves both the table's
 * construction and `is_keyword`, so a change to the hash moves the two together. `kind_name`
 * stands apart and maps token kinds to fixed strings.
 */
#include "vlog_parser/token.h"

#include <array>
#include <cstdint>

namespace vlog_parser::token {

namespace {

// The order is visible to callers through `keywords()`, so it is more than layout. A new word
// needs the array size raised and must fit the length limits below. Too large a size would leave
// empty entries, which `slot_of` cannot hash.
constexpr std::array<std::string_view, 181> kKeywords = {
    "module",    "macromodule", "endmodule",   "interface",     "endinterface", "package",     "endpackage",
    "program",   "endprogram",  "modport",     "clocking",      "endclocking",  "input",       "output",
    "inout",     "ref",         "wire",        "tri",           "tri0",         "tri1",        "wand",
    "wor",       "trireg",      "supply0",     "supply1",       "uwire",        "reg",         "logic",
    "bit",       "byte",        "shortint",    "int",           "longint",      "integer",     "time",
    "realtime",  "real",        "shortreal",   "string",        "chandle",      "event",       "var",
    "void",      "signed",      "unsigned",    "packed",        "parameter",    "localparam",  "defparam",
    "specparam", "type",        "typedef",     "enum",          "struct",       "union",       "assign",
    "alias",     "always",      "always_comb", "always_ff",     "always_latch", "initial",     "final",
    "begin",     "end",         "if",          "else",          "case",         "casex",       "casez",
    "randcase",  "let",         "endcase",     "default",       "unique",       "unique0",     "priority",
    "for",       "while",       "repeat",      "forever",       "do",           "foreach",     "break",
    "continue",  "return",      "fork",        "join",          "join_any",     "join_none",   "disable",
    "wait",      "posedge",     "negedge",     "edge",          "or",           "and",         "nand",
    "nor",       "xor",         "xnor",        "not",           "buf",          "bufif0",      "bufif1",
    "notif0",    "notif1",      "pullup",      "pulldown",      "generate",     "endgenerate", "genvar",
    "class",     "endclass",    "extends",     "implements",    "virtual",      "pure",        "extern",
    "rand",      "randc",       "local",       "protected",     "constraint",   "covergroup",  "endgroup",
    "function",  "endfunction", "task",        "endtask",       "automatic",    "static",      "const",
    "import",    "export",      "timeunit",    "timeprecision", "assert",       "assume",      "cover",
    "property",  "endproperty", "sequence",    "endsequence",   "inside",       "with",        "iff",
    "release",   "force",       "deassign",    "primitive",     "endprimitive", "specify",     "endspecify",
    "table",     "endtable",    "small",       "medium",        "large",        "scalared",    "vectored",
    "highz0",    "highz1",      "strong0",     "strong1",       "pull0",        "pull1",       "weak0",
    "weak1",     "cmos",        "rcmos",       "nmos",          "pmos",         "rnmos",       "rpmos",
    "tran",      "rtran",       "tranif0",     "tranif1",       "rtranif0",     "rtranif1",
};

// Set by words such as `if`, `do` and `or`. It also guarantees the two bytes that `slot_of` reads.
constexpr std::size_t kMinKeyword = 2;
// Set by `timeprecision`; a longer keyword would be rejected before any lookup unless this grows.
constexpr std::size_t kMaxKeyword = 13;

// Open-addressing table of the keywords, built at compile time. The hash
// reads the length and four bytes of the word, so a lookup is a multiply, one
// table read (an empty slot for most identifiers) and a byte compare on a hit.
// Measured by bench_tokenize.
constexpr std::size_t kSlotBits = 10;
// A power of two, so `& (kSlots - 1)` wraps an index. With 181 words in 1024 slots there are
// always empty ones, which is what ends a probe.
constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;

// Requires a word of two bytes or more.
constexpr std::size_t slot_of(std::string_view w) {
  // Going through `unsigned char` keeps a byte above 127 from sign-extending over the other
  // fields.
  const auto b = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(w[i])); };
  const std::size_t n = w.size();
  // First, second, last and second-last byte fill the low 32 bits, with the length above them. In
  // a two-letter word they overlap: `if` contributes i, f, f, i. Words alike in all five values
  // share a slot and are separated by probing.
  const std::uint64_t x = b(0) | b(1) << 8 | b(n - 1) << 16 | b(n - 2) << 24 | std::uint64_t{n} << 32;
  // The product wraps at 64 bits and its top 10 bits are kept, giving 0 to 1023.
  return static_cast<std::size_t>((x * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
}

struct KeywordTable {
  std::array<std::uint8_t, kSlots> index{};  // keyword number + 1; 0 for an empty slot

  constexpr KeywordTable() {
    for (std::size_t k = 0; k < kKeywords.size(); ++k) {
      // A taken slot sends the word to the next free one, wrapping from 1023 to 0; lookups must
      // step the same way to find it.
      std::size_t i = slot_of(kKeywords[k]);
      while (index[i] != 0) i = (i + 1) & (kSlots - 1);
      // The offset of one keeps keyword 0 distinct from an empty slot. One byte holds this for up
      // to 255 keywords.
      index[i] = static_cast<std::uint8_t>(k + 1);
    }
  }
};

// Being constexpr, the table is ready before any dynamic initialisation, so static initialisers
// elsewhere may call `is_keyword`.
constexpr KeywordTable kKeywordTable;

bool same_bytes(std::string_view a, std::string_view b) {
  // Comparing sizes first keeps the loop's index within both views.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

std::string_view kind_name(TokenKind kind) {
  switch (kind) {
    case TokenKind::Ident:
      return "Ident";
    case TokenKind::SystemIdent:
      return "SystemIdent";
    case TokenKind::Keyword:
      return "Keyword";
    case TokenKind::Number:
      return "Number";
    case TokenKind::StringLit:
      return "StringLit";
    case TokenKind::Directive:
      return "Directive";
    case TokenKind::Attribute:
      return "Attribute";
    case TokenKind::Symbol:
      return "Symbol";
    case TokenKind::Eof:
      return "Eof";
    case TokenKind::LineComment:
      return "LineComment";
    case TokenKind::BlockComment:
      return "BlockComment";
  }
  // Reached only by a value that matches none of the enumerators above.
  return "?";
}

bool is_keyword(std::string_view word) {
  // Must come before the hash, since `slot_of` would read outside an empty word.
  if (word.size() < kMinKeyword || word.size() > kMaxKeyword) return false;
  // Words are never removed from the table, so the first empty slot proves the word absent.
  for (std::size_t i = slot_of(word); kKeywordTable.index[i] != 0; i = (i + 1) & (kSlots - 1)) {
    if (same_bytes(kKeywords[kKeywordTable.index[i] - 1], word)) return true;
  }
  return false;
}

// The span views the static array, so it stays valid for the whole run.
std::span<const std::string_view> keywords() { return kKeywords; }

}  // namespace vlog_parser::token

#pragma once

// The reserved words, numbered in their canonical order, and sets of them that
// answer membership with one hash lookup instead of a scan of word lists (the
// parser asks such questions at nearly every item and statement).

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "vlog_parser/lexer/token.h"

namespace vlog_parser::token {

inline constexpr std::array<std::string_view, 181> kKeywords = {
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

inline constexpr std::uint8_t kNotKeyword = 0xFF;

namespace detail {

inline constexpr std::size_t kMinKeyword = 2;
inline constexpr std::size_t kMaxKeyword = 13;

// Open-addressing table of the keywords, built at compile time. The hash
// reads the length and four bytes of the word, so a lookup is a multiply, one
// table read (an empty slot for most identifiers) and a byte compare on a hit.
// Measured by bench_tokenize.
inline constexpr std::size_t kSlotBits = 10;
inline constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;

// Requires a word of two bytes or more.
constexpr std::size_t slot_of(std::string_view w) {
  const auto b = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(w[i])); };
  const std::size_t n = w.size();
  const std::uint64_t x = b(0) | b(1) << 8 | b(n - 1) << 16 | b(n - 2) << 24 | std::uint64_t{n} << 32;
  return static_cast<std::size_t>((x * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
}

struct KeywordTable {
  std::array<std::uint8_t, kSlots> index{};  // keyword number + 1; 0 for an empty slot

  constexpr KeywordTable() {
    for (std::size_t k = 0; k < kKeywords.size(); ++k) {
      std::size_t i = slot_of(kKeywords[k]);
      while (index[i] != 0) i = (i + 1) & (kSlots - 1);
      index[i] = static_cast<std::uint8_t>(k + 1);
    }
  }
};

inline constexpr KeywordTable kKeywordTable;

}  // namespace detail

// The number of `word` in `kKeywords`, or kNotKeyword.
constexpr std::uint8_t keyword_number(std::string_view word) {
  using namespace detail;
  if (word.size() < kMinKeyword || word.size() > kMaxKeyword) return kNotKeyword;
  for (std::size_t i = slot_of(word); kKeywordTable.index[i] != 0; i = (i + 1) & (kSlots - 1)) {
    const std::uint8_t n = kKeywordTable.index[i] - 1;
    if (same_bytes(kKeywords[n], word)) return n;
  }
  return kNotKeyword;
}

// A set of reserved words. Built at compile time: a word that is not reserved
// does not compile.
class KeywordSet {
 public:
  consteval KeywordSet(std::initializer_list<std::string_view> words) {
    for (std::string_view w : words) {
      const std::uint8_t n = keyword_number(w);
      if (n == kNotKeyword) throw "not a reserved word";
      in_[n] = true;
    }
  }
  constexpr bool contains(std::string_view word) const {
    const std::uint8_t n = keyword_number(word);
    return n != kNotKeyword && in_[n];
  }
  // A keyword token whose word is in the set.
  constexpr bool contains(const Token& t) const { return t.kind == TokenKind::Keyword && contains(t.text); }
  // The keyword numbered `n` (see keyword_number) is in the set.
  constexpr bool contains_number(std::uint8_t n) const { return n != kNotKeyword && in_[n]; }

 private:
  std::array<bool, kKeywords.size()> in_{};
};

// A value for each of some reserved words, built at compile time.
template <typename V>
class KeywordMap {
 public:
  struct Entry {
    std::string_view word;
    V value;
  };
  consteval KeywordMap(std::initializer_list<Entry> entries) {
    for (const Entry& e : entries) {
      const std::uint8_t n = keyword_number(e.word);
      if (n == kNotKeyword) throw "not a reserved word";
      values_[n] = e.value;
    }
  }
  // The value of a keyword token's word; nothing for other tokens.
  constexpr std::optional<V> find(const Token& t) const {
    if (t.kind != TokenKind::Keyword) return std::nullopt;
    const std::uint8_t n = keyword_number(t.text);
    if (n == kNotKeyword) return std::nullopt;
    return values_[n];
  }

 private:
  std::array<std::optional<V>, kKeywords.size()> values_{};
};

}  // namespace vlog_parser::token

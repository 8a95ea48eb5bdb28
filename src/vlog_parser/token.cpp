#include "vlog_parser/token.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace vlog_parser::token {

namespace {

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

constexpr std::size_t kMinKeyword = 2;
constexpr std::size_t kMaxKeyword = 13;

// A word of at most 16 bytes packed into two integers, so that comparing
// words is comparing integers.
struct PackedWord {
  std::uint64_t lo = 0;
  std::uint64_t hi = 0;

  PackedWord() = default;
  explicit PackedWord(std::string_view w) {
    std::memcpy(&lo, w.data(), std::min<std::size_t>(w.size(), 8));
    if (w.size() > 8) std::memcpy(&hi, w.data() + 8, w.size() - 8);
  }
  std::size_t slot(std::size_t mask) const {
    return static_cast<std::size_t>(((lo * 0x9E3779B97F4A7C15ull) ^ (hi * 0xC2B2AE3D27D4EB4Full)) >> 40) &
           mask;
  }
  friend bool operator==(const PackedWord&, const PackedWord&) = default;
};

// Open-addressing table of the keywords; lookups hash the packed word and
// probe a few slots. Measured by bench_tokenize.
struct KeywordTable {
  static constexpr std::size_t kSlots = 1024;
  std::array<PackedWord, kSlots> words{};
  std::array<bool, kSlots> used{};

  KeywordTable() {
    for (std::string_view k : kKeywords) {
      const PackedWord p(k);
      std::size_t i = p.slot(kSlots - 1);
      while (used[i]) i = (i + 1) & (kSlots - 1);
      words[i] = p;
      used[i] = true;
    }
  }

  bool contains(std::string_view w) const {
    const PackedWord p(w);
    for (std::size_t i = p.slot(kSlots - 1); used[i]; i = (i + 1) & (kSlots - 1)) {
      if (words[i] == p) return true;
    }
    return false;
  }
};

const KeywordTable& keyword_table() {
  static const KeywordTable table;
  return table;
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
  return "?";
}

bool is_keyword(std::string_view word) {
  if (word.size() < kMinKeyword || word.size() > kMaxKeyword) return false;
  return keyword_table().contains(word);
}

std::span<const std::string_view> keywords() { return kKeywords; }

}  // namespace vlog_parser::token

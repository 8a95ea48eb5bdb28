#include "vlog_parser/token.h"

#include <array>
#include <vector>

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

// Keywords bucketed by length and first letter: a lookup compares at most a
// handful of words of the same length.
struct KeywordTable {
  std::array<std::array<std::vector<std::string_view>, 26>, kMaxKeyword + 1> buckets;

  KeywordTable() {
    for (std::string_view k : kKeywords) buckets[k.size()][static_cast<std::size_t>(k[0] - 'a')].push_back(k);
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
  if (word[0] < 'a' || word[0] > 'z') return false;
  for (std::string_view k : keyword_table().buckets[word.size()][static_cast<std::size_t>(word[0] - 'a')]) {
    if (k == word) return true;
  }
  return false;
}

std::span<const std::string_view> keywords() { return kKeywords; }

}  // namespace vlog_parser::token

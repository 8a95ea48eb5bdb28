#include "tarvek_server/protocol/line_ends.h"

#include "vlog_parser/lexer/line_ends.h"

namespace tarvek_server::line_ends {

std::string_view style_of(std::string_view text) { return vlog_parser::line_ends::dominant(text); }

// verilator and yosys delete a lone CR, so one written between two inserted
// tokens would join them: text inserted into a document of lone CRs breaks
// its lines with "\r\n", which editors and tools alike read as one line end.
std::string in_style(std::string inserted, std::string_view style) {
  return vlog_parser::line_ends::in_style(std::move(inserted), style == "\r" ? "\r\n" : style);
}

std::string unified(std::string_view text) { return vlog_parser::line_ends::with_lf(text, true); }

}  // namespace tarvek_server::line_ends

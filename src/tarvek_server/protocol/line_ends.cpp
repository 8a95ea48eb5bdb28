#include "tarvek_server/protocol/line_ends.h"

#include "vlog_parser/lexer/line_ends.h"

namespace tarvek_server::line_ends {

std::string_view style_of(std::string_view text) { return vlog_parser::line_ends::dominant(text); }

std::string in_style(std::string inserted, std::string_view style) {
  return vlog_parser::line_ends::in_style(std::move(inserted), style);
}

std::string unified(std::string_view text) { return vlog_parser::line_ends::with_lf(text, true); }

}  // namespace tarvek_server::line_ends

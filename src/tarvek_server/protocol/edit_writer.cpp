#include "tarvek_server/protocol/edit_writer.h"

#include <utility>

#include "tarvek_server/protocol/line_ends.h"

namespace tarvek_server::protocol {

EditWriter::EditWriter(std::string_view text)
    : text_(text), lines_(text), table_(text), style_(line_ends::style_of(text)) {}

TextEdit EditWriter::edit(vlog_parser::span::TextRange range, std::string new_text) const {
  const convert::Positions positions(text_, lines_, table_);
  return TextEdit{positions.range(range), line_ends::in_style(std::move(new_text), style_)};
}

}  // namespace tarvek_server::protocol

#pragma once

// Where edits that the libraries give as byte ranges of a file become the
// protocol's edits against that file's text.

#include <string>
#include <string_view>

#include "tarvek_server/protocol/convert.h"
#include "tarvek_server/protocol/results.h"
#include "vlog_parser/lexer/line_index.h"
#include "vlog_parser/lexer/span.h"

namespace tarvek_server::protocol {

// Edits against one text: their ranges as the text's positions, their new
// text with its line ends written as the text writes them (line_ends).
// Views `text`, which must outlive the writer.
class EditWriter {
 public:
  explicit EditWriter(std::string_view text);

  TextEdit edit(vlog_parser::span::TextRange range, std::string new_text) const;

 private:
  std::string_view text_;
  vlog_parser::line_index::LineIndex lines_;
  convert::LineTable table_;
  std::string_view style_;
};

}  // namespace tarvek_server::protocol

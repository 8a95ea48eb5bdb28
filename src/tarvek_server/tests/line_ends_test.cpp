// The line ends of text the server writes into documents, and the answers
// on documents whose lines end in a lone carriage return.

#include "tarvek_server/protocol/line_ends.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>

#include "tarvek_server/features/folding.h"
#include "tarvek_server/features/formatting.h"
#include "tarvek_server/features/semantic_tokens.h"
#include "tarvek_server/project/sync.h"
#include "tarvek_server/protocol/edit_writer.h"
#include "tarvek_server/session/server.h"

namespace tarvek_server::line_ends {
namespace line_ends_test {

TEST(LineEnds, StyleIsTheLineEndMostLinesEndWith) {
  const struct {
    std::string text, want;
  } cases[] = {
      {"", "\n"},
      {"module m;", "\n"},
      {"a\r", "\r"},
      {"\r\n", "\r\n"},
      {"a\rb\nc\nd\n", "\n"},  // a stray first line end does not decide
      {"a\r\nb\r\nc\n", "\r\n"},
      {"a\rb\rc\r\n", "\r"},
      {"a\nb\r\n", "\n"},  // ties: line feed, then carriage return and line feed
      {"a\r\nb\n", "\n"},
      {"a\rb\r\n", "\r\n"},
      {"a\rb\n", "\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(style_of(c.text), c.want) << c.text;
}

TEST(LineEnds, InsertedTextTakesTheStyle) {
  const struct {
    std::string inserted, style, want;
  } cases[] = {
      {",\n  input logic b", "\r\n", ",\r\n  input logic b"},
      {"\na\n\nb\n", "\r\n", "\r\na\r\n\r\nb\r\n"},
      {"a\r\nb\nc", "\r\n", "a\r\nb\r\nc"},  // a "\r\n" copied from the document stays
      {"a\nb", "\r", "a\r\nb"},              // a lone CR would join the two tokens for tools
      {"a\r\nb\nc", "\n", "a\r\nb\nc"},
      {"no break", "\r\n", "no break"},
  };
  for (const auto& c : cases) EXPECT_EQ(in_style(c.inserted, c.style), c.want) << c.inserted;
}

TEST(LineEnds, UnifiedWritesEveryLineEndAsLineFeed) {
  const struct {
    std::string text, want;
  } cases[] = {
      {"a\r\nb\rc\nd", "a\nb\nc\nd"},
      {"\r\r\n\n\r", "\n\n\n\n"},
      {"no break", "no break"},
  };
  for (const auto& c : cases) EXPECT_EQ(unified(c.text), c.want) << c.text;
}

TEST(LineEnds, EditWriterConvertsRangesAndLineEnds) {
  const std::string crlf = "module leaf(input logic a);\r\nendmodule\r\n";
  const protocol::TextEdit added = protocol::EditWriter(crlf).edit({26, 26}, ",\n  input logic b");
  EXPECT_EQ(added.range, (protocol::Range{{0, 26}, {0, 26}}));
  EXPECT_EQ(added.new_text, ",\r\n  input logic b");
  const std::string lone_cr = "a\rb\rc";
  const protocol::TextEdit put = protocol::EditWriter(lone_cr).edit({4, 5}, "x\ny");
  EXPECT_EQ(put.range, (protocol::Range{{2, 0}, {2, 1}}));
  EXPECT_EQ(put.new_text, "x\r\ny");
}

// ---- Documents whose lines end in a lone "\r" ----------------------------------------------

struct Opened {
  std::unique_ptr<server::Server> server;

  Opened() {
    auto [connection, peer] = connection::Connection::memory();
    server = std::make_unique<server::Server>(state::Workspace{}, connection, protocol::ClientCapabilities{});
  }
  const state::Document& open(const std::string& uri, std::string text) {
    server->workspace.set_document(uri, std::move(text));
    return *server->workspace.document(uri);
  }
};

std::string with_lone_crs(std::string text) {
  for (char& c : text) c = c == '\n' ? '\r' : c;
  return text;
}

// The document's text after the formatting answer, or why it failed.
std::string formatted(const state::Document& d) {
  const server::FormattingOutcome got = format::formatting(d, {80, 2});
  if (const auto* edit = std::get_if<protocol::TextEdit>(&got.kind)) {
    return sync::apply_changes(*d.text, {{edit->range, edit->new_text}});
  }
  if (const auto* failed = std::get_if<server::FormattingOutcome::Failed>(&got.kind)) return failed->message;
  return *d.text;
}

// Every answer on a document whose lines end in a lone "\r" is the answer on
// the same text with "\n": comments stay on their lines and keep their
// columns, runs of line comments fold as with line feeds, the line-based
// lint rules see every line, and formatting writes lone "\r" back.
TEST(LoneCarriageReturns, AnswersEqualThoseOnTheTextWithLineFeeds) {
  const std::string texts[] = {
      "module m;\n  // first\n  // second\n  // third\n  wire w;\nendmodule\n",
      "\t// c1\n\t// c2\n\twire w;\n",
      "module m;   \n\n\n  wire a;  // tail  \n  /* one\n     two */\n  initial begin\n  end\nendmodule\n",
      "module m(input logic a, output logic b);\n`ifdef X\n  // tarvek: waive no-tabs\n\tassign b = "
      "a;\n`endif\n"
      "\tassign b = a;\nendmodule\n",
      "module   m;\n  wire w; /* a\n  b */ // c\n  // d\n\n\n  wire v;\nendmodule",
  };
  for (const std::string& lf : texts) {
    SCOPED_TRACE(lf);
    Opened s;
    Opened t;
    const state::Document& a = s.open("file:///l/m.sv", lf);
    const state::Document& b = t.open("file:///l/m.sv", with_lone_crs(lf));
    EXPECT_EQ(tokens::semantic_tokens(a), tokens::semantic_tokens(b));
    EXPECT_EQ(folding::folding_ranges(a), folding::folding_ranges(b));
    EXPECT_EQ(s.server->diagnostics_of("file:///l/m.sv"), t.server->diagnostics_of("file:///l/m.sv"));
    EXPECT_EQ(formatted(b), with_lone_crs(formatted(a)));
  }
}

// A stray lone "\r" does not set the line ends of the answer: it stays where
// the layout keeps its line break (tools may read it as no character, where
// they read a line feed as a line end), and does not become a line end
// inside a string; one that ends a line comment with code after it on its
// line stays where it stands, since other tools read that code as comment.
TEST(LoneCarriageReturns, FormattingWritesTheLineEndsMostLinesHave) {
  Opened s;
  const std::string stray = "module m(output wire o);\r  // drive it\n  assign   o = 1'b1;\nendmodule\n";
  EXPECT_EQ(formatted(s.open("file:///l/a.sv", stray)),
            "module m (output wire o);\r  // drive it\n  assign o = 1'b1;\nendmodule\n");
  const std::string string_cr = "module m;\n  initial   $display(\"a\rb\");\nendmodule\n";
  EXPECT_EQ(formatted(s.open("file:///l/b.sv", string_cr)),
            "module m;\n  initial $display(\"a\rb\");\nendmodule\n");
  const std::string comment_cr = "module m;\n  // note\rassign b = c;\nendmodule\n";
  EXPECT_EQ(formatted(s.open("file:///l/c.sv", comment_cr)),
            "module m;\n  // note\r  assign b = c;\nendmodule\n");
}

}  // namespace line_ends_test
}  // namespace tarvek_server::line_ends

// Formatting requests and on-type formatting, asked through the handlers of
// a server on an in-memory connection, plus the rules they share: option
// resolution, line ranges, the minimal edit and the token-level indenter.

#include "tarvek_server/features/formatting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tarvek_server/project/lone_crs.h"
#include "tarvek_server/project/sync.h"
#include "tarvek_server/protocol/uri.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "testing/corpus.h"
#include "testing/temp_tree.h"
#include "testing/verilator.h"
#include "testing/verilator_reading.h"
#include "vlog_formatter/tool_reading.h"
#include "vlog_parser/lexer/line_index.h"

namespace tarvek_server::server {
namespace formatting_test {

using json::Json;
using Options = vlog_formatter::format::Options;

// A server over a temporary folder (with ".git", so no configuration file
// above it is found); documents are opened under paths in that folder.
class Fixture {
 public:
  Fixture() {
    auto [connection, peer] = connection::Connection::memory();
    peer_ = peer;
    server = std::make_unique<Server>(state::Workspace{}, connection, protocol::ClientCapabilities{});
    tree.folder(".git");
  }

  std::string open(const std::string& rel, std::string text) {
    std::string u = *uri::path_to_uri(tree.path(rel));
    server->workspace.set_document(u, std::move(text));
    return u;
  }

  const std::string& text_of(const std::string& u) const { return *server->workspace.document(u)->text; }

  // The messages shown or logged since the last call, as "show|log type text".
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    while (auto m = peer_.from_server->try_receive()) {
      const Json j = message::to_json(*m);
      const std::string method = j.value("method", "");
      if (method != "window/showMessage" && method != "window/logMessage") continue;
      out.push_back((method == "window/showMessage" ? "show " : "log ") +
                    std::to_string(j["params"]["type"].get<int>()) + " " +
                    j["params"]["message"].get<std::string>());
    }
    return out;
  }

  tarvek_testing::TempTree tree;
  std::unique_ptr<Server> server;

 private:
  connection::MemoryPeer peer_;
};

Json answer(const Outcome& outcome) {
  EXPECT_TRUE(static_cast<bool>(outcome));
  return outcome ? *outcome : Json("failure");
}

// `text` with the edits of a formatting answer applied, as an editor would.
std::string applied(std::string text, const Json& edits) {
  std::vector<params::ContentChange> changes;
  for (const Json& e : edits) {
    const Json& r = e["range"];
    params::Range range{
        {r["start"]["line"].get<std::uint32_t>(), r["start"]["character"].get<std::uint32_t>()},
        {r["end"]["line"].get<std::uint32_t>(), r["end"]["character"].get<std::uint32_t>()}};
    changes.push_back({range, e["newText"].get<std::string>()});
  }
  return sync::apply_changes(std::move(text), changes);
}

params::FormattingOptions spaces(std::uint32_t tab) { return {tab, true}; }

const std::string kMessy = "module   m ( input a, output b );\nassign b=a;\n  endmodule\n";

std::string formatted(const std::string& text, Options options = {100, 2}) {
  auto out = vlog_formatter::format::format_file(text, options);
  EXPECT_TRUE(out.ok()) << text;
  return out.ok() ? out.value() : std::string();
}

// The line of the first lone "\r" of `text`, counting line feeds; 0 when
// it has none.
std::uint32_t lone_cr_line(std::string_view text) {
  std::uint32_t line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') ++line;
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return line;
  }
  return 0;
}

// What a formatting request of the document `rel`, whose first lone "\r"
// is on `line`, answers: no edit, and the refusal shown and logged.
void expect_refused(Fixture& f, const Outcome& outcome, const std::string& rel, std::uint32_t line) {
  EXPECT_EQ(answer(outcome), Json::array());
  const std::string said = "1 tarvek: cannot format \u2014 " + lone_crs::refusal(f.tree.path(rel), line);
  EXPECT_EQ(f.messages(), (std::vector<std::string>{"show " + said, "log " + said}));
}

TEST(FormattingOptions, Resolution) {
  using tarvek_core::config::FileConfig;
  const struct {
    std::optional<std::uint32_t> setting_indent, setting_width;
    std::optional<params::FormattingOptions> request;
    std::optional<std::size_t> file_indent, file_width;
    Options want;
  } cases[] = {
      {{}, {}, std::nullopt, {}, {}, {100, 2}},  // a save carries no options
      {{}, {}, spaces(4), {}, {}, {100, 4}},
      {{}, {}, spaces(1), {}, {}, {100, 1}},
      {{}, {}, spaces(8), {}, {}, {100, 8}},
      {{}, {}, spaces(0), {}, {}, {100, 2}},
      {{}, {}, spaces(9), {}, {}, {100, 2}},
      {{}, {}, params::FormattingOptions{4, false}, {}, {}, {100, 2}},  // tabs requested
      {3, 80, spaces(4), {}, {}, {80, 3}},                              // settings over the request
      {3, 80, spaces(4), 6, 120, {120, 6}},                             // the file over both
      {3, {}, spaces(4), {}, 60, {60, 3}},                              // each value on its own
      {{}, 90, spaces(5), 7, {}, {90, 7}},
  };
  for (const auto& c : cases) {
    settings::ClientSettings s;
    s.indent = c.setting_indent;
    s.line_length = c.setting_width;
    FileConfig file;
    file.indent = c.file_indent;
    file.line_length = c.file_width;
    const Options got = format::resolve(s, c.request, file);
    EXPECT_EQ(got.width, c.want.width) << c.want.width << "/" << c.want.indent;
    EXPECT_EQ(got.indent, c.want.indent) << c.want.width << "/" << c.want.indent;
  }
}

TEST(FormattingOptions, LineRangesAreConvertedSortedAndMerged) {
  using Lines = std::vector<vlog_formatter::format::LineRange>;
  auto r = [](std::uint32_t l1, std::uint32_t c1, std::uint32_t l2, std::uint32_t c2) {
    return params::Range{{l1, c1}, {l2, c2}};
  };
  const struct {
    std::vector<params::Range> ranges;
    Lines want;
  } cases[] = {
      {{}, {}},
      {{r(2, 0, 5, 0)}, {{3, 5}}},  // the line where the range ends at character 0 is left out
      {{r(2, 0, 5, 1)}, {{3, 6}}},
      {{r(4, 0, 4, 0)}, {{5, 5}}},  // an empty range selects its own line
      {{r(4, 3, 4, 7)}, {{5, 5}}},
      {{r(6, 2, 3, 1)}, {{7, 7}}},                 // reversed: the start line only
      {{r(0, 0, 2, 9), r(3, 0, 5, 9)}, {{1, 6}}},  // touching ranges merge
      {{r(0, 0, 2, 9), r(4, 0, 5, 9)}, {{1, 3}, {5, 6}}},
      {{r(4, 0, 5, 9), r(0, 0, 2, 9)}, {{1, 3}, {5, 6}}},  // out of order
      {{r(3, 0, 5, 9), r(0, 0, 2, 9)}, {{1, 6}}},
      {{r(0, 0, 9, 9), r(2, 0, 3, 0)}, {{1, 10}}},                          // one inside another
      {{r(4294967295u, 0, 4294967295u, 0)}, {{4294967295u, 4294967295u}}},  // saturates
  };
  for (const auto& c : cases) EXPECT_EQ(format::line_ranges(c.ranges), c.want) << c.ranges.size();
}

TEST(FormattingOptions, MinimalEditReplacesOnlyTheChangedSpan) {
  const struct {
    std::string before, after;
    params::Range range;
    std::string new_text;
  } cases[] = {
      {"abc\ndef\n", "abc\nxef\n", {{1, 0}, {1, 1}}, "x"},
      {"abc\n", "abc\n\n", {{1, 0}, {1, 0}}, "\n"},
      {"a  b\n", "a b\n", {{0, 2}, {0, 3}}, ""},
      {"a\xC3\xA9z", "a\xC3\xA8z", {{0, 1}, {0, 2}}, "\xC3\xA8"},  // é to è share their first byte
      {"x\r\ny", "x\ny", {{0, 1}, {1, 0}}, "\n"},                  // never half of a "\r\n"
      {"x\ny", "x\r\ny", {{0, 1}, {1, 0}}, "\r\n"},
      {"aaa", "aa", {{0, 2}, {0, 3}}, ""},
      {"", "module m;\n", {{0, 0}, {0, 0}}, "module m;\n"},
  };
  for (const auto& c : cases) {
    Fixture f;
    const std::string u = f.open("a.sv", c.before);
    const protocol::TextEdit edit =
        format::minimal_edit(f.server->workspace.document(u)->positions(), c.before, c.after);
    EXPECT_EQ(edit.range, c.range) << c.before;
    EXPECT_EQ(edit.new_text, c.new_text) << c.before;
    EXPECT_EQ(sync::apply_changes(c.before, {{edit.range, edit.new_text}}), c.after) << c.before;
  }
}

// The positions of a text, converted as an open document's are.
struct TextPositions {
  explicit TextPositions(std::string_view text) : index(text), table(text), positions(text, index, table) {}
  vlog_parser::line_index::LineIndex index;
  convert::LineTable table;
  convert::Positions positions;
};

// `edit` is `want` (none, or its range and text), and the text it gives
// from `before`, applied as the editor applies it, reads as `after`.
void expect_edit(const std::optional<protocol::TextEdit>& edit, const std::optional<protocol::TextEdit>& want,
                 const std::string& before, const std::string& after) {
  ASSERT_EQ(edit.has_value(), want.has_value());
  if (!edit) return;
  EXPECT_EQ(edit->range, want->range);
  EXPECT_EQ(edit->new_text, want->new_text);
  EXPECT_TRUE(format::reads_as(sync::apply_changes(before, {{edit->range, edit->new_text}}), after));
}

// Line ends of any kind count as one character and as equal to each other:
// the edit keeps the line ends outside its span as written.
TEST(FormattingOptions, LinesEditCountsEveryLineEndAsOne) {
  const struct {
    std::string before, after, style;
    std::optional<params::Range> range;  // none: no edit
    std::string new_text;
  } cases[] = {
      {"a\r\r\nb  ;\r\n", "a\r\n\r\nb ;\r\n", "\r\n", params::Range{{2, 2}, {2, 3}}, ""},
      {"a\n\rb  ;\n", "a\n\nb ;\n", "\n", params::Range{{2, 2}, {2, 3}}, ""},
      {"a;\rb\r\nc\n", "a;\r\nb\r\nc\r\n", "\r\n", std::nullopt, ""},  // only the kinds differ
      // Kept, the lone "\r" would stand between "a" and "b", which tools that delete it read as "ab".
      {"a\r\r\nb\r\n", "a\r\nb\r\n", "\r\n", params::Range{{0, 1}, {2, 0}}, "\r\n"},
      {"a\r\r\nb\r\n", "a\r\n  x\r\n\r\nb\r\n", "\r\n", params::Range{{1, 0}, {1, 0}}, "  x\r\n"},
      // A lone "\r" between two words those tools cannot lex is taken to join them.
      {"x\r\n\xC3\xA9\rz", "x\n\xC3\xA8\nz", "\n", params::Range{{1, 0}, {2, 0}}, "\xC3\xA8\n"},
      {"w  ;\r\r\n", "w ;\r\n\r\n", "\r\n", params::Range{{0, 2}, {0, 3}}, ""},
      {"a\nb", "a\nb\nc\n", "\r\n", params::Range{{1, 1}, {1, 1}}, "\r\nc\r\n"},  // written in the style
      // A blank line's lone "\r" the formatter drops does not end the comment before it.
      {"m (a  );\n// c\n\rend\n", "m (a);\n// c\nend\n", "\n", params::Range{{0, 4}, {3, 0}}, ");\n// c\n"},
      {"m (a  );\r\n// c\r\n\rend\r\n", "m (a);\r\n// c\r\nend\r\n", "\r\n", params::Range{{0, 4}, {3, 0}},
       ");\r\n// c\r\n"},
      // A lone "\r" kept after a comment whose next line changes: the formatter's line end.
      {"// c\r  x;\n", "// c\nx;\n", "\n", params::Range{{0, 4}, {1, 2}}, "\n"},
      // A lone "\r" kept before a "\n" the edit writes would make them one line end.
      {"a\rb\n", "a\n\nb\n", "\n", params::Range{{0, 1}, {1, 0}}, "\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    const TextPositions at(c.before);
    expect_edit(format::lines_edit(at.positions, c.before, c.after, c.style),
                c.range ? std::optional(protocol::TextEdit{*c.range, c.new_text}) : std::nullopt, c.before,
                c.after);
  }
}

// A line end may be of another kind than the formatter's only where no tool
// reads its line differently for it; the lines and every other byte match.
TEST(FormattingOptions, ReadsAsToleratesOnlyLineEndsNoToolReadsDifferently) {
  const struct {
    std::string text, formatted;
    bool reads_as;
  } cases[] = {
      {"", "", true},
      {"a\r\nb\n", "a\nb\r\n", true},
      {"a;\rb\n", "a;\nb\n", true},
      {"a\r  b\n", "a\n  b\n", true},
      {"a\rb\n", "a\nb\n", false},  // tools to which a lone "\r" is no character read "ab"
      {"`M\rendmodule\n", "`M\r\nendmodule\n", false},
      {"a\r\n", "a\r", true},
      {"  // c\r\nb", "  // c\nb", true},
      {"  // c\rb", "  // c\nb", false},  // tools read b as part of the comment
      {"// c\nb", "// c\rb", false},
      {"`define W 1\rb", "`define W 1\nb", false},
      {"wire x; \\\rb", "wire x; \\\nb", false},
      {"a\n\rb", "a\nb", false},  // one line more
      {"a\r\nb", "a\n\nb", false},
      {"a  b\n", "a b\n", false},
      {"a", "a\n", false},
      {"a\n", "a", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format::reads_as(c.text, c.formatted), c.reads_as)
        << ::testing::PrintToString(c.text) << " " << ::testing::PrintToString(c.formatted);
  }
}

// An edit that does not give the formatter's text gives way to one over the
// lines that differ, made of the formatter's lines; no edit stays none only
// where the text already reads as the formatter's.
TEST(FormattingOptions, CheckedEditFallsBackToTheFormattersLines) {
  const std::string note = "module m (input   a);\n  // note\n\rendmodule\n";
  const std::string note_done = "module m (input a);\n  // note\nendmodule\n";
  const struct {
    std::string name, text, formatted;
    std::optional<protocol::TextEdit> edit;
    std::optional<protocol::TextEdit> want;
  } cases[] = {
      {"a right edit stays", "a  b\n", "a b\n", protocol::TextEdit{{{0, 1}, {0, 2}}, ""},
       protocol::TextEdit{{{0, 1}, {0, 2}}, ""}},
      {"no edit where only harmless line ends differ", "a\r\nb;\rc\n", "a\nb;\nc\n", std::nullopt,
       std::nullopt},
      // Tools to which a lone "\r" is no character read "bc" where the formatter has two words.
      {"no edit where a lone CR joins two words", "a\r\nb\rc\n", "a\nb\nc\n", std::nullopt,
       protocol::TextEdit{{{1, 0}, {2, 0}}, "b\n"}},
      // The edit that ended the comment with the blank line's "\r".
      {"a comment ended by a lone CR", note, note_done,
       protocol::TextEdit{{{0, 16}, {2, 0}}, "a);\n  // note"},
       protocol::TextEdit{{{0, 0}, {3, 0}}, "module m (input a);\n  // note\n"}},
      {"no edit where a comment ends otherwise", "x;\n// c\ry\n", "x;\n// c\ny\n", std::nullopt,
       protocol::TextEdit{{{1, 0}, {2, 0}}, "// c\n"}},
      // The first line reads alike, but its lone "\r" and the "\n" the edit starts with would join.
      {"a kept lone CR before a written LF", "a\rb\n", "a\n\nb\n", protocol::TextEdit{{{0, 0}, {0, 0}}, "z"},
       protocol::TextEdit{{{0, 0}, {1, 0}}, "a\n\n"}},
      // Each line reads alike on its own, but tools that end lines at "\n"
      // alone would end the comment after "wire a;" instead of "wire b;".
      {"a line end inside a comment as tools read it", "// c\rwire   a;\nwire b;\n",
       "// c\rwire a;\rwire b;\n", protocol::TextEdit{{{1, 4}, {1, 7}}, " "},
       protocol::TextEdit{{{1, 0}, {2, 0}}, "wire a;\r"}},
      {"no edit where a comment runs on otherwise for tools", "// c\rx;\ny;\n", "// c\rx;\ry;\n",
       std::nullopt, protocol::TextEdit{{{1, 0}, {2, 0}}, "x;\r"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TextPositions at(c.text);
    expect_edit(format::checked_edit(at.positions, c.text, c.formatted, c.edit), c.want, c.text, c.formatted);
  }
}

TEST(FormattingDiscovery, ConfigurationGoverningThePath) {
  Fixture f;
  f.tree.write("good/tarvek.toml", "line-length = 60\nindent = 4\n");
  f.tree.write("hidden/.tarvek.toml", "indent = 3\n");
  f.tree.write("bad/tarvek.toml", "line-length = [\n");
  f.tree.folder("none");

  EXPECT_FALSE(format::discover(std::nullopt).problem);
  EXPECT_FALSE(format::discover(std::nullopt).config.indent);

  const auto good = format::discover(f.tree.path("good/sub/x.sv"));
  EXPECT_EQ(good.config.line_length, 60u);
  EXPECT_EQ(good.config.indent, 4u);
  EXPECT_FALSE(good.problem);

  EXPECT_EQ(format::discover(f.tree.path("hidden/x.sv")).config.indent, 3u);

  const auto none = format::discover(f.tree.path("none/x.sv"));
  EXPECT_FALSE(none.config.indent);
  EXPECT_FALSE(none.problem);

  const auto bad = format::discover(f.tree.path("bad/x.sv"));
  EXPECT_FALSE(bad.config.line_length);
  ASSERT_TRUE(bad.problem);
  EXPECT_EQ(bad.problem->rfind(f.tree.path("bad/tarvek.toml") + ":", 0), 0u) << *bad.problem;

  // Read afresh each time: a changed file takes effect with the next lookup.
  f.tree.write("good/tarvek.toml", "indent = 5\n");
  EXPECT_EQ(format::discover(f.tree.path("good/x.sv")).config.indent, 5u);
}

TEST(FormattingRequests, WholeDocument) {
  Fixture f;
  const std::string messy = f.open("messy.sv", kMessy);
  const std::string clean = f.open("clean.sv", formatted(kMessy));
  const std::string broken = f.open("broken.sv", "module m;\nassign = ;\nendmodule\n");

  const Json edits = answer(handle_formatting(*f.server, {{messy}, spaces(2)}));
  ASSERT_EQ(edits.size(), 1u) << edits.dump();
  EXPECT_EQ(applied(kMessy, edits), formatted(kMessy));
  // Only the changed span is replaced: the first line's unchanged "module " stays out of it.
  EXPECT_EQ(edits[0]["range"]["start"]["character"].get<int>(), 7);
  EXPECT_TRUE(f.messages().empty());

  EXPECT_EQ(answer(handle_formatting(*f.server, {{clean}, spaces(2)})), Json::array());
  EXPECT_TRUE(answer(handle_formatting(*f.server, {{"file:///nowhere/x.sv"}, spaces(2)})).is_null());

  EXPECT_EQ(answer(handle_formatting(*f.server, {{broken}, spaces(2)})), Json::array());
  const auto said = f.messages();
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[0].rfind("show 1 tarvek: cannot format \u2014 parse error", 0), 0u) << said[0];
  EXPECT_EQ(said[1], "log" + said[0].substr(4));
}

TEST(FormattingRequests, OptionsReachTheFormatter) {
  Fixture f;
  const std::string text = "module m;\ninitial begin\nx = 1;\nend\nendmodule\n";
  const std::string u = f.open("m.sv", text);
  EXPECT_EQ(applied(text, answer(handle_formatting(*f.server, {{u}, spaces(4)}))), formatted(text, {100, 4}));
  f.server->workspace.settings.indent = 3;
  EXPECT_EQ(applied(text, answer(handle_formatting(*f.server, {{u}, spaces(4)}))), formatted(text, {100, 3}));
  f.tree.write("tarvek.toml", "indent = 6\n");
  EXPECT_EQ(applied(text, answer(handle_formatting(*f.server, {{u}, spaces(4)}))), formatted(text, {100, 6}));
}

TEST(FormattingRequests, BrokenConfigurationWarnsOncePerDocument) {
  Fixture f;
  f.tree.write("tarvek.toml", "indent = \"wide\n");
  const std::string a = f.open("a.sv", kMessy);
  const std::string b = f.open("b.sv", kMessy);

  // The defaults and the request apply; the warning comes once per document.
  EXPECT_EQ(applied(kMessy, answer(handle_formatting(*f.server, {{a}, spaces(4)}))),
            formatted(kMessy, {100, 4}));
  auto said = f.messages();
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[0].rfind("show 2 tarvek: " + f.tree.path("tarvek.toml") + ":", 0), 0u) << said[0];
  EXPECT_NE(said[0].find(" \u2014 formatting with default settings"), std::string::npos) << said[0];
  EXPECT_EQ(said[1], "log" + said[0].substr(4));

  (void)handle_formatting(*f.server, {{a}, spaces(4)});
  (void)handle_range_formatting(*f.server, {{a}, {{0, 0}, {0, 0}}, spaces(4)});
  EXPECT_TRUE(f.messages().empty());

  (void)handle_ranges_formatting(*f.server, {{b}, {}, spaces(4)});  // an empty list still warns
  EXPECT_EQ(f.messages().size(), 2u);

  // A change to the document lets it warn again.
  f.server->did_change({a, {{std::nullopt, kMessy + "\n"}}});
  (void)f.messages();
  (void)handle_formatting(*f.server, {{a}, spaces(4)});
  EXPECT_EQ(f.messages().size(), 2u);
}

// Six one-line modules; laying one out moves its "endmodule" to a line of its own.
const std::string kSix =
    "module  m1;endmodule\nmodule  m2;endmodule\nmodule  m3;endmodule\n"
    "module  m4;endmodule\nmodule  m5;endmodule\nmodule  m6;endmodule\n";

// Which modules of kSix a range answer laid out, as a string of their digits.
std::string laid_out(const Json& edits) {
  const std::string after = applied(kSix, edits);
  std::string out;
  for (char k = '1'; k <= '6'; ++k) {
    if (after.find(std::string("module  m") + k + ";") == std::string::npos) out += k;
  }
  return out;
}

TEST(FormattingRequests, RangesSelectLines) {
  Fixture f;
  const std::string u = f.open("six.sv", kSix);
  auto r = [](std::uint32_t l1, std::uint32_t c1, std::uint32_t l2, std::uint32_t c2) {
    return params::Range{{l1, c1}, {l2, c2}};
  };
  const struct {
    std::vector<params::Range> ranges;
    std::string want;
  } cases[] = {
      {{r(2, 0, 5, 0)}, "345"},  // 0-based lines 2 to 4
      {{r(4, 0, 4, 0)}, "5"},
      {{r(0, 3, 0, 3)}, "1"},
      {{r(0, 0, 2, 1), r(3, 0, 5, 1)}, "123456"},
      {{r(4, 0, 5, 1), r(0, 0, 2, 1)}, "12356"},
      {{r(5, 0, 5, 1), r(1, 0, 1, 1)}, "26"},
  };
  for (const auto& c : cases) {
    const Json edits = answer(handle_ranges_formatting(*f.server, {{u}, c.ranges, spaces(2)}));
    ASSERT_EQ(edits.size(), 1u) << c.want;
    EXPECT_EQ(laid_out(edits), c.want);
    if (c.ranges.size() == 1) {
      EXPECT_EQ(answer(handle_range_formatting(*f.server, {{u}, c.ranges[0], spaces(2)})), edits) << c.want;
    }
  }
  EXPECT_EQ(answer(handle_ranges_formatting(*f.server, {{u}, {}, spaces(2)})), Json::array());
  EXPECT_TRUE(
      answer(handle_range_formatting(*f.server, {{"file:///x.sv"}, r(0, 0, 0, 0), spaces(2)})).is_null());
  EXPECT_TRUE(f.messages().empty());

  // Lines already laid out answer [].
  const std::string clean = f.open("clean.sv", "module m1;\nendmodule\nmodule  m2;endmodule\n");
  EXPECT_EQ(answer(handle_range_formatting(*f.server, {{clean}, r(0, 0, 1, 0), spaces(2)})), Json::array());

  const std::string broken = f.open("broken.sv", "module m;\nassign = ;\nendmodule\n");
  EXPECT_EQ(answer(handle_range_formatting(*f.server, {{broken}, r(0, 0, 0, 0), spaces(2)})), Json::array());
  const auto said = f.messages();
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[0].rfind("show 1 tarvek: cannot format \u2014 parse error", 0), 0u) << said[0];
}

// `text` with every "\n" written as `style`.
std::string styled(const std::string& text, std::string_view style) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += style;
    } else {
      out += c;
    }
  }
  return out;
}

TEST(FormattingRequests, WholeDocumentWritesTheDocumentsLineEnds) {
  Fixture f;
  const std::string messy = styled(kMessy, "\r\n");
  const std::string u = f.open("messy.sv", messy);
  EXPECT_EQ(applied(messy, answer(handle_formatting(*f.server, {{u}, spaces(2)}))),
            styled(formatted(kMessy), "\r\n"));
  const std::string clean = f.open("clean.sv", styled(formatted(kMessy), "\r\n"));
  EXPECT_EQ(answer(handle_formatting(*f.server, {{clean}, spaces(2)})), Json::array());
  // Mixed line ends all become the one most lines end with, "\n" on a tie.
  const std::pair<std::string, std::string> mixed[] = {
      {"module m;\nwire w;\r\nendmodule\r\n", "module m;\r\n  wire w;\r\nendmodule\r\n"},
      {"module m;\r\nendmodule\n", "module m;\nendmodule\n"},
  };
  for (const auto& [text, want] : mixed) {
    const std::string v = f.open("mixed.sv", text);
    EXPECT_EQ(applied(text, answer(handle_formatting(*f.server, {{v}, spaces(2)}))), want) << text;
  }
  EXPECT_TRUE(f.messages().empty());
  // A lone "\r" anywhere, even where the text is laid out already, is refused.
  for (const std::string& text : {styled(kMessy, "\r"), styled(formatted(kMessy), "\r"),
                                  std::string("module m;\rwire w;\nendmodule\n")}) {
    SCOPED_TRACE(::testing::PrintToString(text));
    expect_refused(f, handle_formatting(*f.server, {{f.open("cr.sv", text)}, spaces(2)}), "cr.sv", 1);
  }
}

// A range formatting changes the lines of the items it touches and no other
// line, whatever the line ends, and its edit stays on those lines.
TEST(FormattingRequests, RangesChangeOnlyTheirItemsLines) {
  const std::string five = "wire   a ;\nwire   b ;\nwire   c ;\nwire   d ;\nwire   e ;\n";
  const std::string blanks =
      "module m (\n    input a\n);\n\n\n  wire   x ;\n  wire   y ;\n\n  assign   x = a ;\n\n\nendmodule\n";
  const std::string blanks_done =
      "module m (\n    input a\n);\n\n\n  wire x;\n  wire   y ;\n\n  assign   x = a ;\n\n\nendmodule\n";
  const struct {
    std::string name, text;
    std::uint32_t line;  // 0-based, the one line selected
    std::string want;
  } cases[] = {
      {"CRLF", styled(five, "\r\n"), 1,
       "wire   a ;\r\nwire b;\r\nwire   c ;\r\nwire   d ;\r\nwire   e ;\r\n"},
      {"lone CR", styled(five, "\r"), 3, ""},  // refused, as every text with a lone "\r"
      {"mixed", "wire   a ;\r\nwire   b ;\nwire   c ;\r\n", 2, "wire   a ;\r\nwire   b ;\nwire c;\r\n"},
      {"blank lines", blanks, 5, blanks_done},
      {"blank lines, CRLF", styled(blanks, "\r\n"), 5, styled(blanks_done, "\r\n")},
      {"blank lines, lone CR", styled(blanks, "\r"), 5, ""},
      {"blank lines at the end", "wire   a ;\nwire   b ;\n\n\n", 0, "wire a;\nwire   b ;\n\n\n"},
      {"byte-order mark", "\xEF\xBB\xBFmodule   m ;\n  wire   a ;\nendmodule\n", 1,
       "\xEF\xBB\xBFmodule   m ;\n  wire a;\nendmodule\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    const std::string u = f.open("r.sv", c.text);
    const params::Range range{{c.line, 0}, {c.line, 0}};
    if (c.want.empty()) {
      expect_refused(f, handle_range_formatting(*f.server, {{u}, range, spaces(2)}), "r.sv", 1);
      continue;
    }
    const Json edits = answer(handle_range_formatting(*f.server, {{u}, range, spaces(2)}));
    ASSERT_EQ(edits.size(), 1u) << edits.dump();
    EXPECT_EQ(applied(c.text, edits), c.want);
    EXPECT_EQ(edits[0]["range"]["start"]["line"], c.line) << edits.dump();
    EXPECT_EQ(edits[0]["range"]["end"]["line"], c.line) << edits.dump();
    EXPECT_EQ(answer(handle_range_formatting(*f.server, {{f.open("done.sv", c.want)}, range, spaces(2)})),
              Json::array());
    EXPECT_TRUE(f.messages().empty());
  }
}

// The protocol's lines of a text: the offsets of each line's start and of
// the end of its content ("\n", "\r\n" and a lone "\r" each end one).
std::vector<std::pair<std::size_t, std::size_t>> protocol_lines(std::string_view text) {
  std::vector<std::pair<std::size_t, std::size_t>> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      lines.emplace_back(start, i > start && text[i] == '\n' && text[i - 1] == '\r' ? i - 1 : i);
      start = i + 1;
    }
  }
  lines.emplace_back(start, text.size());
  return lines;
}

// Range and on-type formatting count lines as the protocol does in LF and
// CRLF texts, and refuse every mix with a lone "\r" (a "\r\r\n" holds one,
// as does a "\n\r"), whose lines editors and tools count otherwise. The
// answer for the line of one declaration puts there the line that
// whole-file formatting gives it and leaves every other byte as written; the
// same text with every line end "\n" gets the same lines.
TEST(FormattingRequests, RangesAndSemicolonsCountLinesAsTheProtocolDoes) {
  const std::vector<std::string> lines = {"module m;", "  wire   a;", "  wire   b;", "  wire   c;",
                                          "endmodule"};
  const struct {
    std::string name;
    std::vector<std::string> ends;  // one per line of `lines`
  } mixes[] = {
      {"one CR CRLF", {"\r\n", "\r\r\n", "\r\n", "\r\n", "\r\n"}},
      {"CR CRLF everywhere", {"\r\r\n", "\r\r\n", "\r\r\n", "\r\r\n", "\r\r\n"}},
      {"LF CR", {"\n\r", "\n\r", "\n", "\n", "\n"}},
      {"LF CR everywhere", {"\n\r", "\n\r", "\n\r", "\n\r", "\n\r"}},
      {"lone CR", {"\r", "\r", "\r", "\r", "\r"}},
      {"CRLF", {"\r\n", "\r\n", "\r\n", "\r\n", "\r\n"}},
      {"LF", {"\n", "\n", "\n", "\n", "\n"}},
      {"stray lone CR", {"\n", "\r", "\n", "\n", "\n"}},
      {"every kind", {"\r\n", "\r\r\n", "\r", "\n\r", "\n"}},
      {"every kind, CRLF most", {"\r\n", "\n\r", "\r\n", "\r\r\n", "\r\n"}},
      {"CR CR CRLF", {"\r\n", "\r\r\r\n", "\r\n", "\r\n", ""}},
      {"lone CR blank lines", {"\n\r\r", "\n", "\n\r", "\n\r\r\r", "\n"}},
      {"lone CR blank lines, CRLF", {"\r\n\r", "\r\n\r\r", "\r\n", "\r\n\r", "\r\n"}},
      {"lone CR blank lines at the end", {"\n", "\n", "\n", "\n\r", "\n\r\r"}},
  };
  for (const auto& mix : mixes) {
    SCOPED_TRACE(mix.name);
    std::string text;
    std::string lf;  // the same lines, each ending in "\n"
    for (std::size_t k = 0; k < lines.size(); ++k) {
      text += lines[k] + mix.ends[k];
      lf += lines[k];
      const std::size_t breaks = protocol_lines(mix.ends[k]).size() - 1;
      lf += std::string(breaks, '\n');
    }
    Fixture f;
    const std::string u = f.open("mix.sv", text);
    const auto text_lines = protocol_lines(text);
    if (const std::uint32_t cr = lone_cr_line(text)) {
      // Every request refuses, for every line; typing is answered with nothing, and nothing said.
      expect_refused(f, handle_formatting(*f.server, {{u}, spaces(2)}), "mix.sv", cr);
      for (std::uint32_t line = 0; line < text_lines.size(); ++line) {
        const params::Range range{{line, 0}, {line, 100}};
        expect_refused(f, handle_range_formatting(*f.server, {{u}, range, spaces(2)}), "mix.sv", cr);
        EXPECT_EQ(answer(handle_on_type_formatting(f.server->workspace, {{u}, {line, 100}, ";", spaces(2)})),
                  Json::array());
      }
      EXPECT_TRUE(f.messages().empty());
      continue;
    }
    const std::string whole = applied(text, answer(handle_formatting(*f.server, {{u}, spaces(2)})));
    const auto whole_lines = protocol_lines(whole);
    ASSERT_EQ(protocol_lines(lf).size(), text_lines.size());
    int checked = 0;
    for (std::uint32_t line = 0; line < text_lines.size(); ++line) {
      const auto [start, end] = text_lines[line];
      const std::string_view content = std::string_view(text).substr(start, end - start);
      if (content.find("wire") == std::string_view::npos) continue;
      SCOPED_TRACE(std::string(content));
      // The declaration's line as whole-file formatting lays it out.
      const std::string_view name = content.substr(content.find(';') - 1, 1);
      std::string laid;
      for (const auto& [s, e] : whole_lines) {
        const std::string_view l = std::string_view(whole).substr(s, e - s);
        if (l.find("wire " + std::string(name) + ";") != std::string_view::npos) laid = l;
      }
      ASSERT_FALSE(laid.empty()) << whole;
      const std::string want = text.substr(0, start) + laid + text.substr(end);
      const auto character = static_cast<std::uint32_t>(content.size());
      const params::Range range{{line, 0}, {line, character}};
      const Json ranged = answer(handle_range_formatting(*f.server, {{u}, range, spaces(2)}));
      ASSERT_EQ(ranged.size(), 1u) << ranged.dump();
      EXPECT_EQ(ranged[0]["range"]["start"]["line"], line) << ranged.dump();
      EXPECT_EQ(ranged[0]["range"]["end"]["line"], line) << ranged.dump();
      EXPECT_EQ(applied(text, ranged), want);
      const Json typed =
          answer(handle_on_type_formatting(f.server->workspace, {{u}, {line, character}, ";", spaces(2)}));
      EXPECT_EQ(applied(text, typed), want);
      // The lines are those of the text with line feeds.
      const std::string v = f.open("lf.sv", lf);
      const Json on_lf = answer(handle_range_formatting(*f.server, {{v}, range, spaces(2)}));
      const std::string lf_after = applied(lf, on_lf);
      const auto lf_line = protocol_lines(lf_after)[line];
      EXPECT_EQ(lf_after.substr(lf_line.first, lf_line.second - lf_line.first), laid);
      ++checked;
    }
    EXPECT_EQ(checked, 3);
    EXPECT_TRUE(f.messages().empty());
  }
}

// The protocol position just after the first `needle` of `text`.
params::Position after_first(const std::string& text, std::string_view needle) {
  const std::size_t at = text.find(needle) + needle.size();
  const auto lines = protocol_lines(text);
  for (std::uint32_t line = 0; line < lines.size(); ++line) {
    if (lines[line].first <= at && at <= lines[line].second)
      return {line, static_cast<std::uint32_t>(at - lines[line].first)};
  }
  return {};
}

std::string continuation_fixture(const char* name) {
  return tarvek_testing::read(std::filesystem::path(TARVEK_FIXTURES_DIR) / "format" / "continuations" / name);
}

// Every formatting request refuses a document with a lone "\r": Neovim and
// Emacs end its lines at "\n" alone (Emacs, in a file whose lines all end
// in "\r", at "\r" alone), and verilator and yosys read it as no character,
// so an edit would land on other lines in the editor or read otherwise to
// tools. Whole-file, range, several ranges and on-save formatting say why;
// on-type formatting answers nothing, and says nothing at each keystroke.
// The rows are the texts such answers were once held to.
TEST(FormattingRequests, EveryRequestRefusesADocumentWithALoneCr) {
  const std::string m = "`define M int x;\nmodule m;\r  int   a;\r";
  const std::string c = "`define CNEW function new(); endfunction\nclass c;\r  int   a;\r";
  std::string among;
  for (int i = 0; i < 8; ++i) among += "module p" + std::to_string(i) + ";\rendmodule\r";
  among += "\nmodule s;\nendmodule\nmodule m;\n  int   a; task t; endtask endmodule\nmodule t;\nendmodule\n";
  const struct {
    std::string name, text;
    std::uint32_t line;  // of the first lone "\r"
  } cases[] = {
      {"a blank line after a comment", "module m (input   a);\n  // note\n\rendmodule\n", 3},
      {"a blank line after a define", "module m (input   a);\n`define W 1\n\rendmodule\n", 3},
      {"a define first", "`define W 1\n\rmodule m (input   a);\nendmodule\n", 2},
      {"a blank line after a comment, CRLF", "module m (input   a);\r\n  // note\r\n\rendmodule\r\n", 3},
      {"two blank lines after a trailing comment",
       "module m (input   a);\n  wire x; // note\n\r\rendmodule\n", 3},
      {"a define, blank lines before an item",
       "module m (input   a);\n`define W 1\n\r\r  wire   x;\nendmodule\n", 3},
      {"a comment ended by a lone CR", "module m (input   a);\n  // note\r\r\n  wire   x;\nendmodule\n", 2},
      {"a module with a macro use", "`define M int x;\nmodule m;\r  int a;\r  `M\r\nendmodule\r", 2},
      {"a class with a macro use",
       "`define CNEW function new(); endfunction\nclass c;\r  int a;\r  `CNEW\r\n\rendclass\r", 2},
      {"a macro use before a CRLF", m + "  `M\r\nendmodule\r", 2},
      {"a macro use before an LF", m + "  `M\nendmodule\r", 2},
      {"a macro use before a lone CR and blanks", m + "  `M\r  endmodule\r", 2},
      {"a macro use before a lone CR and blanks, in a class", c + "  `CNEW\r\r  endclass\r", 2},
      {"an identifier before a CRLF", "module m;\r  int   a;\rendmodule : m\r\nmodule n;\rendmodule\r", 1},
      {"an identifier before an LF", "module m;\r  int   a;\rendmodule : m\nmodule n;\rendmodule\r", 1},
      {"a keyword before a CRLF", "module m;\r  int   a;\rendmodule\r\nmodule n;\rendmodule\r", 1},
      {"a keyword before an LF", "module m;\r  int   a;\rendmodule\nmodule n;\rendmodule\r", 1},
      {"an item among lone CRs", among, 1},
      {"a line feed that ends a comment for tools",
       "module m;\r  // c\r  wire   a;\n  wire   b;\rendmodule\r", 1},
      {"a directive continued by a backslash, CR, CRLF", continuation_fixture("define_ended_by_cr_crlf.sv"),
       1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Fixture f;
    const std::string u = f.open("cr.sv", k.text);
    expect_refused(f, handle_formatting(*f.server, {{u}, spaces(2)}), "cr.sv", k.line);
    const auto lines = static_cast<std::uint32_t>(protocol_lines(k.text).size());
    const params::Range all{{0, 0}, {lines, 0}};
    expect_refused(f, handle_range_formatting(*f.server, {{u}, all, spaces(2)}), "cr.sv", k.line);
    std::vector<params::Range> each;
    for (std::uint32_t line = 0; line < lines; ++line) each.push_back({{line, 0}, {line, 0}});
    expect_refused(f, handle_ranges_formatting(*f.server, {{u}, each, spaces(2)}), "cr.sv", k.line);
    f.server->workspace.settings.format_on_save = true;
    expect_refused(f, handle_will_save_wait_until(*f.server, {{u}, 1}), "cr.sv", k.line);
    for (const auto& [at, ch] :
         {std::pair{after_first(k.text, ";"), ";"}, std::pair{params::Position{1, 0}, "\n"}})
      EXPECT_EQ(answer(handle_on_type_formatting(f.server->workspace, {{u}, at, ch, spaces(2)})),
                Json::array());
    EXPECT_TRUE(f.messages().empty());
  }
}

// Tools disagree on a backslash that blanks follow before its line end:
// every formatting request leaves those bytes as written (it refuses, saying
// why, where the layout would change them). The exact text of a report:
// verilator printed y=10 before and y=0 after it was formatted. (The other
// report's text, a backslash before "\r\r\n", holds a lone "\r" and is
// refused whole: EveryRequestRefusesADocumentWithALoneCr.)
TEST(FormattingRequests, KeepTheBlanksBetweenABackslashAndItsLineEnd) {
  const struct {
    std::string text, continuation, typed_after;
    bool whole_refused;
  } cases[] = {
      {continuation_fixture("define_ended_by_blanks.sv"), "\\  \n", "initial y = y + 10;", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    Fixture f;
    const std::string u = f.open("bs.sv", c.text);
    const std::string whole = applied(c.text, answer(handle_formatting(*f.server, {{u}, spaces(2)})));
    EXPECT_NE(whole.find(c.continuation), std::string::npos) << ::testing::PrintToString(whole);
    if (tarvek_testing::verilator_available()) {
      EXPECT_EQ(tarvek_testing::verilator_reading(whole), tarvek_testing::verilator_reading(c.text));
    }
    const std::vector<std::string> said = f.messages();
    ASSERT_EQ(said.size(), c.whole_refused ? 2u : 0u);
    if (c.whole_refused) {
      EXPECT_EQ(said[0].rfind(
                    "show 1 tarvek: cannot format \u2014 verification failed: laid out, the directive", 0),
                0u)
          << said[0];
    }
    const params::Range all{{0, 0}, {static_cast<std::uint32_t>(protocol_lines(c.text).size()), 0}};
    const std::string ranged =
        applied(c.text, answer(handle_range_formatting(*f.server, {{u}, all, spaces(2)})));
    EXPECT_NE(ranged.find(c.continuation), std::string::npos) << ::testing::PrintToString(ranged);
    const params::Position typed_at = after_first(c.text, c.typed_after);
    const std::string typed = applied(
        c.text, answer(handle_on_type_formatting(f.server->workspace, {{u}, typed_at, ";", spaces(2)})));
    EXPECT_NE(typed.find(c.continuation), std::string::npos) << ::testing::PrintToString(typed);
  }
}

// A string in a define body is the macro's text: neither the whole
// document nor the define's line alone is laid out with a blank inside it,
// and verilator reads the same design before and after. The exact texts of
// a report, "http://" answered as "http: //" and "// x" printed as " // x".
TEST(FormattingRequests, KeepStringsOfADefineBody) {
  const std::string cases[] = {
      "`define URL \"http://example.com/x\"\nmodule m;\ninitial $display(`URL);\nendmodule\n",
      "`define S $display(\"// x\");\nmodule t;\ninitial begin\n`S\n$finish;\nend\nendmodule\n",
      "`define S $display(\"a//b\");\nmodule t;\ninitial begin\n`S\n$finish;\nend\nendmodule\n",
      "`define S $display(`\"// x`\");\nmodule t;\ninitial begin\n`S\n$finish;\nend\nendmodule\n",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(::testing::PrintToString(text));
    Fixture f;
    const std::string u = f.open("s.sv", text);
    const std::string define_line = text.substr(0, text.find('\n') + 1);
    const std::string whole = applied(text, answer(handle_formatting(*f.server, {{u}, spaces(2)})));
    EXPECT_TRUE(whole.starts_with(define_line)) << ::testing::PrintToString(whole);
    const params::Range first{{0, 0}, {0, static_cast<std::uint32_t>(define_line.size() - 1)}};
    const std::string ranged =
        applied(text, answer(handle_range_formatting(*f.server, {{u}, first, spaces(2)})));
    EXPECT_EQ(ranged, text);
    if (tarvek_testing::verilator_available()) {
      EXPECT_EQ(tarvek_testing::verilator_reading(whole), tarvek_testing::verilator_reading(text));
    }
    EXPECT_TRUE(f.messages().empty());
  }
}

// A macro whose definition's line comment ends in a backslash with more
// below: verilator goes on with the comment over that line and pastes it
// where the macro is used, where it swallows the rest of the use's line;
// iverilog ends the definition at the comment. The exact text of a report
// printed P=11 before and, laid out as "`B1;", no longer built under
// verilator. Every request keeps the line break after the use, and
// verilator reads the same design before and after.
TEST(FormattingRequests, KeepTheLineAfterAUseOfAMacroToolsReadDifferently) {
  const std::string head = "`define B1 11 // ends in a backslash \\\n`define B2 12\nmodule t;\n";
  const std::string tail = "initial begin $display(\"P=%0d\", P); $finish; end\nendmodule\n";
  const struct {
    std::string text;
    std::uint32_t use_line;  // 0-based, as the protocol counts
    params::Position semicolon;
  } cases[] = {
      {head + "localparam int P = `B1\n;\n" + tail, 3, {4, 1}},
      {head + "localparam int P = `B1\n+ 1;\n" + tail, 3, {4, 4}},
      {head + "localparam int P = 1 +\n`B1\n+ 2;\n" + tail, 4, {5, 4}},
      {head + "int P;\ninitial begin P = `B1\n; end\n" + tail, 4, {5, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    Fixture f;
    const std::string u = f.open("t.sv", c.text);
    const std::string whole = applied(c.text, answer(handle_formatting(*f.server, {{u}, spaces(2)})));
    const params::Range all{{0, 0}, {static_cast<std::uint32_t>(protocol_lines(c.text).size()), 0}};
    const std::string ranged =
        applied(c.text, answer(handle_range_formatting(*f.server, {{u}, all, spaces(2)})));
    const params::Range use{{c.use_line, 0}, {c.use_line + 1, 0}};
    const std::string line =
        applied(c.text, answer(handle_range_formatting(*f.server, {{u}, use, spaces(2)})));
    const std::string typed = applied(
        c.text, answer(handle_on_type_formatting(f.server->workspace, {{u}, c.semicolon, ";", spaces(2)})));
    for (const std::string& out : {whole, ranged, line, typed}) {
      EXPECT_NE(out.find("`B1\n"), std::string::npos) << ::testing::PrintToString(out);
      if (tarvek_testing::verilator_available()) {
        EXPECT_EQ(tarvek_testing::verilator_reading(out), tarvek_testing::verilator_reading(c.text))
            << ::testing::PrintToString(out);
      }
    }
    EXPECT_NE(whole, c.text);  // the rest is laid out
    EXPECT_TRUE(f.messages().empty());
  }
  // The report's design, built and run.
  if (tarvek_testing::verilator_available()) {
    Fixture f;
    const std::string& text = cases[0].text;
    const std::string u = f.open("t.sv", text);
    const std::string whole = applied(text, answer(handle_formatting(*f.server, {{u}, spaces(2)})));
    // What it prints, but for the line of the $finish that the layout moves.
    const auto printed = [](const std::string& design) {
      const std::string said = tarvek_testing::verilator_run({{"t.sv", design}}, "t");
      return said.substr(0, said.find("- t.sv:"));
    };
    EXPECT_EQ(printed(text), "P=11\n");
    EXPECT_EQ(printed(whole), "P=11\n");
  }
  // Where the layout would move text off the use's line, the request is refused, saying why.
  Fixture f;
  const std::string text = head + "localparam int P = `B1 + 1; localparam int Q = 2;\n" + tail;
  const std::string u = f.open("t.sv", text);
  EXPECT_EQ(answer(handle_formatting(*f.server, {{u}, spaces(2)})), Json::array());
  const std::vector<std::string> said = f.messages();
  ASSERT_EQ(said.size(), 2u);
  EXPECT_TRUE(
      said[0].starts_with("show 1 tarvek: cannot format \u2014 verification failed: tools read the "
                          "definition of the macro \"`B1\" used at 4:20 differently"))
      << said[0];
}

// What verilator's preprocessor reads of `top` among `files` (written and
// found as verilator_run finds them), each run of white space one blank.
std::string verilator_reading_of(const std::vector<std::pair<std::string, std::string>>& files,
                                 const std::string& top) {
  tarvek_testing::TempTree tree;
  const tarvek_testing::WrittenDesign design = tarvek_testing::write_design(tree, files);
  const std::string out = tree.path("read.txt");
  const std::string command =
      "timeout 60 verilator -E -P" + design.includes + " '" + tree.path("p/" + top) + "' >'" + out + "' 2>&1";
  (void)std::system(command.c_str());
  std::string reading;
  for (const char c : tarvek_testing::read(out)) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
      reading += c;
    } else if (!reading.empty() && reading.back() != ' ') {
      reading += ' ';
    }
  }
  return reading;
}

// The same macro defined in a header the file includes: every request lays
// out its use as in the file that defines it. The exact text of a report
// was answered "localparam int P = `B1;", which verilator reads as
// "localparam int P = 11 initial ...", and the design no longer built.
TEST(FormattingRequests, KeepTheLineAfterAUseOfAMacroToolsReadDifferentlyFromAHeader) {
  const std::string header = "`define B1 11 // ends in a backslash \\\n`define B2 12\n";
  const std::string tail = "initial begin $display(\"P=%0d\", P); $finish; end\nendmodule\n";
  const std::string use = "`include \"d.svh\"\nmodule t;\nlocalparam int P = `B1\n;\n" + tail;
  const auto crlf = [](const std::string& text) {
    std::string out;
    for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
  };
  const struct {
    const char* name;
    std::string header, text;
    bool header_open;
    std::string kept;  // the use and its line end, as every answer keeps them
    params::Position semicolon;
  } cases[] = {
      {"the report's text", header, use, false, "`B1\n", {3, 1}},
      {"the header open", header, use, true, "`B1\n", {3, 1}},
      {"with arguments",
       "`define B1(v) v // ends in a backslash \\\n`define B2 12\n",
       "`include \"d.svh\"\nmodule t;\nlocalparam int P = `B1(11)\n;\n" + tail,
       false,
       "`B1(11)\n",
       {3, 1}},
      {"CRLF", header, crlf(use), false, "`B1\r\n", {3, 1}},
      {"a macro of the header that invokes it",
       header + "`define B3 (`B1)\n",
       "`include \"d.svh\"\nmodule t;\nlocalparam int P = `B3\n;\n" + tail,
       false,
       "`B3\n",
       {3, 1}},
      {"a macro of the file that invokes it",
       header,
       "`include \"d.svh\"\n`define C (`B1)\nmodule t;\nlocalparam int P = `C\n;\n" + tail,
       false,
       "`C\n",
       {4, 1}},
      {"a header the header includes",
       header,
       "`include \"e.svh\"\nmodule t;\nlocalparam int P = `B1\n;\n" + tail,
       false,
       "`B1\n",
       {3, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.tree.write("d.svh", c.header);
    f.tree.write("e.svh", "`include \"d.svh\"\n");
    if (c.header_open) f.open("d.svh", c.header);
    const std::string u = f.open("t.sv", c.text);
    const std::uint32_t use_line = c.semicolon.line - 1;
    const std::string whole = applied(c.text, answer(handle_formatting(*f.server, {{u}, spaces(2)})));
    const params::Range all{{0, 0}, {static_cast<std::uint32_t>(protocol_lines(c.text).size()), 0}};
    const std::string ranged =
        applied(c.text, answer(handle_range_formatting(*f.server, {{u}, all, spaces(2)})));
    const params::Range line{{use_line, 0}, {use_line + 1, 0}};
    const std::string alone =
        applied(c.text, answer(handle_range_formatting(*f.server, {{u}, line, spaces(2)})));
    const std::string typed = applied(
        c.text, answer(handle_on_type_formatting(f.server->workspace, {{u}, c.semicolon, ";", spaces(2)})));
    const std::vector<std::pair<std::string, std::string>> headers{{"d.svh", c.header},
                                                                   {"e.svh", "`include \"d.svh\"\n"}};
    const auto reading = [&](const std::string& text) {
      std::vector<std::pair<std::string, std::string>> files = headers;
      files.emplace_back("t.sv", text);
      return verilator_reading_of(files, "t.sv");
    };
    const std::string before = tarvek_testing::verilator_available() ? reading(c.text) : std::string();
    for (const std::string& out : {whole, ranged, alone, typed}) {
      EXPECT_NE(out.find(c.kept), std::string::npos) << ::testing::PrintToString(out);
      if (tarvek_testing::verilator_available()) {
        EXPECT_EQ(reading(out), before) << ::testing::PrintToString(out);
      }
    }
    EXPECT_NE(whole, c.text);  // the rest is laid out
    EXPECT_TRUE(f.messages().empty());
  }
  // The report's design, built and run.
  if (tarvek_testing::verilator_available()) {
    Fixture f;
    f.tree.write("d.svh", header);
    const std::string u = f.open("t.sv", use);
    const std::string whole = applied(use, answer(handle_formatting(*f.server, {{u}, spaces(2)})));
    // What it prints, but for the line of the $finish that the layout moves.
    const auto printed = [&](const std::string& design) {
      const std::string said = tarvek_testing::verilator_run({{"d.svh", header}, {"t.sv", design}}, "t");
      return said.substr(0, said.find("- t.sv:"));
    };
    EXPECT_EQ(printed(use), "P=11\n");
    EXPECT_EQ(printed(whole), "P=11\n");
  }
  // Where the layout would move text off the use's line, the request is refused, saying why.
  Fixture f;
  f.tree.write("d.svh", header);
  const std::string text =
      "`include \"d.svh\"\nmodule t;\nlocalparam int P = `B1 + 1; localparam int Q = 2;\n" + tail;
  const std::string u = f.open("t.sv", text);
  EXPECT_EQ(answer(handle_formatting(*f.server, {{u}, spaces(2)})), Json::array());
  const std::vector<std::string> said = f.messages();
  ASSERT_EQ(said.size(), 2u);
  EXPECT_TRUE(
      said[0].starts_with("show 1 tarvek: cannot format \u2014 verification failed: tools read the "
                          "definition of the macro \"`B1\" used at 3:20 differently"))
      << said[0];
}

// The macro defined in a file the file list compiles before the file, which
// uses it without an include: the index's records tell the formatter, and
// the design prints what it printed.
TEST(FormattingRequests, KeepTheLineAfterAUseOfAMacroToolsReadDifferentlyFromAnEarlierListedFile) {
  const std::string defines = "`define B1 11 // ends in a backslash \\\n`define B2 12\n";
  const std::string text =
      "module t;\nlocalparam int P = `B1\n;\n"
      "initial begin $display(\"P=%0d\", P); $finish; end\nendmodule\n";
  Fixture f;
  f.tree.write("tarvek.toml", "filelist = \"files.f\"\n");
  f.tree.write("files.f", "a.sv\nt.sv\n");
  f.tree.write("a.sv", defines);
  f.tree.write("t.sv", text);
  f.server->workspace.roots.push_back(f.tree.root());
  f.server->workspace.rebuild_index();
  const std::string u = f.open("t.sv", text);
  const std::string whole = applied(text, answer(handle_formatting(*f.server, {{u}, spaces(2)})));
  EXPECT_EQ(whole,
            "module t;\n  localparam int P = `B1\n  ;\n  initial begin\n    $display(\"P=%0d\", P);\n"
            "    $finish;\n  end\nendmodule\n");
  const std::string typed =
      applied(text, answer(handle_on_type_formatting(f.server->workspace, {{u}, {2, 1}, ";", spaces(2)})));
  EXPECT_NE(typed.find("`B1\n"), std::string::npos) << ::testing::PrintToString(typed);
  if (tarvek_testing::verilator_available()) {
    const auto printed = [&](const std::string& design) {
      const std::string said = tarvek_testing::verilator_run({{"a.sv", defines}, {"t.sv", design}}, "t");
      return said.substr(0, said.find("- t.sv:"));
    };
    EXPECT_EQ(printed(text), "P=11\n");
    EXPECT_EQ(printed(whole), "P=11\n");
  }
}

// A disputed macro in a header nothing includes does not stop the layout of
// an item that invokes a macro which builds a name by pasting, unless the
// pieces can spell the disputed macro's name: `dv_``S never names `B1`.
TEST(FormattingRequests, LayOutAUseOfAPastingMacroWhosePiecesCannotSpellADisputedName) {
  const std::string text =
      "`include \"m.svh\"\nmodule t;\ninitial begin\nfor(int i = 0; i < 2; i++) begin\nend\n`CHK(info)\nend\n"
      "endmodule\n";
  const std::string pasting = "`define dv_info(x) $display(x)\n`define CHK(S) `dv_``S(\"m\")\n";
  const auto whole = [&](const std::string& disputed) {
    Fixture f;
    f.tree.write("m.svh", pasting);
    if (!disputed.empty()) f.tree.write("disp.svh", disputed);
    f.server->workspace.roots.push_back(f.tree.root());
    f.server->workspace.rebuild_index();
    const std::string u = f.open("t.sv", text);
    return applied(text, answer(handle_formatting(*f.server, {{u}, spaces(2)})));
  };
  const std::string laid_out = whole("");
  EXPECT_EQ(laid_out,
            "`include \"m.svh\"\nmodule t;\n  initial begin\n    for (int i = 0; i < 2; i++) begin\n    end\n"
            "    `CHK(info)\n  end\nendmodule\n");
  EXPECT_EQ(whole("`define B1 11 // ends in a backslash \\\n"), laid_out);
  EXPECT_EQ(whole("`define B1 11 // ends in a backslash \\\n`define B2 12\n"), laid_out);
  // A disputed macro the pieces can spell keeps the use's item as written (indented alone).
  EXPECT_EQ(whole("`define dv_bad 11 // ends in a backslash \\\n`define B2 12\n"),
            "`include \"m.svh\"\nmodule t;\n  initial begin\n  for(int i = 0; i < 2; i++) begin\n  end\n"
            "  `CHK(info)\n  end\nendmodule\n");
}

TEST(FormattingRequests, WillSaveFollowsFormatOnSave) {
  Fixture f;
  const std::string u = f.open("m.sv", kMessy);
  f.tree.write("tarvek.toml", "indent = [\n");
  EXPECT_TRUE(answer(handle_will_save_wait_until(*f.server, {{u}, 1})).is_null());
  EXPECT_TRUE(f.messages().empty());  // the configuration is not even read

  f.server->workspace.settings.format_on_save = true;
  f.tree.write("tarvek.toml", "");
  f.server->workspace.settings.indent = 4;
  EXPECT_EQ(applied(kMessy, answer(handle_will_save_wait_until(*f.server, {{u}, 1}))),
            formatted(kMessy, {100, 4}));
  f.server->workspace.settings.indent.reset();
  EXPECT_EQ(applied(kMessy, answer(handle_will_save_wait_until(*f.server, {{u}, 2}))),
            formatted(kMessy, {100, 2}));
  EXPECT_TRUE(answer(handle_will_save_wait_until(*f.server, {{"file:///x.sv"}, 1})).is_null());
}

// The indentation level for the line at "|" (the offset given to the engine);
// -1 when the engine declines.
int level(const std::string& marked) {
  Fixture f;
  std::string text = marked;
  const std::size_t at = text.find('|');
  text.erase(at, 1);
  const std::string u = f.open("t.sv", text);
  const auto got = on_type::level_at(*f.server->workspace.document(u), static_cast<std::uint32_t>(at));
  return got ? static_cast<int>(*got) : -1;
}

TEST(OnTypeLevel, Cases) {
  const std::string blk = "module m;\nalways begin\n";  // two levels open
  const struct {
    std::string text;
    int want;
  } cases[] = {
      {"|", 0},
      {"module m;\n|", 1},
      {"module m;\nalways @(posedge clk)\n|", 2},
      {"module m;\ninitial #10\n|", 2},
      {"module m;\ninitial #(5)\n|", 2},
      {blk + "if (a)\n|", 3},
      {blk + "if (a) x = 1;\n|", 2},
      {blk + "if (a) begin\n|", 3},
      {blk + "if (a)\n|begin", -1},  // a begin after the head is left as typed
      {blk + "x = 1;\n|end", 1},
      {blk + "x = 1;\n|endmodule", 0},
      {"module m;\n|endfunction", 1},  // closes nothing
      {blk + "case (s)\n|", 3},
      {blk + "case (s)\n1:\n|", 4},
      {blk + "case (s)\n1: x = 1;\n|", 3},
      {blk + "case (s)\ndefault:\n|", 4},
      {blk + "case (s)\n1: x = 1;\n|endcase", 2},
      {blk + "if (a) begin\nx = 1;\nend else\n|", 3},  // the if's pending body stays
      {blk + "if (a) begin\nx = 1;\nend\n|", 2},
      {blk + "if (a) x = 1;\nelse\n|", 3},
      {blk + "if (a) x = 1;\nelse if (b)\n|", 3},
      {blk + "if (a) x = 1;\nelse x = 2;\n|", 2},
      {"module m;\nalways\nif (a) if (b) x = 1; else\n|", 4},  // the inner if takes the else
      {"module m;\nalways\nif (a) x = 1; else begin\nend\n|", 1},
      {"module m;\ninitial begin : blk\nend : blk\n|", 1},
      {"module m;\ninitial begin\nend :\n|", -1},
      {"module m;\nalways\n`tick\n|", 1},  // a macro use ends the pending body
      {"module m;\nextern function void f();\n|", 1},
      {"module m;\nfunction void f();\n|", 2},
      {"module m;\nfunction void f();\n|endfunction", 1},
      {"module m;\n`define X 1\n|", 1},
      {"module m;\nwire a = (b &&\n|", -1},  // inside brackets
      {"module m(\n|", -1},
      {"module m;\nfoo u(.a(b),\n|", -1},
      {"module m;\nproperty p;\n|endproperty", -1},
      {"module m;\ncovergroup cg;\n|", -1},
      {"module m;\nalways_comb assert (a)\n|", -1},
      {"module m;\nalways_comb assert (a) else\n|", -1},
      {"module m;\nalways_comb assert (a);\n|", 1},
      {"module m;\nassign a =\n|", -1},  // an unfinished statement
      {"module m;\nwire a;\n|)", -1},    // a line that starts with a symbol
      {"module m; /* ab|c */", -1},      // inside a comment
      {"module m; // ab|c\n", -1},
      {"module m|od;", -1},  // inside a token
      {"/* never closed\n|", -1},
      {"module m;\n|  wire a;", 1},      // the token after the offset on the same line counts
      {"module m;\nalways\n|\nend", 2},  // ... one on a later line does not
  };
  for (const auto& c : cases) EXPECT_EQ(level(c.text), c.want) << c.text;
}

TEST(OnTypeLevel, DedentedFindsTheClosedScope) {
  static const std::string_view kEnd[] = {"end"};
  static const std::string_view kEndcase[] = {"endcase"};
  auto scope = [](std::span<const std::string_view> closers) {
    on_type::Level level;
    level.kind = on_type::Level::Kind::Scope;
    level.closers = closers;
    return level;
  };
  const on_type::Level body;
  const std::vector<on_type::Level> stack = {scope(kEnd), body, scope(kEndcase), body};
  vlog_parser::token::Token end_kw{.text = "end", .kind = vlog_parser::token::TokenKind::Keyword};
  vlog_parser::token::Token endcase_kw{.text = "endcase", .kind = vlog_parser::token::TokenKind::Keyword};
  vlog_parser::token::Token join_kw{.text = "join", .kind = vlog_parser::token::TokenKind::Keyword};
  vlog_parser::token::Token ident{.text = "end", .kind = vlog_parser::token::TokenKind::Ident};
  EXPECT_EQ(on_type::Scan::dedented(stack, 4, &end_kw), 0u);
  EXPECT_EQ(on_type::Scan::dedented(stack, 4, &endcase_kw), 2u);
  EXPECT_EQ(on_type::Scan::dedented(stack, 4, &join_kw), 4u);  // a closer of no open scope
  EXPECT_EQ(on_type::Scan::dedented(stack, 4, &ident), 4u);
  EXPECT_EQ(on_type::Scan::dedented(stack, 4, nullptr), 4u);
  EXPECT_EQ(on_type::Scan::dedented({}, 0, &end_kw), 0u);
}

TEST(OnTypeFormatting, NewLine) {
  Fixture f;
  const std::string text = "module m;\n\t wire a;\n  wire b;\nendmodule\n";
  const std::string u = f.open("m.sv", text);
  auto typed = [&](std::uint32_t line, std::uint32_t character, std::string ch, std::uint32_t tab = 4) {
    return answer(
        handle_on_type_formatting(f.server->workspace, {{u}, {line, character}, std::move(ch), spaces(tab)}));
  };
  const Json edits = typed(1, 0, "\n");
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(applied(text, edits), "module m;\n    wire a;\n  wire b;\nendmodule\n");  // tabs become spaces
  EXPECT_EQ(typed(1, 2, "\n"), edits);                                                // still before the text
  EXPECT_EQ(typed(1, 3, "\n"), Json::array());                                        // after it
  EXPECT_EQ(typed(2, 0, "\n", 2), Json::array());                                     // already right
  EXPECT_EQ(typed(0, 0, "\n"), Json::array());                                        // the first line
  EXPECT_EQ(typed(9, 0, "\n"), Json::array());                                        // past the text
  EXPECT_EQ(applied(text, typed(3, 0, "\n")), text);                                  // endmodule at level 0
  EXPECT_EQ(typed(1, 0, "x"), Json::array());
  EXPECT_EQ(typed(1, 0, ";\n"), Json::array());
  EXPECT_EQ(
      answer(handle_on_type_formatting(f.server->workspace, {{"file:///x.sv"}, {1, 0}, "\n", spaces(2)})),
      Json::array());
  f.server->workspace.settings.indent = 3;
  EXPECT_EQ(applied(text, typed(2, 0, "\n")), "module m;\n\t wire a;\n   wire b;\nendmodule\n");
  const std::string crlf = f.open("crlf.sv", "module m;\r\n\r\n  wire a;\r\nendmodule\r\n");
  const std::string lone = f.open("lone.sv", "module m;\r\n\r\n  wire a;\rendmodule\r\n");
  auto at = [&](const std::string& doc, std::uint32_t line) {
    return answer(handle_on_type_formatting(f.server->workspace, {{doc}, {line, 0}, "\n", spaces(2)}));
  };
  EXPECT_EQ(applied(f.text_of(crlf), at(crlf, 1)), "module m;\r\n   \r\n  wire a;\r\nendmodule\r\n");
  EXPECT_EQ(at(lone, 1), Json::array());  // a lone "\r" further on: no edit anywhere
  EXPECT_TRUE(f.messages().empty());
}

TEST(OnTypeFormatting, Semicolon) {
  Fixture f;
  const std::string text = "module m;\nwire   a ;\nassign a=1;\ninitial $display(\"x;y\");\nendmodule\n";
  const std::string u = f.open("m.sv", text);
  auto typed = [&](const std::string& u2, std::uint32_t line, std::uint32_t character) {
    return answer(handle_on_type_formatting(f.server->workspace, {{u2}, {line, character}, ";", spaces(2)}));
  };
  const std::string after = applied(text, typed(u, 2, 11));
  EXPECT_NE(after.find("\n  assign a = 1;\n"), std::string::npos) << after;
  EXPECT_NE(after.find("\nwire   a ;\n"), std::string::npos) << after;  // other lines untouched
  EXPECT_EQ(typed(u, 2, 10), Json::array());                            // the token ending here is "1"
  EXPECT_EQ(typed(u, 3, 20), Json::array());                            // inside the string
  const std::string broken = f.open("broken.sv", "module m;\nassign a = ;\n");
  EXPECT_EQ(typed(broken, 1, 12), Json::array());
  EXPECT_TRUE(f.messages().empty());  // never shown
  f.tree.write("tarvek.toml", "indent = [\n");
  EXPECT_EQ(applied(text, typed(u, 2, 11)), after);
  EXPECT_TRUE(f.messages().empty());  // nor warned about
}

TEST(OnTypeFormatting, SemicolonKeepsTheDocumentsLineEnds) {
  const std::string text = "module m;\nwire   a ;\nassign a=1;\n\n\nendmodule\n";
  const std::string want = "module m;\nwire   a ;\n  assign a = 1;\n\n\nendmodule\n";
  for (const std::string style : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(style == "\r" ? "lone CR" : style == "\n" ? "LF" : "CRLF");
    Fixture f;
    const std::string u = f.open("m.sv", styled(text, style));
    const Json edits = answer(handle_on_type_formatting(f.server->workspace, {{u}, {2, 11}, ";", spaces(2)}));
    if (style == "\r") {  // no edit in a document with a lone "\r"
      EXPECT_EQ(edits, Json::array());
      continue;
    }
    ASSERT_EQ(edits.size(), 1u) << edits.dump();
    EXPECT_EQ(applied(styled(text, style), edits), styled(want, style));
    EXPECT_EQ(edits[0]["range"]["start"]["line"], 2) << edits.dump();
    EXPECT_EQ(edits[0]["range"]["end"]["line"], 2) << edits.dump();
    // A format-off region anywhere sends the request through the range pipeline over the whole file.
    const std::string fenced = "// tarvek: off\nmodule   n ;endmodule\n";
    const std::string two = styled(text + fenced, style);
    const std::string v = f.open("two.sv", two);
    const Json whole = answer(handle_on_type_formatting(f.server->workspace, {{v}, {2, 11}, ";", spaces(2)}));
    EXPECT_EQ(applied(two, whole), styled(want + fenced, style));
  }
}

// A ";" in a file that parses lays out only its item; the answer must be
// the one the range pipeline gives over the whole file, for every ";".
TEST(OnTypeFormatting, SemicolonMatchesTheWholeFileRangePipeline) {
  const std::string text =
      "// head comment\n`timescale 1ns/1ps\n\npackage  p;\nparameter int W=4;\nendpackage\n\n"
      "// about a\nmodule a(input x,output y);\nassign y=x;   // copy\nwire  w ;\n"
      "always @(posedge x) begin\nif (x) w<=1;\nelse w<=0;\nend\nendmodule // a\n"
      "module  b;endmodule\n\n\nmodule c;\nfunction int f(int v);\nreturn v+1;\nendfunction\n"
      "initial $display(\"x;y\");\nendmodule\n// tail\n";
  Fixture f;
  const std::string u = f.open("m.sv", text);
  const state::Document& d = *f.server->workspace.document(u);
  int checked = 0;
  for (const auto& t : d.tokens.tokens()) {
    if (t.text != ";" || t.kind != vlog_parser::token::TokenKind::Symbol) continue;
    const params::Position at = d.positions().position(t.end);
    const Json typed = answer(handle_on_type_formatting(f.server->workspace, {{u}, at, ";", spaces(2)}));
    const params::Range line{{at.line, 0}, {at.line, 0}};
    const auto whole = format::ranges_formatting(d, {100, 2}, std::span<const params::Range>(&line, 1));
    const auto* edit = std::get_if<protocol::TextEdit>(&whole.kind);
    ASSERT_TRUE(edit != nullptr || std::holds_alternative<FormattingOutcome::NoChange>(whole.kind))
        << at.line;
    const std::string want =
        edit != nullptr ? sync::apply_changes(text, {{edit->range, edit->new_text}}) : text;
    EXPECT_EQ(applied(text, typed), want) << "line " << at.line;
    ++checked;
  }
  EXPECT_EQ(checked, 12);

  // A syntax error in another item: nothing, and nothing said.
  const std::string broken =
      f.open("broken2.sv", "module a;\nwire  w ;\nendmodule\nmodule b;\nassign = ;\nendmodule\n");
  EXPECT_EQ(answer(handle_on_type_formatting(f.server->workspace, {{broken}, {1, 9}, ";", spaces(2)})),
            Json::array());
  // A format-off region reaching into the item keeps its lines.
  const std::string fenced =
      f.open("fenced.sv", "// tarvek: off\nmodule a;\nwire  w ;\nendmodule\n// tarvek: on\n");
  EXPECT_EQ(answer(handle_on_type_formatting(f.server->workspace, {{fenced}, {2, 9}, ";", spaces(2)})),
            Json::array());
  EXPECT_TRUE(f.messages().empty());
}

}  // namespace formatting_test
}  // namespace tarvek_server::server

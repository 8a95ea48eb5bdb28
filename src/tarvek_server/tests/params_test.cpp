/*
 * Checks how the readers of client message parameters take JSON: tables pair a JSON text with the
 * exact error the reader must give, or an empty string where the value must read. A shared helper
 * parses the text, hands it to the type's reader and reduces the outcome to that one string, so
 * accepted and refused inputs run through the same loop. The error wording is compared in full, so
 * rewording a reader's message breaks these tests.
 */
#include "tarvek_server/protocol/params.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvek_server {
namespace params_test {

using json::Json;

const char* kDoc = R"({"uri": "file:///a.sv"})";
const char* kRanges = R"([{"start": {"line": 0, "character": 0}, "end": {"line": 1, "character": 2}}])";
const char* kOptions = R"({"tabSize": 4, "insertSpaces": true})";

// Adds the braces only: the caller writes the commas between members, and the array forms below
// are bracketed by hand.
std::string obj(const std::string& members) { return "{" + members + "}"; }

// "" when the value reads, else the reader's text.
template <typename T>
std::string read_error(const std::string& text) {
  // The text must be well-formed JSON, since the cases probe the reader's checks on shape and not
  // the parser's.
  auto read = T::read(Json::parse(text));
  return read ? "" : read.error();
}

// The value may be an object or an array holding the fields in order. An unknown member is
// ignored, names match by case, and `{}` reports only the first missing field. A null `ranges` is
// a type error, not a missing field.
TEST(Params, RangesFormattingParams) {
  // Copied into strings because `+` cannot join a literal to a `const char*`.
  const std::string doc = kDoc, ranges = kRanges, options = kOptions;
  struct Case {
    std::string params;
    std::string error;
  };
  const Case cases[] = {
      {obj(R"("textDocument": )" + doc + R"(, "ranges": )" + ranges + R"(, "options": )" + options), ""},
      {obj(R"("textDocument": )" + doc + R"(, "ranges": [], "options": )" + options), ""},
      {obj(R"("textDocument": )" + doc + R"(, "ranges": [], "options": )" + options +
           R"(, "workDoneToken": 1)"),
       ""},
      {obj(R"("textDocument": )" + doc + R"(, "ranges": [])"), "missing field `options`"},
      {obj(R"("textDocument": )" + doc), "missing field `ranges`"},
      {"{}", "missing field `textDocument`"},
      {obj(R"("TextDocument": )" + doc + R"(, "ranges": [], "options": )" + options),
       "missing field `textDocument`"},
      {"[" + doc + "," + ranges + "," + options + "]", ""},
      {"[]", "invalid length 0, expected struct RangesFormattingParams with 3 elements"},
      {"[" + doc + "]", "invalid length 1, expected struct RangesFormattingParams with 3 elements"},
      {"[" + doc + "," + ranges + "]",
       "invalid length 2, expected struct RangesFormattingParams with 3 elements"},
      {"[" + doc + "," + ranges + "," + options + ", 1]",
       "invalid length 4, expected fewer elements in array"},
      {"null", "invalid type: null, expected struct RangesFormattingParams"},
      {"7", "invalid type: integer `7`, expected struct RangesFormattingParams"},
      {R"("x")", "invalid type: string \"x\", expected struct RangesFormattingParams"},
      {obj(R"("textDocument": )" + doc + R"(, "ranges": {}, "options": )" + options),
       "invalid type: map, expected a sequence"},
      {obj(R"("textDocument": )" + doc + R"(, "ranges": null, "options": )" + options),
       "invalid type: null, expected a sequence"},
      {"[1, [], " + options + "]", "invalid type: integer `1`, expected struct TextDocumentIdentifier"},
      {obj(R"("textDocument": {"uri": "a.sv"}, "ranges": [], "options": )" + options),
       "invalid value: string \"a.sv\", expected a URI"},
      {obj(R"("textDocument": )" + doc +
           R"(, "ranges": [], "options": {"tabSize": -1, "insertSpaces": true})"),
       "invalid value: integer `-1`, expected u32"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(read_error<format::RangesFormattingParams>(c.params), c.error) << c.params;

  // The table shows only that the array form reads; this checks that each element lands in its own
  // field.
  auto read =
      format::RangesFormattingParams::read(Json::parse("[" + doc + "," + ranges + "," + options + "]"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->text_document.uri, "file:///a.sv");
  // Must stop the test on a mismatch, because the next line indexes the first range.
  ASSERT_EQ(read->ranges.size(), 1u);
  EXPECT_EQ(read->ranges[0].end, (convert::Position{1, 2}));
  EXPECT_EQ(read->options.tab_size, 4u);
  EXPECT_TRUE(read->options.insert_spaces);
}

// With one field the array form needs exactly one element. `[1, 2]` reports the bad first element,
// not the length, so elements are read before a surplus is noticed.
TEST(Params, ScopePairsParams) {
  const std::string doc = kDoc;
  struct Case {
    std::string params;
    std::string error;
  };
  const Case cases[] = {
      {obj(R"("textDocument": )" + doc), ""},
      {obj(R"("textDocument": )" + doc + R"(, "other": [1])"), ""},
      {"[" + doc + "]", ""},
      {"{}", "missing field `textDocument`"},
      {"[]", "invalid length 0, expected struct ScopePairsParams with 1 element"},
      {"[" + doc + "," + doc + "]", "invalid length 2, expected fewer elements in array"},
      {"[1, 2]", "invalid type: integer `1`, expected struct TextDocumentIdentifier"},
      {"null", "invalid type: null, expected struct ScopePairsParams"},
      {"true", "invalid type: boolean `true`, expected struct ScopePairsParams"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_error<pairs::ScopePairsParams>(c.params), c.error) << c.params;
}

// A null `range` reads like an absent one, while a number is refused as no Range.
TEST(Params, DocumentNotifications) {
  struct Case {
    std::string params;
    std::string error;
  };
  const Case cases[] = {
      {R"({"textDocument": {"uri": "file:///a", "version": 1}, "contentChanges": [{"text": "x"}]})", ""},
      {R"({"textDocument": {"uri": "file:///a", "version": 1}, "contentChanges": [{"range": null, "text": "x"}]})",
       ""},
      {R"({"textDocument": {"uri": "file:///a", "version": 1}, "contentChanges": [{"range": 1, "text": "x"}]})",
       "invalid type: integer `1`, expected struct Range"},
      {R"({"textDocument": {"uri": "file:///a"}, "contentChanges": []})", "missing field `version`"},
      {R"({"textDocument": {"uri": "file:///a", "version": 1}, "contentChanges": [{}]})",
       "missing field `text`"},
      {R"({"textDocument": {"uri": "file:///a", "version": 1}})", "missing field `contentChanges`"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_error<params::DidChangeParams>(c.params), c.error) << c.params;
  // `version` is missing here too, but `languageId` is the one reported.
  EXPECT_EQ(read_error<params::DidOpenParams>(R"({"textDocument": {"uri": "file:///a", "text": ""}})"),
            "missing field `languageId`");
  // A null `text` is accepted on save, and the document needs no version there, unlike in a
  // change.
  EXPECT_EQ(read_error<params::DidSaveParams>(R"({"textDocument": {"uri": "file:///a"}, "text": null})"), "");
}

}  // namespace params_test
}  // namespace tarvek_server

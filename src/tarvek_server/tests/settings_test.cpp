/*
 * Checks how client settings are read from a JSON payload and which differences between two
 * settings count as a change of sources. Payloads go through from_payload and then a printer that
 * puts six fields on one line, so a case also fails when a field it does not name changes. The
 * second test edits a copy of a base and asks sources_differ about the pair.
 */
#include "tarvek_server/project/settings.h"

#include <gtest/gtest.h>

namespace tarvek_server::settings {
namespace settings_test {

using json::Json;

// Prints "-" for an unset optional, which keeps unset apart from false in inline. Each exclude
// entry ends in ";", so two entries give [build;gen;] and an empty list gives [].
std::string show(const ClientSettings& s) {
  std::string out;
  out += "lineLength=" + (s.line_length ? std::to_string(*s.line_length) : "-");
  out += " indent=" + (s.indent ? std::to_string(*s.indent) : "-");
  out += " exclude=[";
  for (const auto& e : s.exclude) out += e + ";";
  out += "] filelist=" + s.filelist.value_or("-");
  // The inner choice is a plain C string, so it is wrapped in std::string to make the + a
  // concatenation.
  out += " inline=" + (s.inline_templates ? std::string(*s.inline_templates ? "true" : "false") : "-");
  out += std::string(" save=") + (s.format_on_save ? "true" : "false");
  return out;
}

TEST(Settings, FromPayload) {
  // A value that is not accepted leaves its field like this and does not fail the payload.
  const std::string defaults = "lineLength=- indent=- exclude=[] filelist=- inline=- save=false";
  struct Case {
    std::string payload;
    std::string want;
  };
  // Line length runs from 40 to 400 and indent from 1 to 8, with both ends tested from each side.
  // Numbers must be written as integers: 100.0 and 1e2 are refused, and 18446744073709551615, the
  // largest unsigned 64-bit value, must not wrap into range. A wrong entry in exclude is dropped
  // alone, so "build", 3, "gen" keeps two. The filelist is trimmed, also of U+3000 and U+2028, and
  // a blank one counts as unset. Keys match by exact case and must sit in an object under
  // "tarvek".
  const Case cases[] = {
      {R"({"tarvek": {"lineLength": 39}})", defaults},
      {R"({"tarvek": {"lineLength": 40}})",
       "lineLength=40 indent=- exclude=[] filelist=- inline=- save=false"},
      {R"({"tarvek": {"lineLength": 400}})",
       "lineLength=400 indent=- exclude=[] filelist=- inline=- save=false"},
      {R"({"tarvek": {"lineLength": 401}})", defaults},
      {R"({"tarvek": {"lineLength": 100.0}})", defaults},
      {R"({"tarvek": {"lineLength": 1e2}})", defaults},
      {R"({"tarvek": {"lineLength": "100"}})", defaults},
      {R"({"tarvek": {"lineLength": -100}})", defaults},
      {R"({"tarvek": {"lineLength": 18446744073709551615}})", defaults},
      {R"({"tarvek": {"indent": 0}})", defaults},
      {R"({"tarvek": {"indent": 1}})", "lineLength=- indent=1 exclude=[] filelist=- inline=- save=false"},
      {R"({"tarvek": {"indent": 8}})", "lineLength=- indent=8 exclude=[] filelist=- inline=- save=false"},
      {R"({"tarvek": {"indent": 9}})", defaults},
      {R"({"tarvek": {"exclude": ["build", 3, "gen"]}})",
       "lineLength=- indent=- exclude=[build;gen;] filelist=- inline=- save=false"},
      {R"({"tarvek": {"exclude": "build"}})", defaults},
      {R"({"tarvek": {"filelist": " sources.f "}})",
       "lineLength=- indent=- exclude=[] filelist=sources.f inline=- save=false"},
      {"{\"tarvek\": {\"filelist\": \"\\u3000a.f\\u2028\"}}",
       "lineLength=- indent=- exclude=[] filelist=a.f inline=- save=false"},
      {R"({"tarvek": {"filelist": "   "}})", defaults},
      {R"({"tarvek": {"filelist": 3}})", defaults},
      {R"({"tarvek": {"inlineTemplates": "false"}})", defaults},
      {R"({"tarvek": {"inlineTemplates": false}})",
       "lineLength=- indent=- exclude=[] filelist=- inline=false save=false"},
      {R"({"tarvek": {"formatOnSave": 1}})", defaults},
      {R"({"tarvek": {"formatOnSave": true}})",
       "lineLength=- indent=- exclude=[] filelist=- inline=- save=true"},
      {R"({"tarvek": {"LineLength": 80}})", defaults},
      {R"({"lineLength": 120})", defaults},
      {R"({"tarvek": [1]})", defaults},
      {R"({"tarvek": null})", defaults},
      {R"(null)", defaults},
      {R"([{"tarvek": {"indent": 2}}])", defaults},
      {R"({"tarvek": {"lineLength": 120, "indent": 4, "exclude": ["x"], "filelist": "f", "inlineTemplates": true,
          "formatOnSave": true, "other": 1}})",
       "lineLength=120 indent=4 exclude=[x;] filelist=f inline=true save=true"},
  };
  for (const Case& c : cases) EXPECT_EQ(show(from_payload(Json::parse(c.payload))), c.want) << c.payload;
}

TEST(Settings, WhichChangesMoveTheSources) {
  ClientSettings base;
  // Two entries, so that one case can swap them without changing the set.
  base.exclude = {"a", "b"};
  struct Case {
    std::string name;
    // The lambdas capture nothing, which lets them convert to this plain function pointer.
    void (*change)(ClientSettings&);
    bool want;
  };
  const Case cases[] = {
      {"line length", [](ClientSettings& s) { s.line_length = 100; }, false},
      {"indent, templates and format on save",
       [](ClientSettings& s) {
         // All three change at once, so a false result shows that none of them counts.
         s.indent = 2;
         s.inline_templates = false;
         s.format_on_save = true;
       },
       false},
      {"exclude reordered",
       [](ClientSettings& s) {
         // The same entries in another order still count as a change.
         s.exclude = {"b", "a"};
       },
       true},
      {"exclude grown", [](ClientSettings& s) { s.exclude.push_back("c"); }, true},
      {"filelist set", [](ClientSettings& s) { s.filelist = "f"; }, true},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps earlier edits out of later ones.
    ClientSettings next = base;
    c.change(next);
    EXPECT_EQ(sources_differ(base, next), c.want) << c.name;
  }
}

}  // namespace settings_test
}  // namespace tarvek_server::settings

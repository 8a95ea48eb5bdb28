// Golden tables of whole-file formatting under tests/fixtures/format. Each
// file holds cases:
//
//   ### name | width 40 | indent 4      (width and indent optional: 80, 2)
//   input lines
//   ---
//   expected lines
//
// Every case runs the whole pipeline (verification and a second run), its
// output must equal the expected text, and formatting the expected text must
// give it back unchanged. Set TARVEK_UPDATE_GOLDENS=1 to rewrite the
// expected texts from the current output.
//
// A carriage return is written "␍" (U+240D). A line that ends in one ends
// there, without a line feed; "␍␊" (U+240A) at its end writes "\r\n".

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "testing/corpus.h"
#include "vlog_formatter/format.h"
#include "vlog_parser/lexer/line_ends.h"

namespace vlog_formatter::format {
namespace golden_test {

namespace fs = std::filesystem;

struct GoldenCase {
  std::string header;  // the "###" line as written
  std::string name;
  Options options{80, 2};
  std::string input;
  std::string expected;
};

constexpr std::string_view kCr = "\u240D";
constexpr std::string_view kLf = "\u240A";

// A line of a table as text: its carriage-return marks as bytes, and its
// line end, unless it ends in a mark.
std::string line_text(std::string_view line) {
  std::string out;
  bool marked = false;
  while (!line.empty()) {
    marked = line.starts_with(kCr) || line.starts_with(kLf);
    if (marked) {
      out += line.starts_with(kCr) ? '\r' : '\n';
      line.remove_prefix(kCr.size());
    } else {
      out += line.front();
      line.remove_prefix(1);
    }
  }
  return marked ? out : out + "\n";
}

// A text as lines of a table: the inverse of `line_text`. A lone carriage
// return ends a table line where most lines of the text end in one.
std::string table_text(std::string_view text) {
  const bool lone_lines = vlog_parser::line_ends::dominant(text) == "\r";
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      const bool crlf = i + 1 < text.size() && text[i + 1] == '\n';
      out.append(kCr).append(crlf ? kLf : std::string_view());
      if (crlf || lone_lines) out += '\n';
      i += crlf ? 1 : 0;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Lines joined, trailing empty lines dropped.
std::string joined(std::vector<std::string> lines) {
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string out;
  for (const std::string& l : lines) out += line_text(l);
  return out;
}

void read_header(GoldenCase& c) {
  std::istringstream parts(c.header.substr(3));
  std::string part;
  bool first = true;
  while (std::getline(parts, part, '|')) {
    std::istringstream words(part);
    std::string key;
    words >> key;
    if (first) {
      c.name = part.substr(part.find_first_not_of(' '));
      c.name.erase(c.name.find_last_not_of(' ') + 1);
    } else if (key == "width") {
      words >> c.options.width;
    } else if (key == "indent") {
      words >> c.options.indent;
    }
    first = false;
  }
}

std::vector<GoldenCase> read_cases(const std::string& text) {
  std::vector<GoldenCase> cases;
  std::istringstream in(text);
  std::string line;
  std::vector<std::string> input;
  std::vector<std::string> expected;
  bool in_expected = false;
  auto finish = [&] {
    if (cases.empty()) return;
    cases.back().input = joined(input);
    cases.back().expected = joined(expected);
    input.clear();
    expected.clear();
    in_expected = false;
  };
  while (std::getline(in, line)) {
    if (line.starts_with("###")) {
      finish();
      cases.push_back(GoldenCase{line, "", {80, 2}, "", ""});
      read_header(cases.back());
    } else if (!cases.empty() && !in_expected && line == "---") {
      in_expected = true;
    } else if (!cases.empty()) {
      (in_expected ? expected : input).push_back(line);
    }
  }
  finish();
  return cases;
}

std::string write_cases(const std::vector<GoldenCase>& cases) {
  std::string out;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (i > 0) out += "\n";
    out += cases[i].header + "\n" + table_text(cases[i].input) + "---\n" + table_text(cases[i].expected);
  }
  return out;
}

TEST(FormatGolden, EveryTable) {
  const fs::path root = fs::path(TARVEK_FIXTURES_DIR) / "format";
  const bool update = std::getenv("TARVEK_UPDATE_GOLDENS") != nullptr;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(root)) {
    if (entry.path().extension() == ".golden") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    std::vector<GoldenCase> cases = read_cases(tarvek_testing::read(file));
    EXPECT_FALSE(cases.empty()) << file;
    for (GoldenCase& c : cases) {
      SCOPED_TRACE(file.filename().string() + ": " + c.name + "\n" + c.input);
      auto got = format_file(c.input, c.options);
      ASSERT_TRUE(got.ok()) << got.error().display();
      if (update) {
        c.expected = got.value();
        continue;
      }
      EXPECT_EQ(got.value(), c.expected);
      auto again = format_file(c.expected, c.options);
      ASSERT_TRUE(again.ok()) << again.error().display();
      EXPECT_EQ(again.value(), c.expected) << "formatting the expected text changed it";
    }
    if (update) std::ofstream(file, std::ios::binary) << write_cases(cases);
  }
}

}  // namespace golden_test
}  // namespace vlog_formatter::format

// Formats every file of the real-world corpus (scripts/corpus, found through
// TARVEK_CORPUS_DIR): a file that does not parse strictly is refused with
// its parse error; every other file passes verification, and formatting the
// output again gives it back byte for byte.

#include "testing/corpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "vlog_formatter/fence.h"
#include "vlog_formatter/format.h"
#include "vlog_formatter/internal/fmt.h"
#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/parser/parse.h"

namespace vlog_formatter {
namespace corpus_test {

// The widths and indentations every corpus file is formatted at.
const format::Options kOptions[] = {{40, 2}, {40, 4}, {100, 2}, {100, 4}, {400, 2}, {400, 4}};

TEST(FormatCorpus, EveryParsedFileVerifiesAndConverges) {
  const auto files = tarvek_testing::corpus_files();
  if (files.empty()) GTEST_SKIP() << "no corpus: run scripts/corpus and set TARVEK_CORPUS_DIR to its folder";
  for (const format::Options& options : kOptions) {
    SCOPED_TRACE("width " + std::to_string(options.width) + ", indent " + std::to_string(options.indent));
    std::size_t formatted = 0;
    std::size_t refused = 0;
    std::size_t failed = 0;
    for (const auto& path : files) {
      const std::string source = tarvek_testing::read(path);
      auto result = format::format_file(source, options);
      if (!result.ok()) {
        if (std::holds_alternative<vlog_parser::Error>(result.error().kind)) {
          ++refused;
          continue;
        }
        ADD_FAILURE() << path.string() << ": " << result.error().display();
        if (++failed >= 5) return;  // a few files say enough
        continue;
      }
      ++formatted;
      auto again = format::format_once(result.value(), options);
      ASSERT_TRUE(again.ok()) << path.string();
      ASSERT_EQ(again.value(), result.value()) << path.string();
    }
    std::printf("width %u indent %u: formatted: %zu, refused: parse: %zu\n", options.width, options.indent,
                formatted, refused);
    EXPECT_GT(formatted, 0u);
  }
}

// Declarations, continuous assignments and the like of every module body,
// lifted to the top level (with their comments) where their layouts apply,
// so that the corpus's expressions and declarations all pass through them.
std::string lifted_items(const std::string& source) {
  auto text = std::make_shared<const std::string>(source);
  auto parsed = vlog_parser::parse_source(text);
  if (!parsed.ok()) return {};
  std::string out;
  auto lift = [&](const vlog_parser::ast::Item& item) {
    namespace ast = vlog_parser::ast;
    const bool laid_out =
        ast::get_if<ast::item::ParamDecl>(item.kind) || ast::get_if<ast::item::DataDecl>(item.kind) ||
        ast::get_if<ast::item::Typedef>(item.kind) || ast::get_if<ast::item::ContAssign>(item.kind) ||
        ast::get_if<ast::item::LetDecl>(item.kind) || ast::get_if<ast::item::Defparam>(item.kind) ||
        ast::get_if<ast::item::Genvar>(item.kind) || ast::get_if<ast::item::Import>(item.kind);
    if (!laid_out) return;
    std::uint32_t start = item.range.start;
    std::uint32_t end = item.range.end;
    for (const ast::Comment& c : item.meta.leading()) start = std::min(start, c.start);
    for (const ast::Comment& c : item.meta.before_sep()) end = std::max(end, c.end);
    if (item.meta.trailing != nullptr) end = std::max(end, item.meta.trailing->end);
    out.append(source, start, end - start);
    out += '\n';
  };
  for (const auto& item : parsed.value().items) {
    if (const auto* m = vlog_parser::ast::get_if<vlog_parser::ast::item::Module>(item.kind)) {
      for (const auto& inner : m->items) lift(inner);
    }
  }
  return out;
}

TEST(FormatCorpus, LiftedModuleItemsVerifyAndConverge) {
  const auto files = tarvek_testing::corpus_files();
  if (files.empty()) GTEST_SKIP() << "no corpus: run scripts/corpus and set TARVEK_CORPUS_DIR to its folder";
  std::size_t formatted = 0;
  std::size_t failed = 0;
  for (const auto& path : files) {
    const std::string lifted = lifted_items(tarvek_testing::read(path));
    if (lifted.empty()) continue;
    for (const format::Options& options : kOptions) {
      auto result = format::format_file(lifted, options);
      // Some lifted items are not top-level items of their own (a net declaration
      // naming a macro type, say); those texts are refused and say nothing.
      if (!result.ok() && std::holds_alternative<vlog_parser::Error>(result.error().kind)) break;
      if (!result.ok()) {
        ADD_FAILURE() << path.string() << " (width " << options.width << ", indent " << options.indent
                      << "): " << result.error().display() << "\n"
                      << lifted;
        if (++failed >= 5) return;
        continue;
      }
      ++formatted;
    }
  }
  std::printf("lifted texts formatted: %zu\n", formatted);
  EXPECT_GT(formatted, 0u);
}

// What a mutant inserts before a token: comments of every shape and white
// space that makes or removes blank lines. A block comment's second line
// starts `indent` blanks after the column the comment starts at (negative:
// before it), the way comments after code are often continued.
struct Insertion {
  std::string_view first;  // the inserted text, or a block comment's first line
  int indent = 0;
  std::string_view rest;  // a block comment's second line; empty for one line
};

const Insertion kInsertions[] = {
    {"// mutant\n", 0, ""},
    {"/* mutant */", 0, ""},
    {"/* mutant", 3, "continues */"},
    {"/* mutant", -40, "*/ "},
    {"/* mutant", 0, "*/"},
    {" ", 0, ""},
    {"\n", 0, ""},
    {"\n\n\n", 0, ""},
};

// The text `insertion` puts before the token at `offset` of `source`.
std::string inserted_text(const std::string& source, std::uint32_t offset, const Insertion& insertion) {
  std::string out(insertion.first);
  if (insertion.rest.empty()) return out;
  const std::size_t line_start = offset == 0 ? 0 : source.rfind('\n', offset - 1) + 1;  // npos + 1 is 0
  const auto column = static_cast<int>(offset - line_start);
  out += '\n';
  out.append(static_cast<std::size_t>(std::max(0, column + insertion.indent)), ' ');
  out += insertion.rest;
  return out;
}

// The source with `texts` inserted at `offsets` (ascending), and a line per
// insertion naming it for a failure message.
std::string mutated(const std::string& source,
                    const std::vector<std::pair<std::uint32_t, std::string>>& texts, std::string& shown) {
  std::string out;
  std::uint32_t at = 0;
  for (const auto& [offset, text] : texts) {
    out.append(source, at, offset - at);
    out += text;
    at = offset;
    shown += "\n  at byte " + std::to_string(offset) + ": " + ::testing::PrintToString(text);
  }
  out.append(source, at);
  return out;
}

// The source with a few insertions at token starts (`tokens` are its own,
// the end included) that `random` picks.
std::string random_mutant(const std::string& source, const vlog_parser::lexer::TokenList& tokens,
                          std::mt19937& random, std::string& shown) {
  constexpr std::uint32_t kInsertionsPerMutant = 3;
  const auto token_count = static_cast<std::uint32_t>(tokens.size() - 1);  // not the end
  std::vector<std::pair<std::uint32_t, std::string>> insertions;
  for (std::uint32_t i = 0; i < kInsertionsPerMutant; ++i) {
    const std::uint32_t offset = tokens[random() % token_count].start;
    insertions.emplace_back(offset,
                            inserted_text(source, offset, kInsertions[random() % std::size(kInsertions)]));
  }
  std::stable_sort(insertions.begin(), insertions.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return mutated(source, insertions, shown);
}

struct MutantCounts {
  std::size_t mutants = 0;
  std::size_t formatted = 0;
  std::size_t not_parsed = 0;
  std::size_t failed = 0;
};

// One mutant of the file at `path`, named by `shown`: when it still parses
// it formats (no verification refusal: its tokens and comments are kept in
// order) and its output formats to itself.
void format_mutant(const std::filesystem::path& path, const std::string& mutant, const std::string& shown,
                   MutantCounts& counts) {
  const format::Options options{80, 2};
  ++counts.mutants;
  auto result = format::format_file(mutant, options);
  if (!result.ok() && std::holds_alternative<vlog_parser::Error>(result.error().kind)) {
    ++counts.not_parsed;
    return;
  }
  if (!result.ok()) {
    ADD_FAILURE() << path.string() << shown << "\n" << result.error().display();
    ++counts.failed;
    return;
  }
  ++counts.formatted;
  auto again = format::format_once(result.value(), options);
  ASSERT_TRUE(again.ok()) << path.string() << shown;
  ASSERT_EQ(again.value(), result.value()) << path.string() << shown;
}

// The insertions of the mutants that aim at two places random insertions
// seldom hit together, each mutant at every such place of the file:
// comments on both sides of an end label ("endmodule /* mutant */ : m //
// mutant", and a line comment before the label), and an escaped name as the
// scope of a "::" path ("\\pkg ::t" for "pkg::t", the same name).
std::vector<std::vector<std::pair<std::uint32_t, std::string>>> targeted_insertions(
    const vlog_parser::lexer::TokenList& tokens) {
  using vlog_parser::token::TokenKind;
  std::vector<std::pair<std::uint32_t, std::string>> block;
  std::vector<std::pair<std::uint32_t, std::string>> line;
  std::vector<std::pair<std::uint32_t, std::string>> escaped;
  for (std::size_t i = 0; i + 2 < tokens.size(); ++i) {
    const auto& t = tokens[i];
    const auto& next = tokens[i + 1];
    const bool colon = next.kind == TokenKind::Symbol && next.text == ":";
    if (t.kind == TokenKind::Keyword && t.text.starts_with("end") && colon &&
        tokens[i + 2].kind == TokenKind::Ident) {
      block.emplace_back(t.end, " /* mutant */");
      block.emplace_back(tokens[i + 2].end, " // mutant\n");
      line.emplace_back(t.end, " // mutant\n");
      line.emplace_back(tokens[i + 2].end, " // mutant\n");
    }
    const bool scope = next.kind == TokenKind::Symbol && next.text == "::";
    if (t.kind == TokenKind::Ident && scope && !t.is_macro() && !t.text.starts_with("\\")) {
      escaped.emplace_back(t.start, "\\");
      escaped.emplace_back(t.end, " ");
    }
  }
  std::vector<std::vector<std::pair<std::uint32_t, std::string>>> mutants;
  for (auto* one : {&block, &line, &escaped}) {
    if (!one->empty()) mutants.push_back(std::move(*one));
  }
  return mutants;
}

// `count` mutants of one file that parses, each with a few insertions at
// token starts that `random` picks, and its targeted mutants.
void format_mutants(const std::filesystem::path& path, int count, std::mt19937& random,
                    MutantCounts& counts) {
  const std::string source = tarvek_testing::read(path);
  if (!vlog_parser::parse_source(std::make_shared<const std::string>(source)).ok()) return;
  auto tokens = vlog_parser::lexer::tokenize(source);
  if (!tokens.ok() || tokens.value().size() < 2) return;
  for (int m = 0; m < count && counts.failed < 10; ++m) {  // a few failing mutants say enough
    std::string shown;
    const std::string mutant = random_mutant(source, tokens.value(), random, shown);
    format_mutant(path, mutant, shown, counts);
  }
  for (const auto& insertions : targeted_insertions(tokens.value())) {
    if (counts.failed >= 10) return;
    std::string shown;
    const std::string mutant = mutated(source, insertions, shown);
    format_mutant(path, mutant, shown, counts);
  }
}

// Every corpus file that parses, three random mutants and the targeted ones
// each, and many mutants of a fixture holding the SystemVerilog scopes the
// corpus lacks (packages, classes, imports, end labels, scoped types).
// Bounded so that it runs in seconds under the sanitizers.
TEST(FormatCorpus, MutantsWithInsertedCommentsVerifyAndConverge) {
  std::mt19937 random(43);
  MutantCounts counts;
  format_mutants(std::filesystem::path(TARVEK_FIXTURES_DIR) / "format" / "scopes_seed.sv", 120, random,
                 counts);
  const auto files = tarvek_testing::corpus_files();
  for (const auto& path : files) format_mutants(path, 3, random, counts);
  std::printf("mutants: %zu, formatted: %zu, not parsed: %zu\n", counts.mutants, counts.formatted,
              counts.not_parsed);
  EXPECT_GT(counts.formatted, counts.mutants / 2);
  if (files.empty()) GTEST_SKIP() << "no corpus: run scripts/corpus and set TARVEK_CORPUS_DIR to its folder";
}

}  // namespace corpus_test
}  // namespace vlog_formatter

namespace vlog_formatter {
namespace corpus_test {

// The file printed once with its items' comment order checked on the lexed
// result (reading the source's items off its tokens), and printed with each
// item checked alone, its source lexed again; nullopt when it does not parse.
std::optional<std::pair<std::string, std::string>> both_layouts(const std::string& source,
                                                                const format::Options& options) {
  auto text = std::make_shared<const std::string>(source);
  auto tokens = vlog_parser::lexer::tokenize(*text);
  if (!tokens.ok()) return std::nullopt;
  auto parsed = vlog_parser::parser::parse_strict(tokens.value(), text);
  if (!parsed.ok()) return std::nullopt;
  doc::Arena checked_arena;
  doc::Arena alone_arena;
  format::Fmt checked(*text, fence::collect(*text, parsed.value()), options, checked_arena);
  checked.set_source_tokens(tokens.value());
  const format::Fmt alone(*text, fence::collect(*text, parsed.value()), options, alone_arena);
  return std::pair{*format::render_checked(checked, parsed.value(), tokens.value()).text,
                   format::render(alone, parsed.value(), options.width, options.indent)};
}

// Every corpus file, its formatted text, and mutants whose inserted
// comments make items fail their check: both ways give the same text.
TEST(FormatCorpus, CheckedRenderEqualsItemByItemChecks) {
  std::mt19937 random(7);
  std::vector<std::filesystem::path> files = tarvek_testing::corpus_files();
  files.push_back(std::filesystem::path(TARVEK_FIXTURES_DIR) / "format" / "scopes_seed.sv");
  std::size_t compared = 0;
  for (const auto& path : files) {
    const std::string source = tarvek_testing::read(path);
    auto tokens = vlog_parser::lexer::tokenize(source);
    if (!tokens.ok() || tokens.value().size() < 2) continue;
    std::vector<std::pair<std::string, std::string>> texts = {{source, ""}};
    // A formatted text comes out as it went in; its checks read the source's tokens twice.
    if (auto formatted = format::format_once(source, {100, 4}); formatted.ok()) {
      texts.emplace_back(std::move(formatted).value(), " (formatted)");
    }
    for (int m = 0; m < 4; ++m) {
      std::string shown;
      std::string mutant = random_mutant(source, tokens.value(), random, shown);
      texts.emplace_back(std::move(mutant), std::move(shown));
    }
    for (const auto& [text, shown] : texts) {
      for (const format::Options& options : {format::Options{40, 2}, format::Options{100, 4}}) {
        const auto layouts = both_layouts(text, options);
        if (!layouts) continue;
        ++compared;
        ASSERT_EQ(layouts->first, layouts->second)
            << path.string() << shown << " (width " << options.width << ")";
      }
    }
  }
  std::printf("layouts compared: %zu\n", compared);
  EXPECT_GT(compared, 0u);
}

}  // namespace corpus_test
}  // namespace vlog_formatter

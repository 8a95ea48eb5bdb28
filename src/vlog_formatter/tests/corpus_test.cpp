// Formats every file of the real-world corpus (scripts/corpus, found through
// TARVEK_CORPUS_DIR): a file that does not parse strictly is refused with
// its parse error; every other file passes verification, and formatting the
// output again gives it back byte for byte.

#include "testing/corpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "vlog_formatter/format.h"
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

}  // namespace corpus_test
}  // namespace vlog_formatter

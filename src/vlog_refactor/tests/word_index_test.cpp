#include "vlog_refactor/scope/word_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/worker_pool.h"

namespace vlog_refactor::scope {
namespace word_index_test {

using vlog_semantic::workspace::FileText;

// The positions of the texts with a word containing `part`, read plainly.
std::vector<std::uint32_t> plain_holding(const std::vector<std::string>& texts, std::string_view part) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t i = 0; i < texts.size(); ++i) {
    for (std::string_view word : words_of(texts[i])) {
      if (word.find(part) != std::string_view::npos) {
        out.push_back(i);
        break;
      }
    }
  }
  return out;
}

std::vector<FileText> files_of(const std::vector<std::string>& paths, const std::vector<std::string>& texts) {
  std::vector<FileText> out;
  for (std::size_t i = 0; i < texts.size(); ++i)
    out.push_back({paths[i], texts[i], std::hash<std::string>{}(texts[i])});
  return out;
}

// Words read on a pool give the index that words read alone give, also
// after some texts changed, and both answer as a plain reading does.
TEST(WordIndex, OnAPoolAsAlone) {
  std::vector<std::string> paths, texts;
  for (int i = 0; i < 300; ++i) {
    paths.push_back("rtl/f" + std::to_string(i) + ".sv");
    texts.push_back("module m" + std::to_string(i) + "; logic count_" + std::to_string(i % 7) + "; // note$" +
                    std::to_string(i % 3) + "\nendmodule\n");
  }
  const std::string parts[] = {"count_3", "count", "m12", "note$1", "endmodule", "absent", "e"};
  support::WorkerPool pool(3);
  WordIndex alone, pooled;
  for (int round = 0; round < 2; ++round) {
    const std::vector<FileText> files = files_of(paths, texts);
    alone.update(files);
    pooled.update(files, &pool);
    for (const std::string& part : parts) {
      EXPECT_EQ(pooled.holding(part), alone.holding(part)) << part << " round " << round;
      EXPECT_EQ(alone.holding(part), plain_holding(texts, part)) << part << " round " << round;
    }
    for (std::size_t i = 0; i < texts.size(); i += 5)
      texts[i] = "module renamed_" + std::to_string(i) + ";\n";
  }
}

// Files that come and go, and a file rewritten with new words each time,
// leave the index holding the words of the files as they stand: the
// numbering of words no file holds any more is let go, and the answers stay
// those of a plain reading.
TEST(WordIndex, ForgetsRemovedAndChangedFiles) {
  const std::vector<std::string> kept_paths = {"rtl/top.sv", "rtl/pkg.sv", "rtl/moving.sv"};
  std::vector<std::string> kept_texts = {"module top; logic clk; endmodule\n",
                                         "package pkg; typedef int word_t; endpackage\n", "module moving;\n"};
  WordIndex index;
  index.update(files_of(kept_paths, kept_texts));
  const std::size_t settled = index.words();
  constexpr int kCycles = 200;  // 8,000 words never seen before
  for (int c = 0; c < kCycles; ++c) {
    std::vector<std::string> paths = kept_paths;
    std::vector<std::string> texts = kept_texts;
    texts[2] = "module moving; logic changed_" + std::to_string(c) + ";\n";
    for (int k = 0; k < 10; ++k) {
      const std::string w = "c" + std::to_string(c) + "_" + std::to_string(k);
      paths.push_back("rtl/churn/" + w + ".sv");
      texts.push_back("module m_" + w + "(input a_" + w + "); logic s_" + w + ", t_" + w + "; endmodule\n");
    }
    index.update(files_of(paths, texts));
    const std::string part = "_c" + std::to_string(c) + "_";
    ASSERT_EQ(index.holding(part), plain_holding(texts, part)) << c;
    ASSERT_EQ(index.holding("changed_"), std::vector<std::uint32_t>{2}) << c;
    index.update(files_of(kept_paths, kept_texts));
  }
  EXPECT_EQ(index.files(), kept_paths.size());
  EXPECT_LT(index.words(), settled + 5000);
  for (const std::string part : {"_c0_", "_c199_", "changed_", "clk", "word_t", "module", "o"})
    EXPECT_EQ(index.holding(part), plain_holding(kept_texts, part)) << part;
}

}  // namespace word_index_test
}  // namespace vlog_refactor::scope

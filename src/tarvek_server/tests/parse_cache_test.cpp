#include "tarvek_server/project/parse_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tarvek_server::parse_cache {
namespace parse_cache_test {

std::shared_ptr<const std::string> text_of(std::string text) {
  return std::make_shared<const std::string>(std::move(text));
}

TEST(ParseCache, ParsesEachTextOnce) {
  ParseCache cache;
  const auto first = text_of("module a;\nendmodule\n");
  const auto parsed = cache.parse("/p/a.sv", first);
  ASSERT_EQ(parsed->file.items.size(), 1u);
  EXPECT_EQ(parsed->file.text, first);
  EXPECT_EQ(parsed->positions().position(10).line, 1u);
  EXPECT_EQ(cache.parse("/p/a.sv", first), parsed);
  // An equal text of another version, and the same text under another path, are parsed anew.
  const auto second = text_of(*first);
  EXPECT_NE(cache.parse("/p/a.sv", second), parsed);
  EXPECT_NE(cache.parse("/p/b.sv", second), parsed);
}

TEST(ParseCache, DropsTheLeastRecentlyUsedPastItsBound) {
  ParseCache cache;
  const std::string body = "module m;\n" + std::string(ParseCache::kMaxBytes / 3, ' ') + "endmodule\n";
  const auto a = text_of(body);
  const auto b = text_of(body);
  const auto c = text_of(body);
  const auto parsed_a = cache.parse("/p/a.sv", a);
  const auto parsed_b = cache.parse("/p/b.sv", b);
  EXPECT_EQ(cache.parse("/p/a.sv", a), parsed_a);  // a is now the more recent
  cache.parse("/p/c.sv", c);                       // room for c drops b
  EXPECT_EQ(cache.parse("/p/a.sv", a), parsed_a);
  EXPECT_NE(cache.parse("/p/b.sv", b), parsed_b);
  // A text larger than the bound is parsed and not kept.
  const auto large = text_of(std::string(ParseCache::kMaxBytes + 1, ' '));
  EXPECT_NE(cache.parse("/p/large.sv", large), cache.parse("/p/large.sv", large));
}

}  // namespace parse_cache_test
}  // namespace tarvek_server::parse_cache

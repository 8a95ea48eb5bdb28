#include "tarvek_server/protocol/uri.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tarvek_server::uri {
namespace uri_test {

TEST(Uri, UriToPath) {
  struct Case {
    std::string uri;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"file:///a/b.sv", "/a/b.sv"},
      {"file:///home/u/a%20b.v", "/home/u/a b.v"},
      {"file://localhost/a", "/a"},
      {"file:///C%3A/proj/top.sv", "C:/proj/top.sv"},  // drive letter: leading "/" dropped
      {"file:///c:/x.v", "c:/x.v"},
      {"file:///1:/x.v", "/1:/x.v"},        // not a letter
      {"file:///a%2Fb%zz%4", "/a/b%zz%4"},  // bad escapes stay as written
      {"file:///a%c3%a9", "/a\xC3\xA9"},    // either case of hex digits
      {"file:///a?q#f", "/a?q#f"},          // the whole rest is the path
      {"file:///a%3Fq%23f", "/a?q#f"},
      {"file:///a+b", "/a+b"},
      {"file:///", "/"},
      {"file://server/share/x.v", std::nullopt},  // a remote host is no local path
      {"file://server", std::nullopt},
      {"file://", std::nullopt},
      {"file:///a%00b", std::nullopt},  // NUL would cut the path short
      {"file:///a%FFb", std::nullopt},  // not UTF-8 once decoded
      {"file:///a%C3", std::nullopt},
      {"FILE:///a", std::nullopt},  // exactly "file://"
      {"File:///a", std::nullopt},
      {"file:/a", std::nullopt},
      {"file:relative", std::nullopt},
      {"untitled:Untitled-1", std::nullopt},
      {"https://x/a", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(uri_to_path(c.uri), c.want) << c.uri;
}

TEST(Uri, PathToUri) {
  struct Case {
    std::string path;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"/home/u/a b.v", "file:///home/u/a%20b.v"},
      {"C:\\proj\\top.sv", "file:///C%3A/proj/top.sv"},
      {"\\\\server\\share\\x.v", "file://///server/share/x.v"},  // network share: five slashes
      {"", "file:///"},
      {"rel/x.v", "file:///rel/x.v"},
      {"/a-b._~/x#1%2?", "file:///a-b._~/x%231%252%3F"},
      {"/\xC3\xA9", "file:///%C3%A9"},
      {"/a\xFF", std::nullopt},  // not UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(path_to_uri(c.path), c.want) << c.path;
}

TEST(Uri, PathsRoundTrip) {
  for (const std::string path : {"/a/b c/d#e%f.sv", "/\xE2\x82\xAC/\xF0\x9F\x98\x80.v", "C:/x/y.v", "/a?b"}) {
    auto uri = path_to_uri(path);
    ASSERT_TRUE(uri) << path;
    EXPECT_EQ(uri_to_path(*uri), path) << *uri;
  }
}

}  // namespace uri_test
}  // namespace tarvek_server::uri

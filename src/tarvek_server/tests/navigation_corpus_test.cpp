// Go to definition at every identifier of every file of the real-world
// corpus (scripts/corpus, found through TARVEK_CORPUS_DIR) that parses: the
// request never fails and every location lies inside its file's text.

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "tarvek_server/protocol/uri.h"
#include "tarvek_server/session/handlers.h"
#include "tarvek_server/session/server.h"
#include "testing/corpus.h"
#include "vlog_parser/parser/parse.h"

namespace tarvek_server::server {
namespace navigation_corpus_test {

// The texts that locations point into, each with its conversion tables,
// built once per file.
class Texts {
 public:
  explicit Texts(const Server& server) : server_(server) {}

  // Whether `position` names a place of the file at `path`: converting it to
  // an offset and back gives it again. False when the file cannot be read.
  bool inside(const std::string& path, const json::Json& position) {
    auto it = texts_.find(path);
    if (it == texts_.end()) {
      std::optional<std::string> text = server_.workspace.text_of(path);
      if (!text) return false;
      it = texts_.emplace(path, std::make_unique<Entry>(std::move(*text))).first;
    }
    const Entry& e = *it->second;
    const convert::Positions positions(e.text, e.lines, e.table);
    const convert::Position p{position["line"].get<std::uint32_t>(),
                              position["character"].get<std::uint32_t>()};
    return positions.position(positions.offset(p)) == p;
  }

 private:
  struct Entry {
    explicit Entry(std::string t) : text(std::move(t)), lines(text), table(text) {}
    std::string text;
    vlog_parser::line_index::LineIndex lines;
    convert::LineTable table;
  };
  const Server& server_;
  std::map<std::string, std::unique_ptr<Entry>> texts_;
};

TEST(Corpus, DefinitionAtEveryIdentifier) {
  int files = 0;
  long asked = 0;
  long located = 0;
  for (const auto& file : tarvek_testing::corpus_files()) {
    const std::string text = tarvek_testing::read(file);
    if (!vlog_parser::parse_source(std::make_shared<const std::string>(text))) continue;
    const std::optional<std::string> uri = uri::path_to_uri(file.string());
    if (!uri) continue;
    ++files;
    auto [connection, peer] = connection::Connection::memory();
    Server s(state::Workspace{}, connection, protocol::ClientCapabilities{});
    s.workspace.set_document(*uri, text);
    const state::Document& d = *s.workspace.document(*uri);
    Texts texts(s);
    for (const auto& token : d.tokens) {
      if (token.kind != vlog_parser::token::TokenKind::Ident) continue;
      ++asked;
      const Outcome answer = handle_definition(s, {{*uri}, d.positions().position(token.start)});
      ASSERT_TRUE(static_cast<bool>(answer)) << file << " at " << token.start;
      ASSERT_TRUE(answer->is_array()) << file;
      for (const json::Json& location : *answer) {
        ++located;
        const std::string target = location["uri"].get<std::string>();
        const std::optional<std::string> path = uri::uri_to_path(target);
        ASSERT_TRUE(path) << target;
        EXPECT_TRUE(texts.inside(*path, location["range"]["start"])) << file << " at " << token.start;
        EXPECT_TRUE(texts.inside(*path, location["range"]["end"])) << file << " at " << token.start;
      }
    }
  }
  std::cout << "definition asked at " << asked << " identifiers of " << files << " files; " << located
            << " locations\n";
}

}  // namespace navigation_corpus_test
}  // namespace tarvek_server::server

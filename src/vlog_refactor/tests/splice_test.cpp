// Splice verification over small project folders under tests/fixtures/splice.
// Each folder holds its sources, `edits.txt` and `expected.txt` (the refusal
// sentence, or "ok"). `edits.txt` has the lines "word: NAME", "action: PHRASE"
// and any number of "edit: FILE|BEFORE|OLD|NEW": the edit replaces OLD where
// it first follows BEFORE in FILE (\n, \t and \\ escaped). A file's edits are
// listed in text order; files form groups in the order they first appear.
// Set TARVEK_UPDATE_GOLDENS=1 to rewrite the expected files.

#include "vlog_refactor/check/splice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/corpus.h"
#include "vlog_parser/parser/parse.h"

namespace vlog_refactor::check {
namespace splice_test {

namespace fs = std::filesystem;
using scope::Scope;
using scope::Source;

// An edit keeps its file's name, not an index, because load() runs before any scope exists;
// groups_of() turns the names into source indices later.
struct Request {
  std::string word;
  std::string action;
  std::vector<std::pair<std::string, TextEdit>> edits;  // file name, edit
};

// A backslash before any character other than n or t yields that character, so two backslashes
// give one. load() splits on '|' before calling this, so a backslash can't keep a '|' inside a
// field.
std::string unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A lone backslash at the very end is kept as it stands, which also keeps the ++i below inside
    // the text.
    if (s[i] != '\\' || i + 1 == s.size()) {
      out.push_back(s[i]);
      continue;
    }
    const char c = s[++i];
    out.push_back(c == 'n' ? '\n' : c == 't' ? '\t' : c);
  }
  return out;
}

// Empty fields are kept, so n separators give n + 1 parts: "a.sv||x|" splits into "a.sv", "", "x"
// and "". load() depends on this, since an edit with an empty BEFORE, OLD or NEW must still have
// four parts.
std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t at = s.find(sep); at != std::string_view::npos; at = s.find(sep, start)) {
    out.emplace_back(s.substr(start, at - start));
    start = at + 1;
  }
  out.emplace_back(s.substr(start));
  return out;
}

struct Fixture {
  std::string name;
  std::vector<Source> sources;
  Request request;
  std::string expected;
};

Fixture load(const fs::path& dir) {
  Fixture f;
  f.name = dir.filename().string();
  for (const fs::path& file : tarvek_testing::verilog_files_under(dir)) {
    // Sources are named by file name without their folder, so FILE in an edit line must be the
    // bare name too.
    f.sources.emplace_back(file.filename().string(), tarvek_testing::read(file));
  }
  std::istringstream in(tarvek_testing::read(dir / "edits.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("word: ")) f.request.word = line.substr(6);
    if (line.starts_with("action: ")) f.request.action = line.substr(8);
    if (!line.starts_with("edit: ")) continue;
    const std::vector<std::string> parts = split(line.substr(6), '|');
    EXPECT_EQ(parts.size(), 4u) << line;
    // EXPECT_EQ reports a malformed line but does not stop, so this skip keeps the indexing below
    // within the parts.
    if (parts.size() != 4) continue;
    const std::string before = unescape(parts[1]);
    const std::string old = unescape(parts[2]);
    std::string text;
    for (const Source& s : f.sources) {
      if (s.first == parts[0]) text = s.second;
    }
    // BEFORE and OLD are searched for as one string, so a BEFORE that OLD does not follow at once
    // is passed over. With BEFORE "a" and OLD "b", the text "ac ab" matches at 3, and the edit
    // covers 4 to 5.
    const std::size_t at = text.find(before + old);
    EXPECT_NE(at, std::string::npos) << f.name << ": " << line;
    const auto start = static_cast<std::uint32_t>(at + before.size());
    // Offsets count bytes of the unedited text, whatever edits were listed earlier for the same
    // file. An empty OLD gives start == end, a pure insertion.
    f.request.edits.emplace_back(
        parts[0], TextEdit{{start, start + static_cast<std::uint32_t>(old.size())}, unescape(parts[3])});
  }
  // The update run ends the file with a newline that verdict() never adds, so trailing newlines
  // are dropped before comparing.
  f.expected = tarvek_testing::read(dir / "expected.txt");
  while (!f.expected.empty() && f.expected.back() == '\n') f.expected.pop_back();
  return f;
}

std::vector<Fixture> fixtures() {
  std::vector<Fixture> out;
  std::vector<fs::path> dirs;
  for (const auto& entry : fs::directory_iterator(fs::path(TARVEK_FIXTURES_DIR) / "splice")) {
    if (entry.is_directory()) dirs.push_back(entry.path());
  }
  // directory_iterator promises no order; sorting makes the fixtures run in the same order
  // everywhere.
  std::sort(dirs.begin(), dirs.end());
  for (const fs::path& d : dirs) out.push_back(load(d));
  return out;
}

// Edits keep their listed order within a group even when lines for different files alternate: a,
// b, a gives the groups a (two edits) and b (one).
std::vector<EditGroup> groups_of(const Scope& scope, const Request& request) {
  std::vector<EditGroup> groups;
  for (const auto& [file, edit] : request.edits) {
    // A file the scope does not hold gets an index past the sources of these small projects, so
    // the verification sees a group naming no source instead of the edit being dropped here.
    const std::uint32_t source = scope.index_of(file).value_or(9999);
    auto it =
        std::find_if(groups.begin(), groups.end(), [&](const EditGroup& g) { return g.first == source; });
    // insert() returns the new element's position, so `it` stays valid even when the vector
    // reallocates.
    if (it == groups.end()) it = groups.insert(groups.end(), {source, {}});
    it->second.push_back(edit);
  }
  return groups;
}

// Folds both outcomes into one string, so a fixture's expected text can be compared with it
// directly. The scope is not const because verifying fills in its analyses.
std::string verdict(Scope& scope, const Request& request) {
  const auto r = verify_splice(scope, groups_of(scope, request), request.word, request.action);
  return r ? std::string("ok") : r.error();
}

TEST(VerifySplice, Fixtures) {
  // Only the variable's presence counts: an empty value or "0" turns updating on as well.
  const bool update = std::getenv("TARVEK_UPDATE_GOLDENS") != nullptr;
  const std::vector<Fixture> all = fixtures();
  // Without this, a wrong or empty fixture folder would let the loop pass having checked nothing.
  ASSERT_FALSE(all.empty());
  for (const Fixture& f : all) {
    SCOPED_TRACE(f.name);
    Scope scope = Scope::build(f.sources);
    const std::string got = verdict(scope, f.request);
    if (update) {
      std::ofstream(fs::path(TARVEK_FIXTURES_DIR) / "splice" / f.name / "expected.txt") << got << "\n";
      // An update run compares no verdicts, so the rewritten files have to be read through before
      // they are kept.
      continue;
    }
    EXPECT_EQ(got, f.expected);
  }
}

// Verdicts through a cache that has seen other projects, other versions of
// the same files and earlier verifications equal those of a cold scope.
TEST(VerifySplice, WarmCacheGivesTheVerdictsOfAColdOne) {
  const std::vector<Fixture> all = fixtures();
  scope::Cache cache;
  std::vector<std::vector<Source>> altered;
  for (const Fixture& f : all) {
    std::vector<Source> changed = f.sources;
    // The extra module changes each text but not its file name, so a cache that went by name alone
    // would hand back the wrong model.
    for (Source& s : changed) s.second += "\nmodule tarvek_extra; endmodule\n";
    altered.push_back(std::move(changed));
  }
  // In the first round the cache has met only the fixtures up to this one; in the second it
  // already holds entries from all of them, in both versions.
  for (std::size_t round = 0; round < 2; ++round) {
    for (std::size_t k = 0; k < all.size(); ++k) {
      SCOPED_TRACE(all[k].name + " round " + std::to_string(round));
      {
        Scope other = Scope::build(altered[k], &cache);
        // Asking for each analysis puts the altered texts' results in the cache before the real
        // texts are verified.
        for (std::uint32_t i = 0; i < other.sources().size(); ++i) other.analysis(i);
      }
      Scope cold = Scope::build(all[k].sources);
      // The reference is a fresh verdict from a scope without the cache, not expected.txt, so this
      // test compares the two paths even when the expected files are out of date.
      const std::string expected = verdict(cold, all[k].request);
      Scope warm = Scope::build(all[k].sources, &cache);
      EXPECT_EQ(verdict(warm, all[k].request), expected);
      // Twice on one scope: the second use finds every analysis cached.
      EXPECT_EQ(verdict(warm, all[k].request), expected);
      // A later scope over the same texts takes their models from the cache.
      Scope again = Scope::build(all[k].sources, &cache);
      EXPECT_EQ(verdict(again, all[k].request), expected);
    }
  }
}

// The tokens and parses a caller hands over for the unedited texts give the
// verdicts the verification reaches lexing and parsing them itself; a parse
// of another text is not taken for the source's.
TEST(VerifySplice, HandedOverParsesGiveTheVerdictsOfItsOwn) {
  struct Lexed {
    vlog_parser::lexer::TokenList tokens;
    vlog_parser::TolerantParse parse;
  };
  for (const Fixture& f : fixtures()) {
    SCOPED_TRACE(f.name);
    Scope scope = Scope::build(f.sources);
    // Holds one entry per source, empty where the text does not lex, so that positions match
    // source indices.
    std::vector<std::optional<Lexed>> made;
    for (const scope::FileText& file : scope.sources()) {
      auto text = std::make_shared<const std::string>(file.text);
      auto tokens = vlog_parser::lexer::tokenize(*text);
      if (!tokens) {
        made.emplace_back();
        continue;
      }
      // The parse reads the tokens, so it has to come before the next line moves them away.
      auto parse = vlog_parser::parser::parse_tolerant(tokens.value(), text);
      made.push_back(Lexed{std::move(tokens).value(), std::move(parse)});
    }
    // Hands out pointers into `made`, which therefore must not grow or go away while a
    // verification uses them. An index past the end or an unlexed text gives nullopt, leaving the
    // verification to do its own work.
    const auto handed = [&](std::uint32_t tree_of) -> std::optional<Unedited> {
      if (tree_of >= made.size() || !made[tree_of]) return std::nullopt;
      return Unedited{&made[tree_of]->tokens, &made[tree_of]->parse.file,
                      made[tree_of]->parse.diagnostics.size()};
    };
    const std::vector<EditGroup> groups = groups_of(scope, f.request);
    const UneditedFn own = [&](std::uint32_t source) { return handed(source); };
    const auto with_own = verify_splice(scope, groups, f.request.word, f.request.action, {}, own);
    EXPECT_EQ(with_own ? std::string("ok") : with_own.error(), f.expected);
    // Each source is offered its neighbour's parse, and the last one gets nothing. With sources 0
    // and 1, source 0 is handed the parse of 1; a fixture with one source is handed none.
    const UneditedFn other = [&](std::uint32_t source) { return handed(source + 1); };
    const auto with_other = verify_splice(scope, groups, f.request.word, f.request.action, {}, other);
    EXPECT_EQ(with_other ? std::string("ok") : with_other.error(), f.expected);
  }
}

TEST(VerifySplice, GroupNamingNoSourceIsNotVerified) {
  const std::vector<Source> sources = {{"a.sv", "module a; endmodule\n"}};
  Scope scope = Scope::build(sources);
  // The scope has one source, so index 1 is just past the end. The valid group 0 beside it does
  // not save the request: the whole of it is refused.
  const std::vector<EditGroup> groups = {{0, {}}, {1, {TextEdit{{0, 0}, " "}}}};
  const auto r = verify_splice(scope, groups, "a", "adding port `p` to `a`");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "tarvek could not verify adding port `p` to `a`, so it made no edits.");
  // With no groups there is nothing to check, and the result is ok.
  EXPECT_TRUE(verify_splice(scope, {}, "a", "x").ok());
}

// The offsets show that whitespace makes no piece: "// head" takes bytes 0 to 6 and the line feed
// byte 7, so `a` starts at 8.
TEST(Pieces, CommentsAroundTokensInTextOrder) {
  const std::string text = "// head\na /* mid */ b; // tail\n/* end */";
  const auto p = pieces(text);
  ASSERT_TRUE(p);
  std::vector<std::string> shown;
  for (const auto& [range, piece] : p->list) {
    shown.push_back(describe(piece) + "@" + std::to_string(range.start));
  }
  EXPECT_EQ(shown,
            (std::vector<std::string>{"the comment `// head`@0", "the token `a`@8",
                                      "the comment `/* mid */`@10", "the token `b`@20", "the token `;`@21",
                                      "the comment `// tail`@23", "the comment `/* end */`@31"}));
  // An unclosed comment gives no result at all, unlike the empty text below, which gives a result
  // with an empty list.
  EXPECT_FALSE(pieces("a /* open"));
  EXPECT_TRUE(pieces("")->list.empty());
  EXPECT_EQ(Piece(piece::Token{"a", vlog_parser::token::TokenKind::Ident}),
            Piece(piece::Token{"a", vlog_parser::token::TokenKind::Ident}));
  // Equality takes in the token kind as well as the text, and a comment never equals a token
  // spelled the same. compare_pieces() needs this to notice a word that changed kind.
  EXPECT_NE(Piece(piece::Token{"a", vlog_parser::token::TokenKind::Ident}),
            Piece(piece::Token{"a", vlog_parser::token::TokenKind::Keyword}));
  EXPECT_NE(Piece(piece::Token{"// a", vlog_parser::token::TokenKind::Ident}), Piece(piece::Comment{"// a"}));
}

// No edit this lexer can lex makes an edited file show a strict prefix of its
// expected pieces, so the "lose" refusal is checked on the comparison itself.
TEST(ComparePieces, FirstDepartureDecides) {
  using vlog_parser::token::TokenKind;
  const Piece a = piece::Token{"a", TokenKind::Ident};
  // Same spelling as `a` but another kind: the refusal then names `a` on both sides, since the
  // message shows only the text.
  const Piece a_keyword = piece::Token{"a", TokenKind::Keyword};
  const Piece b = piece::Token{"b", TokenKind::Ident};
  const Piece c = piece::Comment{"// c"};
  struct Case {
    std::vector<Piece> expected;
    std::vector<Piece> written;
    std::string refusal;
  };
  const std::string tail = "; no edits were made.";
  const std::vector<Case> cases = {
      {{a, c, b}, {a, c, b}, ""},
      {{}, {}, ""},
      {{a, b}, {a, c}, "X would write the comment `// c` where the token `b` belongs in f.sv" + tail},
      {{a}, {a_keyword}, "X would write the token `a` where the token `a` belongs in f.sv" + tail},
      {{a}, {a, b, c}, "X would add the token `b` to f.sv, which is not part of the edit" + tail},
      {{a, c, b}, {a}, "X would lose the comment `// c` in f.sv" + tail},
      // A departure before the end wins over a difference in length.
      {{a, b, c}, {b}, "X would write the token `b` where the token `a` belongs in f.sv" + tail},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.refusal);
    // No refusal comes back as nullopt, which the cases write as an empty string.
    EXPECT_EQ(compare_pieces(k.expected, k.written, "X", "f.sv").value_or(""), k.refusal);
  }
}

TEST(Excluded, NewTextsStandWhereTheEditsPutThem) {
  const std::vector<FileText> sources = {{"a.sv", "0123456789"}, {"b.sv", "x"}};
  // Ranges are in the old text, and each edit shifts the later ones. "abcd" for two bytes adds 2,
  // so the insertion at 5 lands at 7; "Z" adds 1 more, so the deletion at 6 becomes the empty
  // range at 9.
  const std::vector<EditGroup> groups = {{0, {{{1, 3}, "abcd"}, {{5, 5}, "Z"}, {{6, 9}, ""}}},
                                         {7, {{{0, 0}, "q"}}}};
  const Excluded e = excluded(sources, groups);
  EXPECT_EQ(e.before.at("a.sv"), (std::vector<TextRange>{{1, 3}, {5, 5}, {6, 9}}));
  EXPECT_EQ(e.after.at("a.sv"), (std::vector<TextRange>{{1, 5}, {7, 8}, {9, 9}}));
  // Neither the unedited b.sv nor group 7, which names no source, gets an entry.
  EXPECT_EQ(e.before.size(), 1u);
}

}  // namespace splice_test
}  // namespace vlog_refactor::check

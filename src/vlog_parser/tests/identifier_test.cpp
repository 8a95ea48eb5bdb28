#include "vlog_parser/lexer/identifier.h"

#include <gtest/gtest.h>

#include <string_view>

#include "vlog_parser/lexer/lexer.h"

namespace vlog_parser::token {
namespace identifier_test {

// The bytes on which "may start" and "may continue" disagree, and those
// that neither allows (a backslash starts an escaped identifier, not a
// simple one; bytes past ASCII never belong to one).
TEST(Identifier, StartAndLaterBytes) {
  struct Case {
    char byte;
    bool start;
    bool later;
  };
  const Case cases[] = {
      {'a', true, true},    {'z', true, true},   {'A', true, true},      {'Z', true, true},
      {'_', true, true},    {'0', false, true},  {'9', false, true},     {'$', false, true},
      {'\\', false, false}, {'`', false, false}, {' ', false, false},    {'.', false, false},
      {'@', false, false},  {'[', false, false}, {'\xc3', false, false}, {'\0', false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_identifier_start(c.byte), c.start) << static_cast<int>(static_cast<unsigned char>(c.byte));
    EXPECT_EQ(is_identifier_byte(c.byte), c.later) << static_cast<int>(static_cast<unsigned char>(c.byte));
  }
}

// The lexer reads identifiers with the same bytes: a name made of every byte
// allowed after the first is one identifier token.
TEST(Identifier, LexerAgrees) {
  const auto tokens = lexer::tokenize("_aZ09$x");
  ASSERT_TRUE(tokens.ok());
  ASSERT_EQ(tokens->size(), 2u);  // and Eof
  EXPECT_EQ((*tokens)[0].kind, TokenKind::Ident);
  EXPECT_EQ((*tokens)[0].text, "_aZ09$x");
}

}  // namespace identifier_test
}  // namespace vlog_parser::token

/*
 * Probes the nesting limit of the statement and type readers, and where skipping an action
 * statement stops. Sources are built by repeating an opening piece, and the tests then check the
 * error text and that the parser's depth counter returns to its starting value. DepthGuard objects
 * held by a test stand in for enclosing items, as each takes one level for as long as it lives.
 * Else-if ladders are the counterpart: they must parse at any length because they cost no extra
 * level per branch.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_parser/tests/stmt_fixture.h"

namespace vlog_parser {
namespace stmt_limits_test {

using testing::ParserRun;
using testing::run_reader;

// Joins n copies of the piece; zero or a negative n gives an empty string.
std::string repeat(std::string_view piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

// Where skipping one action statement stops: "rest: <token>", or the error.
TEST(SkipActionStmt, Table) {
  // A `;` inside brackets, begin/end, case/endcase or fork/join does not end the statement. A
  // block ends at its closing keyword, so in "begin begin end end; y" the skip stops at the `;`.
  // An end label and an `else` branch still belong to the same action, as in "begin x; end : b
  // else z;".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {";", ""},
      {"x = 1; y", "rest: y\n"},
      {"f(a; b); y", "rest: y\n"},
      {"x = '{a; b}; y", "rest: y\n"},
      {"x[a; b] = {c; d}; y", "rest: y\n"},
      {"begin x; end y", "rest: y\n"},
      {"begin x; end : b else z; y", "rest: y\n"},
      {"begin begin end end; y", "rest: ;\n"},
      {"case (x) 1: a; endcase y", "rest: y\n"},
      {"fork a; join_none y", "rest: y\n"},
      {"fork a; join_any else begin end y", "rest: y\n"},
      {"wait fork; y", "rest: y\n"},
      {"disable fork; y", "rest: y\n"},
      {"end", "error: expected `;` (found \"end\")"},
      {"x = 1", "error: expected `;` (found \"<eof>\")"},
      {"begin x; end : 5", "error: expected identifier (found \"5\")"},
      {"f(a", "error: expected `)` (found \"<eof>\")"},
  };
  for (const auto& [source, expected] : cases) {
    // The reader returns an empty string, so the result holds only what run_reader adds: the token
    // at which the skip stopped, or the error.
    EXPECT_EQ(run_reader(source,
                         [](parser::Parser& p) {
                           parser::skip_action_stmt(p);
                           return std::string();
                         }),
              expected)
        << source;
  }
}

// The deepest `begin` nesting that still parses, with `outer` enclosing
// levels (items such as a module and an always block) already open.
int max_begin_depth(int outer) {
  // Tries one more level each time, and stays well beyond the limit of 64 so that the error must
  // appear before the loop runs out.
  for (int n = 1; n < 80; ++n) {
    std::string source = repeat("begin ", n) + ";" + repeat(" end", n);
    ParserRun run(source);
    // Declared after the run, so the guards are destroyed before the parser whose depth they hold.
    std::vector<std::unique_ptr<parser::Parser::DepthGuard>> guards;
    for (int i = 0; i < outer; ++i) guards.push_back(std::make_unique<parser::Parser::DepthGuard>(run.p()));
    try {
      parser::parse_stmt(run.p());
    } catch (const parser::Parser::Failure& f) {
      // Compares 28 characters, up to the space before "(found", since the token found does not
      // matter here.
      EXPECT_EQ(f.error.message.substr(0, 28), "nesting too deep (limit 64) ") << n;
      // The failed parse must give back its own levels while unwinding, leaving just those held by
      // the guards above.
      EXPECT_EQ(run.p().depth(), static_cast<std::uint32_t>(outer)) << "guard not restored";
      // This depth failed and the one before it parsed, so that one is the deepest.
      return n - 1;
    }
  }
  // Reached only if no depth failed, a value that matches none of the expectations below.
  return -1;
}

TEST(StatementDepth, EnclosingItemsCountTowardsTheLimit) {
  int alone = max_begin_depth(0);
  // Each block costs one level, and so does the statement inside them.
  EXPECT_EQ(alone, 63);
  // Two levels already taken leave room for 61 blocks and the statement inside them.
  EXPECT_EQ(max_begin_depth(2), alone - 2);
}

TEST(StatementDepth, TolerantKeepsEnclosingBlocks) {
  // Six levels more than the limit allows, with every block properly closed.
  std::string source = repeat("begin ", 70) + "x = 1;" + repeat(" end", 70);
  ParserRun run(source, true);
  ast::Stmt outer = parser::stmt_or_recover(run.p());
  std::string dumped = dump::stmt(outer);
  EXPECT_NE(dumped.find("Unparsed"), std::string::npos);
  // A single diagnostic shows that the skipped part took its own `end` words with it and left each
  // enclosing block the one it needs.
  ASSERT_EQ(run.p().diagnostics().size(), 1u);
  EXPECT_EQ(run.p().diagnostics()[0].message, "nesting too deep (limit 64) (found \"begin\")");
  EXPECT_EQ(run.p().depth(), 0u);
}

// Very deep nesting of every nesting statement form ends in the depth error,
// never in a stack overflow.
TEST(StatementDepth, DeepNestingFailsCleanly) {
  const std::vector<std::string> openers = {"begin ",
                                            "fork ",
                                            "if (a) ",
                                            "if (a) begin ",
                                            "if (a) ; else begin ",
                                            "forever ",
                                            "do ",
                                            "#1 ",
                                            "@(e) ",
                                            "l: ",
                                            "case (x) 1: ",
                                            "for (;;) ",
                                            "while (a) ",
                                            "repeat (2) ",
                                            "foreach (a[i]) ",
                                            "wait (a) ",
                                            "assert (a) ",
                                            "assert (a) else ",
                                            "randcase 1: ",
                                            "unique case (x) default "};
  for (const std::string& opener : openers) {
    // The blocks and cases are never closed; the limit is hit long before a missing keyword could
    // matter.
    std::string source = repeat(opener, 20000) + "x = 1;";
    for (bool tolerant : {false, true}) {
      ParserRun run(source, tolerant);
      try {
        parser::stmt_or_recover(run.p());
        // Getting here without an exception is right only in tolerant mode, where the error
        // becomes a diagnostic. The strict parser must throw and land in the handler.
        EXPECT_TRUE(tolerant) << opener;
        EXPECT_FALSE(run.p().diagnostics().empty()) << opener;
      } catch (const parser::Parser::Failure& f) {
        EXPECT_FALSE(tolerant) << opener;
        EXPECT_EQ(f.error.message.substr(0, 27), "nesting too deep (limit 64)") << opener;
      }
      // Holds after both outcomes, by normal return or by unwinding.
      EXPECT_EQ(run.p().depth(), 0u) << opener;
    }
  }
}

// An else-if ladder is flat code: it is read by a loop and costs one level
// however long, while the statements inside its branches still nest.
TEST(StatementDepth, ElseIfLaddersHaveNoLimit) {
  // The number of conditions: the first `if` and 99,999 `else if` branches. The closing `else` is
  // not counted.
  constexpr std::size_t kBranches = 100000;
  std::string source = "if (a) x = 0;";
  for (std::size_t i = 1; i < kBranches; ++i) source += " else if (a) x = 1;";
  source += " else x = 2;";
  // The ladder reads under as many enclosing levels as its first if alone.
  int outer = 0;
  // Each pass tries outer + 1 guards, so the loop stops with `outer` at the largest number under
  // which a lone `if` still parses.
  while (run_reader("if (a) x = 0;", [&](parser::Parser& p) {
           std::vector<std::unique_ptr<parser::Parser::DepthGuard>> guards;
           for (int i = 0; i <= outer; ++i) guards.push_back(std::make_unique<parser::Parser::DepthGuard>(p));
           return dump::stmt(parser::parse_stmt(p));
         }).substr(0, 6) != "error:") {
    ++outer;
  }
  // Makes sure that the search ended at the depth limit and not early for some other reason.
  ASSERT_GT(outer, 50);
  ParserRun run(source);
  std::vector<std::unique_ptr<parser::Parser::DepthGuard>> guards;
  // With all spare levels taken, a ladder that used even one extra level per branch would fail at
  // its second condition.
  for (int i = 0; i < outer; ++i) guards.push_back(std::make_unique<parser::Parser::DepthGuard>(run.p()));
  ast::Stmt ladder = parser::parse_stmt(run.p());
  EXPECT_TRUE(run.p().at_eof());
  std::size_t links = 0;
  // Follows the else links until one is not an `if`, which is the final assignment. Each link
  // contains all that follows it, so every range ends at the end of the source.
  for (const ast::Stmt* s = &ladder; const auto* i = ast::get_if<ast::stmt::If>(s->kind); s = i->else_stmt) {
    EXPECT_EQ(s->range.end, source.size()) << links;
    ++links;
  }
  EXPECT_EQ(links, kBranches);
  const std::string dumped = dump::stmt(ladder);
  std::size_t dumped_links = 0;
  // The dump prints each link at the same two-space indent, so one fixed pattern finds them all.
  // The first `if` has no "else:" in front, hence one fewer.
  for (std::size_t at = dumped.find("\n  else: If "); at != std::string::npos;
       at = dumped.find("\n  else: If ", at + 1)) {
    ++dumped_links;
  }
  EXPECT_EQ(dumped_links, kBranches - 1);

  // In these forms the next copy sits inside a branch body and not in the else chain, so 70 copies
  // must hit the limit, even where an `else if` is part of the piece.
  for (std::string_view nested : {"if (a) begin ", "if (a) ; else begin ", "if (b) ; else if (a) "}) {
    EXPECT_EQ(run_reader(repeat(nested, 70) + ";",
                         [](parser::Parser& p) { return dump::stmt(parser::parse_stmt(p)); })
                  .substr(0, 34),
              "error: nesting too deep (limit 64)")
        << nested;
  }
}

TEST(TypeDepth, DeepEnumBasesAndStructMembersFailCleanly) {
  // Covers the two ways in which a type contains a type, as enum base and as struct member, and
  // the latter again behind a typedef.
  for (const std::string& source : {repeat("enum ", 100000) + "{A}", repeat("struct { ", 100000),
                                    "typedef " + repeat("struct { ", 100000)}) {
    std::string got = run_reader(source, [](parser::Parser& p) {
      // The first token selects the reader, so one lambda serves all three sources.
      if (p.at_kw("typedef")) return dump::typedef_decl(parser::parse_typedef(p));
      return dump::data_type(p.parse_opt_data_type());
    });
    EXPECT_EQ(got.substr(0, 34), "error: nesting too deep (limit 64)") << source.substr(0, 20);
  }
}

}  // namespace stmt_limits_test
}  // namespace vlog_parser

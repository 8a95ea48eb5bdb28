#pragma once

// The state of one formatting run and the layout operations that read it:
// the layout document of a parsed file is built from its items and printed.
// Only the formatter's own entry points (format.h) and tests use it.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/result.h"
#include "vlog_formatter/format.h"
#include "vlog_formatter/internal/align.h"
#include "vlog_formatter/internal/doc.h"
#include "vlog_formatter/internal/fence_scan.h"
#include "vlog_formatter/internal/range.h"
#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/parser/error.h"
#include "vlog_parser/tree/ast.h"

namespace vlog_formatter::format {

namespace ast = vlog_parser::ast;
using doc::Doc;
using Docs = std::vector<const Doc*>;

// Not part of any token: a text that starts with one gets it back in front of its layout.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Whether a comment runs to the end of its line.
bool is_line_comment(const ast::Comment& c);
// The comments from the first one that starts at or after `end`. The parser
// hangs a comment written inside an item where it has no place for it on
// whatever follows the item; such an item is copied as written (see
// `Fmt::keeps_comment_order`), and its copy holds the comment already.
std::span<const ast::Comment> comments_from(std::span<const ast::Comment> comments, std::uint32_t end);

// One entry of a bracketed, comma-separated list with the comments that
// travel with it. Comment lists view into the tree or the run's arena.
struct ListItem {
  const Doc* doc = nullptr;
  ast::List<ast::Comment> leading;         // on their own lines before the entry
  ast::List<ast::Comment> before_sep;      // after the entry, before its comma
  const ast::Comment* trailing = nullptr;  // after the comma, on the entry's line
  bool directive = false;                  // a directive or macro use that must end its line
  std::optional<bool> comma;               // absent: a comma when a non-directive entry follows

  static ListItem from_meta(const ast::Meta& meta, const Doc* d);
};

// One operator step of a flattened operator chain, borrowed from the tree.
struct BinaryOp {
  std::string_view op;
  ast::List<ast::Comment> before;  // between the left operand and the operator
  ast::List<ast::Comment> after;   // between the operator and the right operand
};

// A name as written before a following token: an escaped identifier keeps
// the blank that ends it ("\\a " where "a").
std::string spaced_name(std::string_view name);
// Names joined with ", "; import paths written "package::item" and joined with ", ".
std::string join_names(std::span<const ast::Name> names);
std::string join_paths(std::span<const ast::ImportPath> paths);
// "import " and the linkage of a DPI import, with its property and C name.
std::string dpi_import_prefix(const ast::DpiImport& dpi);

// A stretch of the source text: its start and end offsets.
using Stretch = std::pair<std::uint32_t, std::uint32_t>;

// One item of a sequence as laid out: the line break before it (none for the
// first) and its documents. `unchecked` holds the stretch of an item whose
// comment order was left for the caller to check (`Fmt::item_units`).
struct ItemUnit {
  const Doc* separator = nullptr;
  Docs docs;
  std::optional<Stretch> unchecked;
};

// The state of one formatting run, read by every layout operation. Views
// the text and the regions it was made with; documents it builds live in
// `arena` and are valid while that lives.
class Fmt {
 public:
  // `selected`: a range formatting, whose copied text keeps the white space around it as written.
  Fmt(std::string_view text, std::vector<fence::Region> regions, Options options, doc::Arena& arena,
      std::vector<range::Split> splits = {}, bool selected = false)
      : text_(text),
        regions_(std::move(regions)),
        splits_(std::move(splits)),
        options_(options),
        arena_(arena),
        selected_(selected),
        disputed_(disputed_starts(text, options_.disputed_elsewhere)) {}

  std::string_view text() const { return text_; }
  // The tokens of the text, when the caller has them: checks then read
  // the source's items off them instead of lexing it again. They must
  // outlive this.
  void set_source_tokens(const vlog_parser::lexer::TokenList& tokens) { tokens_ = &tokens; }
  std::span<const fence::Region> regions() const { return regions_; }
  // The partially selected scopes of a range formatting, in visiting order.
  std::span<const range::Split> splits() const { return splits_; }
  const Options& options() const { return options_; }
  bool selected() const { return selected_; }
  // The uses of macros tools read differently and the nested items looked
  // at so far to tell which items hold such a use: about one of each per
  // level of nesting, whatever their number.
  std::uint64_t disputed_steps() const { return disputed_steps_; }
  doc::Arena& arena() const { return arena_; }

  // The source text from `start` to `end`; empty when the offsets do not
  // lie on character boundaries of the text in that order.
  std::string_view slice(std::uint32_t start, std::uint32_t end) const;
  // The 1-based byte column of `offset`, counted as the parser counts
  // columns (see `source_column`).
  std::uint32_t column_of(std::uint32_t offset) const;
  // A column the parser gave for `offset`, without a byte-order mark before it.
  std::uint32_t source_column(std::uint32_t offset, std::uint32_t column) const;
  // That column counted in characters, as the printer counts them.
  std::uint32_t printed_column(std::uint32_t offset, std::uint32_t column) const;

  // ---- Items -------------------------------------------------------------------------
  // The documents of a list of items, with a line break between two items
  // (a blank line where one stood before the item). `depth` is the nesting
  // of the scope, 0 for the file.
  Docs item_seq(std::span<const ast::Item> items, std::uint32_t depth) const;
  // The items of `item_seq`, one unit per item that gives documents. With
  // `defer_checks` an item whose comment order would be checked by printing
  // and lexing it is laid out unchecked, its stretch left in its unit.
  std::vector<ItemUnit> item_units(std::span<const ast::Item> items, std::uint32_t depth,
                                   bool defer_checks) const;
  // The documents of one item (none for an item inside a region that began earlier).
  Docs item_docs(const ast::Item& item, const align::Align* plan, std::uint32_t depth) const;
  // As above; when `unchecked` is given, the comment order check is not made
  // and the stretch it would compare is stored there.
  Docs item_docs(const ast::Item& item, const align::Align* plan, std::uint32_t depth,
                 std::optional<Stretch>* unchecked) const;
  // The documents of a module, interface, package or class that a range
  // formatting split: its head and end copied or laid out, its body laid out
  // item by item. nullopt when the item is not split or its head has no layout.
  std::optional<Docs> split_scope(const ast::Item& item, std::uint32_t depth) const;
  // The line break between text that ends at `prev` and text that starts at
  // `next`, whose nesting is `depth`. Where a range formatting copies either
  // of them it is the white space written between them, blank lines and all,
  // so that no line outside the laid-out items changes; `otherwise` elsewhere.
  const Doc* break_between(std::uint32_t prev, std::uint32_t next, std::uint32_t depth,
                           const Doc* otherwise) const;
  // Where the text emitted for an item ends: after the comments on its last
  // line, or at the end of the copied region that holds it.
  std::uint32_t emitted_end(const ast::Item& item) const;
  // Whether the byte at `offset` is copied: it lies in a region or in the
  // kept head or end of a split scope.
  bool copied_at(std::uint32_t offset) const;
  // Every stretch `copied_at` holds, sorted: the regions and the kept heads and ends of split scopes.
  std::vector<Stretch> copied_stretches() const;
  // The comments at the end of a scope (or of the file) at nesting `depth`,
  // each after a line break (`break_between` from `prev`, which moves on to
  // the end of what they emit). The first gets no break when `docs` is
  // empty and `after_head` is not set.
  void push_end_comments(Docs& docs, std::span<const ast::Comment> comments, std::uint32_t depth,
                         std::uint32_t& prev, bool after_head) const;
  // The layout of an item's kind, or nullptr for a kind laid out verbatim.
  // `plan` is the alignment of a parameter declaration's row, if any.
  const Doc* item_kind(const ast::Item& item, const align::Align* plan, std::uint32_t depth) const;
  // Whether the item's documents print its comments in the order the input
  // had them. Comments the parser hung on an enclosing entry (one written
  // inside brackets, say) cannot always be put back in place; such an item
  // is copied as written instead of failing the file's verification.
  // The check prints the documents and compares them, as the file's
  // verification does, with the item's `comment_stretch`.
  bool keeps_comment_order(Stretch stretch, const Docs& docs) const;
  // The source stretch of an item with the comments it prints, or nullopt
  // when no comment lies in it (its order needs no check).
  std::optional<Stretch> comment_stretch(const ast::Item& item) const;
  // The alignment row of an item, present only for a parameter declaration
  // whose one declarator has an initialiser and no comments of its own.
  std::optional<align::Row> param_row(const ast::Item& item) const;
  const Doc* macro_call(const ast::RawText& text, bool semicolon) const;
  // Text copied as written that starts a line of the layout (an item or a
  // statement the layout does not model): its later lines keep their
  // indentation relative to its first line (see `raw_text`).
  const Doc* copied_text(const ast::RawText& raw) const;
  const Doc* export_item(const ast::Export& e) const;
  const Doc* cont_assign(const ast::item::ContAssign& assign) const;
  const Doc* let_decl(const ast::item::LetDecl& let) const;
  const Doc* package(const ast::item::Package& package, std::uint32_t depth) const;
  const Doc* generate(const ast::item::Generate& region, std::uint32_t depth) const;
  const Doc* defparam(const ast::item::Defparam& defparam) const;
  // The body of a scope: its items one level deeper, then the comments before its end.
  const Doc* scope_body(std::span<const ast::Item> items, std::span<const ast::Comment> end_comments,
                        std::uint32_t depth) const;
  // The entries of a function, task or let argument list.
  std::vector<ListItem> tf_args(std::span<const ast::TfArg> args) const;

  // ---- Modules, instances and scopes ------------------------------------------------
  const Doc* module(const ast::item::Module& m, std::uint32_t depth) const;
  // The header through its ";".
  const Doc* module_head(const ast::item::Module& m, std::uint32_t depth) const;
  // Appends "#" (" #" unless at a line start) and the parameter list; returns the list.
  const Doc* param_port_list(const ast::List<ast::ParamPort>& params,
                             std::span<const ast::ListDirective> directives,
                             std::span<const ast::Comment> closing_comments, bool at_line_start,
                             Docs& docs) const;
  const Doc* param_port(const ast::ParamPort& p) const;
  // The prefix and the name of a port, or the name alone when nothing precedes it.
  std::vector<const Doc*> ansi_port_cells(const ast::AnsiPort& p) const;
  // Port entries with their alignment; sets `force` when a port is aligned.
  std::vector<ListItem> ansi_entries(std::span<const ast::AnsiPort> ports,
                                     std::span<const ast::ListDirective> directives, std::uint32_t depth,
                                     bool& force) const;
  const Doc* instantiation(const ast::Instantiation& inst, std::uint32_t depth) const;
  const Doc* instance(const ast::Instance& one, std::uint32_t depth) const;
  std::vector<ListItem> named_entries(std::span<const ast::Connection> conns,
                                      std::span<const ast::ListDirective> directives, std::uint32_t depth,
                                      bool& force) const;
  // ".name" and "(value)", or the whole connection as one cell.
  std::vector<const Doc*> connection_cells(const ast::Connection& c) const;
  const Doc* connection_value(const ast::Connection& c) const;
  const Doc* connection_aligned(const ast::Connection& c, const align::Align* plan) const;
  const Doc* connection_bare(const ast::Connection& c) const;
  const Doc* gate_instantiation(const ast::item::GateInstantiation& gate) const;
  const Doc* bind(const ast::item::Bind& b, std::uint32_t depth) const;
  // Appends a generate block to its head; whether it was written with `begin`.
  bool gen_block(Docs& head, const ast::GenBlock& block, std::uint32_t depth) const;
  void else_keyword(Docs& docs, const ast::Meta& meta, bool after_begin) const;
  const Doc* gen_if(const ast::GenIf& gen_if, std::uint32_t depth) const;
  const Doc* gen_for(const ast::item::GenFor& loop, std::uint32_t depth) const;
  const Doc* gen_case(const ast::item::GenCase& gen_case, std::uint32_t depth) const;
  // A function (`function` true) or task: its head, then its body and end unless a prototype.
  const Doc* subroutine(const ast::item::Subroutine& sub, bool function) const;
  const Doc* class_decl(const ast::item::Class& c, std::uint32_t depth) const;
  // The header through its ";".
  const Doc* class_head(const ast::item::Class& c) const;
  const Doc* modport(std::span<const ast::ModportDecl> decls) const;
  const Doc* clocking(const ast::item::Clocking& c) const;

  // ---- Statements ------------------------------------------------------------------
  // The statements in order, a line break (or one blank line) between two.
  Docs stmt_seq(std::span<const ast::Stmt> stmts) const;
  // A statement with its comments and attributes.
  const Doc* stmt(const ast::Stmt& s) const;
  const Doc* stmt_kind(const ast::Stmt& s) const;
  // `head` with `s` as its body: a block or a timing control joins the head's
  // line, anything else follows on it when it fits, else one level deeper.
  const Doc* stmt_as_body(const Doc* head, const ast::Stmt& s) const;
  const Doc* block_doc(const ast::stmt::Block& block) const;
  // Statements one level deeper, then the comments before the closing keyword.
  const Doc* seq_body(std::span<const ast::Stmt> stmts, std::span<const ast::Comment> end_comments) const;
  const Doc* if_stmt(const ast::stmt::If& first) const;
  // One link of an if ladder: its head and then branch, and the `else` that
  // follows it when there is one.
  void if_link(const ast::stmt::If& s, Docs& docs) const;
  const Doc* case_body(std::span<const ast::CaseItem> items,
                       std::span<const ast::Comment> end_comments) const;
  // One case item: its labels and its body.
  const Doc* case_item(const ast::CaseItem& item) const;
  // The label part of a case item, its colon included (`colon` false: a bare `default`).
  const Doc* case_labels(std::span<const ast::ExprItem> labels, bool colon) const;
  const Doc* timing_control(const ast::TimingControl& control) const;
  const Doc* sens_list(const ast::SensList& list) const;
  const Doc* simple_assign(const ast::SimpleAssign& a) const;
  const Doc* for_step(const ast::ForStep& step) const;
  const Doc* for_head(const ast::stmt::For& s) const;
  const Doc* assign_stmt(const ast::stmt::Assign& s) const;
  const Doc* do_while(const ast::stmt::DoWhile& s) const;
  const Doc* immediate_assertion(const ast::stmt::ImmediateAssertion& s) const;

  // ---- Column alignment --------------------------------------------------------------
  // One plan per construct: runs of present rows, cut where `group_starts`
  // is set, aligned when the input showed alignment and the rows fit the
  // width left at `depth`.
  std::vector<std::optional<align::Align>> align_groups(std::span<const std::optional<align::Row>> rows,
                                                        std::span<const bool> group_starts,
                                                        std::span<const align::Gap> gaps,
                                                        std::uint32_t depth) const;
  // The admission tests of one group (the width test aside).
  bool admits_alignment(std::span<const align::Row* const> rows, std::span<const align::Gap> gaps) const;

  // ---- Delimited lists ---------------------------------------------------------------
  // The entries with each directive inserted before the entry at its index
  // (directives at or past the end come last, in order).
  std::vector<ListItem> list_entries(std::vector<ListItem> entries,
                                     std::span<const ast::ListDirective> directives) const;
  // The bracketed list: flat "(a, b)", broken one entry per line one level
  // deeper with the closer at the outer level.
  const Doc* delimited_dangling(std::string_view open, std::span<const ListItem> entries,
                                std::span<const ast::Comment> closing, char close, bool force_break) const;

  // ---- Expressions -------------------------------------------------------------------
  const Doc* expr(const ast::Expr& e) const;
  // The spacing used inside square brackets ("a[i+1]"); never breaks by itself.
  const Doc* expr_compact(const ast::Expr& e) const;
  const Doc* expr_list(std::span<const ast::ExprItem> items) const;
  const Doc* parens(const ast::Expr& inner) const;
  const Doc* dim(const ast::Dim& d) const;
  // The right-hand side placed directly after an assignment operator.
  const Doc* assign_rhs(const Doc* rhs) const;
  const Doc* with_head(const ast::Expr& base, const ast::CallComments* comments) const;
  static std::uint8_t binary_prec(std::string_view op);
  // The operands and operators of the same-level chain rooted at `e`.
  void binary_chain(const ast::Expr& e, std::uint8_t level, std::vector<const ast::Expr*>& operands,
                    std::vector<BinaryOp>& ops) const;
  // An identifier's text; one that ends in an escaped identifier keeps a blank after it.
  const Doc* word(std::string_view name) const;
  // A "::" path the parser joined from its names (a type's, a method's class
  // scope) as `word` prints it, with the blank that ends an escaped name
  // before "::" ("\\pkg ::t").
  const Doc* scoped_word(std::string_view path) const;
  // `left` then `right`, with one space between them where their touching
  // characters would lex as one token.
  void push_joined(Docs& docs, const Doc* left, const Doc* right) const;

  // ---- Types and declarations --------------------------------------------------------
  // nullptr when no part of the type is written.
  const Doc* data_type(const ast::DataType& type) const;
  const Doc* enum_type(const ast::EnumType& type) const;
  const Doc* struct_type(const ast::StructType& type) const;
  const Doc* declarators(std::span<const ast::Declarator> decls) const;
  // Nothing, or a space and one document per dimension.
  void unpacked_dims(std::span<const ast::Dim> dims, Docs& docs) const;
  const Doc* typedef_decl(const ast::Typedef& decl) const;
  const Doc* param_decl(const ast::ParamDecl& decl, const align::Align* plan) const;
  std::vector<const Doc*> param_decl_cells(const ast::ParamDecl& decl, const ast::Declarator& one,
                                           const ast::Expr& init) const;
  const Doc* data_decl(const ast::DataDecl& decl) const;
  // Appends the qualifiers of a declaration's head, each followed by a
  // blank, and the directives written among and after them, each on a line
  // of its own with its comments.
  void qualifiers(Docs& docs, ast::List<std::string_view> words,
                  std::span<const ast::ListDirective> directives) const;
  const Doc* port_decl(const ast::PortDecl& decl) const;
  std::optional<align::Row> row_of(std::span<const Doc* const> cells, std::span<const std::uint32_t> starts,
                                   std::uint32_t tail) const;
  // A node copied as written: its comments outside `range` placed as usual,
  // the source slice of `range` (with every comment inside it) as it stands.
  // `nested` is a trailing comment hung on a node inside the item that lies after `range`.
  Docs verbatim(const ast::Meta& meta, ast::TextRange range, const ast::Comment* nested = nullptr) const;

  // ---- Comments and verbatim text ----------------------------------------------------
  // A comment or verbatim text whose first character stood at `column` (in
  // characters): later lines keep their offset from the first line wherever
  // it is printed (a HangingText), so the result formats to itself.
  const Doc* raw_lines(std::string_view text, std::uint32_t column) const;
  // Verbatim text; as written when a string literal continues across a line.
  const Doc* raw_text(const ast::RawText& raw) const;
  // A comment by `raw_lines` (the region rule is the caller's).
  const Doc* comment_doc(const ast::Comment& c) const;
  void push_leading(Docs& docs, const Doc* d, bool blank) const;
  void push_comment(Docs& docs, const ast::Comment& c) const;
  Docs leading_comments(std::span<const ast::Comment> comments) const;
  Docs leading(const ast::Meta& meta) const;
  bool inline_comments(std::span<const ast::Comment> comments, Docs& docs) const;
  void inline_comments_spaced(std::span<const ast::Comment> comments, Docs& docs) const;
  bool bracket_comments(std::span<const ast::Comment> comments, Docs& docs, bool at_line_start) const;
  Docs trailing(const ast::Meta& meta) const;
  Docs dangling(std::span<const ast::Comment> comments) const;
  const Doc* with_meta(const ast::Meta& meta, const Doc* d) const;
  // `d` after the attributes of `meta`, each followed by a space (list
  // entries carry their comments apart, but their attributes in the entry).
  const Doc* with_attributes(const ast::Meta& meta, const Doc* d) const;
  const Doc* closing(std::string_view keyword, std::optional<std::string_view> label) const;

  // ---- Building ----------------------------------------------------------------------
  const Doc* text_doc(std::string_view s) const { return doc::text(arena_, s); }
  const Doc* concat(const Docs& docs) const { return doc::concat(arena_, docs); }
  const Doc* group(const Docs& docs) const { return doc::group(arena_, docs); }
  const Doc* indent(const Docs& docs) const { return doc::indent(arena_, docs); }

 private:
  // The comment's region text as Raw when it anchors one, nothing when it
  // lies inside one, else nullopt: the comment is laid out as usual.
  std::optional<const Doc*> region_comment(const ast::Comment& c) const;

  std::string_view text_;
  static std::vector<std::uint32_t> disputed_starts(std::string_view text,
                                                    std::span<const std::string> elsewhere);
  // Whether a use of a macro tools read differently (disputed.h) stands in
  // the item, outside the items nested in it, which decide for themselves.
  // Linear in the uses and nested items, counted in disputed_steps().
  bool holds_disputed_use(const ast::Item& item) const;

  const vlog_parser::lexer::TokenList* tokens_ = nullptr;  // of `text_`, when set
  std::vector<fence::Region> regions_;
  std::vector<range::Split> splits_;
  Options options_;
  doc::Arena& arena_;
  bool selected_ = false;
  std::vector<std::uint32_t> disputed_;       // where those uses start, in text order
  mutable std::uint64_t disputed_steps_ = 0;  // see disputed_steps()
};

// The text with only the items that `picks` select laid out and everything
// else copied as written, or the error of its strict parse. The picks were
// recorded by a `range::Planner` over this text or one it was formatted
// from; they are followed item by item, so a formatted text is treated as
// its input was.
[[nodiscard]] support::Result<std::string, vlog_parser::Error> format_selected(
    std::string_view text, const Options& options, std::span<const range::Pick> picks);

// The printed text of a range formatting of the parsed `file`, whose text is
// `text`: the items `planner` walked laid out as it picked them, the rest
// (its kept runs and the format-off regions `fences`) copied as written.
// With `copied`, what it copied of `text` goes there (`Fmt::copied_stretches`).
std::string selected_layout(std::string_view text, const ast::SourceFile& file,
                            std::vector<fence::Region> fences, const range::Planner& planner,
                            const Options& options, std::vector<Stretch>* copied = nullptr);

// The printed layout of a parsed file under `fmt`.
std::string render(const Fmt& fmt, const ast::SourceFile& file, std::uint32_t width, std::uint32_t indent);

// A printed layout with the tokens of its text, which they view into.
struct Rendered {
  std::shared_ptr<const std::string> text;
  // Absent when not lexed: where the layout was not checked that way, or
  // where the text came out as the source was (its tokens are the source's).
  std::optional<vlog_parser::lexer::TokenList> tokens;
  // What the layout copied of the source as written (`Fmt::copied_stretches`).
  std::vector<Stretch> copied;
};

// `render` of a file whose text lexed to `input`, with the tokens of the
// result. The file's items are printed once: the comment order of each is
// checked on the lexed result, against the stretch of `input` it came from,
// and only where the two lists cannot tell is an item printed and lexed
// alone. Where any item fails the check (rare), the file is rendered again
// by `render`, which copies such items as written.
Rendered render_checked(const Fmt& fmt, const ast::SourceFile& file,
                        const vlog_parser::lexer::TokenList& input);

}  // namespace vlog_formatter::format

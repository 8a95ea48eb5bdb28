#pragma once

// The refactoring scope: the files an operation may read and edit, the
// workspace index over exactly those files, and each file's analysis, made
// the first time it is needed. Built for one operation and dropped after it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "support/result.h"
#include "support/worker_pool.h"
#include "tarvek_core/filelist.h"
#include "tarvek_core/include_search.h"
#include "vlog_parser/lexer/defines.h"
#include "vlog_parser/lexer/lexer.h"
#include "vlog_parser/parser/parse.h"
#include "vlog_refactor/edit.h"
#include "vlog_refactor/scope/arms.h"
#include "vlog_semantic/external.h"
#include "vlog_semantic/index_builder.h"
#include "vlog_semantic/index_overlay.h"
#include "vlog_semantic/semantics.h"
#include "vlog_semantic/workspace.h"

namespace vlog_refactor::scope {

class MacroIndex;
class WordIndex;
struct Reading;
struct Resolved;
using vlog_semantic::workspace::FileId;
using vlog_semantic::workspace::FileText;
using vlog_semantic::workspace::WorkspaceIndex;

// A project source as the server holds it: path and text.
using Source = std::pair<std::string, std::string>;

// What a refusal carries: one whole sentence for the user.
template <typename T>
using Refusable = support::Result<T, std::string>;

// One source's analysis: its semantic model from a tolerant parse, and its
// external references resolved against the scope's index.
struct Analysis {
  std::shared_ptr<const vlog_semantic::Semantics> semantics;  // never null
  vlog_semantic::workspace::ExternalResolutions externals;
};

// A declaration found under a position.
struct Located {
  std::string name;
  std::uint32_t file = 0;  // source index of the declaring file
  TextRange range;         // the occurrence under the position, in the asked file
  vlog_semantic::model::SymbolId symbol{};
};

// A macro directive that involves a name.
struct DefineSite {
  enum class Kind : std::uint8_t { Defined, Undefined, Body };
  std::string macro_name;
  std::uint32_t line = 0;  // 1-based
  Kind kind = Kind::Defined;

  friend bool operator==(const DefineSite&, const DefineSite&) = default;
};

// A macro invocation whose arguments spell a name.
struct ArgumentSite {
  std::string macro_name;  // without its backtick
  std::uint32_t line = 0;  // 1-based

  friend bool operator==(const ArgumentSite&, const ArgumentSite&) = default;
};

// For each source that contains a name: its index and the places that name
// the declaration.
using Occurrences = std::vector<std::pair<std::uint32_t, std::vector<TextRange>>>;

// A text's tokens and its tolerant parse made from them; the tree holds a
// copy of the text, which both view into.
struct Parsed {
  std::optional<vlog_parser::lexer::TokenList> tokens;  // none when the text does not lex
  vlog_parser::TolerantParse parse;

  // Lexes and parses a copy of `text` (a text that does not lex gets the one
  // unparsed item of the tolerant parse).
  static std::shared_ptr<const Parsed> make(std::string_view text);
};

// What a text may paste, read by the one reading of macro text (without
// lexing it): the macros it invokes (the first piece of a pasted name) and
// the files its include directives name. It holds what its tokens invoke
// and include, and more (the invocations in its macros' bodies count too),
// so that the search for the texts that paste a macro lexes only the few
// whose words name one; strings and comments invoke nothing. Left out are
// the directives, and the macros the text defines itself with a definition
// that invokes no other macro, which paste nothing unread where the text
// uses them.
struct Pasted {
  std::vector<std::string> macros;   // distinct and sorted
  std::vector<std::string> headers;  // final components of the named files, distinct and sorted
  bool unnamed_header = false;       // an include that names its file through a macro
};
Pasted pasted_by(std::string_view text);

// What scopes keep between operations so that an unchanged file (same path,
// same text) is neither parsed nor analysed again: the index built over the
// sources when the caller keeps none over exactly them, and the semantic
// models and tokens of the files operations looked at, a bounded number of
// them. Results are identical to a cold build. Not thread-safe; one cache
// serves one operation at a time.
class Cache {
 public:
  Cache();
  ~Cache();
  Cache(const Cache&) = delete;
  Cache& operator=(const Cache&) = delete;

  // The files whose models, tokens or parses are kept: only files of the
  // project as the last scope found it.
  std::size_t kept() const { return semantics_.size(); }
  // What the scopes of this cache have built, over all of them: what a cost
  // test counts of a request over a project that did not change.
  struct Built {
    std::uint64_t readings = 0;          // readings of a project begun (Project::holder)
    std::uint64_t indexes = 0;           // indexes the cache built or brought up to the sources itself
    std::uint64_t word_indexes = 0;      // times the index of words read texts
    std::uint64_t macro_indexes = 0;     // macro indexes made
    std::uint64_t paste_listings = 0;    // files whose pastes were listed (Scope::pastes_of)
    std::uint64_t pasting_searches = 0;  // searches for the macros that paste a header
    std::uint64_t units = 0;             // readings of what a unit carries
    std::uint64_t analyses = 0;          // files analysed: models made or taken, externals resolved
  };
  const Built& built() const { return built_; }
  // The readings of a project kept for later scopes (Project::holder).
  std::size_t readings() const { return readings_.size(); }
  // Drops them: the caller's project changed. A scope that holds one keeps it.
  void drop_readings() { readings_.clear(); }
  // The index of the project's words, null until a search first reads them.
  const WordIndex* word_index() const { return words_.get(); }
  // The answers kept for the tests of `Scope::passing`, one per test and
  // source of the last scope.
  std::size_t answers() const;
  // The index builder of the project's holder, which serves every scope of
  // this cache that is given none (see Project::index); it must outlive the
  // cache.
  void use_index(const vlog_semantic::workspace::IndexBuilder* index) { index_ = index; }
  // The threads that read the project's words the first time (none: the
  // calling thread alone); the pool must outlive the cache.
  void use_pool(support::WorkerPool* pool) { pool_ = pool; }

 private:
  friend class Scope;
  friend struct Reading;
  // A text with its tokens, whose views point into that text.
  struct Lexed {
    std::string text;
    std::optional<vlog_parser::lexer::TokenList> tokens;  // empty when the text does not lex
  };
  struct Entry {
    std::uint64_t hash = 0;
    std::shared_ptr<const vlog_semantic::Semantics> semantics;  // null until asked for
    std::shared_ptr<const Lexed> lexed;                         // null until asked for
    std::uint64_t used = 0;                                     // the operation that last used it
    std::shared_ptr<const Parsed> parsed;                       // null until asked for
  };
  // Drops the entries least recently used beyond the bound, once an
  // operation ends: while it runs, its files are all kept (its analyses hold
  // them anyway), so that no insertion has to look for entries to drop.
  void trim();
  void drop_to(std::size_t keep);
  // Drops the entries of paths that are not among `sources`, which are in
  // path order.
  void drop_others(std::span<const FileText> sources);
  struct Trim {
    void operator()(Cache* cache) const { cache->trim(); }
  };

  // Which sources passed one test of `Scope::passing`.
  struct Passing {
    std::string key;
    // Per source in path order: the hash of the text it was tested on, and
    // whether that text passed.
    std::vector<std::optional<std::uint64_t>> tested;
    std::vector<char> passed;  // bytes, so that the tests may set their own side by side
  };

  // What a scope derives from the sources' paths and hashes alone, kept for
  // the next scope over the same ones, so that a request over an unchanged
  // project neither sorts its paths nor compares them with the index again.
  struct Layout {
    std::vector<std::string> paths;               // as the sources gave them, in their order
    std::vector<std::uint32_t> order;             // the given positions in path order, equal paths dropped
    std::vector<std::uint64_t> hashes;            // of the sources in path order
    std::uint64_t fitting = 0;                    // the stamp of an index found built from them, 0 for none
    std::uint64_t unfitting = 0;                  // the stamp of an index found built from others
    std::uint64_t ids_stamp = 0;                  // the stamp of the index `file_ids` were found in
    std::vector<std::optional<FileId>> file_ids;  // per source in path order
    // Per source in path order, read when first asked for: the hash of the
    // text they were read from, and the text from each include directive to
    // the end of its line.
    std::vector<std::optional<std::uint64_t>> includes_read;
    std::vector<std::vector<std::string>> includes;
    // Per source in path order, read when first asked for: the hash of the
    // text it was read from, and what the text may paste.
    std::vector<std::optional<std::uint64_t>> pasted_read;
    std::vector<Pasted> pasted;
    // Per source in path order, read when first asked for: the hash of the
    // text it was read from, and its directives as the arms read them.
    std::vector<std::optional<std::uint64_t>> directives_read;
    std::vector<Directives> directives;
    std::string directives_writers;  // what the writers (`Writers`) the directives stand for write
    bool words_read = false;         // whether the word index was brought up to these sources
    // The answers of the last few tests of `passing`, the latest last.
    std::vector<Passing> passing;
  };

  const vlog_semantic::workspace::IndexBuilder* index_ = nullptr;
  support::WorkerPool* pool_ = nullptr;
  std::optional<vlog_semantic::workspace::IndexBuilder> base_;  // only when the caller's index does not fit
  Layout layout_;
  std::unique_ptr<MacroIndex> macros_;  // of the index whose stamp is macros_stamp_
  std::uint64_t macros_stamp_ = 0;
  std::unique_ptr<WordIndex> words_;  // of the sources of the layout, once read
  // The answers of `Scope::project_sources`, the latest last: each for one
  // index (its builder and stamp) and one set of outside headers and
  // predefined macros and include folders (`around`, a hash of them).
  struct ProjectAnswer {
    std::string key;
    const vlog_semantic::workspace::IndexBuilder* index = nullptr;
    std::uint64_t stamp = 0;
    std::uint64_t around = 0;
    std::vector<std::uint32_t> sources;
  };
  std::vector<ProjectAnswer> project_answers_;
  // The last answer of `Scope::project_defines`, for one index, one set of
  // outside headers and predefined macros, and whether the build may define
  // more.
  struct DefinesAnswer {
    const vlog_semantic::workspace::IndexBuilder* index = nullptr;
    std::uint64_t stamp = 0;
    std::uint64_t around = 0;
    bool more = false;
    std::shared_ptr<const ProjectDefines> defines;
  };
  std::optional<DefinesAnswer> defines_answer_;
  // The last answer of `Scope::pasting_macros`, for one index and one set of
  // outside headers and predefined macros.
  struct PastingAnswer {
    const vlog_semantic::workspace::IndexBuilder* index = nullptr;
    std::uint64_t stamp = 0;
    std::uint64_t around = 0;
    std::vector<std::string> names;
  };
  std::optional<PastingAnswer> pasting_answer_;
  std::unordered_map<std::string, Entry> semantics_;
  std::uint64_t operations_ = 0;  // counts scopes built
  // What a reading of the project read besides the holder's texts: a scope
  // over the same shares it.
  struct ReadingKey {
    const void* holder = nullptr;
    const vlog_semantic::workspace::IndexBuilder* index = nullptr;
    std::uint64_t stamp = 0;
    std::vector<std::pair<std::string, std::uint64_t>> outside;  // path and hash of each
    std::span<const vlog_parser::defines::Define> predefined;
    bool more_predefined = false;
    std::span<const std::string> include_dirs;
    std::span<const std::string> compile_order;
    std::span<const std::string> working_folders;
    bool operator==(const ReadingKey& o) const;
  };
  struct KeptReading {
    ReadingKey key;
    std::shared_ptr<const void> holder;  // keeps the texts the reading views
    std::shared_ptr<Reading> reading;
    std::uint64_t used = 0;  // the operation that last used it
  };
  // The reading for `key`, begun when none is kept; readings of another
  // holder or of an index since changed are dropped, as they can serve no
  // scope again.
  std::shared_ptr<Reading> reading(ReadingKey key, const std::shared_ptr<const void>& holder);
  // Drops the readings of the index `index`, about to change in place.
  void drop_readings_of(const vlog_semantic::workspace::IndexBuilder* index);
  std::vector<KeptReading> readings_;
  Built built_;
};

// The project an operation works on, as the caller holds it.
struct Project {
  // The sources, path and text (with its hash when known); borrowed, so they
  // must outlive the scope.
  std::span<const FileText> sources;
  // The caller's index builder, if it keeps one (else the cache's, if it was
  // given one): its index serves the scope whenever it was built over
  // exactly these texts.
  const vlog_semantic::workspace::IndexBuilder* index = nullptr;
  // Keeps what unchanged files cost between operations; the cache must
  // outlive the scope and serve no other scope meanwhile.
  Cache* cache = nullptr;
  // Files outside the project that its sources include (their text is
  // pasted where the directive stands): never edited, so a name they spell
  // cannot be renamed. Borrowed, as the sources are.
  std::span<const FileText> outside = {};
  // Macros the project's build defines before its first source (a file
  // list's `+define+`), as definitions: found by every lookup of a macro's
  // definitions, and read as any other. Borrowed, as the sources are.
  std::span<const vlog_parser::defines::Define> predefined = {};
  // Whether the build may define macros besides (an option of its file list
  // that tarvek skips): a macro nothing of the project defines is then not
  // known to be undefined.
  bool more_predefined = false;
  // The folders the project's build searches for included files (a file
  // list's `+incdir+`), in order. Borrowed, as the sources are.
  std::span<const std::string> include_dirs = {};
  // The files the build compiles one after another as one unit (a file
  // list's files, in its order): what a `define or `undef of one leaves in
  // force holds in those after it. Borrowed, as the sources are.
  std::span<const std::string> compile_order = {};
  // The folders a tool may be run from to build the project (its roots,
  // the file list's folder), which some tools search for included files
  // first. Borrowed, as the sources are.
  std::span<const std::string> working_folders = {};
  // The files the project's file list names that are not there: the build
  // compiles them, so they may read or declare any name, and no edit across
  // the project can be proved (check::listed_missing). Borrowed, as the
  // sources are.
  std::span<const tarvek_core::filelist::Missing> missing_files = {};
  // With a cache: what holds the sources' texts, the predefined macros and
  // the folders and order above, one object for as long as none of them
  // changes. Scopes over the same holder, index, outside headers and
  // settings share what they read of the project (the pastes of each file,
  // the macros that paste, the include search, the directives read in
  // place, what the unit carries), kept in the cache while the holder lives
  // there; without one each scope reads its own.
  std::shared_ptr<const void> holder = {};
};

// A name that `source` declares again in the arms of its own conditions,
// in any body (its analysis reads the later ones as uses of the first):
// the declarations in text order, the first the analysis's own symbol,
// each later one as the arm read alone holds it; the other uses of the
// name, each with the declaration it means; and the one that the design
// compiles, which the other files see. A use the design compiles means
// the first declaration compiled; one it leaves out, or where none is,
// the first, as the file reads. Scope::arm_group answers none where the
// name is declared once, or in a header (its arms are read where it is
// pasted); it reads each symbol once, valid while the scope lives.
struct ArmGroup {
  // What meant_at answers for a place the design compiles where it
  // compiles none of the declarations: the name means what it means
  // around them (Scope::arm_binding).
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<const vlog_semantic::model::Symbol*> declared;
  std::vector<std::pair<TextRange, std::size_t>> uses;
  std::size_t compiled = 0;
  Arms arms;  // the file's, as the design compiles it
  // The declaration that the place at `offset` means: one of the
  // declarations, a use, or a use the analysis does not list (a name in a
  // macro's arguments), read as a use; kNone for a use that means none.
  std::size_t meant_at(std::uint32_t offset) const;
  // Whether the design compiles none of the declarations, so that a use it
  // may compile outside their arms means none (kNone).
  bool none_compiled = false;
};

// What a name that the analysis of a source binds to one of the source's
// own declarations means at a use, where each declaration of that name
// (one, or one per arm, ArmGroup) stands in an arm of the source's own
// conditions that the design leaves out or that no one can decide, while
// the use stands outside those arms: the compiler reads the name there as
// though those declarations were not written (an imported name, one of a
// body around, or nothing).
struct ArmBinding {
  enum class Kind : std::uint8_t {
    Stands,     // the analysis's reading holds: a declaration is compiled, or the use stands in its arm or is
                // left out
    Beyond,     // every declaration is left out: the name means `meant`
    Undecided,  // no one can tell whether a declaration is compiled, or what the name means without them
  };
  Kind kind = Kind::Stands;
  // What the name means with those arms left out: a source and its
  // symbol; none where nothing declares it there, or where tarvek cannot
  // tell (`told`).
  std::optional<std::pair<std::uint32_t, vlog_semantic::model::SymbolId>> meant;
  bool told = true;
  // The arms that hold the declarations, each its text from past its
  // directive to the next directive of its condition.
  std::vector<TextRange> arms;
  // Undecided: where the declaration tarvek cannot tell about is named.
  std::uint32_t declared = 0;
};

// The model of `text` with `arms` blanked, newlines kept so that every
// offset is the text's: as the compiler reads it where those arms are left
// out.
std::shared_ptr<const vlog_semantic::Semantics> model_without_arms(std::string_view text,
                                                                   std::span<const TextRange> arms);

class Scope {
  friend struct Reading;

 public:
  // The scope over the project's sources, sorted by path component by
  // component, of equal paths the first. With a cache, unchanged files reuse
  // what an earlier scope made of them.
  static Scope build(const Project& project);
  // The same over (path, text) pairs, borrowed.
  static Scope build(std::span<const Source> sources, Cache* cache = nullptr);

  Scope(Scope&&) noexcept;
  Scope& operator=(Scope&&) noexcept;
  ~Scope();

  std::span<const FileText> sources() const { return sources_; }
  // The project's files outside it that its sources include, as given.
  std::span<const FileText> outside() const { return outside_; }
  // The macros defined before the first source, as given.
  std::span<const vlog_parser::defines::Define> predefined() const { return predefined_; }
  // Whether the build may define macros besides, as given.
  bool more_predefined() const { return more_predefined_; }
  // The include folders of the project's build, as given.
  std::span<const std::string> include_dirs() const { return include_dirs_; }
  // The folders a tool may be run from, as given.
  std::span<const std::string> working_folders() const { return working_folders_; }
  // The files the build compiles as one unit, in its order, as given.
  std::span<const std::string> compile_order() const { return compile_order_; }
  // The `define and `undef directives of the files outside the project, in
  // their order, read the first time they are asked for.
  std::span<const vlog_parser::defines::Define> outside_defines();
  // What the directives of the sources, of the headers outside the project
  // and of the build say of each macro (ProjectDefines), read from the texts
  // that define or undefine one; kept in the cache for the project as it
  // stands, and each source's directives for its text. Valid while the
  // scope lives.
  const ProjectDefines& project_defines();
  // The arms of a source's text, whose tokens are `tokens`, as the design
  // compiles it: what the files compiled before it in its unit leave
  // defined counts there. Read from the project's defines.
  Arms arms(std::uint32_t source, std::span<const vlog_parser::token::Token> tokens);
  const WorkspaceIndex& index() const;
  // One entry per source: the file id under which the index lists its path.
  std::span<const std::optional<FileId>> file_ids() const { return file_ids_; }

  // The analysis of a source, made on first request; null only for an index
  // past the sources. Valid while the scope lives.
  const Analysis* analysis(std::uint32_t source);
  // The analysis already made for a source, or null; never analyses.
  const Analysis* cached(std::uint32_t source) const;
  // The tokens of a source, lexed once per text and kept in the cache; null
  // when the text does not lex or the index is past the sources. Valid while
  // the scope lives.
  const vlog_parser::lexer::TokenList* tokens(std::uint32_t source);
  // The tolerant parses of `sources` (source indices), in their order, made
  // side by side on `pool` for the texts the cache does not keep yet, and
  // kept there. Null for an index past the sources.
  std::vector<std::shared_ptr<const Parsed>> parses(std::span<const std::uint32_t> sources,
                                                    support::WorkerPool* pool);
  // The first source whose path equals `path` component by component.
  std::optional<std::uint32_t> index_of(std::string_view path) const;
  // Whether a source is also one of the files outside the project (a header
  // the editor has open is read as a source too): it must not be edited.
  bool is_outside(std::uint32_t source) const;

  // The files an include directive pastes, and where a header is pasted.
  // A file is a source, or a file outside the project numbered on from the
  // sources (sources().size() + its place in outside()).

  // The path and the text of a file.
  std::string_view path_of(std::uint32_t file) const;
  std::string_view text_of(std::uint32_t file) const;
  // The tokens of a file: a source's as `tokens` keeps them, a file outside
  // the project's lexed once per scope. Null when the text does not lex.
  const vlog_parser::lexer::TokenList* file_tokens(std::uint32_t file);
  // The files that the include directive `directive` (its token's text) of
  // `file` may paste: every one of the scope's files that the include search
  // finds (tarvek_core::include_search, beside `file` for a quoted name,
  // along the include folders, in the working folders), the one most tools
  // take first; where it finds none, every file but `file` whose final
  // component is the one named, since an include folder the build passes
  // and tarvek was not given may reach any of them. Empty for a file named
  // through a macro, or that no file of the scope may be.
  std::vector<std::uint32_t> every_included(std::uint32_t file, std::string_view directive);
  // What a body that holds the directive reads: the first of those the
  // search finds, the file most tools take (every_included where it finds
  // none).
  std::vector<std::uint32_t> included(std::uint32_t file, std::string_view directive);
  // An include directive that may paste more than one file of the scope.
  struct AmbiguousInclude {
    std::uint32_t file = 0;              // the including file
    std::uint32_t offset = 0;            // where the directive starts
    std::vector<std::uint32_t> headers;  // two or more, beside the includer first
  };
  // The include directives of the scope's files that may paste `header` and
  // another of its files: tools look beside the including file, in the
  // folder they run from and along the include folders, each in an order of
  // its own, so no one reading of such a directive holds for all of them.
  // In file order, each file's by offset.
  std::vector<AmbiguousInclude> ambiguous_includes(std::uint32_t header);
  // The files that the include directives of `file` standing in `range`
  // (all of them, without one) paste, then those that these include,
  // however deep; each once, in the order reached, `file` itself only
  // through a cycle.
  std::vector<std::uint32_t> pasted_into(std::uint32_t file, std::optional<TextRange> range = std::nullopt);
  // A class's or a package's body: its source and its scope there.
  using Body = std::pair<std::uint32_t, vlog_semantic::model::ScopeId>;
  // An include directive: the file that holds it and where it starts; of
  // the headers one macro's invocation pastes there, the `nth`, which is
  // read after what those before it define.
  struct PasteSite {
    std::uint32_t file = 0;
    std::uint32_t offset = 0;
    std::uint32_t nth = 0;
    friend auto operator<=>(const PasteSite&, const PasteSite&) = default;
  };
  // A header as one body reads it: the header and the directives that paste
  // it there, the body's own first, then each at the top of the header the
  // one before it pastes.
  struct Paste {
    std::uint32_t header = 0;
    std::vector<PasteSite> chain;
  };
  // The sources (never files outside the project) whose top declarations
  // belong to the body `body`: the headers that the include directives
  // standing directly in it paste, then those that the include directives
  // at the top of these paste, however deep; each once per directive.
  // Valid while the scope lives.
  const std::vector<Paste>& pasted_at_top(Body body);
  // The arm the byte `offset` of a header stands in where `paste` pastes
  // it: decided by the defines in force at its directive (what the texts
  // compiled before the body's file leave, that file's directives above the
  // directive with the headers it pasted there read in their place, those
  // of each header on the chain above its next directive) and then by the
  // header's own. Read once per paste and kept while the scope lives.
  Arm pasted_arm(const Paste& paste, std::uint32_t offset);
  // The declaration named `name` at the top of the header of `paste`, as the
  // compiler reads the header there: none where its arm is left out. One in
  // an arm left undecided there is answered, and its paste is kept for
  // undecided_pastes.
  std::optional<std::pair<std::uint32_t, vlog_semantic::model::SymbolId>> declared_in_paste(
      const Paste& paste, std::string_view name);
  // A declaration a lookup answered whose arm where it is pasted is
  // undecided: the body's include directive that pastes it, and where the
  // header declares the name so.
  struct UndecidedPaste {
    PasteSite site;
    std::uint32_t header = 0;
    std::uint32_t offset = 0;
    friend bool operator==(const UndecidedPaste&, const UndecidedPaste&) = default;
  };
  // Those met by the lookups of `name` so far, in the order met. Valid until
  // the next lookup.
  std::span<const UndecidedPaste> undecided_pastes(std::string_view name) const;
  // The declaration the compiler reads for `located`: where the lookup that
  // answered it found its header pasted with another arm compiled, one that
  // declares the name again (a header may declare it once in each arm),
  // that declaration; else the located symbol. Valid while the scope lives.
  const vlog_semantic::model::Symbol& compiled_symbol(const Located& located);
  // The names of the declarations of `located` that the lookup that
  // answered it found in arms left out where their header is pasted: no
  // places of the name there.
  std::span<const TextRange> left_out(const Located& located) const;
  // The declaration that the name at `range` of the top of `source` makes
  // itself where the file's analysis reads it as a use of an earlier
  // declaration of `name`: the arm of a condition holding it, read alone,
  // declares the name there (a header may declare it once in each arm).
  // Null otherwise; valid while the scope lives.
  const vlog_semantic::model::Symbol* declaration_in_arm(std::uint32_t source, TextRange range,
                                                         std::string_view name) {
    return declared_again(source, range, name);
  }
  // The group of `symbol` in the arms of `source`'s own conditions (ArmGroup).
  const ArmGroup* arm_group(std::uint32_t source, vlog_semantic::model::SymbolId symbol);
  // What the name at `use` of `source`, which the source's analysis binds
  // to its own `symbol`, means where the design compiles it (ArmBinding).
  // A source pasted as a header stands (its arms are read where it is
  // pasted).
  ArmBinding arm_binding(std::uint32_t source, vlog_semantic::model::SymbolId symbol, TextRange use);
  // Why a rename or a search cannot tell what the name at `use` of `source`
  // means, for an Undecided binding.
  std::string undecided_binding(std::uint32_t source, const ArmBinding& binding, TextRange use,
                                std::string_view name);
  // The model of `source`'s text with `arms` blanked (newlines kept, so that
  // every offset is the text's), as the compiler reads it where those arms
  // are left out; kept for the text.
  std::shared_ptr<const vlog_semantic::Semantics> without_arms(std::uint32_t source,
                                                               std::span<const TextRange> arms);
  // Whether a directive that opens, turns or closes an arm stands between
  // the name of `symbol` and `use` in the same body of `text`, so that the
  // use may declare the name again: read from the text alone, so that
  // nearly every name costs no arms.
  static bool may_declare_again(std::string_view text, const vlog_semantic::model::Symbol& symbol,
                                const vlog_semantic::model::Reference& use);
  // How many of the files' own directives the readings of pasted headers
  // have read so far, each with what it pastes: what a cost test counts.
  std::uint64_t directives_read_in_place() const { return read_in_place_; }
  // How many directives the readings of pastes' arms have read so far, those
  // that reach a paste and the header's own: what a cost test counts.
  std::uint64_t arm_directives_read() const { return arm_directives_read_; }
  // Where the text of `header` stands: each include directive that pastes
  // it, as (file, directive start), then, for each that stands at the top of
  // its file, those that paste that file, however far up; each once, the
  // nearest first. A file outside the project counts as read at its top.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pasting(std::uint32_t header);
  // How many include directives the searches for what pastes a header, and
  // for the locals a body pastes, have read so far: what a cost test counts.
  std::uint64_t includes_read() const { return includes_read_; }
  // How many scopes the lookups of the scope around a place have read so
  // far, each reading every scope of its file: what a cost test counts.
  std::uint64_t scopes_read() const { return scopes_read_; }
  // How many times a name was looked for among the macros that paste a
  // header so far: each word after a backtick in a text whose pastes are
  // listed (pastes_of), each definition met while gathering those macros.
  // What a cost test counts.
  std::uint64_t macro_names_sought() const { return macro_names_sought_; }
  // The class and package bodies whose top declarations include those at
  // the top of the source `header`, as pasted_at_top reads them.
  std::vector<Body> pasting_bodies(std::uint32_t header);
  // What the reference `ref` of a source names where its analysis and the
  // index leave it open, read where headers are pasted: for a path to a
  // package's member, a declaration at the top of a header pasted into that
  // package (or one it exports the name from); for a path to a member of a
  // package's class (`p::c::m`), that class's (package_class_member); for
  // an unresolved name, one at the top of a header pasted into a class or
  // package around it, or, at the top of a header, the declaration that
  // each class or package pasting it (its body or its headers) holds, the
  // same in all. None otherwise, or where two declarations answer.
  std::optional<std::pair<std::uint32_t, vlog_semantic::model::SymbolId>> pasted_declaration(
      std::uint32_t source, std::uint32_t ref);
  // The members `name` of the class `written` names as `p::c`: of each class
  // `c` that the package `p` declares, in its file or at the top of a header
  // it pastes, as a lookup in that class reads it (member_in). Each once;
  // none where no such class declares or inherits it.
  std::vector<std::pair<std::uint32_t, vlog_semantic::model::SymbolId>> package_class_member(
      std::string_view written, std::string_view name);
  // Whether the located declaration stands at the top of a header pasted
  // into a class or a package, or in a class's or package's body that
  // pastes a header.
  bool pasted_member(const Located& located);
  // The member `name` of a class, as every lookup in or below it finds it:
  // declared in its body, else at the top of a header pasted there (the
  // first that declares it, as pasted_at_top orders them); none otherwise.
  std::optional<std::pair<std::uint32_t, vlog_semantic::model::SymbolId>> class_member(Body cls,
                                                                                       std::string_view name);
  // The declaration named `name` at the top of a source, whatever arm it
  // stands in (declared_in_paste reads a pasted one).
  std::optional<std::pair<std::uint32_t, vlog_semantic::model::SymbolId>> declared_at_top(
      std::uint32_t source, std::string_view name);

  // The semantic model of `text` standing at `path`, from the cache when that
  // text was analysed before; `keep` stores a new one there (texts that are
  // only tried, such as edited ones, should not push out the sources' own).
  std::shared_ptr<const vlog_semantic::Semantics> semantics_of(std::string_view path, std::string_view text,
                                                               bool keep = true);

  // The scope's index as it stands with each edited source's text replaced,
  // given as (path, the model of its new text); nothing of the index is
  // copied. Paths that are not sources are ignored. The models are read side
  // by side on `pool` when one is given. Valid while the scope lives.
  vlog_semantic::workspace::IndexOverlay edited_index(
      std::span<const std::pair<std::string_view, const vlog_semantic::Semantics*>> edited,
      support::WorkerPool* pool = nullptr) const;

  // The declaration under byte `offset` of the file at `path`, or a refusal.
  // A name in the arguments of a macro invocation is resolved where the
  // invocation stands.
  Refusable<Located> locate(std::string_view path, std::uint32_t offset);
  // Checks a declaration found for the occurrence `range`.
  Refusable<Located> declaration(std::uint32_t source, vlog_semantic::model::SymbolId symbol,
                                 TextRange range);
  // The declaration that the reference `ref` of a source, which its analysis
  // leaves to the base of its class, names: the member of the nearest class
  // up the base chain that declares it, else what the name means outside the
  // class, as anywhere else; a refusal naming the base it cannot follow.
  Refusable<Located> inherited_declaration(std::uint32_t source, std::uint32_t ref);

  // A class: the source that declares it and its body there.
  using ClassBody = std::pair<std::uint32_t, vlog_semantic::model::ScopeId>;
  // A declaration: its source and its symbol there.
  using Declared = std::pair<std::uint32_t, vlog_semantic::model::SymbolId>;
  // The member `name` of the nearest class above `cls` in its chain of bases
  // (not `cls` itself), none when the chain ends without one; a refusal
  // naming the base that cannot be followed (not indexed, declared twice, no
  // class, or a chain that comes back to a class it met). Every class met
  // keeps the answer for the scope's later lookups of the name, so that the
  // uses of a long chain cost one step per class in all.
  // A class declares what its body and the headers pasted there declare
  // (class_member), and so hides a base's member for the classes below.
  Refusable<std::optional<Declared>> member_above(ClassBody cls, std::string_view name);
  // The member `name` that a bare use in `cls` names, of the class itself
  // (class_member) or else member_above's.
  Refusable<std::optional<Declared>> member_in(ClassBody cls, std::string_view name);
  // The member that the reference `ref` of a source, left to the bases of
  // its class `cls` (inheriting_class), names: member_in's, or
  // member_above's after `super.`.
  Refusable<std::optional<Declared>> member_seen(std::uint32_t source, std::uint32_t ref, ClassBody cls);
  // The classes of the chain above `cls`, from its base up, that the lookup
  // of `name` reads: up to the one that declares it, or to the end of the
  // chain; a refusal where `member_above` refuses. The same walk answers both.
  Refusable<std::vector<ClassBody>> bases_read(ClassBody cls, std::string_view name);
  // The class whose chain a use's name is looked up through, where the
  // file's analysis may not have read it all: the class of a use left to its
  // bases (inheriting_class), or of a bare use (or after `this.`) that the
  // analysis resolved to a member of another class or to a name outside the
  // class, in a file that pastes a header. None otherwise.
  std::optional<ClassBody> chain_class(std::uint32_t source, std::uint32_t ref);
  // What hides whatever the analysis of a source resolves the reference
  // `ref` to, where a header it does not read declares the name nearer the
  // use: one pasted into a body around the use before it (pasted_local), for
  // a use of any resolution; for one it resolves within its file, where the
  // class the use stands in, or a base of the file on the way to the
  // declaration, pastes a header that declares the name, the header's
  // member. None where nothing hides it, and for a name written after
  // `super.`; for one written after a handle (`h.x`), handle_member's; for
  // one written after a class name and `::`, scoped_member's.
  std::optional<Declared> hidden_by_pasted(std::uint32_t source, std::uint32_t ref);
  // The member that the reference `ref` of a source, read through a handle
  // (`h.m`, `h.m()`), names in the class the handle's type names, as the
  // scope reads that name where the handle is declared (a class a header
  // pasted nearer declares hides an imported one of that name, as for any
  // bare name; through each typedef on the way, read where the typedef is
  // declared; a class an imported package pastes too), the same class type
  // definition answers: that class's member as every lookup in it reads it
  // (member_in). Where the index lists the member under several classes of
  // one name (two packages each declare the class), the class the type's
  // name leads to through the index (indexed_one) decides. None where
  // nothing pasted hides the handle or its class and the index lists one
  // member (the analysis and the index read the same class), or where that
  // class declares no such member.
  std::optional<Declared> handle_member(std::uint32_t source, std::uint32_t ref);
  // The member that the reference `ref` of a source, written after a class
  // name and `::` (`c::s()`, `p::c::s()`), names where the index lists
  // several members under that class name: in the class an import around
  // the use brings from a package that pastes it (imported_pasted), else
  // the one the class's name written before `::` names (indexed_one), that
  // class's member as member_in reads it. None otherwise.
  std::optional<Declared> scoped_member(std::uint32_t source, std::uint32_t ref);
  // The one declaration the reference `ref` of a source names: the
  // source's own symbol, or the one indexed definition it resolves to. None
  // where the index lists several or none.
  std::optional<Declared> indexed_one(std::uint32_t source, std::uint32_t ref);
  // What an import of a body around the use, from the scope `from` of a
  // source outward, brings of `name` from a header pasted at the top of its
  // package: the first body that declares the name or imports it decides.
  // None where that body declares it or its imports bring none, or several.
  std::optional<Declared> imported_pasted(std::uint32_t source, vlog_semantic::model::ScopeId from,
                                          std::string_view name);
  // The nearest declaration of a bare `name` used at byte `before` of a
  // source in the scope `from`, on one walk outward through the bodies
  // around it: in each, its own declaration of the name, else the first
  // header pasted there before the use that declares it at its top (or one
  // it pastes at its top, however deep), which `pasted` tells; in a class,
  // a member a header pasted there declares. The walk ends, answering none,
  // at a body that imports the name, at a class with a base (whose chain the
  // class lookups read), at `declared_too` (a body that will declare the
  // name too), and in a file that pastes nothing: the file's analysis
  // answers there alone.
  struct Nearest {
    Declared declared;
    bool pasted = false;
  };
  std::optional<Nearest> nearest_local(
      std::uint32_t source, vlog_semantic::model::ScopeId from, std::uint32_t before, std::string_view name,
      std::optional<vlog_semantic::model::ScopeId> declared_too = std::nullopt);
  // nearest_local's answer where a header pasted it: a local of the body
  // that pastes it, which a name used there after the directive means. None
  // where the nearest declaration is a body's own or none.
  std::optional<Declared> pasted_local(
      std::uint32_t source, vlog_semantic::model::ScopeId from, std::uint32_t before, std::string_view name,
      std::optional<vlog_semantic::model::ScopeId> declared_too = std::nullopt);
  // A place of a file that pastes a header: an include directive, or the
  // invocation of a macro whose definition writes one (or invokes a macro
  // that does, however deep), which pastes the header where it stands.
  struct PasteDirective {
    std::uint32_t start = 0;     // the directive's or the invocation's backtick
    std::string_view directive;  // the include directive, in the file or in a definition
    // Whether the invocation pastes a header tarvek cannot name: its
    // definition's include names the file through a macro or a parameter,
    // or the macro's definitions paste different headers.
    bool unnamed = false;
    bool by_macro = false;  // an invocation rather than a directive of the file
    std::uint32_t nth = 0;  // of the headers pasted at `start`, in their order
    // The `program` body it stands in (unread_bodies), empty elsewhere: what
    // it pastes declares in that program only, which the analysis reads as
    // the compilation unit.
    TextRange program{};
  };
  // The pastes of a file, in text order, each invocation once per header it
  // pastes; found once per scope. A file whose text spells no include and
  // invokes no macro that pastes one is not lexed. What an invocation pastes
  // is what the definition of its macro in force there writes (in_force_at).
  const std::vector<PasteDirective>& pastes_of(std::uint32_t file);
  // The invocations whose pasted header tarvek cannot name that the lookups
  // of `name` met in a body before a use (pasted_local), in the order met.
  std::span<const PasteSite> unnamed_pastes(std::string_view name) const;
  // Where the text of the source `header` is pasted into a body that holds
  // declarations of its own (a module, interface, package, subroutine or
  // block), directly or through the top of other headers: each
  // such body (its source and scope) with where its directive starts.
  std::vector<std::pair<Body, std::uint32_t>> pasted_into_bodies(std::uint32_t header);
  // The reference's class, whose chain of bases its name is left to: none
  // for a reference that is not left to one.
  std::optional<ClassBody> inheriting_class(std::uint32_t source, std::uint32_t ref);
  // Whether a declaration is a member of a class, which a class below it
  // inherits.
  bool is_class_member(Declared declared);
  // What a reference left to the bases of its class means outside the class:
  // the declaration, none when nothing indexed declares it; a refusal when
  // several files do.
  Refusable<std::optional<Declared>> outside_meaning(std::uint32_t source, std::uint32_t ref);

  // Whether nothing outside the declaring file can name the located
  // declaration: an automatic variable or argument (a loop variable, a
  // variable or argument of an automatic subroutine or a class's method),
  // which no hierarchical name reaches and the index does not list, in a
  // file that includes nothing, invokes only its own macros and that no
  // other source includes; an argument, besides, whose name no other source
  // binds by name in a call. Such a name needs no other file of the project.
  bool is_local(const Located& located);

  // Every place in the sources that names the located declaration, per
  // source that contains its name, in source order.
  // A use whose chain of bases cannot be followed may be the declaration:
  // refused, unless `guess` (a search that only shows places, never edits
  // them) counts it as what its name means outside its class.
  Refusable<Occurrences> collect_occurrences(const Located& located, bool guess = false);
  // The sources whose text contains `part`, ascending. With a cache of the
  // caller's, found in its index of each source's words, which reads only
  // the texts it has not read before; else by reading every text.
  std::vector<std::uint32_t> holding(std::string_view part);
  // The sources that may hold `word` as a whole word, ascending: one
  // look-up in the cache's index of words, however many words it holds;
  // without a cache of the caller's, those that `holding` finds for the
  // first questions, the index made past them.
  std::vector<std::uint32_t> holding_word(std::string_view word);
  // The sources that hold one of `words` as a whole word, ascending, found
  // as `holding` finds them, in one pass however many the words are.
  std::vector<std::uint32_t> holding_any(std::span<const std::string> words);
  // How many texts the scope has read the words of so far, for holding_any
  // or for the index of words: what a cost test counts.
  std::uint64_t texts_worded() const { return texts_worded_; }
  // The sources whose text spells a file name, found through the index of words.
  std::vector<std::uint32_t> spelling_file_name(const std::string& name);

  // The sources whose text passes `test`, ascending; the texts are tested
  // side by side on `pool` when one is given, so `test` must be safe to call
  // from several threads. The answers are kept per text under `key`, which
  // must name the test and what it looks for, and a later scope of the cache
  // tests again only the texts that changed.
  std::vector<std::uint32_t> passing(std::string_view key, const std::function<bool(std::string_view)>& test,
                                     support::WorkerPool* pool);

  // The sources (past them, the outside headers, counted on from them) that
  // `find` answers, kept in the cache under `key` for this index, these
  // outside headers, predefined macros and include folders: a later scope over the same
  // project does not ask `find` again. `key` must name what `find` looks for.
  std::vector<std::uint32_t> project_sources(std::string_view key,
                                             const std::function<std::vector<std::uint32_t>()>& find);

  // The threads the scope's cache was given for reading texts, or null.
  support::WorkerPool* pool() const { return cache_->pool_; }

  // The macro definitions of the scope's index, by name and by the words
  // they spell; made once per index and kept in the cache. Valid while the
  // scope lives.
  const MacroIndex& macros();

  // What a source may paste (pasted_by), read once per text and kept in the
  // cache.
  const Pasted& pasted(std::uint32_t source);

  // The macro directives of a source that define, undefine or use `name`.
  std::vector<DefineSite> define_sites(std::uint32_t source, std::string_view name) const;
  // The macro invocations of a source whose arguments spell `name`.
  static std::vector<ArgumentSite> macro_argument_sites(std::span<const FileText> sources,
                                                        std::uint32_t source, std::string_view name);
  // The same, from the source's tokens as the scope keeps them.
  std::vector<ArgumentSite> macro_argument_sites(std::uint32_t source, std::string_view name);

  // One edit per distinct non-empty range of a source, each replacing a
  // spelling of `old_name` by `new_name`, sorted by (start, end); a refusal
  // when a range does not spell the old name or two ranges overlap.
  Refusable<std::vector<TextEdit>> edits_from_spans(std::uint32_t source, std::span<const TextRange> ranges,
                                                    std::string_view old_name,
                                                    std::string_view new_name) const;

 private:
  Scope() = default;
  void arrange(std::span<const FileText> given);
  void choose_index(const vlog_semantic::workspace::IndexBuilder* given);
  void find_file_ids();
  void share_reading(const Project& project);
  bool included_elsewhere(std::uint32_t source);
  std::unordered_map<std::uint32_t, bool> included_elsewhere_;  // its answers, by source
  // The cache's index of the sources' words, read first when it was not.
  const WordIndex& words();
  // A hash of the outside headers and the predefined macros, which answers
  // kept for the project as it stands depend on besides the index.
  std::uint64_t around() const;
  bool bound_elsewhere(const Located& located);
  // The cache's entry for a source's path, emptied when it was made for
  // another text, and marked used by this operation.
  Cache::Entry& entry_of(std::uint32_t source);
  std::shared_ptr<const vlog_semantic::Semantics> semantics_of(const FileText& file);
  std::shared_ptr<const vlog_semantic::Semantics> semantics_of(std::string_view path, std::string_view text,
                                                               std::uint64_t hash, bool keep);
  Refusable<Located> argument_declaration(std::uint32_t source, const vlog_parser::token::Token& use,
                                          std::uint32_t offset);
  // The declaration that the name at `use` of `source`, which the source's
  // analysis binds to its own `symbol`, means where the design compiles it
  // (arm_binding); a refusal where no one can tell.
  Refusable<Located> bound_in_arms(std::uint32_t source, vlog_semantic::model::SymbolId symbol, TextRange use,
                                   const std::string& name);
  // What the name at `use`, written in the arguments of one of `source`'s
  // macro invocations, means where the invocation stands in `without` (the
  // source's text read with some arms blanked); none where `use` is not such
  // a name.
  std::optional<Resolved> argument_without_arms(std::uint32_t source, const vlog_semantic::Semantics& without,
                                                TextRange use);
  Refusable<Located> indexed_declaration(const vlog_semantic::workspace::Def& def, const std::string& name,
                                         TextRange range);
  // The symbol that an indexed definition declares: its source and its id there.
  std::optional<std::pair<std::uint32_t, vlog_semantic::model::SymbolId>> indexed_symbol(
      const vlog_semantic::workspace::Def& def);
  // What the reference `ref` of a source names through the index's definitions.
  Refusable<Located> outward_declaration(std::uint32_t source, std::uint32_t ref);
  // The source and the body of the class that the class with the body `body`
  // of a source extends; a refusal for `name` when it cannot be followed.
  // Read once per class and kept.
  Refusable<ClassBody> base_class(std::uint32_t source, vlog_semantic::model::ScopeId body,
                                  std::string_view name);
  Refusable<ClassBody> read_base_class(std::uint32_t source, vlog_semantic::model::ScopeId body);

  // The files of the scope by their normalised paths, the first of equal
  // ones, and by their final components; read when first asked for.
  void read_file_names();
  // The files of the scope an include directive of `file` may paste, as the
  // include search finds them (see included).
  std::vector<std::uint32_t> searched(std::uint32_t file, std::string_view directive);
  // Every file but `file` whose final component the directive names: what
  // an include folder the build passes and tarvek was not given may reach.
  std::vector<std::uint32_t> named_alike(std::uint32_t file, std::string_view directive) const;
  // The top declarations named `name` of the headers pasted at the top of
  // the packages named `package`, or of one they export it from.
  // The indices of a file's include directives among its tokens, found once.
  const std::vector<std::uint32_t>& include_tokens(std::uint32_t file);
  // The include directives of the scope's files that name a file `name`
  // (a final component) and may paste more than one of its files.
  std::vector<AmbiguousInclude> ambiguous_named(const std::string& name);
  std::vector<std::pair<std::uint32_t, vlog_semantic::model::SymbolId>> package_pasted(
      std::string_view package, std::string_view name);

  std::vector<FileText> sources_;
  std::span<const FileText> outside_;
  std::span<const std::string> include_dirs_;
  std::span<const std::string> working_folders_;
  // A file's directives as the arms read them (directives_of), with its
  // include directives read in place of the headers they paste (offsets
  // dropped), for the reading of pasted headers; each kept once read.
  const Directives& own_directives(std::uint32_t file);
  const Directives& pasted_directives(std::uint32_t file);
  // Keeps an undecided declaration of `name` at byte `offset` of a paste's header.
  void undecided(const Paste& paste, std::string_view name, std::uint32_t offset);
  // Where `paste` pastes its header, whether the header declares `name`,
  // whose first declaration at its top is `first`: Active where an arm the
  // compiler reads there declares it (or a condition each of whose arms
  // declares it is compiled there), `offset` the name of that declaration;
  // Undecided where tarvek cannot tell, `offset` where it cannot; Inactive
  // where every arm declaring it is left out.
  struct LiveDeclaration {
    Arm arm = Arm::Inactive;
    std::uint32_t offset = 0;
    // Active at a place other than the first: that declaration, as
    // declared_again holds it.
    const vlog_semantic::model::Symbol* again = nullptr;
    // Active: the names of the declarations in arms left out there.
    std::vector<TextRange> left_out;
  };
  LiveDeclaration live_declaration(const Paste& paste,
                                   const std::pair<std::uint32_t, vlog_semantic::model::SymbolId>& first,
                                   std::string_view name);
  // Where the use `use` at the top of `header`, which its analysis reads as
  // a use of an earlier declaration of `name`, declares the name again (the
  // arm of a condition that holds it, read alone, declares it there): that
  // declaration, valid while the scope lives; else null.
  const vlog_semantic::model::Symbol* declared_again(std::uint32_t header, vlog_parser::span::TextRange use,
                                                     std::string_view name);
  // The port that the name at `use` of `source` declares again in its own
  // arm of a condition of an ANSI port list, which reads as no declaration
  // alone: read with the condition's other arms blanked. Null otherwise;
  // valid while the scope lives.
  const vlog_semantic::model::Symbol* port_in_arm(std::uint32_t source, TextRange use, std::string_view name);
  // The uses at the top of `header` of its declaration `symbol`, as its
  // analysis reads them; read once per header.
  const std::vector<TextRange>& uses_at_top(std::uint32_t header, vlog_semantic::model::SymbolId symbol);
  // Those of `file` that start before byte `before`, read so; `starts`, when
  // given, gets where the reading of each of its own directives begins.
  Directives read_in_place(std::uint32_t file, std::uint32_t before,
                           std::vector<std::size_t>* starts = nullptr);
  std::uint64_t read_in_place_ = 0;  // own directives read in place, over all readings
  // The directives that reach an include directive, read as above: a prefix
  // of its file's whole reading, made once per file however many of its
  // directives paste headers.
  std::span<const Directive> reaching(const PasteSite& site);
  // Where the reading of those directives stands at the include directive
  // `site`, read with `before` (which must be the same for every site of a
  // file): carried on from the site asked about before in its file.
  ArmsReading reading_to(const PasteSite& site, const Arms::Before& before);
  struct Reaching {
    ArmsReading reading;
    std::size_t read = 0;  // the directives of the file's reading in place it has read
  };
  // The scope each paste of a source (pastes_of, by index) stands in, as
  // scope_at answers it, found once per source.
  const std::vector<vlog_semantic::model::ScopeId>& include_scopes(std::uint32_t source);
  // The indices of a source's pastes (pastes_of) ordered by the scope each
  // stands in (include_scopes), in text order within one: found once per
  // source, so that a body's lookup reads its own pastes alone.
  const std::vector<std::uint32_t>& pastes_by_scope(std::uint32_t source);
  // A body's pastes (their places in pastes_by_scope), found once per body:
  // by each name declared at the top of a header one pastes (or of a header
  // that one pastes at its top), and those whose header none names, so that
  // a lookup reads only the pastes that may declare its name.
  struct BodyPastes {
    std::unordered_map<std::string, std::vector<std::uint32_t>> declaring;  // ascending
    std::vector<std::uint32_t> unnamed;                                     // ascending
    // Unnamed pastes at the top of the headers each paste reads, by the
    // paste (ascending).
    std::vector<std::pair<std::uint32_t, PasteSite>> unnamed_inside;
  };
  const BodyPastes& body_pastes(std::uint32_t source, vlog_semantic::model::ScopeId body);
  // The first declaration of `name` that a header pasted directly into the
  // body `body` of a source before byte `before` declares (nearest_local).
  std::optional<Declared> pasted_in(std::uint32_t source, vlog_semantic::model::ScopeId body,
                                    std::uint32_t before, std::string_view name);
  // Whether an import of the body `body` of a source brings `name`.
  bool imports_name(std::uint32_t source, vlog_semantic::model::ScopeId body, std::string_view name);
  // The scope the paste of `file` starting at `at` (one of pastes_of) stands
  // in, as include_scopes found it.
  vlog_semantic::model::ScopeId paste_scope(std::uint32_t file, std::uint32_t at);
  // The narrowest scope around `offset`, counted in scopes_read(): it reads
  // every scope of the file, so a paste's is asked of paste_scope instead.
  vlog_semantic::model::ScopeId scope_at(const vlog_semantic::Semantics& semantics, std::uint32_t offset);
  std::uint64_t scopes_read_ = 0;          // see scopes_read()
  std::uint64_t arm_directives_read_ = 0;  // see arm_directives_read()
  // Whether `name` is surely undefined where its first `define could be
  // pasted into the file `root`: every text that defines it is `root` or a
  // header pasted nowhere but there, however deep.
  bool defined_only_within(std::string_view name, std::uint32_t root);
  // The place of a source in the unit its arms read (Scope::arms), none when
  // what the unit carries does not count there.
  std::optional<std::uint32_t> unit_place(std::uint32_t source);
  std::vector<std::uint32_t> expanding_;  // the files whose directives are being read in place
  // A file's whole reading in place, and where that of each of its own
  // directives begins in it.
  struct InPlace {
    Directives directives;
    std::vector<std::size_t> starts;
  };
  const InPlace& in_place(std::uint32_t file);  // read once per file
  // Each arm of a condition read alone (declared_again), by its header and
  // where its text starts.
  // Per declaration that a lookup answered, what it found of the arms
  // declaring it where its header is pasted (compiled_symbol, left_out).
  struct Compiled {
    const vlog_semantic::model::Symbol* again = nullptr;
    std::vector<TextRange> left_out;
  };
  std::map<std::pair<std::uint32_t, vlog_semantic::model::SymbolId>, Compiled> compiled_;
  // Per source and symbol asked about, its declarations in the file's own
  // arms (arm_group); none where it has one.
  std::map<std::pair<std::uint32_t, vlog_semantic::model::SymbolId>, std::optional<ArmGroup>> arm_groups_;
  // Per source and symbol asked about, where its declarations stand in the
  // source's own arms (arm_binding); none where each stands outside every
  // condition.
  struct ArmDeclared {
    std::vector<TextRange> names;  // of the declarations, the first first
    std::vector<Arms::At> at;      // each one's arm
    std::vector<TextRange> arms;   // each one's innermost arm; empty where the reading cannot tell
    bool compiled = false;         // a declaration is compiled
  };
  std::map<std::pair<std::uint32_t, vlog_semantic::model::SymbolId>, std::optional<ArmDeclared>>
      arm_declared_;
  std::unordered_map<std::uint32_t, Arms> own_arms_;  // each source's, read once
  // The uses at the top of each header of each of its declarations (uses_at_top).
  std::unordered_map<std::string, std::vector<UndecidedPaste>> undecided_pastes_;  // by name
  // The include directives a macro's invocation writes (pastes_of), by name,
  // and the names of the macros that may write one; each read once.
  // What one definition's code pastes, in order: an include directive, or
  // the invocation of a macro that may paste one, or a header it cannot name.
  struct PastePiece {
    std::string_view directive;
    std::string_view invoked;
    bool unnamed = false;
  };
  struct DefinitionPastes {
    std::uint64_t key = 0;  // definition_key
    std::vector<PastePiece> pieces;
  };
  struct MacroPastes {
    // What every definition pastes alike, wherever the macro is invoked;
    // where they differ (disputed), every directive any of them writes, for
    // the searches of the texts that may paste a header.
    std::vector<std::string_view> directives;
    bool unnamed = false;
    // Whether its definitions (or those of a macro they invoke) paste
    // different headers: which one is in force decides (pastes_at).
    bool disputed = false;
    std::vector<DefinitionPastes> definitions;  // where disputed
  };
  const MacroPastes& macro_pastes(std::string_view name, std::size_t depth = 0);
  // What an invocation of `name` pastes where `in_force` tells which
  // definition of each macro holds: appended to `directives`; true where it
  // pastes a header tarvek cannot name (a definition in force not told).
  bool pastes_at(std::string_view name, const std::function<InForce(std::string_view)>& in_force,
                 std::size_t depth, std::vector<std::string_view>& directives);
  // The headers an include directive (its text) of `file` pastes that the
  // reading in place reads: the one every tool takes, that lexes and is not
  // being read already; null otherwise.
  const Directives* read_in_place_of(std::uint32_t file, std::string_view directive);
  const std::vector<std::string>& pasting_macros();
  // Whether `name` is one of pasting_macros.
  bool pastes_headers(std::string_view name);
  // The pasting macros whose definitions paste a file of the final
  // component `name`, in the order of pasting_macros: the directives of all
  // read once a scope, not once per header asked about.
  std::vector<std::string_view> macros_pasting(const std::string& name);
  struct MacrosByFile {
    std::unordered_map<std::string, std::vector<std::string_view>> named;  // by final component
    // (macro, directive) where the directive's final component cannot be read.
    std::vector<std::pair<std::string_view, std::string_view>> unread;
  };
  std::unordered_map<std::string, std::vector<PasteSite>> unnamed_pastes_;  // by name
  // A file's pastes (their indices in pastes_of, in order) by the final
  // component of the file each names; `unnamed` those whose name none tells.
  struct IncludeNames {
    std::unordered_map<std::string, std::vector<std::uint32_t>> by_name;
    std::vector<std::uint32_t> unnamed;
  };
  // Read once per file, the first time a search for what pastes a header
  // reads the file.
  const IncludeNames& include_names(std::uint32_t file);
  std::uint64_t includes_read_ = 0;       // see includes_read()
  std::uint64_t macro_names_sought_ = 0;  // see macro_names_sought()
  std::span<const vlog_parser::defines::Define> predefined_;
  bool more_predefined_ = false;
  std::span<const std::string> compile_order_;
  // What the files of the unit leave defined for those compiled after them
  // (see Carried), and per source its place in the unit, none for a source
  // outside it.
  struct Unit {
    Carried unit;
    std::vector<std::optional<std::uint32_t>> at;
  };
  std::vector<std::optional<FileId>> file_ids_;
  const vlog_semantic::workspace::IndexBuilder* builder_ = nullptr;  // whose index is the scope's
  std::optional<std::pair<Located, bool>> local_;                    // the last answer of is_local
  // What the walk up a chain found for a name: the member and the class
  // that holds it (in its body or a header pasted there).
  struct Above {
    Declared member;
    ClassBody holder;
  };
  // The one walk up the chain above `cls` for `name`, which member_above
  // and bases_read read; a refusal naming the base it cannot follow or the
  // cycle it meets.
  Refusable<std::optional<Above>> climb(ClassBody cls, std::string_view name);
  // The answers of base_class (its refusal's reason) and of climb, by class and name.
  std::map<ClassBody, Refusable<ClassBody>> bases_;
  struct AboveKey {
    ClassBody cls;
    std::string name;
    friend bool operator==(const AboveKey&, const AboveKey&) = default;
  };
  struct AboveHash {
    std::size_t operator()(const AboveKey& k) const {
      return std::hash<std::string>{}(k.name) ^
             (std::hash<std::uint64_t>{}((std::uint64_t{k.cls.first} << 32) |
                                         vlog_semantic::model::index(k.cls.second)) *
              0x9e3779b97f4a7c15ULL);
    }
  };
  std::unordered_map<AboveKey, Refusable<std::optional<Above>>, AboveHash> above_;
  // By source whose class bases were read: its references in the order of their starts.
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> references_by_start_;
  // What the scope reads of the project: the cache's, shared with the
  // earlier and later scopes over the same project, or the scope's own.
  std::shared_ptr<Reading> kept_;
  std::unique_ptr<Cache> owned_;    // when the caller gave no cache
  std::size_t words_asked_ = 0;     // holding_word's questions, without a cache of the caller's
  bool any_asked_ = false;          // whether holding_any was asked, without a cache of the caller's
  std::uint64_t texts_worded_ = 0;  // see texts_worded()
  Cache* cache_ = nullptr;
  std::unique_ptr<Cache, Cache::Trim> trimmed_;  // the caller's cache, trimmed when the scope ends
};

// Whether a body of the kind declares what a header pasted into it
// declares at its top: the compilation unit, a module or interface, a
// package, a subroutine, a block or a generate block.
bool declares_locals(vlog_semantic::model::ScopeKind kind);

// The definition that a build's `+define+NAME` (no value) or
// `+define+NAME=VALUE` stands for: NAME may carry a parameter list, and
// VALUE, taken whole, is the body.
vlog_parser::defines::Define predefine(std::string_view name, std::optional<std::string_view> value);

// Views of (path, text) pairs, in order.
std::vector<FileText> file_texts(std::span<const Source> sources);

// The macro invocations among `tokens` whose arguments spell `name`.
std::vector<ArgumentSite> argument_sites(const vlog_parser::lexer::TokenList& tokens, std::string_view name);

// Whether `t` is the symbol `text` (`(`, `;`, `.`, ...).
bool is_symbol(const vlog_parser::token::Token& t, std::string_view text);
// Whether `t` is the keyword `word`.
bool is_keyword(const vlog_parser::token::Token& t, std::string_view word);

// The index of the token of `tokens` that starts exactly at `start`, if any.
std::optional<std::size_t> token_starting_at(const vlog_parser::lexer::TokenList& tokens,
                                             std::uint32_t start);

// The name after the last `::` of a scoped name (`p::C` gives `C`).
std::string_view last_name(std::string_view scoped);

// The final component of `path` for messages, "?" when there is none or it
// is not valid UTF-8.
std::string display(std::string_view path);

// Whether `text` contains `word` with no letter, digit, `_` or `$` directly
// before or after it.
bool contains_word(std::string_view text, std::string_view word);
// Where `text` first holds `word` so, from byte `from` on; npos when nowhere.
std::size_t find_word(std::string_view text, std::string_view word, std::size_t from = 0);

// Where `text` first spells `part` from byte `from` on, or npos, as
// std::string_view::find answers; a long part is found by skipping through
// the text (memmem) rather than by stopping at every byte that matches its
// first.
std::size_t find_spelling(std::string_view text, std::string_view part, std::size_t from = 0);

}  // namespace vlog_refactor::scope

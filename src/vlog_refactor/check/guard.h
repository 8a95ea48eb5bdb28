#pragma once

// The check that an edit of a declaration's name leaves no use of it behind:
// every identifier of the project that spells the name, plainly or escaped,
// is either changed by the edit, resolved by the analysis to another
// declaration, or standing where it cannot name that declaration. Renames and
// port removals apply their edits only when this finds no place.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_refactor/check/unread.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::check {

// An unchanged identifier that may still name the edited declaration.
struct Place {
  std::uint32_t source = 0;
  std::uint32_t offset = 0;  // of the identifier, or of the invocation of a macro whose body spells it
  std::uint32_t line = 0;    // 1-based
  std::string macro;         // the invoked macro when the place is in its arguments, else empty

  friend bool operator==(const Place&, const Place&) = default;
};

// The old ranges an operation changes, by source index.
using Changed = std::map<std::uint32_t, std::vector<TextRange>>;

// Every place in the scope's sources where an identifier spelling
// `target.name` is neither inside a range of `changed` nor resolved by the
// analysis to another declaration, and could refer to `target`: a use the
// analysis leaves open, a member or hierarchical tail whose prefix is (or may
// be) an instance, port, variable or scope that holds the target (a name
// after a dot never names a module or package, unless after `$root.`), a named
// binding of the target's module or subroutine, an end label of the target,
// an identifier in the arguments of a macro invocation that resolves to the
// target there (unless `changed` covers it) or is open where the target is
// visible, and a macro invocation whose definition spells the name where the
// target is visible. The places of the `first` sources come first, in that
// order, then the others in source order, each file's by offset, the names
// of one invocation on one line as one place.
std::vector<Place> unsafe_places(scope::Scope& scope, const scope::Located& target, const Changed& changed,
                                 std::span<const std::uint32_t> first);

// The texts tarvek did not find that are pasted where `target` is visible:
// the scope that declares it, the headers pasted there (those outside the
// project too, whose places count on from the sources as in
// outside_places), the texts that name a package or class holding it and
// the binds into its module; in source order, each file's by offset, then
// the outside headers'. Then, for any name but what a class declares, those
// that the design compiles anywhere (compiled_unread), which may write it
// wherever they stand, less, for a name of a module (package_reach.h), those
// standing inside a package; where one is passed over so, those in an arm
// the project's defines leave out count too, as it may define or undefine
// any macro. None for a name only its own file's automatic code sees.
std::vector<Missing> missing_texts(scope::Scope& scope, const scope::Located& target);
// The same for a name declared anew in the body of the module `module`
// (the located module's own declaration).
std::vector<Missing> missing_in_body(scope::Scope& scope, const scope::Located& module);
// "the macro `FF` at cnt.sv:3, whose definition tarvek did not find", for
// the first macro of `missing` (else its first header), which must not be
// empty, with how many more and how a file list lets tarvek read it: for a
// macro, naming the header tarvek did not find that the invoking file
// includes, directly or through its headers (missing_include), if any. A
// place past the scope's sources is in its outside files, counted on from
// them.
std::string describe_missing(scope::Scope& scope, std::span<const Missing> missing);

// Adds to each source's ranges the identifiers in its macro invocation
// arguments that resolve, where the invocation stands, to `target`. With
// `new_name`, only those that a rename to it may change: the invoked macro's
// definitions hand the argument through as whole tokens and spell neither
// name themselves.
void add_argument_uses(scope::Scope& scope, const scope::Located& target, scope::Occurrences& occurrences,
                       std::optional<std::string_view> new_name);

// Every line of the scope's files outside the project (Scope::outside) that
// spells `name` as a whole word, plainly or escaped: nothing there is read as
// code, as the text is pasted where its file is included, nor edited. The
// place's source counts on from the scope's sources: the k-th outside file
// is source `sources().size() + k`.
std::vector<Place> outside_places(const scope::Scope& scope, std::string_view name);

// Which whole-word spellings of a name make a header one an operation may
// change.
enum class Spelled {
  // Every one: a rename rewrites `h.m` as it rewrites `m`.
  Anywhere,
  // All but a member selection (`h.m`, `a[i].m`, `f().m`): a port operation
  // never rewrites one, and its own check of paths judges those that may
  // reach the port.
  Unselected,
};

// Why an operation may not touch a header that an include directive may
// take or leave for another file of the scope (Scope::ambiguous_includes):
// `edited` (the sources an operation edits, any order) holds one such
// header, or one spells a name of `names` as `spelled` says, and the reading
// can matter: not every file the directive may paste holds the same text
// left unedited. The sentence opens with `action` ("renaming `q`") and ends
// with `ending` ("the rename was abandoned."), naming files below the
// working folder that holds them; none when no such header is touched.
// Operations ask it after their other checks, so that what holds an edit
// back inside the design is what the user reads first.
std::optional<std::string> refuse_ambiguous_header(scope::Scope& scope, std::span<const std::uint32_t> edited,
                                                   std::span<const std::string_view> names, Spelled spelled,
                                                   std::string_view action, std::string_view ending);

// "top.sv:4, top.sv:9 (in `ASSERT`) and 3 more": up to five places. A place
// past the sources is in `outside`, counted on from them.
std::string list_places(std::span<const Place> places, std::span<const scope::FileText> sources,
                        std::span<const scope::FileText> outside = {});

}  // namespace vlog_refactor::check

// What a header pasted into a body declares is what the compiler reads
// there: its arms decided by the defines in force at the directive that
// pastes it. The includer's text above the directive sets them, and so do
// the headers it pasted before, whose guards they leave defined, read in
// place of their directives.

#include <algorithm>
#include <string>
#include <variant>

#include "vlog_refactor/scope/reading.h"
#include "vlog_refactor/scope/scope.h"

namespace vlog_refactor::scope {

namespace model = vlog_semantic::model;
using Kind = Directive::Kind;

const Directives& Scope::own_directives(std::uint32_t file) {
  auto [kept, fresh] = kept_->own_directives_.try_emplace(file);
  if (!fresh) return kept->second;
  if (const vlog_parser::lexer::TokenList* tokens = file_tokens(file)) {
    kept->second = directives_of(tokens->tokens(), &project_defines().writers());
    // A macro that pastes a header stands for its include (which carries
    // the directive it writes) where it is invoked; one whose header tarvek
    // cannot name leaves what follows untold.
    for (const PasteDirective& p : pastes_of(file)) {
      if (!p.by_macro) continue;
      Directive d = p.unnamed ? Directive{Kind::Unfollowed, p.start, p.start, {}}
                              : Directive{Kind::Include, p.start, p.start, std::string(p.directive)};
      const auto at =
          std::upper_bound(kept->second.begin(), kept->second.end(), p.start,
                           [](std::uint32_t start, const Directive& o) { return start < o.start; });
      kept->second.insert(at, std::move(d));
    }
  } else {
    // A text that does not lex tells nothing of its arms.
    kept->second.push_back({Kind::Unfollowed, 0, 0, {}});
  }
  return kept->second;
}

namespace {

// Where a directive read in place of another file's stands: before every
// byte of the header read after it.
Directive dropped_offsets(const Directive& d) { return {d.kind, 0, 0, d.name, d.definition}; }

// Headers that paste one another many times over may read more directives
// in place than any design holds; past this many the reading stops, and
// nothing after is decided.
constexpr std::size_t kMostInPlace = std::size_t{1} << 20;

}  // namespace

// A header read in place of its directive must be the one file every tool
// takes, lex, and not be one being read already (a header pasting itself
// stops at its guard, which the reading follows only so far): else the
// directive stays, and past it what something may change is not told.
Directives Scope::read_in_place(std::uint32_t file, std::uint32_t before, std::vector<std::size_t>* starts) {
  expanding_.push_back(file);
  Directives out;
  const std::string_view text = text_of(file);
  for (const Directive& d : own_directives(file)) {
    if (d.start >= before) break;
    if (starts != nullptr) starts->push_back(out.size());
    ++read_in_place_;
    if (d.kind != Kind::Include) {
      out.push_back(dropped_offsets(d));
      continue;
    }
    // What a macro's invocation pastes carries its directive.
    const std::string_view directive = !d.name.empty()        ? std::string_view(d.name)
                                       : d.end <= text.size() ? text.substr(d.start, d.end - d.start)
                                                              : std::string_view();
    const Directives* read = read_in_place_of(file, directive);
    if (read == nullptr) {
      out.push_back(dropped_offsets(d));
      continue;
    }
    const Directives& pasted = *read;
    if (out.size() + pasted.size() > kMostInPlace) {
      out.push_back({Kind::Unfollowed, 0, 0, {}});
      break;
    }
    out.insert(out.end(), pasted.begin(), pasted.end());
  }
  expanding_.pop_back();
  return out;
}

const Directives* Scope::read_in_place_of(std::uint32_t file, std::string_view directive) {
  const std::vector<std::uint32_t> headers =
      directive.empty() ? std::vector<std::uint32_t>{} : included(file, directive);
  const bool readable = headers.size() == 1 && file_tokens(headers[0]) != nullptr &&
                        std::find(expanding_.begin(), expanding_.end(), headers[0]) == expanding_.end();
  return readable ? &pasted_directives(headers[0]) : nullptr;
}

const Directives& Scope::pasted_directives(std::uint32_t file) {
  if (const auto kept = kept_->pasted_directives_.find(file); kept != kept_->pasted_directives_.end())
    return kept->second;
  Directives out = read_in_place(file, UINT32_MAX);
  return kept_->pasted_directives_.insert_or_assign(file, std::move(out)).first->second;
}

const Scope::InPlace& Scope::in_place(std::uint32_t file) {
  auto [kept, fresh] = kept_->in_place_.try_emplace(file);
  if (fresh) kept->second.directives = read_in_place(file, UINT32_MAX, &kept->second.starts);
  return kept->second;
}

std::span<const Directive> Scope::reaching(const PasteSite& site) {
  const InPlace& whole = in_place(site.file);
  // The own directives before the site, each read with what it pastes; a
  // reading cut short holds all it read.
  const Directives& own = own_directives(site.file);
  auto first_past =
      std::partition_point(own.begin(), own.end(), [&](const Directive& d) { return d.start < site.offset; });
  // The headers one invocation pastes before the `nth` come first, as do
  // the directives it writes.
  for (std::uint32_t n = 0; first_past != own.end() && first_past->start == site.offset; ++first_past) {
    if (first_past->kind == Kind::Include && n++ == site.nth) break;
  }
  const auto k = static_cast<std::size_t>(first_past - own.begin());
  const std::size_t length = k < whole.starts.size() ? whole.starts[k] : whole.directives.size();
  return std::span<const Directive>(whole.directives).first(length);
}

// A header's guard is the common case: the header alone defines it, so it
// is undefined until the header is first pasted, which the reading of the
// directives that reach the paste tells. That holds only where nothing but
// the file whose body pastes it can paste it first: no text compiled on its
// own, nor one compiled before that file, pastes it.
bool Scope::defined_only_within(std::string_view name, std::uint32_t root) {
  std::string key = std::to_string(root) + ' ';
  key += name;
  if (const auto kept = kept_->defined_only_within_.find(key); kept != kept_->defined_only_within_.end())
    return kept->second;
  const ProjectDefines& defines = project_defines();
  bool only = defines.defined_by_texts_only(name) && root < sources_.size() && !included_elsewhere(root);
  for (const auto& [writer, writes] : defines.writers()) {
    only = only && std::none_of(writes.directives.begin(), writes.directives.end(),
                                [&](const Directive& d) { return d.kind == Kind::Define && d.name == name; });
  }
  const auto defines_it = [&](std::uint32_t file) {
    const Directives& own = own_directives(file);
    return std::any_of(own.begin(), own.end(),
                       [&](const Directive& d) { return d.kind == Kind::Define && d.name == name; });
  };
  // A header the file list names is compiled on its own too; a file it
  // compiles after `root` pastes nothing before it.
  if (only) (void)unit_place(root);
  const auto place = [&](std::uint32_t file) -> std::optional<std::uint32_t> {
    if (!kept_->carried_ || file >= kept_->carried_->at.size()) return std::nullopt;
    return kept_->carried_->at[file];
  };
  const auto listed = [&](std::uint32_t file) { return place(file).has_value(); };
  const auto after_root = [&](std::uint32_t file) {
    const std::optional<std::uint32_t> at = place(file);
    const std::optional<std::uint32_t> from = place(root);
    return at && from && *at > *from && !included_elsewhere(file);
  };
  std::vector<std::uint32_t> definers;
  if (only) {
    for (const std::uint32_t s : holding_word(name)) {
      if (s != root && !after_root(s) && defines_it(s)) definers.push_back(s);
    }
    for (std::size_t o = 0; o < outside_.size(); ++o) {
      const auto f = static_cast<std::uint32_t>(sources_.size() + o);
      if (outside_[o].text.find(name) != std::string_view::npos && !index_of(outside_[o].path) &&
          defines_it(f))
        definers.push_back(f);
    }
  }
  std::vector<std::uint32_t> pasted = definers;
  std::vector<std::uint32_t> seen = definers;
  for (std::size_t k = 0; only && k < pasted.size(); ++k) {
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> sites = pasting(pasted[k]);
    only = !sites.empty() && !listed(pasted[k]);
    for (const auto& [file, at] : sites) {
      if (file == root || after_root(file) || std::find(seen.begin(), seen.end(), file) != seen.end())
        continue;
      seen.push_back(file);
      pasted.push_back(file);
    }
  }
  kept_->defined_only_within_.emplace(std::move(key), only);
  return only;
}

Arm Scope::pasted_arm(const Paste& paste, std::uint32_t offset) {
  std::vector<std::uint32_t> key;
  for (const PasteSite& site : paste.chain) {
    key.push_back(site.file);
    key.push_back(site.offset);
    key.push_back(site.nth);
  }
  key.push_back(paste.header);
  auto kept = kept_->pasted_arms_.find(key);
  if (kept == kept_->pasted_arms_.end()) {
    const std::uint32_t root = paste.chain.empty() ? paste.header : paste.chain.front().file;
    const std::optional<std::uint32_t> k = unit_place(root);
    const Arms::Before before = [&](std::string_view name) -> std::optional<bool> {
      if (k) {
        if (const std::optional<bool> carried = kept_->carried_->unit.before(*k, name)) return carried;
      }
      if (defined_only_within(name, root)) return false;
      return std::nullopt;
    };
    const Directives& own = own_directives(paste.header);
    arm_directives_read_ += own.size();
    if (paste.chain.size() == 1) {
      ArmsReading above = reading_to(paste.chain.front(), before);
      kept =
          kept_->pasted_arms_.emplace(std::move(key), Arms(std::move(above), own, project_defines(), before))
              .first;
    } else {
      Directives stream;
      for (const PasteSite& site : paste.chain) {
        const std::span<const Directive> above = reaching(site);
        stream.insert(stream.end(), above.begin(), above.end());
      }
      arm_directives_read_ += stream.size();
      stream.insert(stream.end(), own.begin(), own.end());
      kept = kept_->pasted_arms_.emplace(std::move(key), Arms(stream, project_defines(), before)).first;
    }
  }
  return kept->second.at(offset).arm;
}

// A header may declare a name once in each arm of a condition: the
// declaration the compiler reads there is the one in the arm compiled
// where the header is pasted (see live_declaration).
std::optional<Scope::Declared> Scope::declared_in_paste(const Paste& paste, std::string_view name) {
  const std::optional<Declared> found = declared_at_top(paste.header, name);
  if (!found) return std::nullopt;
  LiveDeclaration live = live_declaration(paste, *found, name);
  if (live.arm == Arm::Inactive) return std::nullopt;
  if (live.arm == Arm::Undecided) undecided(paste, name, live.offset);
  if (live.again != nullptr || !live.left_out.empty()) {
    compiled_[*found] = Compiled{live.again, std::move(live.left_out)};
  } else {
    compiled_.erase(*found);
  }
  return found;
}

void Scope::undecided(const Paste& paste, std::string_view name, std::uint32_t offset) {
  if (paste.chain.empty()) return;
  std::vector<UndecidedPaste>& met = undecided_pastes_[std::string(name)];
  const UndecidedPaste u{paste.chain.front(), paste.header, offset};
  if (std::find(met.begin(), met.end(), u) == met.end()) met.push_back(u);
}

std::span<const Scope::UndecidedPaste> Scope::undecided_pastes(std::string_view name) const {
  const auto met = undecided_pastes_.find(std::string(name));
  if (met == undecided_pastes_.end()) return {};
  return met->second;
}

}  // namespace vlog_refactor::scope

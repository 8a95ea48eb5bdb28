#include "tarvek_core/filelist.h"

#include <fmt/format.h>

#include <cstdlib>

#include "support/unicode.h"
#include "tarvek_core/path.h"

namespace tarvek_core::filelist {

namespace {

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Calls `fn` with each word of `line` until it returns false: the word as
// written, and as it stands for the option or file. Words split at Unicode
// white space outside double quotes; as verilator reads its option files, a
// quoted stretch stays in its word without its quotes
// (`+define+M="a b"` defines `M` as `a b`), and `\"` stands for a quote.
template <typename Fn>
void for_each_word(std::string_view line, Fn&& fn) {
  std::size_t i = 0, start = 0;
  bool in_word = false, quoted = false;
  std::string word;
  while (i < line.size()) {
    const support::DecodedChar c = support::decode_utf8(line, i);
    if (!quoted && support::is_unicode_whitespace(c.code_point)) {
      if (in_word && !fn(line.substr(start, i - start), std::string_view(word))) return;
      in_word = false;
      word.clear();
      i += c.length;
      continue;
    }
    if (!in_word) {
      in_word = true;
      start = i;
    }
    if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '"') {
      word.push_back('"');
      i += 2;
      continue;
    }
    if (line[i] == '"') {
      quoted = !quoted;
    } else {
      word.append(line.substr(i, c.length));
    }
    i += c.length;
  }
  if (in_word) fn(line.substr(start), std::string_view(word));
}

// Calls `fn` with each non-empty piece of `text` split at `+`.
template <typename Fn>
void for_each_piece(std::string_view text, Fn&& fn) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('+', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) fn(text.substr(start, end - start));
    start = end + 1;
  }
}

bool is_comment(std::string_view word) { return starts_with(word, "//") || starts_with(word, "#"); }

// An option's name without its leading `-`, `--` or `+`, in lower case
// (some tools read options in any case).
std::string option_name(std::string_view option) {
  while (!option.empty() && (option.front() == '-' || option.front() == '+')) option.remove_prefix(1);
  std::string out(option);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

// Whether a skipped option may define macros: another tool's spelling of a
// define (`-define NAME`, `-D NAME`), or `-F`, whose list is not read.
bool may_define(std::string_view option) {
  return option == "-F" || option == "-D" || option_name(option).starts_with("define");
}

// Whether a skipped option takes the next word as its argument (`-F`'s is
// a list of its own).
bool takes_argument(std::string_view option) {
  return option == "-D" || (option.starts_with('-') && option_name(option) == "define");
}

// What a name that is there but no regular file is, as a reason it cannot be read.
std::string_view not_regular(fs::Kind kind) {
  return kind == fs::Kind::directory ? "a folder" : "not a regular file";
}

}  // namespace

std::optional<std::string> process_env(std::string_view name) {
  // `${A=B}` must not read variable `A`, and a NUL would cut the name short.
  if (name.find_first_of(std::string_view("=\0", 2)) != std::string_view::npos) return std::nullopt;
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr || !support::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

support::Result<Filelist, std::string> read(std::string_view path) {
  return Reader(fs::current_dir(), process_env).expand(path);
}

Reader::Reader(std::string cwd, EnvLookup env) : cwd_(std::move(cwd)), env_(std::move(env)) {}

support::Result<Filelist, std::string> Reader::expand(std::string_view path) && {
  auto file = fs::read_text(std::string(path));
  if (!file.ok()) return support::fail(fmt::format("{}: {}", path, file.error()));
  seen_lists_.insert(path::absolute(cwd_, path));
  out_.lists.push_back(path::absolute(cwd_, path));
  seen_list_files_.insert(file->identity);
  lists_read_ = 1;
  filelist(path, file->text);
  return std::move(out_);
}

void Reader::warn(std::string_view path, std::size_t line, std::string_view message) {
  out_.warnings.push_back(fmt::format("{}:{}: {}", path, line, message));
}

void Reader::filelist(std::string_view path, std::string_view text) {
  const std::string_view base = path::parent(path).value_or(".");
  std::size_t number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view content = text.substr(start, end - start);
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    line(base, path, ++number, content);
    start = end + 1;
  }
}

void Reader::line(std::string_view base, std::string_view list, std::size_t number, std::string_view text) {
  Pending pending = Pending::none;
  for_each_word(text, [&](std::string_view raw, std::string_view unquoted) {
    if (is_comment(raw)) return false;
    word(base, list, number, expand_env(list, number, unquoted), pending);
    return true;
  });
  // A nested list's name must stand on the line of its `-f`.
  if (pending == Pending::list) warn(list, number, "`-f` names no filelist");
}

void Reader::word(std::string_view base, std::string_view list, std::size_t number, std::string_view word,
                  Pending& pending) {
  if (word.empty()) return;
  if (pending != Pending::none) {
    const Pending was = pending;
    pending = Pending::none;
    if (was == Pending::list) nested(base, list, number, word);
    // `-F` names a list that is not read, never a source: the files it
    // names are compiled all the same, and unknown.
    if (was == Pending::unread_list) {
      missing(list, number, word, path::absolute(cwd_, path::join(base, word)), Missing::Why::unread_list,
              {});
    }
    return;
  }
  if (word == "-f") {
    pending = Pending::list;
  } else if (starts_with(word, "+incdir+")) {
    incdirs(base, word.substr(8));
  } else if (starts_with(word, "+define+")) {
    defines(word.substr(8));
  } else if (starts_with(word, "-D") && word.size() > 2 && !may_define(word)) {
    // Verilator's `-DNAME=VALUE`: one define, which no `+` splits.
    define(word.substr(2));
  } else if (starts_with(word, "+") || starts_with(word, "-")) {
    warn(list, number, fmt::format("ignoring unsupported option `{}`", word));
    if (word == "-F") {
      pending = Pending::unread_list;
    } else if (takes_argument(word)) {
      pending = Pending::drop_argument;
    }
    if (may_define(word)) out_.skipped_defines = true;
  } else {
    source(base, list, number, word);
  }
}

void Reader::incdirs(std::string_view base, std::string_view pieces) {
  for_each_piece(pieces, [&](std::string_view dir) {
    out_.incdirs.push_back(path::absolute(cwd_, path::join(base, dir)));
  });
}

void Reader::defines(std::string_view pieces) {
  for_each_piece(pieces, [&](std::string_view def) { define(def); });
}

void Reader::define(std::string_view def) {
  const std::size_t eq = def.find('=');
  if (eq == std::string_view::npos) {
    out_.defines.emplace_back(std::string(def), std::nullopt);
  } else {
    out_.defines.emplace_back(std::string(def.substr(0, eq)), std::string(def.substr(eq + 1)));
  }
}

void Reader::source(std::string_view base, std::string_view list, std::size_t number, std::string_view word) {
  // The file checked is the file stored, so `..` through a symbolic link
  // cannot make the two differ.
  std::string file = path::absolute(cwd_, path::join(base, word));
  if (const fs::Kind kind = fs::kind_of(file); kind != fs::Kind::regular) {
    warn(list, number, fmt::format("no such file `{}`, skipping it", word));
    const bool there = kind != fs::Kind::missing;
    missing(list, number, word, std::move(file), there ? Missing::Why::unreadable : Missing::Why::absent,
            there ? std::string(not_regular(kind)) : std::string());
    return;
  }
  if (seen_files_.insert(file).second) {
    out_.files.push_back(std::move(file));
    out_.named_at.push_back({std::string(list), number, std::string(word)});
  }
}

void Reader::missing(std::string_view list, std::size_t line, std::string_view word, std::string path,
                     Missing::Why why, std::string error) {
  out_.missing.push_back({std::string(list), line, std::string(word), std::move(path), why, std::move(error),
                          out_.files.size()});
}

void Reader::nested(std::string_view base, std::string_view list, std::size_t number, std::string_view word) {
  if (depth_ >= kMaxDepth) {
    warn(
        list, number,
        fmt::format("filelist `{}` nests more than {} levels deep, not descending further", word, kMaxDepth));
    return;
  }
  const std::string joined = path::join(base, word);
  const std::string already = fmt::format("filelist `{}` was already included, skipping it", word);
  // Marked before reading, so a list that fails to read is not attempted again.
  if (!seen_lists_.insert(path::absolute(cwd_, joined)).second || lists_read_ >= kMaxLists) {
    warn(list, number, already);
    return;
  }
  out_.lists.push_back(path::absolute(cwd_, joined));
  auto file = fs::read_text(joined);
  if (!file.ok()) {
    warn(list, number, fmt::format("cannot read filelist `{}`: {}", word, file.error()));
    const bool there = fs::kind_of(joined) != fs::Kind::missing;
    missing(list, number, word, path::absolute(cwd_, joined),
            there ? Missing::Why::unreadable : Missing::Why::absent, there ? file.error() : std::string());
    return;
  }
  // The same file under another path (a symbolic link) is the same list.
  if (!seen_list_files_.insert(file->identity).second) {
    warn(list, number, already);
    return;
  }
  ++lists_read_;
  ++depth_;
  filelist(joined, file->text);
  --depth_;
}

std::string Reader::expand_env(std::string_view list, std::size_t line, std::string_view word) {
  if (word.find('$') == std::string_view::npos) return std::string(word);
  std::string out;
  std::size_t i = 0;
  while (i < word.size()) {
    const std::size_t dollar = word.find('$', i);
    out.append(word.substr(i, dollar - i));
    if (dollar == std::string_view::npos) break;
    std::string_view name;
    std::size_t after = dollar + 1;
    if (after < word.size() && word[after] == '{') {
      const std::size_t close = word.find('}', after + 1);
      if (close != std::string_view::npos) {
        name = word.substr(after + 1, close - after - 1);
        after = close + 1;
      }
    } else {
      std::size_t end = after;
      while (end < word.size() && is_name_char(word[end])) ++end;
      name = word.substr(after, end - after);
      after = end;
    }
    if (name.empty()) {  // `$` alone, `${}`, `${X` without `}`: an ordinary character
      out.push_back('$');
      i = dollar + 1;
      continue;
    }
    if (auto value = env_(name)) {
      out.append(*value);
    } else {
      warn(list, line, fmt::format("`{}` is not set, expanding it to nothing", name));
    }
    i = after;
  }
  return out;
}

}  // namespace tarvek_core::filelist

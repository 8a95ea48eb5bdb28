#pragma once

// The few operating-system services the library needs, as values: reading a
// regular file as UTF-8 text, file kinds and identities, directory listings
// and the current directory. Error strings are the system's error texts,
// without the path (callers put the path in front).
// Every result is an owned value; no state is kept between calls but a count
// of the calls that ask the system about a path, so any thread may call them.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace tarvek_core::fs {

// Files larger than this are refused rather than read.
inline constexpr std::size_t kMaxTextFileSize = std::size_t{64} << 20;

// Device and inode: the same file under any of its paths.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct FileIdentityHash {
  std::size_t operator()(const FileIdentity& id) const {
    return std::hash<unsigned long long>{}(static_cast<unsigned long long>(id.inode) * 1000003u ^
                                           static_cast<unsigned long long>(id.device));
  }
};

struct TextFile {
  std::string text;
  FileIdentity identity;
};

// Reads `path` (symbolic links followed) when it is a regular file of at most
// kMaxTextFileSize bytes holding valid UTF-8. The file is opened without
// blocking and its type checked before anything is read, so a FIFO or a
// device is refused at once.
support::Result<TextFile, std::string> read_text(const std::string& path);

enum class Kind { missing, regular, directory, other };

// The kind of `path` with symbolic links followed; `missing` when its
// metadata cannot be read (a broken link, no permission, no such entry).
Kind kind_of(const std::string& path);

// True when `path` itself is a symbolic link (not followed).
bool is_link(const std::string& path);

// The identity of what `path` names now (symbolic links followed), of any
// kind; none when its metadata cannot be read.
std::optional<FileIdentity> identity_of(const std::string& path);

// The size in bytes of `path` (symbolic links followed) when it is a regular
// file; none otherwise.
std::optional<std::uint64_t> size_of(const std::string& path);

// What tells one version of a regular file from another without reading it:
// its identity, permission bits, size and modification time (nanoseconds
// since the epoch). Equal stamps are what a cache of file texts trusts.
struct FileStamp {
  FileIdentity identity;
  mode_t mode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of `path` (symbolic links followed) when it is a regular file;
// none otherwise.
std::optional<FileStamp> stamp_of(const std::string& path);

struct Listing {
  FileIdentity identity;           // of the listed directory itself
  std::vector<std::string> names;  // entry names without `.` and `..`, unordered
  // For each name, its kind when the listing tells it without a look-up (not
  // for symbolic links): what kind_of would say of it.
  std::vector<std::optional<Kind>> kinds;
};

// Lists the directory `path` (symbolic links followed).
support::Result<Listing, std::string> list_dir(const std::string& path);

// The process's current directory, or "." when it cannot be read.
std::string current_dir();

// How many times the functions above asked the system about a path (a
// status, a listing, an open) since the process started: what a request's
// look-ups cost, read by the benchmarks.
std::uint64_t status_calls();
// How many of those calls listed a directory (or tried to).
std::uint64_t listings();

}  // namespace tarvek_core::fs

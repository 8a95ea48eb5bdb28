#pragma once

// Whether anything changed in a set of directories since they were watched,
// as the kernel reports it (inotify), so that knowing nothing changed costs
// no listing and no stat. The kernel reports a change at the moment it is
// made, so a look after a write always sees it.
//
// What the kernel does not report is not seen: a file changed through a
// hard link or a symbolic link in another directory, and a change made by
// another machine on a shared file system. `watch` refuses directories on
// file systems it does not know to be local, and `seen_in_place` tells which
// files a caller must still check itself.
//
// One watch serves one thread; it owns a file descriptor of the kernel's,
// closed with it.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace tarvek_core::change_watch {

// Whether a change to the entry `name` of a watched directory matters;
// `is_dir` tells whether the entry is a directory.
using Relevant = std::function<bool(std::string_view name, bool is_dir)>;

class ChangeWatch {
 public:
  ChangeWatch();
  ~ChangeWatch();
  ChangeWatch(ChangeWatch&& other) noexcept;
  ChangeWatch& operator=(ChangeWatch&& other) noexcept;

  // Drops every watch; `changed` is true until a directory is watched again.
  void clear();
  // Watches the entries of directory `dir` that are `relevant` (every entry
  // when that is empty), and the directory itself being removed or moved. A
  // directory watched already under this path keeps what was relevant in
  // it; under another path, an entry relevant under either is. False when it
  // cannot: the directory is missing, lies
  // on a file system not known to be local, or the system's limit of
  // watches is reached; `changed` then stays true until `clear`.
  bool watch(const std::string& dir, Relevant relevant = {});
  // As `watch`, but a directory that cannot be watched leaves `changed` as
  // it was, for a caller that checks it another way.
  bool watch_if_possible(const std::string& dir, Relevant relevant = {});
  // Whether `dir` is watched under exactly this path.
  bool watches(const std::string& dir) const { return dirs_.contains(dir); }

  // True when a relevant change was reported since the directories were
  // watched, when events were lost, or when some directory could not be
  // watched; it stays true until `clear`.
  bool changed();

 private:
  void drain();
  bool add(const std::string& dir, Relevant& relevant);

  int fd_ = -1;
  bool changed_ = true;
  std::unordered_set<std::string> dirs_;
  std::unordered_map<int, Relevant> relevant_;  // by the kernel's watch descriptor
};

// Whether a change of the file's content is reported by a watch on the
// directory it is found in under `path`: a regular file that is no symbolic
// link and has no other name.
bool seen_in_place(const std::string& path);

}  // namespace tarvek_core::change_watch

#include "tarvek_core/change_watch.h"

#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#ifdef __linux__
#include <sys/inotify.h>
#endif

namespace tarvek_core::change_watch {

namespace {

#ifdef __linux__
// File systems whose every change passes through this machine's kernel.
// Network and user-space file systems are left out: changes made elsewhere
// reach them unannounced.
bool is_local_file_system(const std::string& dir) {
  struct statfs info {};
  if (::statfs(dir.c_str(), &info) != 0) return false;
  constexpr std::array<std::uint32_t, 8> kLocal = {
      0xEF53,      // ext2, ext3, ext4
      0x58465342,  // xfs
      0x9123683E,  // btrfs
      0x01021994,  // tmpfs
      0x794C7630,  // overlayfs
      0x2FC12FC1,  // zfs
      0xF2F52010,  // f2fs
      0x3153464A,  // jfs
  };
  const auto type = static_cast<std::uint32_t>(info.f_type);
  for (std::uint32_t local : kLocal) {
    if (type == local) return true;
  }
  return false;
}

constexpr std::uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                  IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Events about the watched directory itself, or about the watch.
constexpr std::uint32_t kSelf = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED | IN_Q_OVERFLOW;
#endif

}  // namespace

ChangeWatch::ChangeWatch() = default;

ChangeWatch::~ChangeWatch() {
  if (fd_ >= 0) ::close(fd_);
}

ChangeWatch::ChangeWatch(ChangeWatch&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      changed_(std::exchange(other.changed_, true)),
      dirs_(std::move(other.dirs_)),
      relevant_(std::move(other.relevant_)) {}

ChangeWatch& ChangeWatch::operator=(ChangeWatch&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    changed_ = std::exchange(other.changed_, true);
    dirs_ = std::move(other.dirs_);
    relevant_ = std::move(other.relevant_);
  }
  return *this;
}

void ChangeWatch::clear() {
  // Closing the descriptor drops its watches and pending events at once.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  dirs_.clear();
  relevant_.clear();
  changed_ = true;
}

bool ChangeWatch::watch(const std::string& dir, Relevant relevant) {
  if (add(dir, relevant)) return true;
  changed_ = true;
  return false;
}

bool ChangeWatch::watch_if_possible(const std::string& dir, Relevant relevant) { return add(dir, relevant); }

bool ChangeWatch::add(const std::string& dir, Relevant& relevant) {
#ifdef __linux__
  if (dirs_.contains(dir)) return true;
  if (fd_ < 0) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return false;
    changed_ = false;
  }
  if (!changed_ && is_local_file_system(dir)) {
    // The same directory under another path (through a link) gets the same
    // descriptor: what is relevant under either path is relevant in it.
    const int wd = ::inotify_add_watch(fd_, dir.c_str(), kEvents);
    if (wd >= 0) {
      dirs_.insert(dir);
      const auto [found, fresh] = relevant_.try_emplace(wd, relevant);
      if (!fresh && found->second) {
        if (relevant)
          found->second = [first = std::move(found->second), more = std::move(relevant)](
                              std::string_view name, bool is_dir) {
            return first(name, is_dir) || more(name, is_dir);
          };
        else
          found->second = {};
      }
      return true;
    }
  }
#else
  (void)dir;
  (void)relevant;
#endif
  return false;
}

bool ChangeWatch::changed() {
  if (!changed_) drain();
  return changed_;
}

void ChangeWatch::drain() {
#ifdef __linux__
  alignas(struct inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got <= 0) return;  // nothing pending (EAGAIN) or nothing to read
    for (ssize_t at = 0; at < got;) {
      struct inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const std::string_view name(buffer + at + sizeof event,
                                  event.len == 0 ? 0 : ::strnlen(buffer + at + sizeof event, event.len));
      at += static_cast<ssize_t>(sizeof event + event.len);
      if ((event.mask & kSelf) != 0) {
        changed_ = true;
        continue;
      }
      const auto found = relevant_.find(event.wd);
      if (found == relevant_.end() || !found->second || found->second(name, (event.mask & IN_ISDIR) != 0))
        changed_ = true;
    }
  }
#endif
}

bool seen_in_place(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1;
}

}  // namespace tarvek_core::change_watch

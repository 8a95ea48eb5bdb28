#include "tarvek_core/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "support/unicode.h"

namespace tarvek_core::fs {

namespace {

std::string error_text(int err) { return std::generic_category().message(err); }

// The system would read such a path only up to its first NUL, which names another file.
bool has_nul(const std::string& path) { return path.find('\0') != std::string::npos; }

std::atomic<std::uint64_t> asked{0};
std::atomic<std::uint64_t> listed{0};

// A relaxed count: nothing is ordered by it, and it costs next to nothing
// beside the system call it counts.
void count_call() { asked.fetch_add(1, std::memory_order_relaxed); }

constexpr std::string_view kNulPath = "path contains a NUL byte";

// Closes a descriptor on every path out of a function.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads to the end; a file that grew past the limit after fstat is refused.
support::Result<std::string, std::string> read_all(int fd, std::size_t expected) {
  // The expected bytes go straight into the text; a file that grew since
  // its size was taken goes on through the buffer.
  std::string text(expected, '\0');
  std::size_t got = 0;
  while (got < expected) {
    const ssize_t n = ::read(fd, text.data() + got, expected - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return support::fail(error_text(errno));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  if (got < expected) return text;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return support::fail(error_text(errno));
    }
    if (n == 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > kMaxTextFileSize) return support::fail(std::string("file is larger than 64 MiB"));
  }
}

}  // namespace

support::Result<TextFile, std::string> read_text(const std::string& path) {
  count_call();
  if (has_nul(path)) return support::fail(std::string(kNulPath));
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return support::fail(error_text(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return support::fail(error_text(errno));
  if (!S_ISREG(st.st_mode)) return support::fail(std::string("not a regular file"));
  const auto size = static_cast<std::size_t>(st.st_size);
  if (size > kMaxTextFileSize) return support::fail(std::string("file is larger than 64 MiB"));
  auto text = read_all(fd.get(), size);
  if (!text.ok()) return support::fail(std::move(text).error());
  if (!support::is_valid_utf8(*text)) return support::fail(std::string("stream did not contain valid UTF-8"));
  return TextFile{std::move(text).value(), FileIdentity{st.st_dev, st.st_ino}};
}

Kind kind_of(const std::string& path) {
  count_call();
  if (has_nul(path)) return Kind::missing;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Kind::missing;
  if (S_ISREG(st.st_mode)) return Kind::regular;
  if (S_ISDIR(st.st_mode)) return Kind::directory;
  return Kind::other;
}

bool is_link(const std::string& path) {
  count_call();
  struct stat st {};
  return !has_nul(path) && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::optional<FileIdentity> identity_of(const std::string& path) {
  count_call();
  struct stat st {};
  if (has_nul(path) || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

std::optional<std::uint64_t> size_of(const std::string& path) {
  count_call();
  struct stat st {};
  if (has_nul(path) || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::optional<FileStamp> stamp_of(const std::string& path) {
  count_call();
  struct stat st {};
  if (has_nul(path) || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileStamp{FileIdentity{st.st_dev, st.st_ino}, st.st_mode, static_cast<std::uint64_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

namespace {

// Saves a look-up per entry when walking thousands of files; links and
// file systems that do not tell the type are looked up by the caller.
std::optional<Kind> kind_of_entry(unsigned char type) {
  switch (type) {
    case DT_REG:
      return Kind::regular;
    case DT_DIR:
      return Kind::directory;
    case DT_LNK:
    case DT_UNKNOWN:
      return std::nullopt;
    default:
      return Kind::other;
  }
}

}  // namespace

support::Result<Listing, std::string> list_dir(const std::string& path) {
  count_call();
  listed.fetch_add(1, std::memory_order_relaxed);
  if (has_nul(path)) return support::fail(std::string(kNulPath));
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return support::fail(error_text(errno));
  struct Closer {
    DIR* dir;
    ~Closer() { ::closedir(dir); }
  } closer{dir};
  struct stat st {};
  if (::fstat(::dirfd(dir), &st) != 0) return support::fail(error_text(errno));
  Listing listing{FileIdentity{st.st_dev, st.st_ino}, {}, {}};
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) return support::fail(error_text(errno));
      return listing;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    listing.names.emplace_back(name);
    listing.kinds.push_back(kind_of_entry(entry->d_type));
  }
}

std::uint64_t status_calls() { return asked.load(std::memory_order_relaxed); }

std::uint64_t listings() { return listed.load(std::memory_order_relaxed); }

std::string current_dir() {
  std::string buffer(256, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::strlen(buffer.c_str()));
      return buffer;
    }
    if (errno != ERANGE || buffer.size() > (std::size_t{1} << 20)) return ".";
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace tarvek_core::fs

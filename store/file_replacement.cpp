#include "store/file_replacement.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veyrol::store {

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { close(); }
  int get() const { return fd_; }
  void reset(int fd) {
    close();
    fd_ = fd;
  }
  bool valid() const { return fd_ >= 0; }
  // Answers whether the close succeeded; a failed close can mean lost written data.
  bool close() {
    if (fd_ < 0) return true;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0;
  }

 private:
  int fd_;
};

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool syncFile(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

void syncDirectory(const std::filesystem::path& directory) {
  FileDescriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) syncFile(dir.get());
}

std::string tempFileName(const std::string& name) {
  static std::atomic<unsigned long> counter{0};
  return tempFilePrefix(name) + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

std::string utcTimestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  char text[32] = "unknown-time";
  if (::gmtime_r(&now, &utc) != nullptr) std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

// Copies `from` to the new file `to` (created exclusively, 0600) and flushes it. For file systems
// without hard links.
bool copyToNewFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  FileDescriptor source(::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!source.valid()) return false;
  FileDescriptor target(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!target.valid()) return false;
  char buffer[1 << 16];
  bool ok = true;
  for (;;) {
    const ssize_t got = ::read(source.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    if (!writeAll(target.get(), std::string_view(buffer, static_cast<std::size_t>(got)))) {
      ok = false;
      break;
    }
  }
  ok = ok && syncFile(target.get());
  ok = target.close() && ok;
  if (!ok) ::unlink(to.c_str());
  return ok;
}

// Makes a set-aside copy the owner's alone: the hard link shares the old file's mode, which may
// have been wider (a file written by hand). The old name is replaced right after, so tightening
// the shared inode takes nothing from anyone.
bool makePrivate(const std::filesystem::path& aside) {
  struct stat info {};
  if (::lstat(aside.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if ((info.st_mode & 07777) == 0600) return true;
  return ::chmod(aside.c_str(), 0600) == 0;
}

// Keeps the current file under a fresh set-aside name. A hard link keeps its bytes without
// copying them; link() also refuses to overwrite, which makes picking a free name race-free.
// Where the link cannot be made private (a file of another owner, a symlink), a copy is made.
bool setAside(const std::filesystem::path& directory, const std::string& name, std::string* asideName) {
  const std::filesystem::path current = directory / name;
  const std::string stem = setAsidePrefix(name) + utcTimestamp();
  for (int attempt = 1; attempt < 10000; ++attempt) {
    const std::string candidate = attempt == 1 ? stem : stem + "-" + std::to_string(attempt);
    const std::filesystem::path aside = directory / candidate;
    bool kept = ::link(current.c_str(), aside.c_str()) == 0;
    if (!kept && errno == EEXIST) continue;
    if (!kept && errno == ENOENT) return true;  // nothing left to keep
    if (kept && !makePrivate(aside)) {
      ::unlink(aside.c_str());
      kept = false;
    }
    if (!kept) kept = copyToNewFile(current, aside);
    if (kept) {
      if (asideName != nullptr) *asideName = candidate;
      return true;
    }
    if (errno == EEXIST) continue;
    return false;
  }
  return false;
}

std::string systemReason(int error) {
  if (error == 0) return "unknown error";
  return std::strerror(error);
}

// A name that would start every temp file fresh can still be taken: by a file this process cannot
// remove, or by a process of an earlier boot that had the same pid. Then the next name is tried.
constexpr int kTempNameAttempts = 100;

bool processIsGone(long pid) {
  if (pid <= 0) return false;
  if (pid == ::getpid()) return true;  // ours, and no write of ours is in progress right now
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

static FileIdentity identityFrom(const struct stat& info) {
  FileIdentity identity;
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  identity.size = info.st_size;
  identity.modifiedNs = static_cast<long long>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
  identity.changedNs = static_cast<long long>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
  return identity;
}

std::optional<FileIdentity> identityOf(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return identityFrom(info);
}

std::string tempFilePrefix(const std::string& name) { return "." + name + ".tmp-"; }

std::string setAsidePrefix(const std::string& name) { return name + ".corrupt-"; }

FileContent readWholeFile(const std::filesystem::path& path, std::size_t maxBytes) {
  FileContent content;
  // O_NONBLOCK: opening a FIFO planted at the path must not wait for a writer.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!file.valid()) {
    content.outcome = (errno == ENOENT || errno == ENOTDIR) ? FileContent::Outcome::Missing
                                                            : FileContent::Outcome::Unreadable;
    content.error = errno;
    return content;
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    content.outcome = FileContent::Outcome::Unreadable;
    return content;
  }
  if (static_cast<std::size_t>(info.st_size) > maxBytes) {
    content.outcome = FileContent::Outcome::TooLarge;
    return content;
  }
  // The store never writes a file in place (it renames a new one over it), so the size at open
  // is the size to read; reading on until end of file would cost a second read call every time.
  content.bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t filled = 0;
  while (filled < content.bytes.size()) {
    const ssize_t got = ::read(file.get(), content.bytes.data() + filled, content.bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      content.error = errno;
      content.bytes.clear();
      content.outcome = FileContent::Outcome::Unreadable;
      return content;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  content.bytes.resize(filled);
  content.outcome = FileContent::Outcome::Read;
  content.identity = identityFrom(info);
  return content;
}

bool isReadOnly(const std::filesystem::path& path, std::string* reason) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;  // missing: a new file is made
  // The replacement itself needs write access only to the directory, so the file's own mode is
  // asked first: root may write anything, but a file without its owner's write bit stays.
  if (S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0) {
    if (reason != nullptr) *reason = path.filename().string() + " is read-only";
    return true;
  }
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return false;
  if (reason != nullptr) *reason = path.filename().string() + " cannot be written: " + systemReason(errno);
  return true;
}

Replacement replaceFile(const std::filesystem::path& directory, const std::string& name,
                        std::string_view bytes, bool setAsideOld, std::string* setAsideName, Flush flush) {
  const std::filesystem::path target = directory / name;
  Replacement result;
  if (isReadOnly(target, &result.reason)) return result;
  auto failed = [&result](int error) {
    result.reason = systemReason(error);
    return result;
  };
  std::filesystem::path temp;
  FileDescriptor file;
  for (int attempt = 0; attempt < kTempNameAttempts && !file.valid(); ++attempt) {
    temp = directory / tempFileName(name);
    // Created 0600: a umask can only take bits away, so it stays the owner's alone.
    file.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!file.valid() && errno != EEXIST) return failed(errno);
  }
  if (!file.valid()) return failed(EEXIST);
  // Each step keeps the system's reason of the first that failed; the temp file then goes and
  // the old file stays whole.
  int error = 0;
  if (!writeAll(file.get(), bytes) || (flush == Flush::Always && !syncFile(file.get()))) error = errno;
  if (!file.close() && error == 0) error = errno;
  if (error == 0 && setAsideOld && !setAside(directory, name, setAsideName)) error = errno != 0 ? errno : EIO;
  if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return failed(error);
  }
  if (flush == Flush::Always) syncDirectory(directory);
  result.done = true;
  return result;
}

void removeStaleTempFiles(const std::filesystem::path& directory, const std::string& name) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return;
  const std::string prefix = tempFilePrefix(name);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entryName(entry->d_name);
    if (!entryName.starts_with(prefix)) continue;
    // ".<name>.tmp-<pid>-<n>": only the writer's pid tells whether the file may still be in use.
    const std::string_view rest = entryName.substr(prefix.size());
    long pid = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (ec != std::errc{} || end == rest.data() + rest.size() || *end != '-') continue;
    if (processIsGone(pid)) ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

}  // namespace veyrol::store

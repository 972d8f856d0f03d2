#include "base/data_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace veyrol {

bool prepareDataFolder(const std::filesystem::path& dir) {
  if (dir.empty()) return false;
  std::error_code ec;
  // Make what is missing from the top down, each new folder 0700 from the moment it exists
  // (mkdir's mode, not a chmod afterwards, so it is never open to others and an existing
  // folder or a symlink's target is never changed).
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path p = dir; !p.empty() && !std::filesystem::exists(p, ec); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return false;
    // A umask may have taken bits away; never added any.
  }
  return std::filesystem::is_directory(dir, ec);
}

DataFolderLock::DataFolderLock(const std::filesystem::path& dir) : dir_(dir) {
  const std::string path = (dir / kFileName).string();
  // Never through a link: a symlink planted as the lock would let each app lock a file of its
  // own choosing (or none, when it dangles), and two apps would run on one folder.
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd_ < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd_ < 0) {
    if (errno == ELOOP) {
      state_ = State::Refused;
      refusal_ = "is a symbolic link";
    } else if (errno == EISDIR) {
      state_ = State::Refused;
      refusal_ = "is a directory";
    } else if (errno != ENOENT && errno != ENOTDIR && errno != EACCES && errno != EROFS && errno != EPERM) {
      state_ = State::Refused;
      refusal_ = std::string("cannot be opened: ") + std::strerror(errno);
    }
    return;
  }
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    state_ = State::Refused;
    refusal_ = "is not a plain file";
    ::close(fd_);
    fd_ = -1;
    return;
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    state_ = State::Held;
    // The holder's process id, for the message a second app gives.
    const std::string pid = std::to_string(static_cast<long>(::getpid())) + "\n";
    if (::ftruncate(fd_, 0) == 0) {
      ssize_t written = ::pwrite(fd_, pid.data(), pid.size(), 0);
      (void)written;
    }
    return;
  }
  if (errno == EWOULDBLOCK) {
    state_ = State::HeldByOther;
    char buffer[32] = {};
    ssize_t n = ::pread(fd_, buffer, sizeof buffer - 1, 0);
    if (n > 0) holder_ = std::strtol(buffer, nullptr, 10);
  } else {
    state_ = State::Refused;
    refusal_ = std::string("cannot be locked: ") + std::strerror(errno);
  }
  ::close(fd_);
  fd_ = -1;
}

DataFolderLock::~DataFolderLock() {
  // Closing the file lets the lock go; the file stays, so the next start finds it and locks it.
  if (fd_ >= 0) ::close(fd_);
}

std::string DataFolderLock::heldMessage() const {
  if (state_ == State::Refused)
    return "The lock file " + (dir_ / kFileName).string() + " " + refusal_ + "; not starting (remove it to start)";
  std::string line = "Veyrol is already running on the data folder " + dir_.string();
  if (holder_ > 0) line += " (process " + std::to_string(holder_) + ")";
  return line + "; not starting a second one";
}

std::string DataFolderLock::handedOverMessage() const {
  std::string line = "Veyrol is already running on the data folder " + dir_.string();
  if (holder_ > 0) line += " (process " + std::to_string(holder_) + ")";
  return line + "; brought it to the front";
}

}  // namespace veyrol

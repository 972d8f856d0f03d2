#include "base/data_folder.h"

#include "base/line_text.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace veyrol {

std::filesystem::path homeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  // getpwuid_r with a buffer of the size the system suggests.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
  passwd entry {};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return {};
}

ChosenFolder xdgAppFolder(const char* variable, const char* fallback) {
  const char* base = std::getenv(variable);
  if (base && base[0] == '/') return {std::filesystem::path(base) / "Veyrol", {}};
  const std::filesystem::path home = homeFolder();
  if (home.empty())
    return {{},
            std::string("no home folder: HOME is not an absolute path, the password database has none for user ") +
                std::to_string(static_cast<long>(::geteuid())) + " and " + variable +
                " is not an absolute path; start with --data-dir DIR"};
  return {home / fallback / "Veyrol", {}};
}

std::string dataFolderPathProblem(const std::filesystem::path& dir) {
  constexpr std::size_t kNameMax = 255, kPathMax = 4095;
  const std::size_t length = dir.native().size();
  if (length > kPathMax)
    return "the data folder's path is " + std::to_string(length) + " bytes long, more than the " +
           std::to_string(kPathMax) + " a path may have; start with a shorter --data-dir";
  for (const auto& part : dir)
    if (part.native().size() > kNameMax) {
      const std::string start = plainText(part.native().substr(0, 24));
      return "a name in the data folder's path is " + std::to_string(part.native().size()) + " bytes long (\"" +
             start + "...\"), more than the " + std::to_string(kNameMax) +
             " a name may have; start with a shorter --data-dir";
    }
  return {};
}

ChosenFolder defaultDataFolder() { return xdgAppFolder("XDG_DATA_HOME", ".local/share"); }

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

namespace {

// What a lock file planted as a link or a folder is; empty for anything else.
std::string plantedLockFile(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {};
  if (S_ISLNK(info.st_mode)) return "is a symbolic link";
  if (S_ISDIR(info.st_mode)) return "is a directory";
  if (!S_ISREG(info.st_mode)) return "is not a plain file";
  return {};
}

}  // namespace

DataFolderLock::DataFolderLock(const std::filesystem::path& dir) : dir_(dir) {
  const std::string lockPath = (dir / kFileName).string();
  // A lock file planted as a link or a folder says someone tampered with the folder: never
  // followed, and the app does not start on it.
  if (std::string planted = plantedLockFile(lockPath); !planted.empty()) {
    refusal_ = "The lock file " + lockPath + " " + planted + "; not starting (remove it to start)";
    return;
  }
  folderFd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd_ < 0) {
    refusal_ = "Cannot lock the data folder " + dir.string() + " (" + std::strerror(errno) +
               "); not starting, as a second app on it could undo this one's saves";
    return;
  }
  if (::flock(folderFd_, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(folderFd_);
    folderFd_ = -1;
    if (error == EWOULDBLOCK) {
      state_ = State::HeldByOther;
      const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
      if (fd >= 0) {
        char buffer[32] = {};
        if (::pread(fd, buffer, sizeof buffer - 1, 0) > 0) holder_ = std::strtol(buffer, nullptr, 10);
        ::close(fd);
      }
      return;
    }
    refusal_ = "Cannot lock the data folder " + dir.string() + " (" + std::strerror(error) +
               "); not starting, as a second app on it could undo this one's saves";
    return;
  }
  state_ = State::Held;
  // The holder's process id, for the message a second app gives; only a hint, so a lock file
  // that cannot be written (mode 000, a read-only folder) changes nothing.
  const int fd = ::open(lockPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd >= 0) {
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(fd, 0) == 0) {
      const std::string pid = std::to_string(static_cast<long>(::getpid())) + "\n";
      ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
      (void)written;
    }
    ::close(fd);
  }
}

DataFolderLock::~DataFolderLock() {
  // Closing the folder lets the lock go.
  if (folderFd_ >= 0) ::close(folderFd_);
}

std::string DataFolderLock::heldMessage() const {
  if (state_ == State::Refused) return refusal_;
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

#include "base/come_forward.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <string_view>

namespace veyrol {

namespace {

constexpr std::string_view kRequest = "come forward\n";
constexpr std::string_view kAnswer = "coming forward\n";

bool fillAddress(sockaddr_un& address, const std::string& path) {
  address = {};
  address.sun_family = AF_UNIX;
  // Equality is refused too, so a zero byte remains after the path: with Linux's 108-byte
  // sun_path, 107 bytes is the longest that fits.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

// Closes its descriptor on every return path; setting fd to -1 hands it on, as the listener's
// constructor does once the socket is listening.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

// Waits for events on fd until the deadline; false when it passed first.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    // Worked out again on each pass, so a signal that breaks poll off does not lengthen the wait.
    // Less than one millisecond left rounds to 0 and counts as passed.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, static_cast<int>(left.count()));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

constexpr std::size_t kSocketPathRoom = sizeof(sockaddr_un{}.sun_path);

// FNV-1a: a short name for a long path; only this user's own apps meet in the runtime folder.
std::string pathDigest(const std::string& path) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : path) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace

std::filesystem::path comeForwardSocketPath(const std::filesystem::path& dir, std::string* problem) {
  std::filesystem::path beside = dir / ComeForwardListener::kFileName;
  if (beside.native().size() < kSocketPathRoom) return beside;
  auto none = [problem](std::string why) {
    if (problem) *problem = std::move(why);
    return std::filesystem::path();
  };
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/')
    return none("the data folder's path is too long for a socket beside it, and XDG_RUNTIME_DIR names no folder");
  // The runtime folder must be this user's alone, as the XDG rules have it.
  struct stat info {};
  if (::stat(runtime, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
      (info.st_mode & 077) != 0)
    return none(std::string("the data folder's path is too long for a socket beside it, and ") + runtime +
                " is not a private folder of this user's");
  // Both starts must reach the same name, however each wrote the path.
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::weakly_canonical(std::filesystem::absolute(dir, ec), ec);
  if (ec) absolute = dir;
  std::filesystem::path path = std::filesystem::path(runtime) / ("veyrol-" + pathDigest(absolute.string()) + ".sock");
  if (path.native().size() >= kSocketPathRoom)
    return none(std::string("the paths of the data folder and of ") + runtime + " are both too long for a socket");
  return path;
}

bool askToComeForward(const std::filesystem::path& dir, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  const std::string path = comeForwardSocketPath(dir).string();
  if (path.empty()) return false;
  // Pin the file itself (never a link's target) and connect through the pinned inode, so what
  // was checked is what is asked.
  Fd pinned(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (pinned.fd < 0) return false;
  struct stat info {};
  if (::fstat(pinned.fd, &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()) return false;
  sockaddr_un address;
  if (!fillAddress(address, "/proc/self/fd/" + std::to_string(pinned.fd))) return false;

  Fd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (sock.fd < 0) return false;
  if (::connect(sock.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINPROGRESS && errno != EAGAIN) return false;
    if (!waitFor(sock.fd, POLLOUT, deadline)) return false;
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(sock.fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return false;
  }
  if (::send(sock.fd, kRequest.data(), kRequest.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(kRequest.size()))
    return false;
  std::string reply;
  while (reply.size() < kAnswer.size()) {
    if (!waitFor(sock.fd, POLLIN, deadline)) return false;
    char bytes[32];
    ssize_t n = ::recv(sock.fd, bytes, sizeof bytes, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return false;
    reply.append(bytes, static_cast<size_t>(n));
  }
  return reply == kAnswer;
}

ComeForwardListener::ComeForwardListener(const std::filesystem::path& dir, Handler onAsked)
    : onAsked_(std::move(onAsked)) {
  std::string why;
  path_ = comeForwardSocketPath(dir, &why);
  problem_ = why;
  const std::string path = path_.string();
  sockaddr_un address;
  if (path_.empty() || !fillAddress(address, path)) {
    if (problem_.empty()) problem_ = "the data folder's path is too long for a socket";
    return;
  }
  // Whatever is there is not a live app's (we hold the lock): unlink takes a link itself away,
  // never its target.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    problem_ = std::string("cannot replace ") + path + ": " + std::strerror(errno);
    return;
  }
  Fd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (sock.fd < 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
    problem_ = std::string("no socket: ") + std::strerror(errno);
    return;
  }
  // The socket file is made 0600 from the start; bind never follows a link put there since.
  const mode_t before = ::umask(0177);
  const int bound = ::bind(sock.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int bindError = errno;
  ::umask(before);
  if (bound != 0) {
    problem_ = std::string("cannot listen on ") + path + ": " + std::strerror(bindError);
    return;
  }
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) inode_ = info.st_ino;
  if (::listen(sock.fd, 4) != 0) {
    problem_ = std::string("cannot listen on ") + path + ": " + std::strerror(errno);
    ::unlink(path.c_str());
    return;
  }
  listenFd_ = sock.fd;
  sock.fd = -1;
  thread_ = std::thread([this] { serve(); });
}

ComeForwardListener::~ComeForwardListener() {
  // The byte wakes poll in serve, and the join must come before the closes below so the thread
  // never uses a closed descriptor. The join also waits for a handler in progress, so the handler
  // must not destroy the listener itself.
  if (thread_.joinable()) {
    char stop = 0;
    ssize_t n = ::write(wake_[1], &stop, 1);
    (void)n;
    thread_.join();
  }
  if (listenFd_ >= 0) {
    // Only our own socket goes; one put in its place since is left alone.
    struct stat info {};
    if (::lstat(path_.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_ino == inode_) ::unlink(path_.c_str());
    ::close(listenFd_);
  }
  for (int fd : wake_)
    if (fd >= 0) ::close(fd);
}

void ComeForwardListener::serve() {
  for (;;) {
    pollfd p[2] = {{listenFd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Looked at first, so a stop wins over a waiting connection.
    if (p[1].revents) return;
    if (!(p[0].revents & POLLIN)) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    answer(fd);
  }
}

void ComeForwardListener::answer(int fd) {
  Fd peer(fd);
  // Only this user's own second start may ask.
  ucred cred{};
  socklen_t size = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || cred.uid != ::geteuid()) return;
  // A peer that connects and says nothing holds the listener up no longer than this.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kComeForwardWaitMs);
  std::string request;
  // A stream may deliver the 13 bytes in pieces, so they are gathered here; anything read beyond
  // them makes the comparison below fail.
  while (request.size() < kRequest.size()) {
    if (!waitFor(fd, POLLIN, deadline)) return;
    char bytes[32];
    ssize_t n = ::recv(fd, bytes, sizeof bytes, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return;
    request.append(bytes, static_cast<size_t>(n));
  }
  if (request != kRequest) return;
  if (::send(fd, kAnswer.data(), kAnswer.size(), MSG_NOSIGNAL | MSG_DONTWAIT) != static_cast<ssize_t>(kAnswer.size()))
    return;
  if (onAsked_) onAsked_();
}

}  // namespace veyrol

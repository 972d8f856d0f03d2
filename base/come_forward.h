#pragma once
// A second start on a data folder hands over to the app already running on it: the running app
// listens on a Unix socket beside its lock, and the second start asks it there to come forward.
// Plain POSIX sockets, so both engines share one tested piece, and the headless engine (which
// has no event loop of its own) answers from a thread.

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace veyrol {

// Where the app running on dir listens: beside its lock, or, where that path is too long for a
// socket (108 bytes with its end), in the user's private runtime folder under a name made from
// the data folder's path. Empty, with the reason in `problem`, where neither can be used.
std::filesystem::path comeForwardSocketPath(const std::filesystem::path& dir, std::string* problem = nullptr);

// How long a second start waits for the running app's answer before it gives up on it.
constexpr int kComeForwardWaitMs = 1000;

// Asks the app running on dir to come forward; true once it has answered within timeoutMs. Never
// through a symlink, and only to a socket this user owns: a planted one gets no request.
bool askToComeForward(const std::filesystem::path& dir, int timeoutMs = kComeForwardWaitMs);

// The running app's side. Make it only while holding the folder's lock: a socket file found
// there is then left from an app that has gone (or planted), and is replaced.
class ComeForwardListener {
 public:
  static constexpr const char* kFileName = ".veyrol.sock";
  // Called on the listener's own thread, once per request, after the answer went out.
  using Handler = std::function<void()>;

  ComeForwardListener(const std::filesystem::path& dir, Handler onAsked);
  ~ComeForwardListener();
  ComeForwardListener(const ComeForwardListener&) = delete;
  ComeForwardListener& operator=(const ComeForwardListener&) = delete;

  bool listening() const { return listenFd_ >= 0; }
  // With !listening(): why not, for a console line.
  const std::string& problem() const { return problem_; }

 private:
  void serve();
  void answer(int fd);

  std::filesystem::path path_;
  Handler onAsked_;
  int listenFd_ = -1;
  int wake_[2] = {-1, -1};
  unsigned long long inode_ = 0;
  std::string problem_;
  std::thread thread_;
};

}  // namespace veyrol

/*
 * Checks how askToComeForward and ComeForwardListener meet at a socket file inside a folder that
 * both are given. Each test works in its own temporary folder; bindSocket plays an app that died
 * or hangs, and Asked records the handler's calls. A request must succeed only when a live
 * listener answers. The listener must take over a stale socket or a planted link when it starts,
 * and on destruction remove the socket only if it is still its own.
 */
#include "base/come_forward.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <future>

#include "tests/support/temp_dir.h"

namespace veyrol {
namespace {

namespace fs = std::filesystem;

// A socket file bound at path and, unless kept, closed again: what a killed app leaves behind.
int bindSocket(const fs::path& path, bool keep) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The struct starts zeroed and one byte is held back, so the copied path stays terminated.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  EXPECT_EQ(::listen(fd, 4), 0);
  if (keep) return fd;
  ::close(fd);
  // Closing does not unlink the name, so the socket file stays on disk with nobody listening.
  return -1;
}

// The handler captures this, so an Asked must be declared before its listener and outlive it.
struct Asked {
  std::promise<void> promise;
  std::atomic<int> times{0};
  ComeForwardListener::Handler handler() {
    return [this] {
      // A promise takes a value once and throws on a second set_value, so later requests only
      // raise the count.
      if (times++ == 0) promise.set_value();
    };
  }
};

fs::path socketIn(const test::TempDir& dir) { return dir / ComeForwardListener::kFileName; }

TEST(ComeForward, TheRunningAppIsAskedAndAnswers) {
  test::TempDir dir;
  Asked asked;
  ComeForwardListener listener(dir.path(), asked.handler());
  ASSERT_TRUE(listener.listening()) << listener.problem();
  struct stat info {};
  ASSERT_EQ(::lstat(socketIn(dir).c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  EXPECT_TRUE(askToComeForward(dir.path()));
  // This wait has no time limit: a handler that never runs hangs the test instead of failing it.
  asked.promise.get_future().wait();
  EXPECT_TRUE(askToComeForward(dir.path())) << "a second request is answered too";
}

TEST(ComeForward, NoAnswerWithoutARunningApp) {
  test::TempDir dir;
  SCOPED_TRACE("nothing there");
  EXPECT_FALSE(askToComeForward(dir.path(), 100));
  {
    SCOPED_TRACE("a socket left by a killed app");
    bindSocket(socketIn(dir), false);
    EXPECT_FALSE(askToComeForward(dir.path(), 100));
  }
  {
    // A stopped app: the kernel takes the connection, nobody answers.
    SCOPED_TRACE("a socket nobody answers on");
    // bind fails with EADDRINUSE while the name exists, so the earlier socket file has to go
    // first.
    fs::remove(socketIn(dir));
    int fd = bindSocket(socketIn(dir), true);
    EXPECT_FALSE(askToComeForward(dir.path(), 100));
    ::close(fd);
  }
  {
    SCOPED_TRACE("a plain file");
    fs::remove(socketIn(dir));
    std::FILE* f = std::fopen(socketIn(dir).c_str(), "w");
    std::fclose(f);
    EXPECT_FALSE(askToComeForward(dir.path(), 100));
  }
}

TEST(ComeForward, AStaleSocketDoesNotStopTheNextApp) {
  test::TempDir dir;
  bindSocket(socketIn(dir), false);
  Asked asked;
  ComeForwardListener listener(dir.path(), asked.handler());
  ASSERT_TRUE(listener.listening()) << listener.problem();
  EXPECT_TRUE(askToComeForward(dir.path()));
  asked.promise.get_future().wait();
}

// A hostile folder: a link planted as the socket leads to another app's socket. The request
// never goes through it, and the listener replaces the link, never touching its target.
TEST(ComeForward, APlantedSymlinkIsNeverFollowed) {
  test::TempDir elsewhere("veyrol-elsewhere");
  test::TempDir dir;
  Asked other;
  ComeForwardListener target(elsewhere.path(), other.handler());
  ASSERT_TRUE(target.listening());
  fs::create_symlink(socketIn(elsewhere), socketIn(dir));

  EXPECT_FALSE(askToComeForward(dir.path(), 100));

  Asked asked;
  {
    ComeForwardListener listener(dir.path(), asked.handler());
    ASSERT_TRUE(listener.listening()) << listener.problem();
    EXPECT_FALSE(fs::is_symlink(socketIn(dir)));
    EXPECT_TRUE(askToComeForward(dir.path()));
    asked.promise.get_future().wait();
  }
  // Must come before the last request, which reaches this same handler and would raise the count.
  EXPECT_EQ(other.times, 0);
  EXPECT_TRUE(askToComeForward(elsewhere.path())) << "the link's target still answers";
}

TEST(ComeForward, TheListenerTakesOnlyItsOwnSocketAway) {
  test::TempDir dir;
  {
    ComeForwardListener listener(dir.path(), {});
    ASSERT_TRUE(listener.listening());
  }
  // symlink_status looks at the entry itself, so even a dangling link left here would count as
  // existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(socketIn(dir)))) << "the socket stayed";

  {
    ComeForwardListener listener(dir.path(), {});
    // The swap happens while the listener lives, so its destructor finds a plain file under the
    // socket's name.
    fs::remove(socketIn(dir));
    std::FILE* f = std::fopen(socketIn(dir).c_str(), "w");
    std::fclose(f);
  }
  EXPECT_TRUE(fs::is_regular_file(socketIn(dir))) << "a file put in the socket's place went";
}

TEST(ComeForward, AFolderWhereNoSocketCanBeMadeIsSaidSo) {
  test::TempDir dir;
  // A directory already holding the socket's name keeps the listener from binding there.
  fs::create_directory(socketIn(dir));
  ComeForwardListener listener(dir.path(), {});
  EXPECT_FALSE(listener.listening());
  EXPECT_NE(listener.problem().find(".veyrol.sock"), std::string::npos) << listener.problem();
}

}  // namespace
}  // namespace veyrol

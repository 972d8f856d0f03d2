// Times a program the way its owner waits for it: from just before fork and exec (so the
// dynamic loader's work counts) to the moment it says it drew its first frame, or measures its
// memory a given time after that start.
//
//   launch_timer frame -- PROGRAM ARGS...    "frame <ms>": until its "first frame after" line
//   launch_timer rss MS -- PROGRAM ARGS...   "rss <KiB> pss <KiB>": MS after the start, then
//                                            it is ended with SIGTERM
//
// The program's standard output comes through a pipe, read line by line; its standard error is
// left alone. Exits 1 when the program ends or stalls (60 s) before the line or the moment.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

namespace {

double nowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The value of a "Name:   123 kB" line of a /proc file, or -1.
long procField(const std::string& file, const char* name) {
  std::ifstream in(file);
  std::string line;
  const std::size_t length = std::strlen(name);
  while (std::getline(in, line))
    if (line.compare(0, length, name) == 0 && line.size() > length && line[length] == ':')
      return std::strtol(line.c_str() + length + 1, nullptr, 10);
  return -1;
}

pid_t start(char** argv, int& out) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    execvp(argv[0], argv);
    std::fprintf(stderr, "launch_timer: cannot run %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
  }
  close(pipeFds[1]);
  out = pipeFds[0];
  return pid;
}

// Reads what the program writes until `line` starts a line or `deadline` passes; answers when
// it came, or a negative number.
double waitForLine(int fd, const char* line, double deadline) {
  std::string pending;
  char buffer[4096];
  while (nowMs() < deadline) {
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(deadline - nowMs()) + 1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t got = read(fd, buffer, sizeof buffer);
    const double at = nowMs();
    if (got <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
      if (pending.compare(0, std::strlen(line), line) == 0) return at;
  }
  return -1;
}

// Keeps reading (and dropping) the program's output so it never blocks on a full pipe.
void drainUntil(int fd, double deadline) {
  char buffer[4096];
  for (double left; (left = deadline - nowMs()) > 0;) {
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left) + 1);
    if (ready > 0 && read(fd, buffer, sizeof buffer) <= 0) fd = -1;
    if (fd < 0) {
      timespec rest{static_cast<time_t>(left / 1000), static_cast<long>(std::fmod(left, 1000.0) * 1e6)};
      nanosleep(&rest, nullptr);
      return;
    }
  }
}

int finish(pid_t pid, int fd, bool end) {
  if (end) kill(pid, SIGTERM);
  close(fd);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

int usage() {
  std::fprintf(stderr, "usage: launch_timer frame -- PROGRAM ARGS...\n       launch_timer rss MS -- PROGRAM ARGS...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return usage();
  const std::string mode = argv[1];
  int first = 2;
  double atMs = 0;
  if (mode == "rss") atMs = std::atof(argv[first++]);
  else if (mode != "frame") return usage();
  if (first >= argc || std::strcmp(argv[first], "--") != 0 || first + 1 >= argc) return usage();
  char** program = argv + first + 1;

  int out = -1;
  const double started = nowMs();
  const pid_t pid = start(program, out);
  if (pid < 0) return 1;
  if (mode == "frame") {
    const double at = waitForLine(out, "first frame after", started + 60000);
    const int status = finish(pid, out, at < 0);
    if (at < 0) {
      std::fprintf(stderr, "launch_timer: %s drew no first frame (status %d)\n", program[0], status);
      return 1;
    }
    std::printf("frame %.2f\n", at - started);
    return 0;
  }
  drainUntil(out, started + atMs);
  const std::string proc = "/proc/" + std::to_string(pid);
  const long rss = procField(proc + "/status", "VmRSS");
  const long pss = procField(proc + "/smaps_rollup", "Pss");
  int status = 0;
  const bool alive = waitpid(pid, &status, WNOHANG) == 0;
  finish(pid, out, alive);
  if (!alive || rss < 0) {
    std::fprintf(stderr, "launch_timer: %s ended before %.0f ms (status %d)\n", program[0], atMs, status);
    return 1;
  }
  std::printf("rss %ld pss %ld\n", rss, pss);
  return 0;
}

/* Loaded into the app by tests (LD_PRELOAD): the flush of a temp file whose name holds
 * $VEYROL_HOLD_NAME waits until the file $VEYROL_HOLD_GATE exists (at most two minutes), after
 * it made $VEYROL_HOLD_GATE.held. A write is so held in flight for as long as a test needs it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

int fsync(int fd) {
  static int (*real)(int) = NULL;
  if (real == NULL) real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  const char* gate = getenv("VEYROL_HOLD_GATE");
  const char* name = getenv("VEYROL_HOLD_NAME");
  if (gate != NULL && name != NULL && *gate != '\0' && *name != '\0') {
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length > 0) {
      path[length] = '\0';
      if (strstr(path, name) != NULL) {
        char held[4200];
        snprintf(held, sizeof held, "%s.held", gate);
        const int made = open(held, O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        if (made >= 0) close(made);
        const struct timespec pause = {0, 2000000};
        for (int waited = 0; waited < 60000 && access(gate, F_OK) != 0; ++waited) nanosleep(&pause, NULL);
      }
    }
  }
  return real(fd);
}

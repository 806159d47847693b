// The operator session's reaper: `session_reaper ROOT`, started by the test
// process with the read end of a pipe as its standard input. The watchdog
// the session starts writes "group N" (its own process group, which the
// controller joins) into the pipe before it runs; the session writes "done"
// once its Stop has ended them. When the pipe closes without "done" the test
// process ended some other way (a ctest time-out, SIGKILL, Ctrl-C, a crash):
// the reaper kills each group it was told of and whatever still holds the
// sandbox's controller lock, so no watchdog keeps restarting a controller
// for a test that is gone. It runs in a session of its own (a Ctrl-C to the
// terminal's group does not reach it) and ignores SIGTERM and SIGHUP: it
// ends by itself as soon as the pipe closes.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The pid in the controller's lock file while a process holds the lock.
pid_t LockHolder(const std::string& root) {
  const std::string lock = root + "/parse.lock";
  const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  pid_t pid = -1;
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    char buf[32] = {};
    if (::read(fd, buf, sizeof buf - 1) > 0) pid = static_cast<pid_t>(std::atol(buf));
  }
  ::close(fd);
  return pid > 0 ? pid : -1;
}

// SIGKILL to each group until none is left (5 s at most): a group member
// that was forking when the first signal came leaves its child behind.
void KillGroups(const std::vector<pid_t>& groups) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    bool left = false;
    for (const pid_t g : groups)
      if (::kill(-g, SIGKILL) == 0) left = true;
    if (!left || std::chrono::steady_clock::now() >= end) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: session_reaper ROOT (the pipe on standard input)\n");
    return 2;
  }
  const std::string root = argv[1];
  ::signal(SIGTERM, SIG_IGN);
  ::signal(SIGHUP, SIG_IGN);
  ::signal(SIGINT, SIG_IGN);

  std::string said;
  char buf[256];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n > 0) {
      said.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // the pipe closed: every writer has ended or let go
  }

  std::vector<pid_t> groups;
  std::istringstream lines(said);
  for (std::string word; lines >> word;) {
    if (word == "done") return 0;
    long g = 0;
    if (word == "group" && lines >> g && g > 1) groups.push_back(static_cast<pid_t>(g));
  }
  KillGroups(groups);
  // A controller outside the groups (started by hand on this sandbox).
  if (const pid_t holder = LockHolder(root); holder > 0) ::kill(holder, SIGKILL);
  if (!groups.empty())
    std::fprintf(stderr, "session_reaper: the test ended without stopping its watchdog; killed it and its controller (%s)\n",
                 root.c_str());
  return 0;
}

// Real-time scheduling is refused to a test program (its main gives it up)
// and to every program it starts, even when the tests run as root, and the
// controllers it starts are not asked to take it.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

bool RealtimeGranted() {
  sched_param sp{};
  sp.sched_priority = 1;
  if (sched_setscheduler(0, SCHED_FIFO, &sp) != 0) return false;
  sp.sched_priority = 0;
  sched_setscheduler(0, SCHED_OTHER, &sp);
  return true;
}

// The CapEff word of a freshly executed program's status, or "" when the
// program cannot be run.
std::string ChildCapEff() {
  int fd[2];
  if (pipe(fd) != 0) return "";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fd[1], 1);
    close(fd[0]);
    execlp("grep", "grep", "CapEff", "/proc/self/status", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fd[1]);
  std::string out;
  char buf[256];
  for (ssize_t n; (n = read(fd[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
  return out;
}

TEST(NoRealtime, ThisProcessIsRefused) {
  EXPECT_FALSE(RealtimeGranted());
  EXPECT_EQ(errno, EPERM);
}

TEST(NoRealtime, AProgramItStartsHasNoSysNice) {
  const std::string line = ChildCapEff();
  if (line.empty()) GTEST_SKIP() << "grep cannot be run here";
  const unsigned long long caps = std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
  EXPECT_EQ(caps & (1ull << CAP_SYS_NICE), 0u) << line;
}

// ctest starts this program with CNC_REALTIME=1 (no_realtime.cmake): the
// controllers a test starts ask for no real-time policy unless the test
// itself asks, whatever the developer's shell holds.
TEST(NoRealtime, TheControllersItStartsAreNotAskedForRealTime) {
  EXPECT_EQ(std::getenv("CNC_REALTIME"), nullptr);
}

}  // namespace

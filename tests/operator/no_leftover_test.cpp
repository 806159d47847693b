// A scenario process killed from outside (ctest's time-out, Ctrl-C) leaves
// no watchdog or controller running: this program starts itself as a
// scenario that holds a session (the controller under the watchdog), kills
// it by a signal and looks for any process of its sandbox a few seconds on.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/operator/operator_session.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The scenario as a child process: this program running only the disabled
// case below; its standard output on the pipe `out`.
pid_t StartScenario(int& out) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::execl("/proc/self/exe", "operator_no_leftover_test", "--gtest_also_run_disabled_tests",
            "--gtest_filter=HeldSession.DISABLED_RunsUntilKilled", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  out = fds[0];
  return pid;
}

// Reads the scenario's output until a line "sandbox <root>"; the root, or
// "" when the scenario ended or said nothing within the limit.
std::string WaitForSandbox(int out, std::string& said, std::chrono::seconds limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    const size_t at = said.find("sandbox ");
    if (at != std::string::npos && said.find('\n', at) != std::string::npos)
      return said.substr(at + 8, said.find('\n', at) - at - 8);
    pollfd p{out, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    char buf[4096];
    const ssize_t n = ::read(out, buf, sizeof buf);
    if (n <= 0) return "";
    said.append(buf, static_cast<size_t>(n));
  }
  return "";
}

std::string Describe(const std::vector<pid_t>& pids) {
  std::string s;
  for (const pid_t p : pids) {
    std::ifstream in("/proc/" + std::to_string(p) + "/cmdline", std::ios::binary);
    std::string cmd((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::replace(cmd.begin(), cmd.end(), '\0', ' ');
    s += "\n  " + std::to_string(p) + ": " + cmd;
  }
  return s;
}

}  // namespace

// The scenario the test kills: a session started, its sandbox printed once
// the controller holds its lock, then nothing until a signal ends it.
TEST(HeldSession, DISABLED_RunsUntilKilled) {
  OperatorSession session;
  ASSERT_EQ(session.Start(), "");
  const auto end = Clock::now() + 30s;
  while (session.ControllerPid() <= 0 && Clock::now() < end) std::this_thread::sleep_for(50ms);
  ASSERT_GT(session.ControllerPid(), 0);
  std::printf("sandbox %s\n", session.Root().c_str());
  std::fflush(stdout);
  std::this_thread::sleep_for(120s);
}

// SIGKILL as ctest's time-out sends it, SIGTERM, and SIGINT as Ctrl-C: none
// runs the session's Stop.
TEST(KilledScenario, LeavesNoWatchdogOrController) {
  for (const int sig : {SIGKILL, SIGTERM, SIGINT}) {
    SCOPED_TRACE(::strsignal(sig));
    int out = -1;
    const pid_t scenario = StartScenario(out);
    ASSERT_GT(scenario, 0);
    std::string said;
    const std::string root = WaitForSandbox(out, said, 90s);
    if (root.empty()) {
      ::kill(scenario, SIGKILL);
      ::waitpid(scenario, nullptr, 0);
      ::close(out);
      FAIL() << "the scenario did not start its controller:\n" << said;
    }
    ASSERT_FALSE(SandboxProcesses(root).empty());
    ::kill(scenario, sig);
    int status = 0;
    ::waitpid(scenario, &status, 0);
    ::close(out);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;

    // The watchdog would start a controller again 3 s after its end: a
    // survivor shows up within the wait either way.
    std::vector<pid_t> left;
    const auto end = Clock::now() + 5s;
    while (!(left = SandboxProcesses(root)).empty() && Clock::now() < end) std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(left.empty()) << "still running on " << root << ":" << Describe(left);
    for (const pid_t p : left) {  // not left to the next test
      const pid_t group = ::getpgid(p);
      if (group > 1 && group != ::getpgrp()) ::kill(-group, SIGKILL);
      ::kill(p, SIGKILL);
    }
    std::error_code ec;
    fs::remove_all(fs::path(root).parent_path(), ec);
  }
}

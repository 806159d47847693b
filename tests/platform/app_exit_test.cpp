// The controller's exit: the line it prints names the code and the reason,
// and a program that runs the machine half for its own ends (the batch
// runner) hears the exit first, on the exiting thread, and may end the
// process itself. Each case exits, so it runs in a child process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/app_exit.h"

namespace {

struct Ended {
  int code = -1;
  std::string out;
};

// Runs body in a child whose standard output is a pipe; the child's exit
// code and what it wrote.
template <class Body>
Ended InChild(Body body) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::dup2(fds[1], STDOUT_FILENO);
    body();
    std::_Exit(99);  // the body never returns
  }
  ::close(fds[1]);
  Ended e;
  char buf[256];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) e.out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  e.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return e;
}

void HookEndsItself(int code, const char* reason) {
  std::printf("hook heard %d: %s\n", code, reason);
  std::fflush(stdout);
  std::_Exit(40 + code);
}

void HookReturns(int code, const char*) { std::printf("hook %d returned\n", code); }

TEST(AppExitTest, TheExitNamesItsReasonAndAHookHearsItFirst) {
  const struct {
    const char* what;
    AppExitHook hook;
    const char* reason;
    int code;
    std::string out;
  } cases[] = {
      {"no hook, a reason", nullptr, "a stop waited", 0, "parse: ends with code 0 (a stop waited); the watchdog starts it again\n"},
      {"no hook, none", nullptr, nullptr, 3, "parse: ends with code 3; the watchdog starts it again\n"},
      {"a hook that ends the process", HookEndsItself, "a stop waited", 41, "hook heard 1: a stop waited\n"},
      {"a hook that returns: the exit goes on", HookReturns, nullptr, 2,
       "hook 2 returned\nparse: ends with code 2; the watchdog starts it again\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int asked = c.hook == HookEndsItself ? 1 : c.code;
    const Ended e = InChild([&] {
      App_SetExitHook(c.hook);
      App_Exit(asked, c.reason);
    });
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.out, c.out);
  }
}

}  // namespace

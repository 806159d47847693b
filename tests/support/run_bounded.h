// Runs a built program to its end as its user would, its output in files,
// bounded in time: the launchers' tests start the real binaries this way.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

// The exit code, or -1 when the program ended by a signal or had to be
// killed after `limit` (`ended` is then false).
struct BoundedRun {
  int exit = -1;
  bool ended = false;
};

// argv[0] is the program's path; stdout goes to `out`, stderr to `err`
// (the same file when they are equal); the program starts in `folder`
// (empty: this process's folder).
inline BoundedRun Test_RunBounded(std::vector<std::string> argv, const std::string& out, const std::string& err,
                                  const std::string& folder, std::chrono::milliseconds limit) {
  std::vector<char*> cargs;
  for (auto& a : argv) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = err == out ? o : ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0 || (!folder.empty() && ::chdir(folder.c_str()) != 0)) ::_exit(127);
    ::dup2(o, STDOUT_FILENO);
    ::dup2(e, STDERR_FILENO);
    ::execv(cargs[0], cargs.data());
    ::_exit(127);
  }
  BoundedRun r;
  if (pid < 0) return r;
  int status = 0;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return r;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  r.ended = true;
  r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

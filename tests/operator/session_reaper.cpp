// The test sessions' reaper, so that no watchdog keeps restarting a
// controller for a test that is gone. It runs in a session of its own (a
// Ctrl-C to the terminal's group does not reach it) and ignores SIGTERM,
// SIGINT and SIGHUP: it ends by itself once its test has ended.
//
// `session_reaper ROOT`: the operator session starts it with the read end
// of a pipe as its standard input. The watchdog the session starts writes
// "group N" (its own process group, which the controller joins) into the
// pipe before it runs; the session writes "done" once its Stop has ended
// them. When the pipe closes without "done" the test process ended some
// other way (a ctest time-out, SIGKILL, Ctrl-C, a crash).
// `session_reaper ROOT PID`: the shell tests' form; it waits for the
// process PID (the test's shell) to end, and the shell's exit trap kills the
// reaper first when it stops the watchdog itself.
// Either way it then kills the groups it was told of and those of the
// processes started with "--sandbox ROOT" (the watchdog, the controller),
// and whatever still holds the sandbox's controller lock.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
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

// The state letter and start time (field 22) of /proc/<pid>/stat; "" when
// the process is gone.
std::string StateAndStart(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return "";
  std::istringstream fields(stat.substr(close + 2));
  std::string state, f;
  fields >> state;
  for (int i = 4; i <= 22 && fields >> f; ++i) {
  }
  return state + " " + f;
}

// Waits until the process has ended (gone, a zombie, or its pid reused).
void WaitForEnd(pid_t pid) {
  const std::string alive = StateAndStart(pid);
  for (;;) {
    const std::string now = StateAndStart(pid);
    if (now.empty() || now[0] == 'Z' || now.substr(now.find(' ')) != alive.substr(alive.find(' '))) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// The process groups of the processes started with "--sandbox ROOT".
void AddSandboxGroups(const std::string& root, std::vector<pid_t>& groups) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return;
  while (const dirent* e = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    std::ifstream in(std::string("/proc/") + e->d_name + "/cmdline", std::ios::binary);
    const std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (args.find(std::string("--sandbox") + '\0' + root + '\0') == std::string::npos) continue;
    const pid_t group = ::getpgid(static_cast<pid_t>(pid));
    if (group > 1 && group != ::getpgrp()) groups.push_back(group);
  }
  ::closedir(proc);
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
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: session_reaper ROOT [PID] (without PID, the pipe on standard input)\n");
    return 2;
  }
  const std::string root = argv[1];
  ::signal(SIGTERM, SIG_IGN);
  ::signal(SIGHUP, SIG_IGN);
  ::signal(SIGINT, SIG_IGN);

  std::string said;
  char buf[256];
  if (argc == 3) WaitForEnd(static_cast<pid_t>(std::atol(argv[2])));
  for (; argc == 2;) {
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
  AddSandboxGroups(root, groups);
  KillGroups(groups);
  // A controller outside the groups (started by hand on this sandbox).
  if (const pid_t holder = LockHolder(root); holder > 0) ::kill(holder, SIGKILL);
  if (!groups.empty())
    std::fprintf(stderr, "session_reaper: the test ended without stopping its watchdog; killed it and its controller (%s)\n",
                 root.c_str());
  return 0;
}

// Single-instance lock (see instance_lock.h).
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/paths.h"

namespace {
// Held open for the whole run; close-on-exec, so no command that the
// controller starts through the shell keeps the lock after it has ended.
int gLockFd = -1;
}  // namespace

bool InstanceLock_Take(std::string_view targetPath) {
  const std::string path = Path_Map(targetPath);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::printf("parse: cannot open the lock %s (%s)\n", path.c_str(), std::strerror(errno));
    std::fflush(stdout);
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    char holder[32] = {};
    const ssize_t n = ::pread(fd, holder, sizeof holder - 1, 0);
    if (n > 0) holder[n] = '\0';
    holder[std::strcspn(holder, "\n")] = '\0';
    std::printf("parse: another controller (pid %s) already runs here; this one ends\n", holder[0] ? holder : "?");
    std::fflush(stdout);
    ::close(fd);
    return false;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
    std::printf("parse: cannot write the pid into %s\n", path.c_str());
  if (gLockFd >= 0) ::close(gLockFd);
  gLockFd = fd;
  return true;
}

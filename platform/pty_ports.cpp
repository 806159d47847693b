// Pty stand-in for the serial ports (see pty_ports.h).
#include "platform/pty_ports.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/paths.h"
#include "platform/threads.h"

namespace {

// Everything the host holds for one serial port. An fd of -1 means not open, so a port that was
// only partly set up can go through PtyPorts_Shutdown like a complete one.
struct HostPort {
  PtyPair pair;
  int slaveHold = -1;  // keeps the tty alive and raw while the controller has it closed
  int outFd = -1;
};

std::array<HostPort, PTY_PORT_COUNT> gPorts;
std::atomic<int> gCopierStop{0};
pthread_t gCopier{};
// True only from a successful thread start until its join, so shutdown never joins a thread that
// was not started.
bool gCopierRunning = false;  // launcher thread only

constexpr const char* kDevPaths[PTY_PORT_COUNT] = {"/dev/ttySP0", "/dev/ttySP1"};
constexpr const char* kOutPaths[PTY_PORT_COUNT] = {"/tmp/ttySP0.out", "/tmp/ttySP1.out"};

// Resetting the fd to -1 makes a second call harmless.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Copies one burst from a master to its output file. A master whose slave
// nobody holds reports a hang-up; the held slave fd prevents that here.
void CopyOnce(HostPort& p) {
  std::array<char, 512> buf{};
  ssize_t n = ::read(p.pair.master, buf.data(), buf.size());
  // The read comes first, so a port without an output file is still drained and its bytes dropped.
  if (n <= 0 || p.outFd < 0) return;
  // A device capture, not a stored file: no sync needed.
  ssize_t off = 0;
  // A write may take fewer bytes than offered: with n = 300 and w = 100, the next round offers the
  // 200 bytes from offset 100.
  while (off < n) {
    ssize_t w = ::write(p.outFd, buf.data() + off, static_cast<size_t>(n - off));
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    off += w;
  }
}

void* CopierBody(void*) {
  while (gCopierStop.load(std::memory_order_acquire) == 0) {
    std::array<pollfd, PTY_PORT_COUNT> fds{};
    for (int i = 0; i < PTY_PORT_COUNT; ++i) fds[static_cast<size_t>(i)] = {gPorts[static_cast<size_t>(i)].pair.master, POLLIN, 0};
    // The 100 ms limit lets the loop see the stop flag even when both ports are silent.
    int r = ::poll(fds.data(), fds.size(), 100);
    if (r <= 0) continue;
    for (int i = 0; i < PTY_PORT_COUNT; ++i)
      if (fds[static_cast<size_t>(i)].revents & POLLIN) CopyOnce(gPorts[static_cast<size_t>(i)]);
  }
  return nullptr;
}

}  // namespace

int Pty_OpenPair(PtyPair& out) {
  int m = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (m < 0) return -1;
  std::array<char, 128> name{};
  if (::grantpt(m) != 0 || ::unlockpt(m) != 0 || ::ptsname_r(m, name.data(), name.size()) != 0) {
    ::close(m);
    return -1;
  }
  int fl = ::fcntl(m, F_GETFL);
  if (fl < 0 || ::fcntl(m, F_SETFL, fl | O_NONBLOCK) != 0) {
    ::close(m);
    return -1;
  }
  // The caller's pair is filled only once every step has succeeded; on failure it keeps its old
  // content.
  out.master = m;
  out.slavePath = name.data();
  return 0;
}

void Pty_ClosePair(PtyPair& pair) {
  CloseFd(pair.master);
  pair.slavePath.clear();
}

int Pty_LinkAt(const PtyPair& pair, std::string_view targetPath) {
  if (pair.slavePath.empty()) return -1;
  std::string link = Path_Map(targetPath);
  ::unlink(link.c_str());
  // symlink does not replace an existing name, hence the unlink before it.
  return ::symlink(pair.slavePath.c_str(), link.c_str()) == 0 ? 0 : -1;
}

int Pty_WriteAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd pf{fd, POLLOUT, 0};
        // The master is non-blocking, so a full buffer gives EAGAIN. Each wait for room lasts at
        // most one second; after a timeout, part of the data may already have been written.
        if (::poll(&pf, 1, 1000) <= 0) return -1;
        continue;
      }
      return -1;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

int PtyPorts_Prepare() {
  // A repeated call first stops the old copier and closes the old fds, which would otherwise be
  // overwritten and leak.
  PtyPorts_Shutdown();
  for (int i = 0; i < PTY_PORT_COUNT; ++i) {
    HostPort& p = gPorts[static_cast<size_t>(i)];
    if (Pty_OpenPair(p.pair) != 0 || Pty_LinkAt(p.pair, kDevPaths[i]) != 0) {
      std::printf("serial stand-in: cannot make a pty for %s\n", kDevPaths[i]);
      PtyPorts_Shutdown();
      return -1;
    }
    p.slaveHold = ::open(p.pair.slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios t{};
    if (p.slaveHold < 0 || ::tcgetattr(p.slaveHold, &t) != 0) {
      PtyPorts_Shutdown();
      return -1;
    }
    ::cfmakeraw(&t);
    ::tcsetattr(p.slaveHold, TCSANOW, &t);
    p.outFd = ::open(PtyPorts_OutputPath(i).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  }
  // An earlier shutdown may have left the flag at 1, and a new copier would then end at once.
  gCopierStop.store(0, std::memory_order_release);
  if (Thread_Start("pty_copier", CopierBody, nullptr, SCHED_OTHER, 0, false, &gCopier) != 0) {
    PtyPorts_Shutdown();
    return -1;
  }
  gCopierRunning = true;
  return 0;
}

void PtyPorts_Shutdown() {
  // The copier uses the fds in gPorts without a lock, so it must be joined before they are closed.
  if (gCopierRunning) {
    gCopierStop.store(1, std::memory_order_release);
    pthread_join(gCopier, nullptr);
    gCopierRunning = false;
  }
  for (HostPort& p : gPorts) {
    CloseFd(p.slaveHold);
    CloseFd(p.outFd);
    Pty_ClosePair(p.pair);
  }
}

int PtyPorts_Master(int port) {
  if (port < 0 || port >= PTY_PORT_COUNT) return -1;
  return gPorts[static_cast<size_t>(port)].pair.master;
}

std::string PtyPorts_OutputPath(int port) {
  if (port < 0 || port >= PTY_PORT_COUNT) return std::string();
  return Path_Map(kOutPaths[port]);
}

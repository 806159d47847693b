// Bounded real-time waits on pty ends for serial tests (the kernel hands bytes
// from one end to the other on a work queue, so they arrive a moment later).
// Every wait gives up after the limit; none measures speed.
#pragma once

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

// Waits until fd has at least n bytes ready to read. False on time-out.
inline bool PtyWait_Available(int fd, int n, int limitMs = 3000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  for (;;) {
    int avail = 0;
    if (::ioctl(fd, FIONREAD, &avail) == 0 && avail >= n) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Reads exactly n bytes from a (non-blocking) fd, or what came before the limit.
inline std::vector<uint8_t> PtyWait_Read(int fd, size_t n, int limitMs = 3000) {
  std::vector<uint8_t> out;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (out.size() < n && std::chrono::steady_clock::now() < end) {
    pollfd pf{fd, POLLIN, 0};
    if (::poll(&pf, 1, 10) <= 0) continue;
    uint8_t buf[1024];
    size_t want = n - out.size() < sizeof buf ? n - out.size() : sizeof buf;
    ssize_t r = ::read(fd, buf, want);
    if (r > 0) out.insert(out.end(), buf, buf + r);
  }
  return out;
}

// Whether anything more arrives within a short grace period.
inline bool PtyWait_Quiet(int fd, int graceMs = 50) {
  pollfd pf{fd, POLLIN, 0};
  return ::poll(&pf, 1, graceMs) == 0;
}

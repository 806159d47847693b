// Host build of the motion device seam: every request goes to the simulated
// card (platform/sim_card). The board build links platform/target/ instead.
#include <cerrno>

#include "platform/motion_port.h"
#include "platform/sim_card.h"

int MotionPort_Open(std::string_view targetPath, int flags) {
  // The simulated device has no file behind it; only its target path opens.
  if (targetPath != MOTION_DEVICE_PATH) {
    errno = ENOENT;
    return -1;
  }
  return SimCard_PortOpen(flags);
}

int MotionPort_Ioctl(int fd, unsigned long request, void* arg) { return SimCard_PortIoctl(fd, request, arg, 0); }

int MotionPort_IoctlValue(int fd, unsigned long request, unsigned long value) {
  return SimCard_PortIoctl(fd, request, nullptr, value);
}

int MotionPort_Close(int fd) { return SimCard_PortClose(fd); }

std::string MotionPort_CountersFault() { return SimCard_CountersFault(); }

std::string MotionPort_CountersName() { return SimCard_CountersName(); }

// Board build of the motion device seam: the kernel driver behind
// "/dev/motion". Lives outside the module folders so the host build never
// links it; the board build links it in place of the simulated card.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include "platform/motion_port.h"
#include "platform/paths.h"

int MotionPort_Open(std::string_view targetPath, int flags) {
  const std::string path = Path_Map(targetPath);
  return ::open(path.c_str(), flags);
}

int MotionPort_Ioctl(int fd, unsigned long request, void* arg) { return ::ioctl(fd, request, arg); }

int MotionPort_IoctlValue(int fd, unsigned long request, unsigned long value) {
  return ::ioctl(fd, request, value);
}

int MotionPort_Close(int fd) { return ::close(fd); }

// The board's card keeps its counters in its own hardware: nothing is known
// against them here (the start-up still checks them against the travel).
std::string MotionPort_CountersFault() { return {}; }

std::string MotionPort_CountersName() { return {}; }

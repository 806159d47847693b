// The mouse input thread (see mouse_input.h).
#include "ui/mouse_input.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/paths.h"
#include "ui/input.h"

// Turns relative mouse movements into absolute pointer states for the GUI kit, on a thread of its
// own. The thread body owns the descriptor and the pointer, and each step blocks, reads into the
// shared buffer and passes on the pointer only if the packet decodes. A rejected packet leaves the
// pointer as it was.
std::array<uint8_t, MOUSE_PACKET_BYTES> gMousePacket{};
std::atomic<int> gMouseReadCount{0};

namespace {

constexpr const char* kMousePath = "/dev/input/mouse1";
constexpr uint8_t PACKET_LEFT_BUTTON = 0x01;
constexpr uint8_t PACKET_CHECK_MASK = 0x0C;  // bit 3 (always 1) and the middle button
constexpr uint8_t PACKET_CHECK_VALUE = 0x08;

void Print(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

}  // namespace

bool Mouse_ApplyPacket(GUI_PID_STATE& pointer, const uint8_t* packet, int count) {
  // The count is tested first, so stale bytes after a short or failed read are never decoded. 0x09
  // & 0x0C gives 0x08 and passes; 0x0C, middle button down, does not.
  if (count != MOUSE_PACKET_BYTES || (packet[0] & PACKET_CHECK_MASK) != PACKET_CHECK_VALUE) return false;
  pointer.Pressed = (packet[0] & PACKET_LEFT_BUTTON) != 0 ? 1 : 0;
  // The cast makes the byte signed: 0xFB is -5, so x = 3 becomes -2 and is clamped to 0.
  pointer.x = std::clamp(pointer.x + static_cast<int8_t>(packet[1]), 0, MOUSE_X_MAX);
  pointer.y = std::clamp(pointer.y - static_cast<int8_t>(packet[2]), 0, MOUSE_Y_MAX);
  return true;
}

void Input_MouseHook() {}

int Input_MouseStep(int fd, GUI_PID_STATE& pointer) {
  fd_set readable;
  // select overwrites the set, so it is rebuilt on each step.
  FD_ZERO(&readable);
  FD_SET(fd, &readable);
  if (::select(fd + 1, &readable, nullptr, nullptr, nullptr) < 0) {
    Print("selectfailure!\n");
    return -1;
  }
  const ssize_t n = ::read(fd, gMousePacket.data(), gMousePacket.size());
  gMouseReadCount = static_cast<int>(n);
  if (!Mouse_ApplyPacket(pointer, gMousePacket.data(), static_cast<int>(n))) return 0;
  GUI_MOUSE_StoreState(&pointer);
  Input_MouseHook();
  return 0;
}

void* Input_MouseThread(void*) {
  const int fd = ::open(Path_Map(kMousePath).c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    std::printf("%s open failed\n", kMousePath);
    std::fflush(stdout);
    return nullptr;
  }
  std::printf("open %s success,fd is %d\n", kMousePath, fd);
  std::fflush(stdout);
  GUI_PID_STATE pointer{0, 0, 0};
  while (Input_MouseStep(fd, pointer) == 0) {
  }
  ::close(fd);
  return nullptr;
}

// Default attributes: joinable and inheriting the creator's scheduling. The
// thread is never joined; it ends only when the device is missing or a wait
// fails.
void Input_StartMouseThread() {
  // Reset before the thread exists, so it cannot overwrite a count the thread has stored.
  gMouseReadCount = 0;
  pthread_t id{};
  const int rc = ::pthread_create(&id, nullptr, Input_MouseThread, nullptr);
  if (rc != 0) {
    // pthread_create returns its error number, so rc is used here, not errno.
    std::printf("mouse thread not created: %s\n", std::strerror(rc));
    std::fflush(stdout);
    return;
  }
  Print("Create thread sucess!\n");
}

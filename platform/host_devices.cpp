// Host device stand-ins (see host_devices.h).
#include "platform/host_devices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/fb_port.h"
#include "platform/paths.h"
#include "platform/shell.h"

namespace {

// Creates or empties the file, but not its folder: when the mapped folder is missing, the result
// is -1.
int WriteText(const char* targetPath, const char* text) {
  std::FILE* f = std::fopen(Path_Map(targetPath).c_str(), "w");
  if (!f) return -1;
  bool ok = std::fputs(text, f) >= 0;
  // fclose stands first so that it runs even after a failed fputs; buffered text may reach the
  // file only here, so its result counts too.
  ok = std::fclose(f) == 0 && ok;
  Sys_Sync();
  return ok ? 0 : -1;
}

// A FIFO at the target path; an existing FIFO is kept.
int MakeFifo(const char* targetPath) {
  const std::string path = Path_Map(targetPath);
  if (::mkfifo(path.c_str(), 0600) == 0) return 0;
  struct stat st {};
  // errno is tested before stat can overwrite it.
  return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode) ? 0 : -1;
}

}  // namespace

int HostDevices_PrepareNetwork() {
  // A failure here does not stop the later steps; it only makes the result -1.
  int rc = WriteText("/sys/class/net/eth0/carrier", "1\n");
  if (WriteText("/sys/class/net/wlan0/carrier", "0\n") != 0) rc = -1;
  Shell_SetScriptedOutput("iwconfig wlan0",
                          "wlan0     IEEE 802.11bgn  ESSID:off/any\n"
                          "          Mode:Managed  Access Point: Not-Associated\n");
  return rc;
}

int HostDevices_PrepareCodeReader() { return MakeFifo("/dev/input/event1"); }

int HostDevices_PrepareKeyboard() { return MakeFifo("/dev/input/event3"); }

int HostDevices_PrepareMouse() { return MakeFifo("/dev/input/mouse1"); }

int HostDevices_PrepareFramebuffer() {
  const std::string path = Path_Map(FB_DEVICE_PATH);
  // No O_TRUNC: cutting the file to zero would make a running viewer's access to its mapping
  // fault.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  const std::vector<uint8_t> zeros(FB_HOST_FILE_BYTES, 0);
  bool ok = ::ftruncate(fd, static_cast<off_t>(FB_HOST_FILE_BYTES)) == 0;
  size_t done = 0;
  // pwrite may write less than asked: after 1,000,000 of 1,228,800 bytes, the next turn writes
  // 228,800 at offset 1,000,000.
  while (ok && done < zeros.size()) {
    const ssize_t n = ::pwrite(fd, zeros.data() + done, zeros.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ::close(fd) == 0 && ok;
  return ok ? 0 : -1;
}

// Fake of the USB disk detection: the mount list, set by tests; the poll is
// only logged.
#include <cstring>
#include <string_view>

#include "core/periph/usb_disk.h"
#include "tests/fakes/call_log.h"

// Tests fill these globals directly, and the two lookups below read them, holding the index under
// both the count and USB_MOUNT_MAX.
std::atomic<int> gUsbCount{0};
char gUsbMounts[USB_MOUNT_MAX][USB_MOUNT_TEXT_SIZE] = {};
std::atomic<int> gUsbProgramDisk{0};

void Usb_Poll() { FakeCalls_Record("Usb_Poll"); }

bool Usb_CopyMount(int i, char (&out)[USB_MOUNT_TEXT_SIZE]) {
  out[0] = '\0';
  if (i < 0 || i >= USB_MOUNT_MAX || i >= gUsbCount.load()) return false;
  std::memcpy(out, gUsbMounts[i], sizeof out);
  out[USB_MOUNT_TEXT_SIZE - 1] = '\0';
  return true;
}

int Usb_ProgramDiskOf(const char* path) {
  if (path == nullptr) return -1;
  const std::string_view p(path);
  for (int i = 0; i < gUsbCount.load() && i < USB_MOUNT_MAX; ++i) {
    const std::string_view m(gUsbMounts[i], strnlen(gUsbMounts[i], USB_MOUNT_TEXT_SIZE));
    // The slash test keeps a mount /mnt/usb1 from claiming /mnt/usb10/a.nc; the size test keeps
    // the index in range and leaves the bare mount path at -1.
    if (!m.empty() && p.size() > m.size() && p.starts_with(m) && p[m.size()] == '/') return i;
  }
  return -1;
}

// Fake of the USB disk detection: the mount list, set by tests.
#include "core/usb_disk.h"

std::atomic<int> gUsbCount{0};
char gUsbMounts[USB_MOUNT_MAX][USB_MOUNT_TEXT_SIZE] = {};
std::atomic<int> gUsbProgramDisk{0};

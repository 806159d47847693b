// USB disk detection: the mounted USB partitions, refreshed by the USB poll
// on the GUI thread.
#pragma once

#include <atomic>

inline constexpr int USB_MOUNT_MAX = 8;
inline constexpr int USB_MOUNT_TEXT_SIZE = 20;

// Number of mounted USB partitions; 0 = no USB disk.
extern std::atomic<int> gUsbCount;
// Their mount directories ("/udisk-sda1"), in mount-table order; entry 0 is
// the one export and import use. Written by the USB poll on the GUI thread.
extern char gUsbMounts[USB_MOUNT_MAX][USB_MOUNT_TEXT_SIZE];

// Index into gUsbMounts of the disk that holds the current program; -1 after
// that disk vanished during a run (the scanner then switches to error.nc).
// Written by the USB poll (GUI thread), read by the program-run thread.
extern std::atomic<int> gUsbProgramDisk;

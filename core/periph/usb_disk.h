// USB disk detection: the mounted USB partitions, refreshed by the USB poll
// on the GUI thread, and what a change of them does to the current program.
#pragma once

#include <atomic>

#include "core/machine/error_codes.h"
#include "core/machine/text_numbers.h"

inline constexpr int USB_MOUNT_MAX = 8;
inline constexpr int USB_MOUNT_TEXT_SIZE = 20;
inline constexpr const char* USB_MOUNT_PREFIX = "/udisk-";  // "/udisk-sda1"
inline constexpr int USB_STATUS_FLAG = 75;                  // status flag: a USB disk is mounted

// Number of mounted USB partitions; 0 = no USB disk. Published (release)
// after gUsbMounts has been rewritten.
extern std::atomic<int> gUsbCount;
// Their mount directories ("/udisk-sda1"), in mount-table order; entry 0 is
// the one export and import use. Written by the USB poll on the GUI thread
// under the mount lock; other threads copy an entry with Usb_CopyMount.
extern char gUsbMounts[USB_MOUNT_MAX][USB_MOUNT_TEXT_SIZE];

// Index into gUsbMounts of the disk that holds the current program; -1 when
// none does, and after that disk vanished during a run (the scanner then
// switches to error.nc for a "/udisk" path). Starts at -1. Written by the USB
// poll and the program selection (GUI thread), read by the program-run thread.
extern std::atomic<int> gUsbProgramDisk;

// Reads the kernel's disk and mount tables; on a change of the number of
// mounted USB partitions sets status flag 75, calls the change hook (the
// file manager leaves its USB view), pauses a main run whose disk has gone (alarm 19, gBreakSlot 1, #1620
// 1) or moves the current program onto the disk that now holds it, and
// rewrites the mount list. A newly mounted disk first loses the temporary
// files a pulled write left there (File_RemoveLeftovers). GUI thread
// (start-up and main loop); reads files,
// may show a message box.
void Usb_Poll();

// Where the file manager's folder goes when the current program moves onto a
// USB disk: that disk's mount directory, listed as USB storage. The file
// manager registers it when its window is made; none: the folder stays.
void Usb_SetFolderHook(void (*toMount)(const char* dir));

// What a change of the number of mounted USB partitions does to the screens,
// called by Usb_Poll before the program follows its disk: the file manager
// registers it when its window is made (it leaves its USB view); none: nothing.
void Usb_SetChangeHook(void (*changed)());

// Test seam: called by the USB check between its clear and its refill of
// gUsbMounts, with the mount lock held, so that a test can run a reader on
// another thread while the list is empty. The controller sets none; a null
// hook does nothing. GUI thread.
void Usb_SetClearedHook(void (*cleared)());

// Copies mount entry i (terminated) under the mount lock: true when i is
// below gUsbCount. Any thread; never allocates.
bool Usb_CopyMount(int i, char (&out)[USB_MOUNT_TEXT_SIZE]);

// Index of the mount whose directory the path lies in ("/udisk-sda1/a.nc"
// on mount "/udisk-sda1"), -1 when none. Any thread.
int Usb_ProgramDiskOf(const char* path);

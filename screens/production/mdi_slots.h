// MDI lines and quick-run slots of the production screen: six G-code lines
// kept on NAND and run one at a time as a one-line auxiliary program, and the
// slots' program paths, which the slot keys make the current program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr int QUICK_SLOT_COUNT = 4;
inline constexpr size_t QUICK_SLOT_SIZE = 120;  // a terminated path or empty

// Slot k's path ("" empty or k outside 0..3). The slots live in memory
// only, in the screen's record; start-up clears them. GUI thread.
const char* MainScr_QuickSlot(int k);
void MainScr_SetQuickSlot(int k, const char* path);
void MainScr_ClearQuickSlots();

// The six MDI lines as stored: records of 120 bytes, each a terminated text
// (byte 119 is kept 0, so a record read from a damaged file still ends).
inline constexpr int MDI_LINE_COUNT = 6;
inline constexpr size_t MDI_LINE_SIZE = 120;
inline constexpr int MDI_LINE_MAX_CHARS = 80;  // what the line input accepts
// MDI line k ("" for k outside 0..5), kept in the screen's record; the
// setter ends the record at its last byte. GUI thread.
const char* MainScr_MdiLine(int k);
void MainScr_SetMdiLine(int k, const char* text);

inline constexpr const char* MDI_BLOCK_FILE = "/mnt/nand1-1/mdiblock";
inline constexpr const char* MDI_PROGRAM_FILE = "/mnt/nand1-1/mdi.nc";

// Storage root of typed and scanned program names by parameter 279: 0
// the local root, 1 the first USB disk's mount directory, 2 the share root.
// Typed slot names take the disk only while exactly one is mounted, scanned
// names while any is. False when 279 names no storage or the disk is missing.
enum UsbRootRule { USB_ROOT_ONE_DISK, USB_ROOT_ANY_DISK };
bool MainScr_StorageRoot(UsbRootRule usbRule, std::string& root);

// Fills blocks from a stored image (a shorter one covers what it holds, the
// rest is kept) and ends every record at its last byte.
void Mdi_DecodeBlocks(const uint8_t* data, size_t size, char (&blocks)[MDI_LINE_COUNT][MDI_LINE_SIZE]);
// Reads the MDI file into the MDI lines (six empty lines when it is missing).
// Start-up, GUI thread.
void MainScr_LoadMdiBlocks();
// Writes the MDI lines whole to the MDI file; nothing when it cannot. GUI thread.
void MainScr_SaveMdiBlocks();
// Text input callback of MDI line `line` (the input's context, 0..5): an
// accepted text replaces the line (no line outside 0..5) and the file is
// rewritten. GUI thread.
void MainScr_MdiLineCb(int ok, const char* text, int line);
// Text input callback of quick-run slot `slot` (the input's context, 0..3):
// the typed name, on the storage parameter 279 chooses, becomes the slot's
// path when the program exists; else message 842 and the slot stays. GUI
// thread.
void MainScr_QuickSlotCb(int ok, const char* text, int slot);

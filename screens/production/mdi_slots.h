// MDI lines and quick-run slots of the production screen: the slots' program
// paths, which the slot keys make the current program.
#pragma once

#include <cstddef>

inline constexpr int QUICK_SLOT_COUNT = 4;
inline constexpr size_t QUICK_SLOT_SIZE = 120;  // a terminated path or empty

// In memory only, cleared at start. GUI thread.
extern char gQuickSlots[QUICK_SLOT_COUNT][QUICK_SLOT_SIZE];

// The six MDI lines (terminated texts, at most 80 characters typed), kept in
// "/mnt/nand1-1/mdiblock". GUI thread.
inline constexpr int MDI_LINE_COUNT = 6;
inline constexpr size_t MDI_LINE_SIZE = 120;
extern char gMdiBlocks[MDI_LINE_COUNT][MDI_LINE_SIZE];

// Text-input callbacks of an MDI line and of a quick-run slot (the line or
// slot is the focused one). GUI thread.
void MainScr_MdiLineCb(int ok, const char* text);
void MainScr_QuickSlotCb(int ok, const char* text);

// MDI lines and quick-run slots of the production screen: the slots' program
// paths, which the slot keys make the current program.
#pragma once

#include <cstddef>

inline constexpr int QUICK_SLOT_COUNT = 4;
inline constexpr size_t QUICK_SLOT_SIZE = 120;  // a terminated path or empty

// In memory only, cleared at start. GUI thread.
extern char gQuickSlots[QUICK_SLOT_COUNT][QUICK_SLOT_SIZE];

// History of the records sent to the motion card during a run: a ring of the
// last 2048 distinct records with repeat counts, and the retrace operations
// that rebuild batches from it, backward (reversed, to retrace the path) or
// forward (to run it again).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "core/motion/card_segment.h"

inline constexpr int32_t SEG_HISTORY_SLOTS = 2049;  // one slot always stays free
inline constexpr int32_t SEG_HISTORY_MAX = SEG_HISTORY_SLOTS - 1;

struct SegHistoryEntry {
  CardSegment record;
  uint32_t repeat = 0;  // consecutive identical records this entry stands for
  int32_t arcEndX = 0;  // arc records: stepper state after the record
  int32_t arcEndY = 0;
  int32_t arcEndError = 0;
};
static_assert(sizeof(SegHistoryEntry) == 60);
static_assert(offsetof(SegHistoryEntry, repeat) == 44);
static_assert(offsetof(SegHistoryEntry, arcEndX) == 48);
static_assert(offsetof(SegHistoryEntry, arcEndY) == 52);
static_assert(offsetof(SegHistoryEntry, arcEndError) == 56);

struct SegHistory {
  std::array<SegHistoryEntry, SEG_HISTORY_SLOTS> entries{};
  int32_t oldest = 0;
  int32_t nextFree = 0;
  int32_t entryCount = 0;  // 0..2048
  int32_t readIndex = 0;   // retrace cursor: entry
  int32_t readRepeat = 0;  // retrace cursor: 1..repeat within the entry
};
extern SegHistory gSegHistory;
// Guards gSegHistory: the streaming thread appends and empties it, the
// program-run thread empties it after a synchronisation wait.
extern std::mutex gSegHistoryMutex;

// Appends the first n records of gSegBatch (with their arc end states).
// Streaming thread; short lock, no allocation.
void Stream_LogSent(int32_t n);
// Appends n no-motion records (all 0 but flags bit 4). Same threads and
// costs as Stream_LogSent.
void Stream_LogIdle(int32_t n);
// oldest, nextFree, entryCount := 0; the retrace cursor stays.
// Streaming and program-run threads; short lock, no allocation.
void Stream_ResetHistory();
// Moves the retrace cursor n record steps, honouring repeat counts. Any
// thread that retraces; short lock, no allocation.
void Stream_HistoryCursor(int32_t n, int32_t forward);
// Rebuilds up to 64 records at the cursor into gSegBatch: 0 when none was
// taken, else 1 with all 64 slots filled, *fillers no-motion records at the
// end. Forward keeps node starts only at or after (stopIndex, stopRepeat);
// backward reverses every record and drops node starts. The thread that
// streams (it stages into gSegBatch); short lock, no allocation.
int32_t Stream_Retrace(int32_t backward, int32_t* fillers, int32_t stopIndex, int32_t stopRepeat);

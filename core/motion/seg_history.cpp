// The ring of sent records and its retrace operations (see seg_history.h).
#include "core/motion/seg_history.h"

#include <cstring>

#include "core/motion/seg_batch.h"
#include "core/motion/seg_generate.h"
#include "planner/geometry.h"

// Run-length compresses the stream of sent records into a ring and stages batches from it again.
// Sent and idle records go through one append path, which either raises the newest entry's repeat
// or takes the next slot, pushing out the oldest entry once the ring is full. A cursor of entry
// and repeat then walks single records in either direction, and retracing copies what it passes
// into gSegBatch. The helpers take no lock themselves: each public function holds gSegHistoryMutex
// around them.
SegHistory gSegHistory;
std::mutex gSegHistoryMutex;

namespace {

// Everything of a record but its two reserved bytes.
constexpr size_t kComparedBytes = offsetof(CardSegment, reserved);

int32_t Next(int32_t i) { return i + 1 >= SEG_HISTORY_SLOTS ? 0 : i + 1; }
int32_t Prev(int32_t i) { return i <= 0 ? SEG_HISTORY_SLOTS - 1 : i - 1; }

SegHistoryEntry& Entry(int32_t i) { return gSegHistory.entries[static_cast<size_t>(i)]; }

// For a line record the slot keeps the arc end of whatever it held before; Reversed returns before
// reading it there.
void Write(int32_t slot, const CardSegment& r, const ArcEnd& end) {
  SegHistoryEntry& e = Entry(slot);
  e.record = r;
  e.repeat = 1;
  if (CardSeg_IsArc(r)) {
    e.arcEndX = end.x;
    e.arcEndY = end.y;
    e.arcEndError = end.error;
  }
}

void AppendLocked(const CardSegment& r, const ArcEnd& end) {
  SegHistory& h = gSegHistory;
  // After a reset the slots still hold old records, so the count, not the slot contents, decides
  // whether there is an entry to merge with.
  if (h.entryCount > 0) {
    SegHistoryEntry& last = Entry(Prev(h.nextFree));
    if (std::memcmp(&last.record, &r, kComparedBytes) == 0) {
      ++last.repeat;
      return;
    }
  }
  Write(h.nextFree, r, end);
  h.nextFree = Next(h.nextFree);
  if (++h.entryCount > SEG_HISTORY_MAX) {
    h.entryCount = SEG_HISTORY_MAX;
    // nextFree is the one free slot, so the oldest entry lies just after it. The 2049th entry goes
    // into slot 2048, nextFree wraps to 0 and oldest becomes 1.
    h.oldest = Next(h.nextFree);
  }
}

void StepForward() {
  SegHistory& h = gSegHistory;
  if (static_cast<uint32_t>(h.readRepeat) >= Entry(h.readIndex).repeat) {
    h.readIndex = Next(h.readIndex);
    h.readRepeat = 1;
  } else {
    ++h.readRepeat;
  }
}

// Steps before the caller reads, whereas forward reads before stepping. From entry 6, repeat 1,
// with entry 5 standing for 3 records, it yields 5/3, 5/2, 5/1, then entry 4.
void StepBackward() {
  SegHistory& h = gSegHistory;
  if (h.readRepeat < 2) {
    h.readIndex = Prev(h.readIndex);
    h.readRepeat = static_cast<int32_t>(Entry(h.readIndex).repeat);
  } else {
    --h.readRepeat;
  }
}

// Ring order from the oldest entry.
int64_t Ordinal(int32_t index, int32_t repeat) {
  // Adding the slot count keeps the difference positive across the wrap: oldest 2040 and index 3
  // give age 12. Age fills the upper half, so repeat only decides within one entry.
  const int32_t age = (index - gSegHistory.oldest + SEG_HISTORY_SLOTS) % SEG_HISTORY_SLOTS;
  return (int64_t{age} << 32) + repeat;
}

// An arc record run the other way from its stored end.
CardSegment Reversed(const SegHistoryEntry& e) {
  CardSegment r = e.record;
  if (!CardSeg_IsArc(r)) return r;
  r.counts[0] = static_cast<uint32_t>(e.arcEndX);
  r.counts[4] = static_cast<uint32_t>(e.arcEndY);
  r.arcError = e.arcEndError;
  // The axis bit and the quadrant belong to the start point, so both are derived anew from the
  // stored end, the quadrant after the direction has flipped.
  r.control = static_cast<uint16_t>(r.control & ~CSEG_CTRL_ON_AXIS);
  if (e.arcEndX == 0 || e.arcEndY == 0) r.control |= CSEG_CTRL_ON_AXIS;
  r.kind ^= CSEG_KIND_FEED;
  const int32_t direction = (r.kind & CSEG_KIND_FEED) != 0 ? ARC_CCW : ARC_CW;
  const int32_t q = Geo_Quadrant(e.arcEndX, e.arcEndY, direction, 0);
  r.kind = static_cast<uint8_t>((r.kind & ~CSEG_KIND_QUADRANT_MASK) | (q << CSEG_KIND_QUADRANT_SHIFT));
  r.flags ^= 0x0E;  // companion directions, slots 2..4
  return r;
}

}  // namespace

void Stream_LogSent(int32_t n) {
  std::lock_guard lock(gSegHistoryMutex);
  for (int32_t i = 0; i < n && i < SEG_BATCH_SIZE; ++i) {
    AppendLocked(gSegBatch.records[static_cast<size_t>(i)], gSegBatch.arcEnd[static_cast<size_t>(i)]);
  }
}

void Stream_LogIdle(int32_t n) {
  CardSegment idle;
  idle.flags = CSEG_FLAG_NO_MOTION;
  std::lock_guard lock(gSegHistoryMutex);
  for (int32_t i = 0; i < n; ++i) AppendLocked(idle, ArcEnd{});
}

void Stream_ResetHistory() {
  std::lock_guard lock(gSegHistoryMutex);
  gSegHistory.oldest = gSegHistory.nextFree = gSegHistory.entryCount = 0;
}

void Stream_HistoryCursor(int32_t n, int32_t forward) {
  std::lock_guard lock(gSegHistoryMutex);
  for (; n > 0 && gSegHistory.entryCount > 0; --n) {
    if (forward != 0) {
      StepForward();
    } else {
      StepBackward();
    }
  }
}

int32_t Stream_Retrace(int32_t backward, int32_t* fillers, int32_t stopIndex, int32_t stopRepeat) {
  std::lock_guard lock(gSegHistoryMutex);
  SegHistory& h = gSegHistory;
  SegBatch& b = gSegBatch;
  int32_t n = 0;
  const int64_t stop = Ordinal(stopIndex, stopRepeat);
  for (; n < SEG_BATCH_SIZE && h.entryCount > 0; ++n) {
    CardSegment& out = b.records[static_cast<size_t>(n)];
    if (backward == 0) {
      if (h.readIndex == h.nextFree) break;
      out = Entry(h.readIndex).record;
      if (Ordinal(h.readIndex, h.readRepeat) < stop) out.flags &= static_cast<uint8_t>(~CSEG_FLAG_NODE_START);
      StepForward();
    } else {
      if (h.readRepeat == 1 && h.readIndex == h.oldest) break;
      StepBackward();
      out = Reversed(Entry(h.readIndex));
    }
  }
  // Nothing was taken, so the staged batch, its count and *fillers are left as they were.
  if (n == 0) return 0;
  for (int32_t i = n; i < SEG_BATCH_SIZE; ++i) {
    CardSegment filler;
    filler.flags = CSEG_FLAG_NO_MOTION;
    b.records[static_cast<size_t>(i)] = filler;
  }
  if (fillers != nullptr) *fillers = SEG_BATCH_SIZE - n;
  for (CardSegment& r : b.records) {
    if (backward != 0) {
      // Only lines are turned round here; Reversed has already done the arcs.
      if (CardSeg_IsMotion(r) && CardSeg_IsLine(r)) {
        r.kind ^= CSEG_KIND_SLOT4_POSITIVE;
        r.flags ^= CSEG_FLAG_DIR_MASK;
      }
      r.flags &= static_cast<uint8_t>(~CSEG_FLAG_NODE_START);
    }
    if ((r.flags & CSEG_FLAG_WINDOW_BREAK) != 0) {
      r.flags = static_cast<uint8_t>((r.flags & ~CSEG_FLAG_WINDOW_BREAK) | CSEG_FLAG_NO_MOTION);
    }
    r.control = static_cast<uint16_t>(r.control & ~CSEG_CTRL_END);
  }
  b.count = SEG_BATCH_SIZE;
  return 1;
}

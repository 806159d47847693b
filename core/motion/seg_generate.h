// Segment generation: one card record per interpolation period of a planned
// motion node (line records, hardware arc records, corner blends through
// gentle corners), staged in gSegBatch and pushed to the card 64 at a time
// while its FIFO has room. Runs on the streaming thread, once per motion node.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "core/machine/error_codes.h"
#include "core/motion/card_segment.h"

struct SegmentNode;
struct SegProfileSnapshot;

// Arc stepper state after an arc record (copied into the history).
struct ArcEnd {
  int32_t x = 0;
  int32_t y = 0;
  int32_t error = 0;
};

// The staging batch shared by segment generation and the streaming thread.
// Streaming thread only (the retrace operations of the history also stage
// here; nothing calls them during a run).
struct SegBatch {
  std::array<CardSegment, SEG_BATCH_SIZE> records{};
  std::array<ArcEnd, SEG_BATCH_SIZE> arcEnd{};
  int32_t count = 0;
};

// Results of Stream_GenerateBlock.
inline constexpr int32_t STREAM_GEN_DONE = 0;
inline constexpr int32_t STREAM_GEN_ABORTED = 1;    // gRunAbort: the staged batch was not sent
inline constexpr int32_t STREAM_GEN_BAD_PROFILE = -1;  // no progress possible: the run was stopped

// Emits the node's records from startDistance (units from the node's start;
// 0 except after a corner blend) to its end, and writes into *carry the
// distance at which the next node's generation starts. A blend steps the
// queue cursor over every node it consumed whole; the caller steps it once
// more. The node's profile fields are read once, frozen under the queue lock
// (SegQueue_BeginNode); *used receives that copy when not null. A planner
// record with no valid interpolation period or jerk, or a profile that makes
// no progress (a speed that stays 0), stops the run with alarm 33 (the move
// has no speed above 0), an arc node without a valid plane with alarm 54,
// each with the node's line (Alarm_RaiseStop: a stop whatever the message
// file's class).
// A full batch of 64 is pushed once the card's FIFO holds at most 447 (5 us
// polls up to a feed override of 150 %, else 1 ms); a card found empty there
// during continuous motion (a moving predecessor, not the first batch after a
// start) is reported as error 17 with the node's line and offset. A stop in
// that wait returns ALARM_STOPPED, gRunAbort STREAM_GEN_ABORTED, both
// without sending (the batch is dropped on an abort).
// Streaming thread; blocks in the FIFO wait; no allocation.
int32_t Stream_GenerateBlock(SegmentNode* node, double startDistance, double* carry,
                             SegProfileSnapshot* used = nullptr);

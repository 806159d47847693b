// The operator message ring: the last 80 lines that any subsystem reported to
// the operator (start-up lines, run results, alarms), shown by the message
// list screen. Lives only in memory; empty at every start.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "core/machine/text_numbers.h"

inline constexpr int MSG_RING_SIZE = 80;
inline constexpr int MSG_SOURCE_SIZE = 60;
inline constexpr int MSG_TEXT_SIZE = 120;
inline constexpr int MSG_TEXT_MAX = 117;       // longer texts are dropped

struct MsgEntry {
  uint8_t kind;                 // 0 ordinary; an alarm line carries its class
  char source[MSG_SOURCE_SIZE]; // clock text (timed) or language text 61
  char text[MSG_TEXT_SIZE];
};
static_assert(sizeof(MsgEntry) == 181);

// Line i (from 0 since start) lies in slot i mod 80; the newest is in slot
// (gMsgCount - 1) mod 80. Appends and copies run under a short mutex; read the
// ring through Msg_Snapshot from any thread other than the appenders.
extern std::array<MsgEntry, MSG_RING_SIZE> gMsgRing;
extern std::atomic<int> gMsgCount;  // lines appended since start; only grows

// Appends one line; an empty text, a null text or one longer than 117
// characters is dropped. timed != 0 puts the clock text in the source column.
// Any thread (GUI, program-run, streaming, control loop): takes the ring mutex
// for a copy of ~200 bytes, never allocates.
void Msg_Append(int timed, const char* text);

// Sets the kind byte of the newest line (low byte of kind); nothing on an
// empty ring. Any thread: short mutex, no allocation.
void Msg_SetLastKind(int kind);

// Msg_Append and Msg_SetLastKind in one step, so that no other thread's line
// can come between the line and its mark (alarm lines). Any thread: short
// mutex, no allocation.
void Msg_AppendMarked(int timed, const char* text, int kind);

// The clock text a timed line carries in its source column: the local time
// as the main loop keeps it ("%4d/%02d/%02d %02d:%02d:%02d"), copied by the
// hook the operator interface registers at start-up. None: an empty source.
// The hook is called on the appending thread, before the ring mutex.
inline constexpr int CLOCK_TEXT_SIZE = 20;
using MsgClockHook = void (*)(char (&out)[CLOCK_TEXT_SIZE]);
void Msg_SetClockHook(MsgClockHook copyClock);

// Copies the ring under its mutex; returns the count it belongs to.
int Msg_Snapshot(std::array<MsgEntry, MSG_RING_SIZE>& out);

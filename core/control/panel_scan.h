// The panel key matrix scan, which turns rows read through registers 192 and
// 29 into press, repeat and release events, and the start-up lamp test (see
// panel_keys.h).
#pragma once

#include "core/control/panel_keys.h"

// Scan state, owned by the key input thread (which scans and takes the event
// in the same pass): debounced rows (bit c = column c pressed), rows as of
// the last reported change, the key whose press and repeats are produced
// (-1 none) and its scan counter.
extern std::array<uint32_t, KEY_ROWS> gKeyRows;
extern std::array<uint32_t, KEY_ROWS> gKeyPrevRows;
extern int gKeyCurrent;
extern int gKeyRepeat;

// One-event hand-over: code and type are written first, the pending flag
// last (release); the taker reads the flag (acquire), then the words.
extern std::atomic<int> gKeyEventPending;
extern std::atomic<int> gKeyEventCode;  // key 0..79
extern std::atomic<int> gKeyEventType;  // KEY_EVENT_RELEASE, _PRESS, _REPEAT

// Start-up, before the key input thread starts: events cleared, no current
// key (the row words start at 0).
void Card_InitKeyScan();

// One scan of the 10 x 8 matrix; posts at most one event. Nothing on panel
// type 3 (the driver delivers those keys). Key input thread; holds
// gMotionMutex for each row (select, 1 ms, three reads 1 ms apart, release)
// so the status poll never reads a selected row; blocks about 30 ms; no
// allocation.
void Card_ScanKeyMatrix();

// gKeyEventCode := key, gKeyEventType := type, then gKeyEventPending := 1.
void Card_PostKeyEvent(int type, int key);

// Lamp test: every LED off, then each on with 20 ms after each, then each off
// with 20 ms after each. Start-up (GUI thread); blocks about 1.3 s.
void Io_LedTest();

// The key input thread: once per 80 ms period it takes at most one key from
// the driver panel, the external key inputs, the key matrix scan or a USB
// keyboard, maps it (key_maps.h) and stores it in the kit. It also keeps the
// code reader's event device open and lets Escape abort a code-reader read.
// Input_StartKeyThread is declared in ui/input.h.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

#include "ui/KeyCodes.h"
#include "ui/key_maps.h"

// Parameter 278, set once at start-up: 0 panel keys only, 1 also the event
// devices "/dev/input/event1" and "event3".."event6", 2 event1 belongs to the
// code reader; other values act as 0 (a positive one still opens the devices
// at the thread's start).
extern std::atomic<int> gInputMode;
inline constexpr int INPUT_MODE_PANEL = 0;
inline constexpr int INPUT_MODE_KEYBOARDS = 1;
inline constexpr int INPUT_MODE_CODE_READER = 2;

// The last value of each external key input (#1711..#1718). Key thread.
extern std::array<std::atomic<int>, EXT_KEY_INPUTS> gExtKeyLast;

// Driver panel key index -> panel key number, searched in order.
struct PanelKeyPair {
  int index;
  int key;
};
inline constexpr size_t PANEL_KEY_PAIRS = 48;
extern const std::array<PanelKeyPair, PANEL_KEY_PAIRS> gPanelKeyPairs;

// The key number paired with a driver key index; 0 (Escape) when absent.
int Input_PanelKeyLookup(int index);

// One panel key byte or 0: the driver's key byte (bit 7 pressed, bits 0-6
// the driver key index) when it has one, else the first external key input
// that changed since the last call, as 107 + n with bit 7 set when it became
// 1. Key thread.
int Input_ReadPanel();

// Sets gCodeReaderAbort to value while the reader collects (0), else -1.
// fd is not used.
int Input_SignalCodeReader(int fd, int value);

// The map context as the GUI thread's words hold it now.
KeyMapContext Input_KeyMapContextNow();

// Maps raw and stores (code, state) in the kit, or signals the code reader
// for its Escape; drops what the map does not list.
void Input_DeliverKey(int raw, int state, const KeyMapContext& ctx);

// The thread's start: in a positive input mode, opens each event device
// whose path exists.
void KeyThread_OpenAtStart();
// One period without its sleep: matrix scan, panel byte, else the matrix
// event, the keyboards or the code reader's device, then the delivery.
void KeyThread_Period();
// Closes the devices and forgets the held key, the last event and the
// external inputs' values. Tests, before a thread starts.
void KeyThread_Reset();

// Ends Input_KeyThread after its current period. Tests only; production never
// stops the thread.
extern std::atomic<int> gKeyThreadQuit;

// The thread body: KeyThread_OpenAtStart, then periods with 80 ms sleeps.
void* Input_KeyThread(void* unused);

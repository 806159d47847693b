// The panel key matrix scan, which turns rows read through registers 192 and
// 29 into press, repeat and release events, and the start-up lamp test (see
// panel_keys.h).
#include "core/control/panel_scan.h"

#include <mutex>

#include "core/machine/machine_state.h"
#include "core/motion/motion_device.h"
#include "core/control/panel_keys.h"
#include "platform/clock.h"

std::array<uint32_t, KEY_ROWS> gKeyRows{};
std::array<uint32_t, KEY_ROWS> gKeyPrevRows{};
int gKeyCurrent = -1;
int gKeyRepeat = 0;
std::atomic<int> gKeyEventPending{0};
std::atomic<int> gKeyEventCode{0};
std::atomic<int> gKeyEventType{0};

namespace {

constexpr uint32_t ROWS_RELEASED = 255;
constexpr uint32_t COLUMN_BITS = (1u << KEY_COLUMNS) - 1;
constexpr int64_t ROW_SETTLE_MS = 1;
constexpr int ROW_READS = 3;
constexpr int REPEAT_FIRST = 3;  // the 4th scan of a held key repeats
constexpr int REPEAT_HELD = 4;   // a key held without a change repeats at once
constexpr int64_t LAMP_STEP_MS = 20;

size_t Ix(int i) { return static_cast<size_t>(i); }

// Row r under one hold of gMotionMutex, so the status poll's read of
// register 29 never meets a selected row (at most about 3 ms per hold).
void ScanRow(int r) {
  std::array<uint32_t, ROW_READS> reads{};
  {
    std::lock_guard lock(gMotionMutex);
    Card_WriteReg(KEY_REG_ROW_SELECT, ~(1u << r));
    for (int i = 0; i < ROW_READS; ++i) {
      Clock_SleepMs(ROW_SETTLE_MS);
      reads[Ix(i)] = Card_ReadReg(KEY_REG_COLUMNS);
    }
    Card_WriteReg(KEY_REG_ROW_SELECT, ROWS_RELEASED);
  }
  // Reads that differ are contact bounce: the row keeps its last state.
  if (reads[0] == reads[1] && reads[1] == reads[2]) gKeyRows[Ix(r)] = ~reads[0] & COLUMN_BITS;
}

bool Down(const std::array<uint32_t, KEY_ROWS>& rows, int k) {
  return (rows[Ix(k / KEY_COLUMNS)] >> (k % KEY_COLUMNS)) & 1u;
}

// One change per scan, the lowest key first.
void FindCurrentKey() {
  for (int k = 0; k < KEY_COUNT; ++k) {
    const bool down = Down(gKeyRows, k);
    if (down != Down(gKeyPrevRows, k)) {
      const uint32_t bit = 1u << (k % KEY_COLUMNS);
      uint32_t& prev = gKeyPrevRows[Ix(k / KEY_COLUMNS)];
      prev = down ? (prev | bit) : (prev & ~bit);
      if (down) gKeyRepeat = 0;
      gKeyCurrent = k;
      return;
    }
    if (gKeyCurrent == -1 && down) {
      // Held without a recorded change (the key left after another was
      // released): it repeats at once.
      gKeyCurrent = k;
      gKeyRepeat = REPEAT_HELD;
    }
  }
}

void PostCurrentKey() {
  if (gKeyCurrent == -1) return;
  if (!Down(gKeyRows, gKeyCurrent)) {
    Card_PostKeyEvent(KEY_EVENT_RELEASE, gKeyCurrent);
    gKeyCurrent = -1;
    return;
  }
  if (gKeyRepeat == 0) {
    Card_PostKeyEvent(KEY_EVENT_PRESS, gKeyCurrent);
  } else if (gKeyRepeat == REPEAT_FIRST) {
    Card_PostKeyEvent(KEY_EVENT_REPEAT, gKeyCurrent);
  } else if (gKeyRepeat == REPEAT_HELD) {
    gKeyRepeat = REPEAT_FIRST;
    Card_PostKeyEvent(KEY_EVENT_REPEAT, gKeyCurrent);
  }
  ++gKeyRepeat;
}

}  // namespace

// Start-up (GUI thread); no lock, no allocation.
void Card_InitKeyScan() {
  gKeyEventPending = 0;
  gKeyEventType = 0;
  gKeyEventCode = 0;
  gKeyCurrent = -1;
  gKeyRepeat = 0;
  gKeyRows = {};
  gKeyPrevRows = {};
}

// Key input thread, once per pass; see panel_keys.h.
void Card_ScanKeyMatrix() {
  if (gPanelType.load() == PANEL_TYPE_DRIVER_KEYS) return;
  for (int r = 0; r < KEY_ROWS; ++r) ScanRow(r);
  FindCurrentKey();
  PostCurrentKey();
}

// Key input thread; lock-free; no allocation.
void Card_PostKeyEvent(int type, int key) {
  gKeyEventCode = key;
  gKeyEventType = type;
  gKeyEventPending.store(1, std::memory_order_release);
}

// Start-up (GUI thread); blocks about 1.3 s; no allocation.
void Io_LedTest() {
  for (int led = 1; led <= LED_COUNT; ++led) Io_SetLed(led, 0);
  for (int led = 1; led <= LED_COUNT; ++led) {
    Io_SetLed(led, 1);
    Clock_SleepMs(LAMP_STEP_MS);
  }
  for (int led = 1; led <= LED_COUNT; ++led) {
    Io_SetLed(led, 0);
    Clock_SleepMs(LAMP_STEP_MS);
  }
}

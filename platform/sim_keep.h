// Host only: the simulated motion card outlives the controller's process, as
// the board's card is hardware of its own that keeps counting while `parse`
// is killed and restarted by the watchdog. Only a power failure takes its
// counters; the controller then restores the positions from the EEPROM.
//
// Modelling choices:
// - What the card keeps: the five position counters (read 2/3) and its
//   elapsed time (read 101/102 and every model's clock), in a small file.
//   A model writes the record whole (one positioned write) after every step
//   of the models and register write that moved a counter, and at least
//   every 100 ms of card time, so a process that dies at any instruction
//   leaves what the card last showed (the page cache holds it; nothing is
//   flushed). The file is never mapped: cut while in use, it is written
//   whole again at the next copy (a mapping would end the process with
//   SIGBUS).
// - A card booted on a valid record takes its positions and continues its
//   time from it, plus the real time that passed meanwhile (the card kept
//   running). Everything else (registers, FIFO, outputs, models) starts as
//   at power-on: the controller's start-up writes them again, and records
//   that were queued when the process died are not executed (the board's
//   card would run out its FIFO).
// - A power failure (SimCard_InjectPowerFail, from a test or the panel
//   channel's supply record) marks the record lost and ends the keeping: the
//   next boot starts at zero, as after a power cycle.
// - A missing file is a card switched on for the first time. A file of
//   another size, of another layout, damaged, unreadable, or anything but a
//   regular file in its place holds no counters anyone can vouch for: the
//   card starts at zero as after a power failure, and the fault is handed
//   to the controller (SimCard_SetCountersFault), which takes the positions
//   from the EEPROM and says why. A regular file is then kept anew.
#pragma once

#include <cstdint>
#include <string>

inline constexpr const char* SIM_KEEP_PATH = "/sim/card.kept";
inline constexpr uint32_t SIM_KEEP_MAGIC = 0x4B434D53;  // "SMCK"
// The card time is written at least this often while no counter moves.
inline constexpr int64_t SIM_KEEP_TIME_WRITE_US = 100000;

// The kept record (native layout: only this host reads it).
struct SimKeptCard {
  uint32_t magic = 0;
  uint32_t valid = 0;     // 1 while the counters are the card's
  int64_t elapsedUs = 0;  // card time at the last copy
  int64_t monoUs = 0;     // CLOCK_MONOTONIC at the last copy
  int32_t pos[5] = {};    // position counters, pulses
  uint32_t reserved = 0;
};
static_assert(sizeof(SimKeptCard) == 48);

// After SimCard_Reset and the other models: opens path (through Path_Map;
// made 0600 when missing), restores a valid record into the card and keeps
// it from then on. True when counters were restored; false when there were
// none, or the record could not be trusted (one line printed, the fault
// handed on; a file that cannot be kept leaves the card running without
// keeping).
bool SimKeep_Attach(const std::string& path = SIM_KEEP_PATH);

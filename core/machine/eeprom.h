// The EEPROM image: breakpoint records, axis positions, program path,
// passwords and counters, kept in the board's I2C EEPROM so that they survive
// a power failure. Raw access, the start-up load, the breakpoint saver thread
// and the power-fail (SIGIO) handler.
#pragma once

#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

#include "core/machine/machine_state.h"

// ---- EepromImage: byte layout, N = gAxisCount (3..5) -------------------------
// 32-bit little-endian words, unsigned unless marked. The breakpoint slot B
// and the fields from 850 on do not move with N; the fields before them do.
//
//   0          gOperatingSeconds
//   4          N signed axis positions, pulses, axis 0 first
//   4(N+1)     gPowerFailCount
//   4(N+2)     char[40] program path below its mount directory
//   4(N+12)    slot-A marker (0x5A5A: slot A holds a valid record)
//   4(N+13)    positions marker (0x5A5A: positions saved at a power failure)
//   4(N+14)    slot A: one BreakRecord (360 bytes; ends at 428..436)
//   436        slot-B marker
//   440        slot B: one BreakRecord (ends at 800)
//   850        password marker; 854, 862, 870 char[8] passwords of levels 0..2
//   955        gLastRunSeconds     960 gRunSeconds
//   964        parameter 201 (signed)   968 parameter 202 (signed)
//   972        gStopLine
inline constexpr int EEPROM_IMAGE_SIZE = 1024;
inline constexpr uint32_t EEPROM_MARKER = 0x5A5A;
inline constexpr int EEPROM_PATH_FIELD_SIZE = 40;
inline constexpr int EEPROM_RECORD_SIZE = 360;
inline constexpr int EEPROM_OPERATING_SECONDS_OFFSET = 0;
inline constexpr int EEPROM_POSITIONS_OFFSET = 4;
inline constexpr int EEPROM_SLOT_B_MARKER_OFFSET = 436;
inline constexpr int EEPROM_SLOT_B_OFFSET = 440;
inline constexpr int EEPROM_PASSWORD_MARKER_OFFSET = 850;
inline constexpr int EEPROM_PASSWORD_OFFSET = 854;  // + 8 * level
inline constexpr int EEPROM_LAST_RUN_SECONDS_OFFSET = 955;
inline constexpr int EEPROM_RUN_SECONDS_OFFSET = 960;
inline constexpr int EEPROM_PARAM_201_OFFSET = 964;
inline constexpr int EEPROM_PARAM_202_OFFSET = 968;
inline constexpr int EEPROM_STOP_LINE_OFFSET = 972;  // uint32 gStopLine

struct EepromLayout {
  int axisCount;
  int powerFailCount;
  int programPath;
  int slotAMarker;
  int positionsMarker;
  int slotA;
  int slotBMarker;
  int slotB;
};

constexpr EepromLayout Eeprom_Layout(int axisCount) {
  const int n = std::clamp(axisCount, 3, AXIS_MAX);
  return EepromLayout{n,          4 * (n + 1),  4 * (n + 2), 4 * (n + 12), 4 * (n + 13),
                      4 * (n + 14), EEPROM_SLOT_B_MARKER_OFFSET, EEPROM_SLOT_B_OFFSET};
}
static_assert(Eeprom_Layout(AXIS_MAX).slotA + EEPROM_RECORD_SIZE <= EEPROM_SLOT_B_MARKER_OFFSET);
static_assert(EEPROM_SLOT_B_OFFSET + EEPROM_RECORD_SIZE <= EEPROM_PASSWORD_MARKER_OFFSET);

// ---- passwords -------------------------------------------------------------------
inline constexpr int PASSWORD_LEVELS = 3;
inline constexpr int PASSWORD_SIZE = 8;  // at most 6 characters and the terminator

// The passwords in force, one per access level; filled by the start-up load,
// changed by the system screen. GUI thread only. Never printed or logged.
extern char gAccessPasswords[PASSWORD_LEVELS][PASSWORD_SIZE];

// ---- state -----------------------------------------------------------------------
// Read by the power-fail handler, so all of them are lock-free atomics.
extern std::atomic<int> gEepromFd;                // -1 while not open
extern std::atomic<uint32_t> gOperatingSeconds;
extern std::atomic<uint32_t> gPowerFailCount;
// Slot whose record the saver validated last in this run: 0 A, 1 B, -1 none.
// The power-fail handler invalidates the other slot, so an older record can
// never win over it.
extern std::atomic<int> gEepromValidSlot;
// Serial number of the main run under way (from its start to its end, a
// pause included), 0 between runs. Every breakpoint record is tagged with
// the run it belongs to, so a record of one run can never be kept for
// another.
extern std::atomic<uint32_t> gEepromRunId;
// Run whose record each slot (0 A, 1 B) holds, as validated; 0 none.
extern std::array<std::atomic<uint32_t>, 2> gEepromSlotRun;
// Set by the power-fail handler before it saves: the supply is going, and no
// other write may change the part any more (until the next open).
extern std::atomic<int> gEepromPowerDown;
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free);

// ---- access ------------------------------------------------------------------------
// Opens the EEPROM (read-write) into gEepromFd and returns the descriptor; on
// failure prints "Open AT24C02 fail." and returns -1. Start-up, GUI thread.
int Eeprom_Open();
void Eeprom_Close();  // tests: a simulated power cycle

// ---- run bookkeeping of the breakpoint slots -------------------------------------
// Start of a main run (a resumed one too), before its first block executes:
// a new gEepromRunId, and both slot markers cleared, so nothing of an
// earlier run can be resumed in its place. Returns the new id. Program-run
// thread; two positioned writes; no lock, no allocation.
uint32_t Eeprom_BeginRun();
// End of a main run, whatever ended it (its end record, a stop, an alarm, a
// run that streamed nothing, a preview): gEepromRunId := 0 and both slot
// markers cleared, so only a run cut off by a power failure or a crash
// leaves a record to resume. Does nothing when no run is under way, so the
// stop paths may call it on every pass. Control-loop, streaming and
// program-run threads; two positioned writes, no sync, no lock, no
// allocation.
void Eeprom_EndRun();

// Positioned transfers on the shared descriptor (no seek, so concurrent
// users and the signal handler never move each other's position): 0 when
// done (a short transfer counts as done), -1 when the EEPROM is not open, the
// range leaves the image, the transfer fails or (writes) the power-fail
// handler has saved. The device is written through sysfs and needs no
// file-system sync, so a write is the transfer and nothing more: alarm
// reports call it from the control loop and the streaming thread. Any
// thread; blocks for the transfer only; no allocation.
int Eeprom_Read(void* data, int offset, int length);
int Eeprom_Write(const void* data, int offset, int length);
// The same write one byte per transfer (the breakpoint slots).
int Eeprom_WriteBytes(const void* data, int offset, int length);
// Tests only (null in the controller): called after each byte transfer of
// Eeprom_WriteBytes with the byte's offset, so a power failure can be
// injected between two bytes of a slot write.
extern std::atomic<void (*)(int)> gEepromByteProbe;

// ---- start-up load ---------------------------------------------------------------

// Writes the program path below its mount directory into the 40-byte field
// (a path that does not fit is stored empty, never cut). GUI thread.
void Eeprom_StoreProgramPath(const char* path);

// Parameters 201 (total pieces) and 202 (the job's pieces) live in the image:
// every change is written there as it happens (a program's count at its
// end, a selection's reset), so a killed controller restarts with the
// counts as they were, as after a power failure. Other numbers do nothing.
// Any thread; one positioned write; no allocation.
void Eeprom_StoreCounter(int param);

// ---- breakpoint saver ---------------------------------------------------------------
inline constexpr int EEPROM_SAVER_PERIOD_MS = 100;
inline constexpr uint32_t EEPROM_SAVER_PASSES_PER_SAVE = 60;  // every 6 s of a main run

struct EepromSaverState {
  uint32_t pass = 0;  // pass counter c
  int toggle = 0;     // slot the next save writes: 0 A, 1 B
  bool due = false;   // a save fell due before the run had a block on the card
};

// ---- power failure --------------------------------------------------------------------
// SIGIO handler of the motion device's power-fail signal (Card_Open installs
// it with sigaction). With firmware 0x2018, or a later one than 0x2019 whose
// register 244 reads 0: gEepromPowerDown first (writers racing with the
// handler change nothing after it), axis positions and their marker, the
// slot markers (a slot is kept only in a main run, only the one validated
// last, and only when it belongs to the run under way; the others are
// cleared), gPowerFailCount + 1, parameters 201/202, operating seconds and
// the run times. Uses only positioned writes, one card register read and
// lock-free atomics; never blocks on a lock, never allocates.
void Eeprom_PowerFailHandler(int sig);

// The EEPROM image's users: the start-up load (passwords, counters, program
// path, the power-fail breakpoint as ".break0", saved axis positions), the
// program path field, and the saver thread that keeps the executing block of
// a main run in two alternating breakpoint slots.
#pragma once

#include "core/machine/eeprom.h"

// Passwords (the factory ones and the marker written when the marker is not
// valid), counters, run times, parameters 201/202, gStopLine, the program
// path, a valid breakpoint slot into ".break0" (with the log line of text
// 104), and saved axis positions preset into the card. 1 when axis positions
// were restored, else 0. Start-up, GUI thread; blocks on file I/O.
int Eeprom_LoadAtStart();

// One pass: every 60th pass of a main run copies the executing block out of
// gExecSnapshot (only when it belongs to the run under way; when it does not
// yet, the save is made at the first pass that finds one, and the count of
// 60 starts again there) and writes it into the next slot, whose marker is
// cleared first; the slot is marked valid after the record, and the other one
// invalid after that, only while the block's run is still under way (a run
// that ended or was replaced meanwhile gets no valid slot); strobes the axis
// clear when an axis reports an error needing it. The run start's
// invalidation is the run's own (Eeprom_BeginRun), not sampled here. Saver
// thread; takes gSnapshotMutex for the copy; blocks for the EEPROM writes; no
// allocation.
void Eeprom_SaverPass(EepromSaverState& state);

// Thread body (SCHED_FIFO 20): a pass every 100 ms of the monotonic clock
// (late wake-ups do not stretch the period) until gEepromSaverQuit is set
// (tests; the controller never sets it).
void* Eeprom_SaverThread(void* arg);
extern std::atomic<int> gEepromSaverQuit;
// Starts the saver with SCHED_FIFO 20: 0 or the thread error number.
int Eeprom_StartSaverThread(bool detached = true, pthread_t* id = nullptr);

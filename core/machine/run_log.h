// Run bookkeeping: the processing timer on the card clock, program ends and
// repeats, the piece count, the 50-job processing history, making a file the
// current main program and requesting auxiliary runs.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

// ---- processing timer ------------------------------------------------------------
// The card clock gCardTick counts 100 us ticks in 32 bits and wraps after
// about 5 days; the timer keeps ticks and takes every difference modulo 2^32,
// so a run across the wrap keeps counting.
inline constexpr uint32_t CARD_TICKS_PER_SECOND = 10000;

// Whole seconds from tick `from` to tick `now` across at most one wrap.
constexpr uint32_t RunLog_TickSeconds(uint32_t from, uint32_t now) {
  return static_cast<uint32_t>(now - from) / CARD_TICKS_PER_SECOND;
}

// Timer words: written by RunLog_Timer (GUI and program-run threads, under
// the timer lock), read by the main loop and the power-fail handler.
extern std::atomic<int> gRunTimerState;         // 2 after a start, 1 after a resume, 0 paused
extern std::atomic<uint32_t> gRunTimerStart;    // card tick of the run start, moved on by each pause
extern std::atomic<uint32_t> gRunTimerBase;     // gRunSeconds at the start: repeats of a job add up
extern std::atomic<uint32_t> gRunTimerPause;    // card tick at which the pause began, 0 none
extern std::atomic<int> gRunTimerActive;        // 1 while the timer counts
extern std::atomic<uint32_t> gLastRunSeconds;   // seconds of the current run (EEPROM 955)
extern std::atomic<uint32_t> gRunSeconds;       // seconds of the current job (EEPROM 960)
extern std::atomic<uint32_t> gRunStartTime;     // time_t of the current job's start

// Processing timer: 0 pause, 1 resume, 2 start; other values do nothing.
// GUI and program-run threads; short lock, no allocation.
void RunLog_Timer(int mode);

// The main loop's timer step, once per pass: while a program runs (#1630 =
// 0) and the timer is active, gLastRunSeconds and gRunSeconds follow the card
// clock and 1 is returned (show the time); while idle (#1630 = -1) the timer
// restarts. GUI thread.
int RunLog_MainLoopUpdate();

// ---- program ends ------------------------------------------------------------------
// A program's end (30: logs the run) or repeat (47: restarts the timer and
// closes the job once parameter 202 reaches parameter 203), written through
// #1506. Program-run thread; may block on file I/O; allocates the log line
// and file buffers.
void RunLog_ProgramEnd(int code);

// ---- processing history ---------------------------------------------------------------
inline constexpr int HISTORY_SIZE = 50;
inline constexpr int HISTORY_NAME_SIZE = 80;
inline constexpr const char* HISTORY_FILE_PATH = "/mnt/nand1-1/processing";
inline constexpr const char* HISTORY_START_FILE_PATH = "/mnt/nand1-1/processing1";

// One closed job, stored raw (the history file is 50 of them, 4800 bytes).
struct HistoryRecord {
  char name[HISTORY_NAME_SIZE];  // program file name without its directory
  int32_t runSeconds;            // gRunSeconds when the job was closed
  int32_t pieces;                // trunc(parameter 202) then
  uint32_t startTime;            // time_t of the job's start
  uint32_t endTime;              // time_t of the close; 0 = empty slot
};
static_assert(sizeof(HistoryRecord) == 96);
using HistoryTable = std::array<HistoryRecord, HISTORY_SIZE>;
static_assert(sizeof(HistoryTable) == 4800);

// The ring, written by the history append (program-run or GUI thread) and
// read by the history page and export (GUI): both hold gHistoryMutex.
extern HistoryTable gHistory;
extern std::mutex gHistoryMutex;
extern std::atomic<int> gHistoryNewest;  // index of the newest record, -1 none

// Index 0..49 of the record with the largest end time (compared as signed
// 32-bit values, the first of equal ones), -1 when no end time is above 0.
int History_NewestIndexOf(const HistoryTable& table);
// The same of gHistory, under its lock. Any thread but one holding the lock.
int History_NewestIndex();
// Copy of gHistory under its lock.
void History_Copy(HistoryTable& out);

// Mode 1 closes the current job into the history (when it made pieces and
// the job's start time can be read) and starts a new job; other modes do
// nothing. GUI and program-run threads; writes files (temporary file,
// rename, sync).
void RunLog_AppendHistory(int mode);

// ---- programs ----------------------------------------------------------------------------
// What the screens do when the run bookkeeping changes what they show: a job
// went into the history (GUI and program-run threads), another program
// became the current one (GUI thread). Start-up registers them; each null
// does nothing.
struct RunLogScreenHooks {
  void (*historyChanged)() = nullptr;
  void (*programChanged)() = nullptr;
};
void RunLog_SetScreenHooks(const RunLogScreenHooks& hooks);

// Makes the file the current main program: 1, or 0 when refused (machine
// busy, not a readable regular file, or a path of 80 characters or more,
// which the 79-character program path could only hold cut). GUI thread.
int RunLog_SelectProgram(const char* path);

// Requests an auxiliary run of a readable regular file once no auxiliary run
// is active: 1 when requested, 0 when not (gives up on a stop request). A
// path that is no readable regular file (missing, a folder, unreadable) is
// not run and gets a message line naming it (TEXT_AUX_FILE_MISSING), so a macro key or a
// screen action never waits on a run that was never started. GUI and
// program-run threads; waits in 20 ms steps.
int RunLog_RunAuxFile(const char* path);
// The same for a macro file run from a key or a screen choice: the machine
// mode becomes 11 (ModeRequest::MacroRun) with the request, once any
// auxiliary run still active has ended, and the end of the run gives the
// manual mode back. 0, with the mode as it stood, when no request was made
// (as above, or the mode's owner refused: a preview runs).
int RunLog_RunMacro(const char* path);
// The same for a homing macro of the axes (bit a): it runs while a position
// is not known, and its normal end makes those axes known again.
int RunLog_RunHomingFile(const char* path, uint32_t axes);

// 0 when the path exists, -1 when it does not or the path is null.
int Util_FileExists(const char* path);

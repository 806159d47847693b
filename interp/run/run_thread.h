// Program-run thread and run entry: takes run requests, runs the index pass
// and the execute pass of the requested program, and keeps the program
// extent file (PosFile) that a preview run leaves behind.
#pragma once

#include <pthread.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "core/machine/machine_state.h"

// Non-zero: the index pass ran before this execute pass, so program headers
// select programs. Program-run thread only.
extern int32_t gIndexRun;

// The run-request words (gStartLine, gRunResume, gPosFileWanted) are in
// core/machine/machine_state.h with Run_Request, which writes them.

// ---- run state ----------------------------------------------------------------
// 1 from the start of GcProg_RunFile until the planner streams the first node.
extern std::atomic<int32_t> gRunPendingStart;
// 1 once the run-from-line start of the current run is done (planner).
extern std::atomic<int32_t> gRunStarted;
// Largest and smallest programmed coordinate of the run's feed moves, machine
// order; reset at a main run's start, widened by the line planner, read when
// the PosFile is written (run thread after a preview, control loop at the end
// of a real run).
extern std::array<std::atomic<double>, AXIS_MAX> gProgExtentMax;
extern std::array<std::atomic<double>, AXIS_MAX> gProgExtentMin;
inline constexpr double PROG_EXTENT_START = 100000.0;  // max starts at -this, min at +this

// The file given to GcProg_RunFile; display lines count only while the
// scanner reads it. Written by the run thread at a run start; the run thread
// reads it directly, other threads through GcProg_CopyRunFilePath.
extern char gRunFilePath[PATH_TEXT_SIZE];

// The PosFile's carried word: read back from the file, written into it, used
// by nothing else (0 when no file has been read).
extern std::atomic<uint32_t> gPosFileWord;

// ---- thread and run entry ------------------------------------------------------

// What a run asks of the operator interface: the toolpath view set up afresh
// from the extents of the PosFile just read. Start-up registers it before the
// run thread starts; none: the view is left as it is. Called on the
// program-run thread.
struct RunScreenHooks {
  void (*toolPathReset)() = nullptr;
};
void Interp_SetRunScreenHooks(const RunScreenHooks& hooks);

// Thread body (SCHED_RR 60, detached; the argument is ignored): one
// Interp_RunThreadPoll every 50 ms until gRunThreadQuit is set (tests; the
// controller never sets it).
void* Interp_RunThread(void* arg);
extern std::atomic<int> gRunThreadQuit;

// One poll of the thread: a requested run when no stop is pending (a main or
// an auxiliary run, to its end), else a pending stop clears the request
// words. 1 when a run was made. Program-run thread; blocks for the whole run.
int Interp_RunThreadPoll();

// Run end: the moves cutter compensation still held when the parse ended are
// never run; a non-zero count is logged as one message-ring line.
void GcProg_LogCompDropped();

// ---- PosFile: "/mnt/nand1-1/.<file name>.pos", 60 bytes ------------------------
// Carried word (uint32), then the doubles of parameters 254, 255, 257, 258,
// 259, 260, 256, little-endian.
inline constexpr size_t POS_FILE_SIZE = 60;

// Target path of the PosFile of a program path (its name after the last "/").
std::string GcProg_PosFilePath(const char* programPath);

// Extents of the last run (axes X, Y, Z of gProgExtentMax/Min) and the G54
// and tool offsets into parameters 254..260 and the PosFile of programPath,
// written whole (temporary file, rename, sync). 1 written; 0 when the run
// moved nothing (max below min: no file, parameters kept); -1 when the file
// could not be written (parameters set). Program-run thread (after a preview,
// and for GcProg_RequestPosFile); blocks on file I/O and allocates the path
// text.
int GcProg_WritePosFile(const char* programPath);

// The end of a real run: the program-run thread writes the PosFile of
// programPath at its next poll, before it starts another run, so the file
// write and its sync never stall the control loop. Control loop; takes a
// short mutex for the path copy; no allocation.
void GcProg_RequestPosFile(const char* programPath);

// Reads the PosFile of programPath into the carried word and parameters
// 254..260. 1 read; 0 when it is missing or shorter than 60 bytes (carried
// word 0, parameters kept). Program-run thread; blocks on file I/O.
int GcProg_ReadPosFile(const char* programPath);

// Starts Interp_RunThread with SCHED_RR 60 (default attributes and one
// printed line where the host refuses). 0, or the thread error number.
int Interp_StartRunThread(bool detached = true, pthread_t* id = nullptr);

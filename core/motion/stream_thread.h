// The streaming thread: turns ready segment nodes into card records and
// sends them to the motion card in batches.
#pragma once

#include <atomic>
#include <cstdint>

// gStreamFirstBatch := value: 1 until the first full batch after a (re)start
// has been sent. Program-run thread (before each run and after a
// synchronisation wait); never blocks.
void Stream_SetFirstBatchFlag(int32_t value);

// ---- the thread ---------------------------------------------------------------
// Thread body (no argument): Stream_ThreadPass until gStreamThreadExit is set
// (tests; the controller never sets it). Start-up creates it detached with
// SCHED_RR 80 through Stream_StartThread.
void* Stream_Thread(void* arg);
int Stream_StartThread();  // 0, or the thread helper's error number
extern std::atomic<int> gStreamThreadExit;

// One pass of the thread's loop: sleep 10 ms; while gStreamGo is 0 the idle
// step (stops, resume of a paused program) and 100 ms more; else one run
// streamed from the queue's head to its end (or a stop, or gRunAbort), the
// end-of-program record last. Streaming thread; blocks for the whole run;
// allocates nothing but what a resume's breakpoint read and alarm take.
void Stream_ThreadPass();

// 1 while a main program really runs: gRunState 0, gProgramRunning set and
// no auxiliary run. Any thread; never blocks.
int Stream_ProgramActive();

// The send rule of the thread: wait (1 ms polls) until the card's FIFO holds
// at most 447, then push the staged records and log them. A stop ends the
// wait without sending; gRunAbort too, and drops the staged records (a paused
// run's records must not reach the card). STREAM_GEN_DONE, _STOPPED or
// _ABORTED. Streaming thread; blocks in the wait; no allocation.
int32_t Stream_SendStaged();

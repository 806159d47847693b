// Statement executor: the checkpoint of a run that honours stop and pause
// requests, captures the block state, runs the block pipeline and reports
// every error. Also the modal tables the pipeline reads.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "core/machine/error_codes.h"
#include "interp/exec/block_state.h"
#include "interp/parse/parser.h"

// Modal state kept across blocks, program-run thread only.
extern std::array<double, WORD_COUNT> gModalWords;       // last given value of each word
extern std::array<int32_t, MODAL_G_GROUPS> gPrevModalG;  // G per group before this block
extern std::array<int32_t, MODAL_M_GROUPS> gModalM;      // M per M group, -1 none

// ---- statement executor (interp/exec/executor.cpp) --------------------------------

// Statements the execute pass has run since start, skipped ones (of other
// programs in a file) left out, and of them the macro blocks (a canned
// cycle's hole, a motion G above 3, a T word): what a run executed, for the
// benchmarks, whatever the file's line count. Written by the program-run
// thread alone.
extern std::atomic<int64_t> gInterpStatementsRun;
extern std::atomic<int64_t> gInterpMacroBlocksRun;


// Runs one parsed statement of the execute pass. STEP_DONE; STEP_NOTHING:
// done, nothing to do (for STMT_MACRO_BLOCK: do not call the macro); any
// other value means the parse has been ended (ALARM_STOPPED, STEP_QUIET_END,
// else the reported error).
StepResult Interp_ExecStatement(StatementKind kind);

// A hold at the end of this block (the M0/M1 program's #1620 = 2, a G4 with
// P below 0): the block state names where cycle start goes on, the block
// after this one, or after the run file's call when this block is in a
// library program. Called before the wait in front of the request, so the
// markers that wait queues carry it: the control loop saves the last
// executed node's block as the hold's breakpoint, and it may take the hold
// as soon as it sees the request. Once per block (a second call changes
// nothing). Program-run thread; no allocation but the caller-file copies.
void Interp_PointBreakPastBlock();

// The modal groups: named, with their codes, in interp/exec/modal_table.h; the
// group tables the parser reads and the macro switches in
// interp/exec/modal_groups.h.


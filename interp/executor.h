// Statement executor: the checkpoint of a run that honours stop and pause
// requests, captures the block state, runs the block pipeline and reports
// every error. Also the modal tables the pipeline reads.
#pragma once

#include <array>
#include <cstdint>

#include "core/machine/error_codes.h"
#include "interp/block_state.h"
#include "interp/parser.h"

// Modal state kept across blocks, program-run thread only.
extern std::array<double, WORD_COUNT> gModalWords;       // last given value of each word
extern std::array<int32_t, MODAL_G_GROUPS> gPrevModalG;  // G per group before this block
extern std::array<int32_t, MODAL_M_GROUPS> gModalM;      // M per M group, -1 none

// ---- statement executor (interp/executor.cpp) --------------------------------

// Runs one parsed statement of the execute pass. STEP_DONE; STEP_NOTHING:
// done, nothing to do (for STMT_MACRO_BLOCK: do not call the macro); any
// other value means the parse has been ended (ALARM_STOPPED, STEP_QUIET_END,
// else the reported error).
int Interp_ExecStatement(StatementKind kind);

// ---- error reports (interp/error_report.cpp) ---------------------------------

// The single entry through which the interpreter, the scanner and the segment
// generator report numbered errors: forwards to Alarm_Raise. line -1: none.
// Program-run thread (and the streaming thread for error 17); may block on
// the file read and the stop actions of a class-1 alarm.
void Interp_ReportError(int code, int line, long offset, const char* file);

// ---- modal groups, macro switches, word store (interp/modal_groups.cpp) -------

inline constexpr int G_CODE_COUNT = 200;    // G0..G199
inline constexpr int M_CODE_COUNT = 10000;  // M0..M9999

// Modal group of each G code (-1: not supported) and of each M code.
extern std::array<int32_t, G_CODE_COUNT> gGGroupTable;
extern std::array<int32_t, M_CODE_COUNT> gMGroupTable;

inline constexpr int G_GROUP_NONMODAL = 0;
inline constexpr int G_GROUP_MOTION = 1;
inline constexpr int M_GROUP_PROGRAM = 0;  // 2, 30, 47
inline constexpr int M_GROUP_MACRO = 1;    // every code not in another group
inline constexpr int M_GROUP_SPINDLE = 2;
inline constexpr int M_GROUP_COOLANT = 3;
inline constexpr int M_GROUP_CLAMP = 4;

// Fills both tables. Called at every run start and resume (program-run
// thread); never blocks, never allocates.
void Interp_InitModalGroupTables();

// Which codes run as macro programs (constant answers).
int Interp_GMacroEnabled();        // motion G above 3 runs program 9000 + G
int Interp_MGroup1MacroEnabled();  // M of group 1 runs program 10000 + M
int Interp_IsM19Block();           // the block's spindle-group M code is 19
int Interp_MGroup3MacroEnabled();  // coolant codes: never
int Interp_MGroup4MacroEnabled();  // clamp codes: never
int Interp_MotionGroupMap(int g);  // value stored for a motion-group G code

// Stores a word of the current block (gBlockWords, gBlockWordSet). A, B and C
// land in the slot of the axis that parameters 443/444 give that letter (a
// rotary axis folds the value into [0, 360)), or in the P slot when neither
// does. Program-run thread; never blocks, never allocates.
void Interp_SetWord(int index, double value);
// The slot Interp_SetWord would use for a word index, without storing.
int Interp_LetterToAxisSlot(int index);

// Statement executor: the checkpoint of a run that honours stop and pause
// requests, captures the block state, runs the block pipeline and reports
// every error. Also the modal tables the pipeline reads.
#pragma once

#include <array>
#include <cstdint>

#include "core/machine/error_codes.h"
#include "interp/exec/block_state.h"
#include "interp/parse/parser.h"

// Modal state kept across blocks, program-run thread only.
extern std::array<double, WORD_COUNT> gModalWords;       // last given value of each word
extern std::array<int32_t, MODAL_G_GROUPS> gPrevModalG;  // G per group before this block
extern std::array<int32_t, MODAL_M_GROUPS> gModalM;      // M per M group, -1 none

// ---- statement executor (interp/exec/executor.cpp) --------------------------------

// Runs one parsed statement of the execute pass. STEP_DONE; STEP_NOTHING:
// done, nothing to do (for STMT_MACRO_BLOCK: do not call the macro); any
// other value means the parse has been ended (ALARM_STOPPED, STEP_QUIET_END,
// else the reported error).
StepResult Interp_ExecStatement(StatementKind kind);

// ---- modal groups (the tables and switches: interp/exec/modal_groups.h) ------------

inline constexpr int G_CODE_COUNT = 200;    // G0..G199
inline constexpr int M_CODE_COUNT = 10000;  // M0..M9999

inline constexpr int G_GROUP_NONMODAL = 0;
inline constexpr int G_GROUP_MOTION = 1;
inline constexpr int M_GROUP_PROGRAM = 0;  // 2, 30, 47
inline constexpr int M_GROUP_MACRO = 1;    // every code not in another group
inline constexpr int M_GROUP_SPINDLE = 2;
inline constexpr int M_GROUP_COOLANT = 3;
inline constexpr int M_GROUP_CLAMP = 4;


// Motion preparation: the interpreter's machine, program and target
// positions, and the one line or arc entry per motion block that goes into
// the cutter compensation ring, in plane order.
#pragma once

#include <cstdint>

#include "core/machine/error_codes.h"
#include "interp/cutcomp/cutcomp.h"
#include "interp/exec/block_state.h"

// Positions per axis, program-run thread only.
extern AxisTable gMachinePos;  // programmed end of the last move, machine coordinates
extern AxisTable gProgramPos;  // machine minus the four offset tables
extern AxisTable gTargetPos;   // target of the current block, program coordinates
extern int32_t gAbsoluteMode;  // 1 G90, 0 G91

// How far an arc may miss its circle and still run (CAM rounding of end
// points, centres and radii): an R below half the chord, or an I/J/K end off
// the start circle, by more than ARC_TOLERANCE_ABS + ARC_TOLERANCE_REL x radius
// is error 53. Positions are millimetres here (inch words are scaled first),
// so the tolerance is the same length in G20 and G21.
inline constexpr double ARC_TOLERANCE_ABS = 0.02;   // mm
inline constexpr double ARC_TOLERANCE_REL = 0.001;  // of the radius

// Program position from the machine position and the offsets; also records
// the offsets after the block's own offset steps in gBlockState. It is the
// block's first position step and finds which axes take part; the target
// and the move entry of the same block use its answer.
void Interp_ProgramPosition();
// Target of the block from its axis words; always 0.
StepResult Interp_TargetPosition();
// A line needs no word; always 0.
StepResult Interp_CheckLine();
// 0 build the arc, -1 no centre word (no move), 53 centre offset with R.
StepResult Interp_CheckArc();
// Builds the line entry of the block: 0, or 54 for a bad plane.
StepResult Interp_LineEntry(CompRingEntry& entry);
// Builds the arc entry: 0, -1 (no move), 51, 53 (also an arc that misses
// its circle beyond the tolerance) or 54.
StepResult Interp_ArcEntry(CompRingEntry& entry);
// Appends the entry as the newest of the ring: 0, or 55 when it is full.
StepResult Interp_PushCompEntry(const CompRingEntry& entry);
// The same in two halves, so that a block builds its entry in place (an
// entry carries a whole block state): the slot the next entry takes, nullptr
// when the ring is full; then counting the built slot in. A slot that is
// not counted in is not part of the ring.
CompRingEntry* Interp_NextCompSlot();
void Interp_CommitCompSlot();
// Clears a reused entry for a new move, all but its block state: the
// compensation's first step (CutComp_Begin) copies the whole state in
// before anything reads it, and a plain move saves clearing 720 bytes.
void Interp_ClearCompEntry(CompRingEntry& entry);
// Machine position := end of the newest entry in machine order: 0 or 54.
StepResult Interp_UpdateMachinePos();

// Block execution pipeline: M and S codes become output and dwell nodes, the
// modal steps update tool length, work coordinates, distance mode and units,
// the non-modal codes (G4, G31, G52, G80) act, and a motion block goes
// through the compensation ring to the planner. Macro blocks stop after the
// modal steps and hand their words to the macro program's locals.
#include "interp/exec/block_pipeline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "core/control/io_outputs.h"
#include "core/control/positioning.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "core/machine/run_owner.h"
#include "core/motion/axis_regs.h"
#include "interp/cutcomp/cutcomp.h"
#include "interp/cutcomp/cutcomp_process.h"
#include "interp/exec/block_state.h"
#include "interp/exec/executor.h"
#include "interp/exec/modal_table.h"
#include "interp/exec/motion_prep.h"
#include "interp/exec/offsets.h"
#include "interp/parse/parser.h"
#include "interp/parse/prog_index.h"
#include "interp/parse/scanner.h"
#include "interp/run/run_thread.h"
#include "planner/move_submit.h"
#include "planner/special_segments.h"
#include "platform/clock.h"
#include "platform/convert.h"

std::atomic<int32_t> gSpindleTapMode{0};
int32_t gHNumber = 0;

namespace {

// Parameters read here (the offset ones are in interp/exec/offsets.h).

// Output triples (port, enable, active level) are core/io_outputs.h's. The
// node's mask carries outputs 1..24 as bits 0..23.
constexpr int OUTPUT_PORT_MAX = IO_OUTPUT_BITS - 1;
constexpr double INCH = 25.4;
constexpr int UNIT_SCALED_WORDS = 10;  // X Y Z A B C I J K R

CompRingEntry sSpareCompEntry;  // see Interp_MotionDispatch

int AxisLimit() { return std::clamp(gAxisCount.load(std::memory_order_relaxed), 0, AXIS_MAX); }

bool Given(int w) { return gBlockWordSet[w] == 1; }
// The factor of G20 for a word slot: a rotary axis's words are degrees in
// either unit (G20 A90 once turned the table 2286 degrees).
double InchFactor(int slot) {
  const bool rotary = slot >= WORD_A && slot < AxisLimit() &&
                      gPlanRotary[static_cast<size_t>(slot)].load(std::memory_order_relaxed) != 0;
  return rotary ? 1.0 : INCH;
}
// A double outside float's range has no float value: take the nearest one.
float ToFloat(double v) {
  if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
  return static_cast<float>(std::clamp(v, double{-std::numeric_limits<float>::max()},
                                       double{std::numeric_limits<float>::max()}));
}
// A word whose value is truncated to an integer: NaN counts as not given.
bool GivenNumber(int w) { return Given(w) && !std::isnan(gBlockWords[w]); }
double BlockOrModal(int w) { return Given(w) ? gBlockWords[w] : gModalWords[w]; }

// The feed of a feed move (G1, arcs, a cycle's work, G53 G1): the block's F,
// else the modal F; parameter 61 instead when parameter 60 fixes the feed.
double ProgramFeed() {
  return Param_Int(PARAM_FIXED_FEED_ON) == 0 ? BlockOrModal(WORD_F) : Param_Get(PARAM_FIXED_FEED);
}

// ---- M and S codes ------------------------------------------------------------

// One output node under construction: the bits it changes and their levels.
struct OutputChange {
  uint32_t mask = 0;
  uint32_t bits = 0;
  bool any = false;  // an output part ran, so the node is queued
};

void SetPort(OutputChange& out, double port, bool high) {
  int32_t p = -1;
  // A port outside 0..23 would shift past the output word (or into the
  // spindle bit): such a triple takes no part.
  if (!Conv_TryTrunc(port, p) || p < 0 || p > OUTPUT_PORT_MAX) return;
  const uint32_t bit = 1u << p;
  out.mask |= bit;
  if (high) {
    out.bits |= bit;
  } else {
    out.bits &= ~bit;
  }
}

bool TripleEnabled(int triple) { return Param_Get(triple + 1) == 1.0; }

// A function output switched on (active) or off, at the level of its triple.
void SetFunction(OutputChange& out, int triple, bool active) {
  const bool activeHigh = Param_Get(triple + 2) == 1.0;
  SetPort(out, Param_Get(triple), active == activeHigh);
}

// Speed range of the range outputs: trunc(ranges x speed / top speed) in
// 0..ranges - 1. 4 ranges, top 4000, S3000 -> 3.
int32_t SpeedRange(double speed) {
  const double top = Param_Get(PARAM_SPINDLE_MAX);
  if (!(top > 0)) return 0;
  const double ranges = Param_Get(PARAM_SPINDLE_RANGES);
  const int32_t r = Conv_TruncI32(ranges * speed / top);
  return std::max(std::min(r, Conv_TruncI32(ranges - 1)), 0);
}

void SetRangeOutputs(OutputChange& out, int32_t range) {
  for (size_t i = 0; i < TRIPLE_SPEED_STEP.size(); ++i) {
    const int triple = TRIPLE_SPEED_STEP[i];
    if (!TripleEnabled(triple)) continue;
    const bool bit = ((range >> i) & 1) != 0;
    const double level = Param_Get(triple + 2);
    SetPort(out, Param_Get(triple), (level == 1.0 && bit) || (level == 0.0 && !bit));
  }
}

void SetSpindleOutputs(OutputChange& out, int32_t code) {
  const bool m3 = TripleEnabled(TRIPLE_SPINDLE_CW);
  const bool m4 = TripleEnabled(TRIPLE_SPINDLE_CCW);
  if (code == 3 && m3) {
    SetFunction(out, TRIPLE_SPINDLE_CW, true);
    if (m4) SetFunction(out, TRIPLE_SPINDLE_CCW, false);
  } else if (code == 4 && m4) {
    SetFunction(out, TRIPLE_SPINDLE_CCW, true);
    if (m3) SetFunction(out, TRIPLE_SPINDLE_CW, false);
  } else if (code == 5) {
    if (m3) SetFunction(out, TRIPLE_SPINDLE_CW, false);
    if (m4) SetFunction(out, TRIPLE_SPINDLE_CCW, false);
  }
}

// Coolant (group 3: M8 on, M9 off) or clamp (group 4: M10 on, M11 off).
void SetSwitchedFunction(OutputChange& out, double& delayMs, int group, int onCode, int triple, int delayParam) {
  const int32_t code = gBlockM[group];
  if (code == -1 || !TripleEnabled(triple)) return;
  SetFunction(out, triple, code == onCode);
  out.any = true;
  if (Param_Get(delayParam) > 0) delayMs = std::max(delayMs, Param_Get(delayParam) * 1000.0);
}

// Spindle as a motion axis: wait for the machine, then command the axis. The
// wait's -1 (skipping to a start line, preview) skips the command only.
StepResult SpindleAxisPart(int32_t code, double s, bool& skipped) {
  double speed = 0;
  if (s > 0) speed = Param_Get(PARAM_SPINDLE_FIXED) == 0 ? s : Param_Get(PARAM_SPINDLE_FIXED_SPEED);
  const StepResult w = Plan_SyncWait();
  if (w == STEP_NOTHING) {
    skipped = true;
    return STEP_DONE;
  }
  if (w != STEP_DONE) return w;
  if (const int32_t r = Io_SpindleAxisCommand(code, 1, speed, 1); r != 0) return StepError(r);
  Io_PulseReg58();
  return STEP_DONE;
}

// ---- positions and offsets ------------------------------------------------------

int32_t WorkSetOfGroup12(int32_t g) {
  if (g == 92) return 0;
  if (g >= 54 && g <= 59) return g - 53;
  return -1;
}

// The tool's axis: the spindle of this mill points along Z in every plane.
// The length once went on the axis normal to the plane, so G18 G43 shifted
// Y by the tool's length and left Z short by it.
constexpr int TOOL_AXIS = 2;

int32_t HWord() { return Conv_TruncI32(BlockOrModal(WORD_H)); }
bool ToolNumberValid(int32_t h) { return h >= 1 && h <= TOOL_TABLE_SIZE; }

// G92 in this block: set 0 := machine - word - the tool's offsets and the
// local shift for the given axes, the set in force before for the others. 0 when set, or
// the wait's result (-1 skipped: nothing changes, not even the selection).
StepResult SetWorkSet0() {
  const StepResult w = Plan_SyncWait();
  if (w != STEP_DONE) return w;
  // A restored record can name anything here; outside G54..G59 the active
  // set stands in.
  const int32_t prevSet = gPrevModalG[G_GROUP_WORK_SET] - 53;
  const AxisTable prev = prevSet >= 1 && prevSet <= 6 ? gWorkOffsets[static_cast<size_t>(prevSet)] : gWorkOffset;
  // G92 reads its words before the units step scales them: G20 G92 X1 is 25.4 mm.
  const bool inch = gModalG[G_GROUP_UNITS] == 20;
  for (int a = 0; a < AxisLimit(); ++a) {
    if (!Interp_AxisTakesPart(a)) continue;
    const double unit = inch ? InchFactor(a) : 1.0;
    // The tool length and the local shift in force stay on top of set 0:
    // left out, G43 H1 then G92 Z0 read Z0 a tool length above the tip.
    const double v =
        Given(a) ? gMachinePos[a] - gBlockWords[a] * unit - gToolOffset[a] - gToolLenOffset[a] - gLocalShift[a]
                 : prev[a];
    gWorkOffsets[0][a] = v;
    Param_Set(PARAM_WORK_SETS + a, v);
    Param_SaveOne(PARAM_WORK_SETS + a);  // no file: the change stays in memory
  }
  Io_PulseReg58();
  return STEP_DONE;
}

// ---- non-modal codes --------------------------------------------------------------

// G4 without P, or with an axis word, is error 51 before anything runs:
// G04 X1.5 (the X dwell of other controls) dwelt not at all, and the X10 of
// G4 P1 X10 was dropped without a word.
bool DwellWordsFit() {
  if (!Given(WORD_P)) return false;
  for (int a = 0; a < AxisLimit(); ++a) {
    if (Given(a)) return false;
  }
  return true;
}

StepResult Dwell() {
  if (!DwellWordsFit()) return StepError(ERR_NOT_SUPPORTED);
  if (!GivenNumber(WORD_P)) return STEP_NOTHING;  // a cycle's P of a vacant variable: no dwell
  const double p = gBlockWords[WORD_P];
  if (p > 0) {
    const StepResult r = Plan_QueueDwell(Conv_TruncI32(p));
    return r != STEP_DONE ? r : STEP_NOTHING;
  }
  if (gAuxRun.load(std::memory_order_relaxed) != 0) return StepError(ERR_DWELL_IN_AUX_RUN);
  if (p < 0) Interp_PointBreakPastBlock();  // the hold resumes after this block, not with it
  const StepResult w = Plan_SyncWait();
  if (w != STEP_DONE) return w;
  if (p < 0) RunOwner_Event(RunEvent::ProgramStop);  // pause at the end of this block
  Io_PulseReg58();
  return STEP_NOTHING;
}

StepResult LocalShift() {
  const StepResult w = Plan_SyncWait();
  if (w != STEP_DONE) return w;
  for (int a = 0; a < AxisLimit(); ++a) {
    if (!Interp_AxisTakesPart(a) || !Given(a)) continue;
    gLocalShift[a] = gBlockWords[a];  // absolute, not added
    Param_Set(PARAM_LOCAL_SHIFT + a, gBlockWords[a]);
    Param_SaveOne(PARAM_LOCAL_SHIFT + a);
  }
  Io_PulseReg58();
  return STEP_NOTHING;
}

StepResult CycleCancel() {
  if (gModalG[G_GROUP_MOTION] != 0 && gModalG[G_GROUP_MOTION] != 1) gModalG[G_GROUP_MOTION] = 1;
  if (Param_Int(PARAM_SPINDLE_MODE) != 1 || gSpindleTapMode.load(std::memory_order_relaxed) != 1) return STEP_DONE;
  const StepResult w = Plan_SyncWait();
  if (w != STEP_DONE) return w;
  gSpindleTapMode.store(0, std::memory_order_relaxed);
  Card_SetAxisIndependent(gSpindleAxis.load(std::memory_order_relaxed), 1);
  Io_PulseReg58();
  return STEP_DONE;
}

// ---- macro packing ------------------------------------------------------------------

using MacroLocals = std::array<double, PROG_LOCAL_COUNT>;

// Axis 3 and 4 values go to the slot of the letter they carry (3 A, 4 B,
// 5 C). A program can write parameters 443/444 with anything, so only those
// three slots are accepted.
void PlaceAt(MacroLocals& v, double letterParam, double value) {
  int32_t slot = -1;
  if (Conv_TryTrunc(letterParam, slot) && slot >= WORD_A && slot <= WORD_C) v[static_cast<size_t>(slot)] = value;
}

void PlaceRotaryValues(MacroLocals& v, double axis3, double axis4) {
  if (AxisLimit() >= 4) PlaceAt(v, Param_Get(PARAM_AXIS4_LETTER), axis3);
  if (AxisLimit() >= 5) PlaceAt(v, Param_Get(PARAM_AXIS5_LETTER), axis4);
}

// Moves the values of axes 3 and 4 out of slots 3..5 into their letter slots.
void MoveRotaryValues(MacroLocals& v) {
  const double a3 = v[3];
  const double a4 = v[4];
  v[3] = v[4] = v[5] = 0;
  PlaceRotaryValues(v, a3, a4);
}

bool BeforeStartLineOrPreview() {
  const int64_t line = gIndexRun != 0 ? gLineCount : gDisplayLine.load();
  return line < int64_t{gStartLine.load(std::memory_order_relaxed)} - 1 ||
         gMachineMode.load(std::memory_order_relaxed) == MODE_PREVIEW;
}

// G53: #0.. distances to go in machine coordinates, #10 the feed, #11 the
// modal feed, #12 1 for a move at that feed (0 at rapid). G53 alone moves at
// the block's F when it has one, which must not become the modal feed, else
// as the G0 or G1 in force; G53 G0 moves at rapid and G53 G1 at the feed.
// Either way the G0 or G1 is the motion code after the block: with G53 left
// in force, the next block of words alone (`X30 Y30`) went to machine
// coordinates, far from the program point it names.
StepResult PackMachineMove(MacroLocals& v) {
  // Under G91 a machinist may read G53's words as distances, Fanuc's
  // controls take them as positions and others refuse: refused here too
  // rather than guessed.
  if (gAbsoluteMode != 1) return StepError(ERR_NOT_SUPPORTED);
  for (int a = 0; a < AxisLimit(); ++a) v[static_cast<size_t>(a)] = Given(a) ? gBlockWords[a] - gMachinePos[a] : 0;
  const int32_t before = gPrevModalG[G_GROUP_MOTION];
  const bool lineBefore = before == 0 || before == 1;
  // G53 alone under an arc or a cycle has no G0 or G1 to move as and to
  // leave in force: it stayed the motion code, and the next block of words
  // alone went to machine coordinates. With an F of its own it moves at
  // that F and stays in force, as the screens' station programs write it
  // after a tool's section.
  if (gBlockMachineMove == -1 && !lineBefore && !Given(WORD_F)) return StepError(ERR_NOT_SUPPORTED);
  const int32_t with = gBlockMachineMove != -1 ? gBlockMachineMove : (lineBefore ? before : -1);
  bool atFeed = false;
  double feed = Param_Get(PARAM_RAPID_FEED);
  if (gBlockMachineMove == -1 && Given(WORD_F)) {
    atFeed = true;
    feed = gBlockWords[WORD_F];
  } else if (with == 1) {
    atFeed = true;
    feed = ProgramFeed();
  }
  if (atFeed && !(feed > 0)) return StepError(ERR_FEED_NOT_POSITIVE);
  v[10] = feed;
  v[11] = gModalWords[WORD_F];
  v[12] = atFeed ? 1.0 : 0.0;
  if (gBlockMachineMove == -1) gBlockWordSet[WORD_F] = 0;
  MoveRotaryValues(v);
  if (with != -1) gModalG[G_GROUP_MOTION] = with;
  return STEP_DONE;
}

// ---- canned cycles ------------------------------------------------------------------

// What one series of holes keeps: the R level and the bottom (absolute
// program Z), the cycles' modal P, Q and K, and the Z where the series
// began. A series begins at a cycle block that follows a block in no cycle
// (a run's start, G80, any other motion code) and knows none of the words
// yet: a level is never carried over from an earlier series or run (the R
// of an earlier run once sent the tool below the hole's bottom before it
// fed upwards), and a G4's P never becomes a cycle's dwell.
struct CycleSeries {
  double startZ = 0;
  std::optional<double> r, bottom, p, q, k;
};
// [0] the main runs', [1] the auxiliary runs' (MDI lines, macro keys, the
// pause program): a main run's series outlives its pause.
std::array<CycleSeries, 2> sCycleSeries;

CycleSeries& Series() { return sCycleSeries[gAuxRun.load(std::memory_order_relaxed) != 0 ? 1 : 0]; }

// L: how many times the hole is worked, a whole number of at least 0 (L-5
// drilled nothing and L2.5 three holes, silently).
StepResult CycleHoles(double& holes) {
  holes = 1.0;
  if (!Given(WORD_L)) return STEP_DONE;
  holes = gBlockWords[WORD_L];
  int32_t whole = 0;
  if (!Conv_TryTrunc(holes, whole) || whole < 0 || holes != whole) return StepError(ERR_CYCLE_REPEAT);
  return STEP_DONE;
}

// Takes the block's cycle words into the series and refuses a hole that
// lacks one or whose levels cannot be drilled, before the hole's first move.
// The spot drill and the boring cycles that dwell at the bottom are nothing
// without their dwell, the peck cycles without a peck depth, the back boring
// without its shift past the bore (the cycle's row in kCannedCycles).
StepResult TakeCycleWords(CycleSeries& s, const CannedCycle& cycle) {
  const bool absolute = gAbsoluteMode == 1;
  // G91: R counts from the Z where the series began, in a later block of
  // the series too (from the tool at R after a G99 hole, a new R-1 Z-4
  // drilled 8 mm deeper than the same words on the series' first block).
  if (Given(WORD_R)) s.r = absolute ? gBlockWords[WORD_R] : gBlockWords[WORD_R] + s.startZ;
  if (!s.r) return StepError(ERR_CYCLE_NO_R);
  if (Given(WORD_Z)) s.bottom = absolute ? gBlockWords[WORD_Z] : gBlockWords[WORD_Z] + *s.r;  // G91: from R
  if (!s.bottom) return StepError(ERR_CYCLE_NO_Z);
  if (Given(WORD_P)) s.p = gBlockWords[WORD_P];
  // A cycle's Q is a length (the peck, the shift past the bore wall) that
  // the units step leaves alone (K, the retract, it scales): a G87 shift of
  // Q0.02 inch taken as 0.02 mm would lower the bar into the bore's edge.
  const double unit = gModalG[G_GROUP_UNITS] == 20 ? INCH : 1.0;
  if (Given(WORD_Q)) s.q = gBlockWords[WORD_Q] * unit;
  if (Given(WORD_K)) s.k = gBlockWords[WORD_K];
  if (cycle.needsP && !s.p) return StepError(ERR_CYCLE_NO_P);
  if (cycle.needsQ && !(s.q.value_or(0) > 0)) return StepError(ERR_CYCLE_NO_Q);
  if (cycle.fromBelow ? *s.r > *s.bottom : *s.bottom > *s.r) return StepError(ERR_CYCLE_LEVELS);
  if (!(ProgramFeed() > 0)) return StepError(ERR_FEED_NOT_POSITIVE);
  return STEP_DONE;
}

// X, Y, Z, R or a rotary axis: the block places or shapes a hole.
bool HoleWordGiven() {
  for (int a = 0; a < AxisLimit(); ++a) {
    if (Given(a)) return true;
  }
  return Given(WORD_R);
}

// Canned cycles: #0.. the move to the hole from the current position (Z
// excluded), #10 R level, #11 bottom, #12 return level, #13 how many times,
// #14 dwell in ms, #15 Q, #16 K, #17/#18 the move to each further hole (the
// same hole again under G90, the same step again under G91), #19 the Z
// where the tool stands (below the return level it rises to it before it
// moves in X/Y), #25 the spindle code in force.
StepResult PackCannedCycle(MacroLocals& v, const CannedCycle& cycle) {
  // The library's cycles work along Z. Under G18 or G19 a machinist (and
  // LinuxCNC) drills along Y or X, the axis normal to the plane: the hole is
  // refused before its first move instead of drilled along the wrong axis.
  if (gModalG[G_GROUP_PLANE] != 17) return StepError(ERR_CYCLE_PLANE);
  // Under G41/G42 the hole's moves would go through the compensation, which
  // offsets them from the hole and holds them back until its ring is full
  // (alarm 55 blocks later): the cycle is refused before its first move.
  const int32_t comp = gModalG[G_GROUP_CUTTER_COMP];
  if (comp == 41 || comp == 42) return StepError(ERR_COMP_SEQUENCE);
  CycleSeries& s = Series();
  const double zNow = gProgramPos[2];
  if (!Modal_IsCannedCycle(gPrevModalG[G_GROUP_MOTION])) {
    s = CycleSeries{};
    s.startZ = zNow;
  }
  // A block of the series that names no position (only F, S, G98, L, P or
  // Q) works no hole: a new speed before the next hole once tapped the last
  // hole again at a feed that no longer matched its pitch.
  if (!HoleWordGiven()) return STEP_NOTHING;
  double holes = 1.0;
  if (const StepResult r = CycleHoles(holes); r != STEP_DONE) return r;
  if (const StepResult r = TakeCycleWords(s, cycle); r != STEP_DONE) return r;

  const bool absolute = gAbsoluteMode == 1;
  for (int a = 0; a < AxisLimit(); ++a) {
    if (a == 2) continue;
    v[static_cast<size_t>(a)] = Given(a) ? (absolute ? gBlockWords[a] - gProgramPos[a] : gBlockWords[a]) : 0;
  }
  v[10] = *s.r;
  v[11] = *s.bottom;
  // G98: the Z where the series began, never below R (a switch from G99
  // within the series goes back there too).
  v[12] = gModalG[G_GROUP_RETURN_LEVEL] == 99 ? *s.r : std::max(s.startZ, *s.r);
  v[13] = holes;
  // No P, no dwell: the cycle skips its G4 (a dwell of 0 would be an exact
  // stop, refused in an MDI line).
  const double dwell = s.p.value_or(0) * 1000.0;
  v[14] = dwell > 0 ? dwell : 0.0;
  v[15] = s.q.value_or(0);
  // K, the peck cycles' retract and clearance, comes as the cycle uses it
  // (0.5 mm when not above 0), so the library's short path takes it as it
  // stands instead of testing it at every hole.
  const double k = s.k.value_or(0);
  v[16] = k > 0 ? k : 0.5;
  v[17] = absolute ? 0 : v[0];
  v[18] = absolute ? 0 : v[1];
  v[19] = zNow;
  // The spindle code in force (3, 4, 5, 19, 29; -1 none yet in this run),
  // this block's own when it gives one (it ran before the hole): a tap fed
  // in against its thread or a boring bar fed in standing still is refused
  // by the cycle, and a boring cycle starts the spindle again the way it ran.
  const int32_t spindle = gBlockM[M_GROUP_SPINDLE];
  v[25] = spindle != -1 ? spindle : gModalM[M_GROUP_SPINDLE];
  MoveRotaryValues(v);
  return STEP_DONE;
}

StepResult PackMotionMacro(StepResult r) {
  const int32_t g = gModalG[G_GROUP_MOTION];
  if (g == 102 || g == 103) return r;
  if (g == 12 || g == 13) {
    // The macro takes its radius from elsewhere: nothing is written for it.
    const bool radius = GivenNumber(WORD_I) && gBlockWords[WORD_I] != 0;
    return radius ? r : STEP_NOTHING;
  }
  MacroLocals v{};
  const int32_t program = MACRO_MOTION_BASE + g;
  if (g == 53) {
    if (const StepResult e = PackMachineMove(v); e != STEP_DONE) return e;
  } else if (const CannedCycle* cycle = Modal_CannedCycle(g); cycle != nullptr) {
    if (const StepResult e = PackCannedCycle(v, *cycle); e != STEP_DONE) return e;
    if (cycle->taps) {
      if (const StepResult e = Interp_HoldBeforeTapping(); e != STEP_DONE) return e;
    }
  } else {
    // The absolute target in program coordinates, one local per axis.
    for (int a = 0; a < AxisLimit(); ++a) {
      const double p = gProgramPos[a];
      v[static_cast<size_t>(a)] = Given(a) ? (gAbsoluteMode == 1 ? gBlockWords[a] : gBlockWords[a] + p) : p;
    }
    PlaceRotaryValues(v, v[3], v[4]);
    if (g == 28) {
      // Which of X, Y, Z return (#10 to #12): the axes the block names, all
      // three when it names none. Every axis returned once, so `G91 G28 Z0`
      // also sent X and Y home across the part.
      const bool none = !Given(WORD_X) && !Given(WORD_Y) && !Given(WORD_Z);
      for (int a = 0; a < 3; ++a) v[static_cast<size_t>(10 + a)] = none || Given(a) ? 1.0 : 0.0;
      GcProg_SetLocals(program, 0, v.data(), 13);
      return r;
    }
    GcProg_SetLocals(program, 0, v.data(), AxisLimit());
    return r;
  }
  // An unindexed macro gets nothing here; its call then reports error 2.
  GcProg_SetLocals(program, 0, v.data(), PROG_LOCAL_COUNT);
  return r;
}

// Steps 1 to 7, shared by both pipelines.
// The steps are called by name, not through a list of pointers, so that
// the small ones are inlined: every block runs them all.
StepResult RunModalSteps() {
  StepResult r = Interp_ApplyMCodes();
  if (r != STEP_DONE && r != STEP_NOTHING) return r;  // -1: the spindle command was skipped, the block goes on
  if (r = Interp_ToolLength(); r != STEP_DONE) return r;
  if (r = Interp_WorkCoords(); r != STEP_DONE) return r;
  if (r = Interp_ToolLengthChange(); r != STEP_DONE) return r;
  if (r = Interp_DistanceMode(); r != STEP_DONE) return r;
  if (r = Interp_Units(); r != STEP_DONE) return r;
  if (r = Interp_StepStubA(); r != STEP_DONE) return r;
  return Interp_StepStubB();
}

}  // namespace

// ---- steps ----------------------------------------------------------------------

// Program-run thread; may block in the planner's waits; no allocation.
StepResult Interp_ApplyMCodes() {
  const int32_t code = gBlockM[M_GROUP_SPINDLE];
  const double s = gBlockWords[WORD_S];  // the last S of any block
  OutputChange out;
  double speed = 0;
  double delayMs = 0;
  bool skipped = false;

  if (Given(WORD_S) || code != -1) {
    if (Param_Int(PARAM_SPINDLE_MODE) == 1) {
      const StepResult r = SpindleAxisPart(code, s, skipped);
      if (r != STEP_DONE) return r;
    } else {
      out.any = true;
      out.mask = IO_SPINDLE_VALUE_BIT;
      const bool fixed = Param_Get(PARAM_SPINDLE_FIXED) != 0;
      speed = fixed ? Param_Get(PARAM_SPINDLE_FIXED_SPEED) : (s > 0 ? s : 0);
      if ((Given(WORD_S) || fixed) && Param_Int(PARAM_SPINDLE_MODE) == 2) SetRangeOutputs(out, SpeedRange(speed));
      SetSpindleOutputs(out, code);
    }
    if (code == 5) {
      if (Param_Get(PARAM_SPINDLE_STOP_DELAY) > 0) delayMs = Param_Get(PARAM_SPINDLE_STOP_DELAY) * 1000.0;
    } else if (Param_Get(PARAM_SPINDLE_START_DELAY) > 0) {
      delayMs = Param_Get(PARAM_SPINDLE_START_DELAY) * 1000.0;
    }
  }
  SetSwitchedFunction(out, delayMs, M_GROUP_COOLANT, 8, TRIPLE_COOLANT, PARAM_COOLANT_DELAY);
  SetSwitchedFunction(out, delayMs, M_GROUP_CLAMP, 10, TRIPLE_CLAMP, PARAM_CLAMP_DELAY);

  if (out.any) {
    // Outputs outside this block's mask keep the levels programs gave them.
    gProgOutputMask.fetch_or(out.mask, std::memory_order_relaxed);
    const uint32_t bits = gProgOutputBits.load(std::memory_order_relaxed);
    gProgOutputBits.store((bits & ~out.mask) | out.bits, std::memory_order_relaxed);
    const StepResult r = Plan_QueueOutputs(out.mask, out.bits, speed);
    if (r != STEP_DONE) return r;
  }
  if (delayMs > 0) {
    const StepResult r = Plan_QueueDwell(Conv_TruncI32(delayMs));
    if (r != STEP_DONE) return r;
  }
  return skipped ? STEP_NOTHING : STEP_DONE;
}

// Program-run thread; does not block, no allocation.
StepResult Interp_ToolLength() {
  const int32_t g = gModalG[G_GROUP_TOOL_LENGTH];
  if (g == 49) {
    gHNumber = 0;
    const int n = AxisLimit();  // once: an atomic load is not hoisted out of the loop
    for (int a = 0; a < n; ++a) gToolLenOffset[a] = 0;
    return STEP_DONE;
  }
  if (g != 43 && g != 44) return StepError(ERR_NOT_SUPPORTED);
  // G43 or G44 without H takes the length of the tool in the spindle, as
  // common controls do: the H of an earlier tool, or none at all, left the
  // new tool's tip lower than the program's Z by the difference.
  if (GcParse_BlockG(G_GROUP_TOOL_LENGTH) == g && !Given(WORD_H)) {
    gBlockWords[WORD_H] = Param_Get(PARAM_TOOL);
    gBlockWordSet[WORD_H] = 1;
  }
  gHNumber = HWord();
  // H0 applies no length; a number past the table (H17, or H99999999999
  // saturated) applied none either, silently, where a length was meant.
  if (gHNumber < 0 || gHNumber > TOOL_TABLE_SIZE) return StepError(ERR_NOT_SUPPORTED);
  const int axis = TOOL_AXIS;
  if (axis >= AxisLimit()) return STEP_DONE;
  const double sign = g == 43 ? 1.0 : -1.0;
  gToolLenOffset[axis] = ToolNumberValid(gHNumber) ? sign * gToolLengths[static_cast<size_t>(gHNumber - 1)] : 0.0;
  return STEP_DONE;
}

// Program-run thread; may block in the planner's waits; no allocation.
StepResult Interp_WorkCoords() {
  StepResult result = STEP_DONE;
  // A G92 while G92 is in force sets set 0 again at the point where the
  // tool stands: taking its words as a move target sent the machine there.
  const bool setZero = gPrevModalG[G_GROUP_WORK_SET] != 92 || GcParse_BlockG(G_GROUP_WORK_SET) == 92;
  if (gModalG[G_GROUP_WORK_SET] == 92 && setZero) {
    const StepResult r = SetWorkSet0();
    if (r != STEP_DONE) return r;
    result = STEP_NOTHING;  // a G92 block sets the coordinate system and does not move
  }
  const int32_t k = WorkSetOfGroup12(gModalG[G_GROUP_WORK_SET]);
  if (k < 0) return StepError(ERR_NOT_SUPPORTED);
  const int n = AxisLimit();  // once: an atomic load is not hoisted out of the loop
  for (int a = 0; a < n; ++a) gWorkOffset[a] = gWorkOffsets[static_cast<size_t>(k)][a];
  return result;
}

// Program-run thread; may block in the planner's waits; no allocation.
// The H in force is the block state's: a new H under G43 (G43 H1, then G43
// H2) changes it as a change of the code does, and so does a run that starts
// in G49 after one that ended in G43, so the screen shows what the machine
// applies.
StepResult Interp_ToolLengthChange() {
  const int32_t g = gModalG[G_GROUP_TOOL_LENGTH];
  int32_t h = 0;
  if (g == 43 || g == 44) {
    gHNumber = HWord();
    h = ToolNumberValid(gHNumber) ? gHNumber : 0;
  } else if (g == 49) {
    gHNumber = 0;
  } else {
    return StepError(ERR_NOT_SUPPORTED);
  }
  const bool lengthChanged = g != gPrevModalG[G_GROUP_TOOL_LENGTH] || h != gBlockState.hNumber;
  gBlockState.hNumber = h;
  // The execution side sees the new tool length or work set at this point
  // of the stream.
  const bool setChanged = gModalG[G_GROUP_WORK_SET] != gPrevModalG[G_GROUP_WORK_SET];
  if (lengthChanged || setChanged) return Plan_QueueMarker();
  return STEP_DONE;
}

// Program-run thread; does not block, no allocation.
StepResult Interp_DistanceMode() {
  switch (gModalG[G_GROUP_DISTANCE]) {
    case 90: gAbsoluteMode = 1; return STEP_DONE;
    case 91: gAbsoluteMode = 0; return STEP_DONE;
    default: return StepError(ERR_NOT_SUPPORTED);
  }
}

// Program-run thread; does not block, no allocation.
StepResult Interp_Units() {
  switch (gModalG[G_GROUP_UNITS]) {
    case 20:
      // Only this block's given words; modal words, offsets and feeds stay.
      for (int i = 0; i < UNIT_SCALED_WORDS; ++i) {
        if (Given(i)) gBlockWords[i] *= InchFactor(i);
      }
      return STEP_DONE;
    case 21: return STEP_DONE;
    default: return StepError(ERR_NOT_SUPPORTED);
  }
}

// Two steps that accept every block. Program-run thread; no blocking, no allocation.
StepResult Interp_StepStubA() { return STEP_DONE; }
StepResult Interp_StepStubB() { return STEP_DONE; }

// Program-run thread; may block in the planner's waits; no allocation.
StepResult Interp_NonModalG() {
  switch (gModalG[G_GROUP_NONMODAL]) {
    case -1:
    case 31: return STEP_DONE;  // G31 moves in Interp_ProbeMove
    case 4: return Dwell();
    case 52: return LocalShift();
    case 80: return CycleCancel();
    default: return STEP_NOTHING;
  }
}

// Program-run thread; may block in the planner's waits; no allocation.
StepResult Interp_ProbeMove() {
  if (gModalG[G_GROUP_NONMODAL] != 31) return STEP_DONE;
  const StepResult w = Plan_SyncWait();
  if (w != STEP_DONE) return w;
  const float feed = ToFloat(BlockOrModal(WORD_F));
  if (!GivenNumber(WORD_P)) return StepError(ERR_PROBE_WITHOUT_P);
  if (!(feed > 0)) return StepError(ERR_FEED_NOT_POSITIVE);
  const int32_t input = Conv_TruncI32(gBlockWords[WORD_P]);
  if (input < 1 || input > gInputCount.load(std::memory_order_relaxed)) return StepError(ERR_PROBE_INPUT);
  const int32_t level = GivenNumber(WORD_L) && Conv_TruncI32(gBlockWords[WORD_L]) != 0 ? 1 : 0;
  const int32_t mode = GivenNumber(WORD_K) ? Conv_TruncI32(gBlockWords[WORD_K]) : 0;
  const int32_t option = GivenNumber(WORD_Q) ? Conv_TruncI32(gBlockWords[WORD_Q]) : 0;

  // Axes that do not take part keep a stale target; they must not move.
  std::array<double, AXIS_MAX> distances{};
  for (int a = 0; a < AxisLimit(); ++a) {
    if (Interp_AxisTakesPart(a)) distances[static_cast<size_t>(a)] = gTargetPos[a] - gProgramPos[a];
  }
  const int32_t r = Jog_InputStopMove(distances, feed, input, level, mode, option);
  if (r != STEP_NOTHING) return StepError(r);
  // The move left its stop point in parameters 380+.
  Offsets_LoadFromParams(0);
  Io_PulseReg58();
  return STEP_NOTHING;
}

// Program-run thread; does not block, no allocation.
StepResult Interp_MotionDispatch() {
  const int32_t g = gModalG[G_GROUP_MOTION];
  const bool line = g == 0 || g == 1;
  const bool arc = g == 2 || g == 3;
  if (!line && !arc) return STEP_NOTHING;
  const StepResult check = line ? Interp_CheckLine() : Interp_CheckArc();
  if (check != STEP_DONE) return check;

  // Built in the ring's next slot; with the ring full, in a spare entry, so
  // that the block's own errors still come before the full ring's.
  CompRingEntry* slot = Interp_NextCompSlot();
  CompRingEntry& entry = slot != nullptr ? *slot : sSpareCompEntry;
  Interp_ClearCompEntry(entry);
  entry.seg.feed = g == 0 ? (Given(WORD_F) ? gBlockWords[WORD_F] : Param_Get(PARAM_RAPID_FEED)) : ProgramFeed();
  const StepResult r = line ? Interp_LineEntry(entry) : Interp_ArcEntry(entry);
  if (r != STEP_DONE) return r;
  // At F0 the axes crawled at the planner's least speed and looked hung; a
  // block that only sets F (no travel) is no move. A rapid without an F of
  // its own moves at the machine's rapid feed (parameter 63), no program's.
  const bool programFeed = g != 0 || Given(WORD_F);
  if (programFeed && !(entry.seg.feed > 0) && (arc || entry.seg.start != entry.seg.end)) {
    return StepError(ERR_FEED_NOT_POSITIVE);
  }
  if (slot == nullptr) return StepError(ERR_COMP_RING_FULL);
  Interp_CommitCompSlot();
  return STEP_DONE;
}

// ---- pipelines ----------------------------------------------------------------------

// Program-run thread; may block in the planner's waits; no allocation.
StepResult Interp_RunBlock() {
  StepResult r = RunModalSteps();
  if (r != STEP_DONE) return r;
  r = Interp_NonModalG();
  if (r != STEP_DONE) return r;
  Interp_ProgramPosition();
  Interp_TargetPosition();
  if (r = Interp_ProbeMove(); r != STEP_DONE) return r;
  if (r = Interp_MotionDispatch(); r != STEP_DONE) return r;
  if (r = Interp_UpdateMachinePos(); r != STEP_DONE) return r;
  if (r = CutComp_Begin(); r != STEP_DONE) return r;
  if (r = CutComp_Process(); r != STEP_DONE) return r;
  return Plan_SubmitMoves();
}

void Interp_ResetCycleSeries(bool aux) { sCycleSeries[aux ? 1 : 0] = CycleSeries{}; }

// Program-run thread; may block in the planner's waits; no allocation.
StepResult Interp_PrepMacroBlock() {
  const StepResult modal = RunModalSteps();
  if (modal != STEP_DONE) return modal;
  Interp_ProgramPosition();
  const StepResult r = Interp_TargetPosition();

  if (Given(WORD_T)) {
    // No tool change while skipping to a start line or previewing.
    if (BeforeStartLineOrPreview()) return STEP_NOTHING;
    const double t = gBlockWords[WORD_T];
    GcProg_SetLocals(MACRO_TOOL_CHANGE, 1, &t, 1);
    return r;
  }
  return PackMotionMacro(r);
}

// ---- holds and tapping cycles --------------------------------------------------------

namespace {

constexpr int64_t TAP_BACK_OFF_POLL_MS = 10;

bool MainRunRunning() { return gAuxRun.load() == 0 && Run_StateIs(RunState::Running); }

bool HoldAsked() { return Run_PauseInt() == Run_Value(PauseRequest::Pause); }

}  // namespace

// The mark goes up before the look at the pause request, and the control
// loop looks at the request before the mark: either this thread sees the
// hold and lets the control loop take it before the cycle queues anything,
// or the control loop sees the mark and lets the hold wait.
StepResult Interp_HoldBeforeTapping() {
  if (gAuxRun.load() != 0 || gHoldAfterBlock.load() != 0) return STEP_DONE;
  for (;;) {
    const StepResult w = Plan_SyncWait();
    if (w == STEP_NOTHING) return STEP_DONE;  // a preview, or before a run-from-line's start
    if (w != STEP_DONE) return w;
    gHoldAfterBlock.store(1);
    if (!HoldAsked() || !MainRunRunning()) return STEP_DONE;
    // The hold came before the cycle: it holds here, the card idle at the
    // end of the motion before the block.
    gHoldAfterBlock.store(0);
    while (HoldAsked() && MainRunRunning() && gStopRequest.load() == 0) Clock_SleepMs(TAP_BACK_OFF_POLL_MS);
    if (gStopRequest.load() != 0) return StepError(ALARM_STOPPED);
    if (Run_StateIs(RunState::Paused)) return STEP_QUIET_END;
  }
}

StepResult Interp_HoldAfterTapping() {
  if (gHoldAfterBlock.load() == 0 || gBlockState.fromCalledFile == 1) return STEP_DONE;
  // The sync's nodes carry this statement's block: a hold the control loop
  // takes from here on names it, not the tapping block, whose hole is done.
  const StepResult w = Plan_SyncWait();
  if (w == STEP_DONE && HoldAsked() && MainRunRunning()) RunOwner_Event(RunEvent::ProgramStop);
  gHoldAfterBlock.store(0);
  return w == STEP_NOTHING ? STEP_DONE : w;
}

void Interp_ResetTapHold() { gHoldAfterBlock.store(0); }

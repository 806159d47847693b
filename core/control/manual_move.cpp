// The manual-move worker: a thread that takes single-axis moves and the move
// to the work zero from a three-word mailbox and runs them on the card's
// distance-mode axes, so the GUI thread never waits for motion (see
// positioning.h; Jog_RequestAxisMove is the poster, jog.h).
#include "core/control/manual_move.h"

#include <cmath>

#include "core/control/axis_moves.h"
#include "core/motion/axis_regs.h"
#include "core/control/jog.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "core/control/positioning.h"
#include "platform/clock.h"
#include "platform/convert.h"

std::atomic<int> gManualMoveRequest{MANUAL_MOVE_NONE};
std::atomic<int> gManualMoveAxis{0};
std::atomic<int32_t> gManualMovePulses{0};
std::atomic<int> gJogWorkerExit{0};

namespace {

constexpr int AXIS_Z = 2;
constexpr int64_t PASS_MS = 10;
constexpr int64_t IDLE_POLL_MS = 20;

size_t Ix(int a) { return static_cast<size_t>(a); }

void Done() {
  MachineState_Request(ModeRequest::RunEnded);
  gManualMoveRequest.store(MANUAL_MOVE_NONE, std::memory_order_release);  // last
}

void MoveToWorkZero() {
  std::array<double, AXIS_MAX> distances{};
  for (int a = 0; a < AXIS_MAX; ++a) distances[Ix(a)] = -Param_Get(PARAM_CURRENT_POS + a);
  // Z only rises: from above the safe height it stays where it is.
  distances[Ix(AXIS_Z)] = std::fmax(Param_Get(PARAM_SAFE_HEIGHT) - Param_Get(PARAM_CURRENT_POS + AXIS_Z), 0.0);
  Jog_MoveToPositionsWorker(distances);
  Done();
}

void MoveOneAxis() {
  const int axis = gManualMoveAxis.load();
  const int32_t pulses = gManualMovePulses.load();
  Card_SetAxisDistance(axis, pulses < 0 ? (pulses == INT32_MIN ? INT32_MAX : -pulses) : pulses);
  Card_SetAxisMode(axis, AXIS_MODE_DISTANCE);
  Card_StartAxis(axis, pulses > 0 ? 1 : 0);
  Card_StopAxis(axis);
  gControlTick = 0;
  while (gStopRequest.load() != 1 && !(gControlTick.load() != 0 && !Card_AxisBusy(axis))) {
    Clock_SleepMs(IDLE_POLL_MS);
  }
  Card_SetAxisMode(axis, 0);
  Done();
}

}  // namespace

// GUI thread; lock-free; no allocation.
int32_t Jog_RequestAxisMove(int axis, double value, int absolute) {
  if (!Axis_Valid(axis)) return 0;
  // A work position measured from a position the machine is not at.
  if (absolute != 0 && Position_MoveRefused(1u << axis)) return 0;
  const double ppu = PlanPara_Current().pulsesPerUnit[Ix(axis)];
  const double units = absolute != 0 ? value - Param_Get(PARAM_CURRENT_POS + axis) : value;
  const int32_t pulses = RoundHalfAwayI32(units * ppu);
  gManualMovePulses = pulses;
  if (pulses != 0) {
    gManualMoveAxis = axis;
    gManualMoveRequest.store(MANUAL_MOVE_AXIS, std::memory_order_release);  // raised last
  }
  return pulses;
}

// Worker thread; blocks for the move; no allocation.
int32_t Jog_MoveToPositionsWorker(const std::array<double, AXIS_MAX>& distances) {
  return Jog_MoveWithZRule(distances, false);
}

// Worker thread; blocks for the move; no allocation.
void Jog_WorkerPass() {
  if (gStopRequest.load() == 1) gManualMoveRequest = MANUAL_MOVE_NONE;
  switch (gManualMoveRequest.load(std::memory_order_acquire)) {
    case MANUAL_MOVE_TO_WORK_ZERO: MoveToWorkZero(); break;
    case MANUAL_MOVE_AXIS: MoveOneAxis(); break;
    default: break;
  }
}

// SCHED_RR 60, started by start-up; a pass every 10 ms.
void* Jog_WorkerThread(void*) {
  while (gJogWorkerExit.load() == 0) {
    Jog_WorkerPass();
    Clock_SleepMs(PASS_MS);
  }
  return nullptr;
}

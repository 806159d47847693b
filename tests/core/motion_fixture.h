// Test fixture for manual motion and positioning: the simulated card in
// virtual time with the I/O, distance-move and panel models, a sandbox for
// the coordinate file, parameters for quick moves, and control ticks that
// run either one at a time or every 10 ms of virtual time while the code
// under test sleeps.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/control/control_loop.h"
#include "core/control/jog.h"
#include "core/control/jog_moves.h"
#include "core/control/manual_move.h"
#include "core/machine/param_table.h"
#include "core/control/positioning.h"
#include "core/control/status_poll.h"
#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/owner_mutex.h"
#include "platform/paths.h"
#include "platform/sim_moves.h"
#include "platform/sim_panel.h"
#include "screens/production/main_screen.h"
#include "tests/core/io_fixture.h"
#include "tests/support/sandbox.h"

class MotionTest : public IoCardTest {
 protected:
  static constexpr int64_t TICK_US = 10000;
  static constexpr double JOG_SPEED = 600;  // units/min: 10 000 pulses/s on X, Y, Z

  void SetUp() override {
    IoCardTest::SetUp();
    ASSERT_EQ(SimMoves_Install(), 0);
    ASSERT_EQ(SimPanel_Install(), 0);
    root_ = Test_MakeTempDir();
    ASSERT_FALSE(root_.empty());
    Path_SetRoot(root_);
    ASSERT_TRUE(Path_PrepareSandbox());
    Status_ResetPollState();
    st_ = std::make_unique<ControlLoopState>();
    for (int a = 0; a < AXIS_MAX; ++a) {
      gAxisJogState[static_cast<size_t>(a)] = JOG_STATE_NONE;
      SetParams({{40 + a, JOG_SPEED}, {45 + a, JOG_SPEED}});
    }
    SetParams({{63, JOG_SPEED}, {65, 6000}, {66, 6000}, {67, 6000}, {68, 6000}, {222, 6000}, {223, 6000}});
    gJogSpeedSelect = 1;
    gJogStepIndex = 0;
    gJogCustomStep = 1.0f;
    gManualMoveRequest = MANUAL_MOVE_NONE;
    gControlTick = 0;
    lastTickUs_ = Clock_MonoUs();
    SimCard_ClearLog();
  }

  void TearDown() override {
    VirtualClock_SetSleepHook(nullptr);
    st_.reset();
    Path_SetRoot("");
    if (!HasFailure()) Test_RemoveTree(root_);
    IoCardTest::TearDown();
  }

  // One control tick now (poll, tick flag, handwheel follow in mode 2).
  void Tick() {
    lastTickUs_ = Clock_MonoUs();
    Status_ControlTick(*st_);
  }

  // 10 ms of virtual time, then a tick.
  void NextTick() {
    VirtualClock_Advance(TICK_US);
    Tick();
  }

  void Ticks(int n) {
    for (int i = 0; i < n; ++i) NextTick();
  }

  // Ticks until no axis is busy after a poll; false when maxTicks passed.
  bool TickUntilIdle(int maxTicks = 100000) {
    for (int i = 0; i < maxTicks; ++i) {
      NextTick();
      if ((gCardStatus.load() & 0x3Eu) == 0) return true;
    }
    return false;
  }

  // While the code under test sleeps in virtual time, a control tick runs
  // every 10 ms, as the control loop would meanwhile; never inside a hold of
  // gMotionMutex or gJogMutex (the loop would wait there), never nested.
  // meanwhile runs before each tick (to change the card or the run words).
  void TickWhileSleeping(std::function<void(int64_t)> meanwhile = nullptr) {
    meanwhile_ = std::move(meanwhile);
    VirtualClock_SetSleepHook([this](int64_t now) {
      if (inTick_ || OwnerMutex_HeldMask() != 0) return;
      inTick_ = true;
      while (now - lastTickUs_ >= TICK_US) {
        lastTickUs_ += TICK_US;
        if (meanwhile_) meanwhile_(lastTickUs_);
        Status_ControlTick(*st_);
      }
      inTick_ = false;
    });
  }

  static int32_t Position(int a) { return Card_ReadAxisPosition(a); }

  // Axis position preset and polled, so parameters 380+ and 290+ follow.
  void PlaceAxis(int a, double units) {
    Card_PresetAxisPosition(a, RoundHalfAwayI32(units * gFakePlanPara.pulsesPerUnit[static_cast<size_t>(a)]));
    Tick();
  }

  static std::vector<SimMoveLogEntry> MoveLog(SimMoveEvent event, int axis = -1) {
    std::vector<SimMoveLogEntry> out;
    for (const auto& e : SimMoves_Log()) {
      if (e.event == event && (axis < 0 || e.axis == axis)) out.push_back(e);
    }
    return out;
  }

  // Values written to register reg on the axis selection (command words).
  static std::vector<uint32_t> AxisWrites(uint32_t reg, int axis) {
    std::vector<uint32_t> out;
    for (const auto& e : SimCard_Log()) {
      if (e.request == MOTION_REQ_WRITE_REG && e.reg == reg && e.axis == axis) out.push_back(e.value);
    }
    return out;
  }

  std::string root_;
  std::unique_ptr<ControlLoopState> st_;
  int64_t lastTickUs_ = 0;
  bool inTick_ = false;
  std::function<void(int64_t)> meanwhile_;
};

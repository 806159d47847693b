// Test fixture for the motion card operations: a fresh simulated card in
// virtual time, opened and read as start-up does, a zeroed parameter table and
// planner record, and helpers that read the card's request log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/motion/axis_regs.h"
#include "core/machine/machine_state.h"
#include "core/motion/motion_device.h"
#include "core/machine/param_table.h"
#include "platform/sim_card.h"
#include "tests/fakes/fake_plan_para.h"
#include "tests/fakes/virtual_clock.h"

struct RegWrite {
  uint32_t reg;
  uint32_t value;
  bool operator==(const RegWrite&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const RegWrite& w) {
  return os << "{" << w.reg << ", 0x" << std::hex << w.value << std::dec << "}";
}

class CardTest : public ::testing::Test {
 protected:
  void SetUp() override { Boot(BoardVariantC); }
  void TearDown() override {
    // No per-axis access of any operation may run without gMotionMutex.
    EXPECT_EQ(SimCard_UnlockedAxisAccesses(), 0);
    SimCard_Reset();
  }

  void Boot(uint16_t model, uint16_t panelType = 0) {
    VirtualClock_Reset();
    SimCardConfig cfg;
    cfg.boardModel = model;
    cfg.panelType = panelType;
    SimCard_Reset(cfg);
    for (auto& p : gParamTable) p.value = 0.0;
    gFakePlanPara = PlanPara{};
    gFakePlanPara.pulsesPerUnit = {1000, 1000, 1000, 10, 10};
    gSpindleAxis = 0;
    gCardStatus = 0;
    for (int a = 0; a < AXIS_MAX; ++a) {
      const size_t i = static_cast<size_t>(a);
      gAxisRegShadow.feedPeriod[i] = CARD_FULL_PERIOD;
      gAxisRegShadow.speedLimit[i] = gAxisRegShadow.speed[i] = gAxisRegShadow.accel[i] = 0;
      gAxisRegShadow.accel2[i] = gAxisRegShadow.pulseTicks[i] = gAxisRegShadow.startTicks[i] = 0;
      gAxisCfgA[static_cast<size_t>(a)] = 0;
      gAxisCfgB[static_cast<size_t>(a)] = 0;
      for (auto& w : gAxisInputSel[static_cast<size_t>(a)]) w = 0;
      gAxisPosition[static_cast<size_t>(a)] = 0;
    }
    gMotionFd = 0;
    ASSERT_EQ(Card_Open(), 0);
    Card_ReadBoardInfo();
    SimCard_ClearLog();
  }

  static std::vector<RegWrite> Writes() {
    std::vector<RegWrite> out;
    for (const auto& e : SimCard_Log()) {
      if (e.request == MOTION_REQ_WRITE_REG) out.push_back({e.reg, e.value});
    }
    return out;
  }

  // Values written to a 32-bit pair (low, then high) on the given axis
  // selection (-1: any selection), in order.
  static std::vector<uint32_t> PairValues(uint32_t lowReg, int axis = -1) {
    std::vector<uint32_t> out;
    const auto log = SimCard_Log();
    for (size_t i = 0; i + 1 < log.size(); ++i) {
      const auto& lo = log[i];
      const auto& hi = log[i + 1];
      if (lo.request != MOTION_REQ_WRITE_REG || lo.reg != lowReg) continue;
      if (axis >= 0 && lo.axis != axis) continue;
      if (hi.request == MOTION_REQ_WRITE_REG && hi.reg == lowReg + 1) out.push_back((hi.value << 16) | lo.value);
    }
    return out;
  }
};

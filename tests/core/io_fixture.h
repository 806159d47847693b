// Test fixture for the I/O, status poll, parameter push and control loop
// tests: the card fixture's simulated card in virtual time with the I/O and
// rotation models added, the shared machine words at their start values and
// helpers for function triples and register writes.
#pragma once

#include <initializer_list>
#include <vector>

#include "core/control/io_outputs.h"
#include "core/machine/machine_state.h"
#include "platform/sim_io.h"
#include "platform/sim_spindle.h"
#include "tests/core/card_fixture.h"
#include "tests/support/run_words.h"

class IoCardTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    ASSERT_EQ(SimIo_Install(), 0);
    ASSERT_EQ(SimSpindle_Install(), 0);
    ResetMachineWords();
    SimCard_ClearLog();
  }

  static void ResetMachineWords() {
    gOutputCount = 21;
    gInputCount = 20;
    gFeedOverride = gSpindleOverride = gRapidOverride = 100;
    gOutputWord = gInputWord = 0;
    gProgOutputMask = gProgOutputBits = 0;
    gStopRequest = 0;
    Run_ClearRequest();
    gAuxRun = gProgramRunning = gRunAbort = 0;
    gMachineMode = gMachineModeAfterRun = 0;
    Test_SetRunState(RunState::Idle);
    Test_SetPauseRequest(PauseRequest::None);
    gSpindleSpeed = 0;
    gSpindleSpeedShown = 0;
    gLastSpindleCode = -1;
    gSpindleManualOn = 0;
    for (auto& w : gStatusBits) w = 0;
    for (auto& e : gAxisEnabled) e = 1;
  }

  // Function triple k: port, enable, level.
  static void SetTriple(int k, int port, int enable, int level) {
    gParamTable[static_cast<size_t>(k)].value = port;
    gParamTable[static_cast<size_t>(k + 1)].value = enable;
    gParamTable[static_cast<size_t>(k + 2)].value = level;
  }

  static void SetParams(std::initializer_list<std::pair<int, double>> values) {
    for (const auto& [n, v] : values) gParamTable[static_cast<size_t>(n)].value = v;
  }

  // Register writes to the listed registers only, in order.
  static std::vector<RegWrite> WritesTo(std::initializer_list<uint32_t> regs) {
    std::vector<RegWrite> out;
    for (const RegWrite& w : Writes()) {
      for (uint32_t r : regs) {
        if (w.reg == r) out.push_back(w);
      }
    }
    return out;
  }
};

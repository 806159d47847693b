// Test fixture for block state, offsets and motion preparation: a sandbox
// with a 3-axis machine, all axes enabled, a zeroed parameter table and
// fresh interpreter globals, plus helpers that set a block's words.
#pragma once

#include <initializer_list>
#include <utility>

#include "core/machine/machine_state.h"
#include "core/machine/param_table.h"
#include "interp/cutcomp/cutcomp.h"
#include "interp/exec/block_state.h"
#include "interp/exec/executor.h"
#include "interp/exec/motion_prep.h"
#include "interp/exec/offsets.h"
#include "interp/parse/jumps_calls.h"
#include "interp/parse/parser.h"
#include "interp/parse/scanner.h"
#include "tests/support/sandbox.h"

class BlockFixture : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    gAxisCount = 3;
    for (auto& e : gAxisEnabled) e = 1;
    gSpindleAxis = 0;
    Run_ClearRequest();
    gProgOutputMask = 0;
    gProgOutputBits = 0;
    for (auto& p : gParamTable) p.value = 0.0;
    gBlockState = BlockState{};
    gBlockWords.fill(0);
    gBlockWordSet.fill(0);
    gModalWords.fill(0);
    gModalG.fill(-1);
    gModalG[G_GROUP_MOTION] = 1;
    gModalG[G_GROUP_PLANE] = 17;
    gModalG[G_GROUP_DISTANCE] = 90;
    gPrevModalG = gModalG;
    gBlockM.fill(-1);
    gModalM.fill(-1);
    gCountDisplayLines = 1;
    gMachinePos.fill(0);
    gProgramPos.fill(0);
    gTargetPos.fill(0);
    gAbsoluteMode = 1;
    for (auto& s : gWorkOffsets) s.fill(0);
    gWorkOffset.fill(0);
    gLocalShift.fill(0);
    gToolOffset.fill(0);
    gToolLenOffset.fill(0);
    gToolLengths.fill(0);
    gToolRadii.fill(0);
    gCompRingStart = 0;
    gCompRingCount = 0;
    gCompDNumber = 0;
    gCompRadius = 0;
    gCompSide = 0;
    gCompPos = {0, 0};
  }

  // Marks the given words of the next block.
  static void Words(std::initializer_list<std::pair<int, double>> words) {
    for (auto [w, v] : words) {
      gBlockWords[w] = v;
      gBlockWordSet[w] = 1;
    }
  }
  static void ClearBlock() { gBlockWordSet.fill(0); }
};

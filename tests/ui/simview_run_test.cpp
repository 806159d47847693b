// The toolpath view behind the real interpreter, planner, streaming and
// control loop on the simulated card in virtual time (the virtual rig with
// the real view in place of its fake): a preview draws the program, a real
// run with parameter 244 = 1 draws the same pixels from the executed nodes,
// and an auxiliary run draws nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/control/jog.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "tests/support/sandbox.h"
#include "tests/support/virtual_rig.h"
#include "ui/simview.h"

namespace {

using Pixel = std::pair<int, int>;

// A pocket outline with an arc at Z -2, between rapids.
constexpr const char* kProgram =
    "G90 G17 G54\n"
    "G0 X10 Y10 Z5\n"
    "G1 Z-2 F1500\n"
    "G1 X60 Y10\n"
    "G1 X60 Y30\n"
    "G3 X40 Y30 I-10 J0\n"
    "G1 X10 Y30\n"
    "G1 X10 Y10\n"
    "G0 Z5\n"
    "M30\n";

std::set<Pixel> DrawnPixels() {
  std::lock_guard lock(gSimViewMutex);
  std::set<Pixel> out;
  if (gSimDepth == nullptr) return out;
  for (int y = 0; y < SIMVIEW_HEIGHT; ++y)
    for (int x = 0; x < SIMVIEW_WIDTH; ++x)
      if (gSimDepth[y * SIMVIEW_WIDTH + x] != 0xFFFFFFFF) out.insert({x, y});
  return out;
}

// Pixels of a that have no pixel of b within `reach` pixels.
std::vector<Pixel> Unmatched(const std::set<Pixel>& a, const std::set<Pixel>& b, int reach = 1) {
  std::vector<Pixel> out;
  for (const auto& [x, y] : a) {
    bool near = false;
    for (int dy = -reach; dy <= reach && !near; ++dy)
      for (int dx = -reach; dx <= reach && !near; ++dx) near = b.count({x + dx, y + dy}) != 0;
    if (!near) out.push_back({x, y});
  }
  return out;
}

// The view pixel of a program point in the flat modes, as the view projects
// it (work set 1 at machine zero: no offsets).
Pixel ProgramPixel(double x, double y) {
  std::lock_guard lock(gSimViewMutex);
  return {static_cast<int>(gSimScale * (x + gSimOffset[0])),
          static_cast<int>((gSimBox[1] - (y + gSimOffset[1])) * gSimScale)};
}

class SimViewRunTest : public SandboxTest {
 protected:
  void TearDown() override {
    rig_.Stop();
    SandboxTest::TearDown();
  }
  VirtualRig rig_;
};

TEST_F(SimViewRunTest, PreviewAndExecutedRunDrawTheSamePathAuxiliaryRunNothing) {
  ASSERT_EQ(rig_.Start(RigOptions{.params = {{PARAM_DRAW_EXECUTED, 1}, {PARAM_TOOLPATH_PROJECTION, 0}}}), "");
  const std::string target = "/mnt/nand1-1/pocket.nc";
  WriteFile(target, kProgram);

  // The first preview writes the extent file; the second one draws with it.
  ASSERT_TRUE(rig_.Run(target, ModeRequest::PreviewRun).ended);
  ASSERT_TRUE(rig_.Run(target, ModeRequest::PreviewRun).ended);
  const std::set<Pixel> preview = DrawnPixels();
  ASSERT_GT(gSimScale, 0.0);
  for (const auto& [x, y] : {std::pair{10.0, 10.0}, {60.0, 10.0}, {60.0, 30.0}, {50.0, 40.0}, {10.0, 30.0},
                              {35.0, 10.0}, {10.0, 20.0}}) {
    const Pixel p = ProgramPixel(x, y);
    EXPECT_TRUE(Unmatched({p}, preview).empty()) << "preview misses " << x << "," << y;
  }

  // The real run starts from a cleared view and draws what the card executed.
  const RigRun run = rig_.Run(target);
  ASSERT_TRUE(run.ended);
  const std::set<Pixel> executed = DrawnPixels();
  ASSERT_GT(executed.size(), 100u);
  // Lines meet within a pixel. The executed arc is walked from its truncated
  // start with a rounded radius, the preview's as chords: up to 1.5 pixels
  // apart, so a few pixels near the arc's ends may lie two away.
  EXPECT_TRUE(Unmatched(executed, preview, 2).empty());
  EXPECT_TRUE(Unmatched(preview, executed, 2).empty());
  EXPECT_LE(Unmatched(executed, preview, 1).size(), executed.size() / 200);
  EXPECT_LE(Unmatched(preview, executed, 1).size(), preview.size() / 200);

  // An auxiliary run (parameter 244 still 1) leaves no cell.
  SimView_Init();
  ASSERT_TRUE(DrawnPixels().empty());
  const std::string aux = "/mnt/nand1-1/aux.nc";
  WriteFile(aux, "G90 G1 X30 Y20 Z-1 F1500\nG1 X40\nG2 X50 Y20 I5 J0\nM30\n");
  const AxisUnits before = VirtualRig::MachinePosition();
  Jog_CoupleAxes();  // as the auxiliary-run request does
  Run_Request({.aux = true, .path = aux.c_str()});
  ASSERT_TRUE(rig_.WaitRunEnd().ended);
  EXPECT_EQ(gAuxRun.load(), 0);
  EXPECT_NE(VirtualRig::MachinePosition(), before);  // it ran
  EXPECT_TRUE(DrawnPixels().empty());
}

}  // namespace

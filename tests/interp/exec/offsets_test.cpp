// Work and tool offsets: the tool-table selection with its table ranges, the
// load from the parameters, axes that do not take part, and tool selections
// the GUI thread makes while a program is being parsed.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "tests/interp/block_fixture.h"

namespace {

class OffsetsTest : public BlockFixture {
 protected:
  void SetUp() override {
    BlockFixture::SetUp();
    gAxisCount = 5;
    Param_Set(PARAM_TOOL_COUNT, 10);
    // Every table entry holds its own parameter number, so a value names the
    // entry it came from.
    for (int p = 890; p <= 992; ++p) Param_Set(p, p);
  }
  static std::array<double, 5> ToolOffsetParams() {
    std::array<double, 5> v{};
    for (int a = 0; a < 5; ++a) v[a] = Param_Get(PARAM_TOOL_OFFSET + a);
    return v;
  }
};

using Five = std::array<double, 5>;

TEST_F(OffsetsTest, ModeZeroPicksTheTableRowOfTheTool) {
  struct Case {
    int tool;
    Five expect;
  };
  const Case cases[] = {
      {3, {892, 912, 932, 0, 0}},   // first table, row 2
      {12, {891, 911, 974, 0, 0}},  // second Z table; X and Y shared with row 1
      {30, {909, 929, 992, 0, 0}},  // last row of the second table
  };
  for (const Case& c : cases) {
    for (int a = 0; a < 5; ++a) Param_Set(PARAM_TOOL_OFFSET + a, -1);
    Param_Set(PARAM_TOOL, c.tool);
    EXPECT_EQ(Offsets_SelectToolOffsets(), 0);
    EXPECT_EQ(ToolOffsetParams(), c.expect) << "tool " << c.tool;
    EXPECT_EQ(gToolOffset, c.expect) << "tool " << c.tool;
  }
}

TEST_F(OffsetsTest, ToolsOutsideBothTablesLeaveTheOffsetsAlone) {
  struct Case {
    double tool, count;
  };
  // 31 lies past the second table (n + 20); with n = 25, tool 22 would be
  // row 21 of the first table, which has 20.
  const Case cases[] = {{0, 10}, {-4, 10}, {31, 10}, {22, 25}, {1e300, 10}, {NAN, 10}, {3, NAN}, {3, -1e300}};
  for (const Case& c : cases) {
    const Five before = {1, 2, 3, 4, 5};
    for (int a = 0; a < 5; ++a) Param_Set(PARAM_TOOL_OFFSET + a, before[a]);
    Param_Set(PARAM_TOOL, c.tool);
    Param_Set(PARAM_TOOL_COUNT, c.count);
    Offsets_SelectToolOffsets();
    EXPECT_EQ(ToolOffsetParams(), before) << c.tool << " of " << c.count;
    EXPECT_EQ(gToolOffset, before) << "the live table follows the parameters";
  }
}

TEST_F(OffsetsTest, ModeOneMovesTheOffsetsIntoG54) {
  Param_Set(PARAM_TOOL_MODE, 1);
  gToolOffset = {7, 7, 7, 7, 7};
  for (int a = 0; a < 5; ++a) Param_Set(PARAM_TOOL_OFFSET + a, 9);
  Param_Set(PARAM_TOOL, 3);
  Offsets_SelectToolOffsets();
  EXPECT_EQ(ToolOffsetParams(), (Five{0, 0, 0, 0, 0}));
  EXPECT_EQ(Param_Get(305), 892);
  EXPECT_EQ(Param_Get(307), 932);
  EXPECT_EQ(gWorkOffsets[1], (Five{892, 912, 932, 0, 0}));
  EXPECT_EQ(gToolOffset, (Five{7, 7, 7, 7, 7})) << "follows only at the next load";

  Param_Set(PARAM_TOOL, 12);  // the second table does not serve this mode
  Offsets_SelectToolOffsets();
  EXPECT_EQ(gWorkOffsets[1], (Five{0, 0, 0, 0, 0}));

  Param_Set(PARAM_TOOL_MODE, 2);  // unknown mode: nothing
  Param_Set(PARAM_TOOL, 3);
  Offsets_SelectToolOffsets();
  EXPECT_EQ(Param_Get(305), 0);
}

TEST_F(OffsetsTest, LoadTakesEveryTableAndSelectsG54OnlyWhenAsked) {
  for (int p = 300; p <= 344; ++p) Param_Set(p, p);
  for (int a = 0; a < 5; ++a) Param_Set(PARAM_MACHINE_POS + a, 1000 + a);
  for (int j = 0; j < 16; ++j) {
    Param_Set(PARAM_TOOL_LENGTHS + j, 400 + j);
    Param_Set(PARAM_TOOL_RADII + j, 420 + j);
  }
  gWorkOffset = {-1, -1, -1, -1, -1};
  Offsets_LoadFromParams(0);
  EXPECT_EQ(gWorkOffset, (Five{-1, -1, -1, -1, -1}));
  EXPECT_EQ(gMachinePos, (Five{1000, 1001, 1002, 1003, 1004}));
  EXPECT_EQ(gWorkOffsets[0], (Five{300, 301, 302, 303, 304}));
  EXPECT_EQ(gWorkOffsets[6], (Five{330, 331, 332, 333, 334}));
  EXPECT_EQ(gLocalShift, (Five{335, 336, 337, 338, 339}));
  EXPECT_EQ(gToolOffset, (Five{340, 341, 342, 343, 344}));
  EXPECT_EQ(gToolLengths[15], 415);
  EXPECT_EQ(gToolRadii[0], 420);

  Offsets_LoadFromParams(1);
  EXPECT_EQ(gWorkOffset, (Five{305, 306, 307, 308, 309}));
}

TEST_F(OffsetsTest, AxesThatDoNotTakePartKeepTheirValues) {
  gAxisCount = 4;
  gAxisEnabled[1] = 0;           // Y disabled
  gSpindleAxis = 2;              // Z is the spindle ...
  Param_Set(PARAM_SPINDLE_MODE, 1);  // ... driven as an axis
  for (int p = 300; p <= 389; ++p) Param_Set(p, p);
  gMachinePos.fill(-1);
  gToolOffset.fill(-1);
  gWorkOffsets[3].fill(-1);
  Offsets_LoadFromParams(1);
  EXPECT_EQ(gMachinePos, (Five{380, -1, -1, 383, -1}));
  EXPECT_EQ(gToolOffset, (Five{340, -1, -1, 343, -1}));
  EXPECT_EQ(gWorkOffsets[3], (Five{315, -1, -1, 318, -1}));

  Param_Set(PARAM_TOOL, 3);
  Offsets_SelectToolOffsets();
  EXPECT_EQ(ToolOffsetParams(), (Five{892, 341, 342, 0, 344}));
}

TEST_F(OffsetsTest, GuiSelectionDuringARunWaitsForTheRunThreadsNextBlock) {
  Param_Set(PARAM_TOOL, 3);
  Interp_CaptureBlockState();  // this thread is the run thread from now on
  Run_Request({});

  int32_t guiResult = -1;
  std::thread gui([&] { guiResult = Offsets_SelectToolOffsets(); });
  gui.join();
  EXPECT_EQ(guiResult, 1);
  EXPECT_EQ(gToolOffset[0], 0) << "the run's tables are not touched from the GUI thread";
  EXPECT_EQ(Param_Get(PARAM_TOOL_OFFSET), 0);

  Interp_CaptureBlockState();
  EXPECT_EQ(gToolOffset[0], 892);
  EXPECT_EQ(gBlockState.toolOffset[0], 892) << "applied before the capture copies the tables";

  Param_Set(PARAM_TOOL, 4);
  EXPECT_EQ(Offsets_SelectToolOffsets(), 0) << "the run thread's own call applies at once";
  EXPECT_EQ(gToolOffset[0], 893);
  Run_ClearRequest();
}

// The block's position steps ask for all axes at once: the mask must say
// for every axis what the one-axis question says, over axis counts (also
// out of range), enabled axes, the spindle axis and its mode.
TEST_F(OffsetsTest, AxisMaskAgreesWithTheOneAxisQuestion) {
  for (int count : {0, 3, 4, 5, 6}) {
    for (uint32_t enabled = 0; enabled < 32; ++enabled) {
      for (int spindle : {-1, 0, 2, 3, 4, 5}) {
        for (int mode : {0, 1}) {
          gAxisCount = count;
          for (int a = 0; a < AXIS_MAX; ++a) gAxisEnabled[a] = (enabled >> a) & 1u;
          gSpindleAxis = spindle;
          Param_Set(PARAM_SPINDLE_MODE, mode);
          const uint32_t mask = Interp_AxesTakingPart();
          for (int a = -1; a <= AXIS_MAX; ++a) {
            ASSERT_EQ(Interp_InAxisMask(mask, a), Interp_AxisTakesPart(a))
                << "axis " << a << " count " << count << " enabled " << enabled << " spindle " << spindle
                << " mode " << mode;
          }
        }
      }
    }
  }
}

}  // namespace

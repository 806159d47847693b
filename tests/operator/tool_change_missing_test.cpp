// A T word on a machine without its tool-change program O20000 (no
// /mnt/nand1-1/slib_tool.nc): the run stops at the T line with alarm 2,
// whose text says where the program is looked for; no axis moves after
// it, the reset clears it and the program stays selected, so cycle start
// runs it again.
#include <algorithm>
#include <filesystem>

#include "tests/operator/operator_screen.h"

namespace {

using namespace opscreen;

constexpr const char* kToolProgram =
    "G90 G54 G0 X0 Y0\n"
    "T2\n"
    "G0 X10\n"
    "M30\n";
constexpr int32_t kG54X = -150 * kPulsesPerMm;  // params.txt 305

class ToolChangeWithoutProgram : public OperatorScenario {
 public:
  static void SetUpTestSuite() {
    StartSession({.prepare = [](const std::string& root) {
      std::filesystem::remove(root + "/mnt/nand1-1/slib_tool.nc");
    }});
  }
};

TEST_F(ToolChangeWithoutProgram, StopsAtTheTLineNamingWhereItLookedAndRunsAgain) {
  ASSERT_TRUE(S().PutProgram("tool.nc", kToolProgram));
  ASSERT_TRUE(S().OpenProgram("tool.nc")) << S().OutputTail();
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const std::optional<CardState> before = S().WaitStill(300ms, 10s);
    ASSERT_TRUE(before);
    const size_t mark = S().RingMark();
    ASSERT_TRUE(S().Key(pckey::kCycleStart));
    ASSERT_TRUE(S().WaitRing("tool.nc started", 10s, mark)) << S().OutputTail();
    EXPECT_TRUE(
        S().WaitRing("Called program is in no indexed file (run file, /mnt/nand1-1/slib*):L2[T2]", 15s, mark))
        << S().OutputTail();
    EXPECT_EQ(WaitBlink(S(), kRunField, "operator_run_field_alarm", "operator_run_field_alarm_blank", 10s), "");
    const std::optional<CardState> still = S().WaitStill(500ms, 10s);
    ASSERT_TRUE(still);
    // The alarm may come before the first line's move begins or during it
    // (the parser reads ahead): X stands between where it was and G54 X0.
    EXPECT_GE(still->pos[0], std::min(before->pos[0], kG54X)) << "X went past the line before the T word";
    EXPECT_LE(still->pos[0], std::max(before->pos[0], kG54X)) << "X went past the line before the T word";
    std::this_thread::sleep_for(1s);
    const std::optional<CardState> now = S().CardNow();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->pos, still->pos) << "an axis moved after the alarm";
    ASSERT_TRUE(S().Key(pckey::kStop));  // the reset
    EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 5s), "");
    EXPECT_FALSE(S().HasRing("cannot be opened", mark)) << S().OutputTail();
  }
  EXPECT_EQ(S().ControllerStarts(), 1);
}

}  // namespace

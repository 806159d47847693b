// Feed hold on a machine without its pause program "/mnt/nand1-1/pause.nc":
// the hold still holds where it stands, the message names the missing
// file, no axis moves, and cycle start resumes the run to its end.
#include <filesystem>

#include "tests/operator/operator_screen.h"

namespace {

using namespace opscreen;

// From the G54 zero (params.txt 305: X -150 mm) 30 mm in X+, three seconds.
constexpr const char* kLine =
    "G90 G54 G0 X0 Y0 Z-1\n"
    "G1 X30 F600\n"
    "M30\n";
constexpr int32_t kStartX = -150 * kPulsesPerMm;
constexpr int32_t kEndX = kStartX + 30 * kPulsesPerMm;

class HoldWithoutPauseProgram : public OperatorScenario {
 public:
  static void SetUpTestSuite() {
    StartSession({.prepare = [](const std::string& root) {
      std::filesystem::remove(root + "/mnt/nand1-1/pause.nc");
    }});
  }
};

TEST_F(HoldWithoutPauseProgram, HoldsAndNamesTheFile) {
  ASSERT_TRUE(S().PutProgram("line.nc", kLine));
  ASSERT_TRUE(S().OpenProgram("line.nc")) << S().OutputTail();
  const size_t mark = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kCycleStart));
  // Held on the second line, 10 mm along it.
  ASSERT_TRUE(S().WaitCard([](const CardState& c) { return c.pos[0] == kStartX; }, 15s));
  ASSERT_TRUE(S().WaitCard([](const CardState& c) { return c.pos[0] >= kStartX + 10 * kPulsesPerMm; }, 15s));
  ASSERT_TRUE(S().Key(pckey::kPause));
  EXPECT_TRUE(S().WaitRing("line.nc paused", 10s, mark)) << S().OutputTail();
  EXPECT_TRUE(S().WaitRing("/mnt/nand1-1/pause.nc: Program file cannot be opened", 10s, mark)) << S().OutputTail();
  const std::optional<CardState> held = S().WaitStill(1s, 10s);
  ASSERT_TRUE(held);
  EXPECT_LT(held->pos[0], kEndX);
  // Held, not lost: no stop, nothing moves, the run field is not an alarm.
  std::this_thread::sleep_for(1500ms);
  const std::optional<CardState> now = S().CardNow();
  ASSERT_TRUE(now);
  EXPECT_EQ(now->pos, held->pos);
  EXPECT_FALSE(S().HasRing("Stopped", mark));
  EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_held", 5s), "");
  // Cycle start resumes it to its end.
  const size_t resumed = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kCycleStart));
  EXPECT_TRUE(S().WaitRing("line.nc resumed after a pause", 10s, resumed)) << S().OutputTail();
  ASSERT_TRUE(S().WaitCard([](const CardState& c) { return c.pos[0] == kEndX && !c.Running(); }, 30s))
      << S().OutputTail();
  EXPECT_TRUE(S().WaitRing("line.nc run time", 5s, resumed)) << S().OutputTail();
}

}  // namespace

// Feed hold: the pause key at a given line holds the run, cycle start
// resumes it to the same end as a run without the hold; a hold followed by
// the stop key ends the run with the stop shown until the reset.
#include "tests/operator/operator_screen.h"

namespace {

using namespace opscreen;

// A square of 20 mm: line 2 runs X+ at 300 mm/min (four seconds, room for
// a loaded machine's late look at the card), the others at 600 mm/min.
constexpr const char* kSquare =
    "G90 G54 G1 X0 Y0 Z-1 F3000\n"
    "G1 X20 F300\n"
    "G1 Y20 F600\n"
    "G1 X0\n"
    "G1 Y0 Z-2\n"
    "M30\n";

// The shipped G54 zero (params.txt 305-307) in pulses.
constexpr std::array<int32_t, 5> kEnd{-150 * kPulsesPerMm, -100 * kPulsesPerMm, -62 * kPulsesPerMm, 0, 0};

bool AtEnd(const CardState& c) { return c.pos == kEnd && !c.Running(); }

class Hold : public OperatorScenario {
 protected:
  // Opens the square once and starts it; the mark before the start.
  static size_t Start() {
    static bool opened = false;
    if (!opened) {
      EXPECT_TRUE(S().PutProgram("square.nc", kSquare));
      EXPECT_TRUE(opened = S().OpenProgram("square.nc")) << S().OutputTail();
    }
    const size_t mark = S().RingMark();
    EXPECT_TRUE(S().Key(pckey::kCycleStart));
    EXPECT_TRUE(S().WaitRing("square.nc started", 10s, mark)) << S().OutputTail();
    return mark;
  }
  // Holds once X passed 5 mm on line 2 (X0 -> X20 at Y0); the card state
  // once the axes stand.
  static std::optional<CardState> HoldOnSecondLine(size_t mark) {
    const auto onLine = S().WaitCard([](const CardState& c) { return c.pos[0] >= kEnd[0] + 5 * kPulsesPerMm; }, 15s);
    EXPECT_TRUE(onLine);
    if (!onLine) return std::nullopt;
    EXPECT_EQ(onLine->pos[1], kEnd[1]) << "not on the second line";
    EXPECT_TRUE(S().Key(pckey::kPause));
    EXPECT_TRUE(S().WaitRing("square.nc paused", 10s, mark)) << S().OutputTail();
    return S().WaitStill(1s, 10s);
  }
};

TEST_F(Hold, ResumedRunEndsWhereAnUnheldRunEnds) {
  // Without a hold.
  size_t mark = Start();
  ASSERT_TRUE(S().WaitCard(AtEnd, 30s)) << S().OutputTail();
  EXPECT_TRUE(S().WaitRing("square.nc run time", 5s, mark));

  // With a hold on the second line.
  mark = Start();
  const std::optional<CardState> held = HoldOnSecondLine(mark);
  ASSERT_TRUE(held) << "the axes did not stand after the hold";
  EXPECT_LT(held->pos[0], kEnd[0] + 20 * kPulsesPerMm) << "the hold came after the line's end";
  // The hold holds: nothing moves, no alarm, the run waits.
  std::this_thread::sleep_for(1s);
  const std::optional<CardState> now = S().CardNow();
  ASSERT_TRUE(now);
  EXPECT_EQ(now->pos, held->pos);
  EXPECT_FALSE(S().HasRing("cannot be opened", mark)) << S().OutputTail();
  EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 5s), "") << "a paused run shows idle";
  // Cycle start resumes it to the same end.
  const size_t resumed = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kCycleStart));
  EXPECT_TRUE(S().WaitRing("square.nc resumed after a pause", 10s, resumed)) << S().OutputTail();
  ASSERT_TRUE(S().WaitCard(AtEnd, 30s)) << "X " << S().Card()->pos[0] << "\n" << S().OutputTail();
  EXPECT_TRUE(S().WaitRing("square.nc run time", 5s, resumed)) << S().OutputTail();
  EXPECT_FALSE(S().HasRing("cannot be opened", mark)) << S().OutputTail();
  EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 5s), "");
}

TEST_F(Hold, StopAfterAHoldEndsTheRun) {
  // From the end of the previous run (or wherever it stands).
  const size_t mark = Start();
  const std::optional<CardState> held = HoldOnSecondLine(mark);
  ASSERT_TRUE(held);
  ASSERT_TRUE(S().Key(pckey::kStop));
  ASSERT_TRUE(S().WaitRing("Stopped", 5s, mark)) << S().OutputTail();
  EXPECT_EQ(WaitBlink(S(), kRunField, "operator_run_field_stop", "operator_run_field_stop_blank", 10s), "");
  std::this_thread::sleep_for(1s);
  const std::optional<CardState> now = S().CardNow();
  ASSERT_TRUE(now);
  EXPECT_EQ(now->pos, held->pos) << "an axis moved after the stop";
  ASSERT_TRUE(S().Key(pckey::kStop));  // the reset
  EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 5s), "");
  // The run is over: cycle start begins it afresh from its first line.
  const size_t again = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kCycleStart));
  EXPECT_TRUE(S().WaitRing("square.nc started", 10s, again)) << S().OutputTail();
  ASSERT_TRUE(S().WaitCard(AtEnd, 40s)) << S().OutputTail();
  EXPECT_FALSE(S().HasRing("resumed", again));
}

}  // namespace

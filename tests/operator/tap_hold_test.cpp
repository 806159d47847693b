// Feed hold in a tapping cycle: a hold asked for while the tap feeds into
// its hole (Backslash, the panel's PAUSE) never stops it there. The tap goes
// to the bottom, reverses out and the hold takes effect at the end of the
// tapping block, at its return level; cycle start goes on with the next
// block and never taps the held hole again. The stop key is a stop: it
// stops the tap where it stands, spindle off.
#include "tests/operator/operator_screen.h"

namespace {

using namespace opscreen;

// The shipped G54 zero (params.txt 305-307) in pulses, and program levels.
constexpr int32_t kG54X = -150 * kPulsesPerMm, kG54Y = -100 * kPulsesPerMm, kG54Z = -60 * kPulsesPerMm;
constexpr int32_t Z(double programMm) { return kG54Z + static_cast<int32_t>(programMm * kPulsesPerMm); }
constexpr int32_t X(double programMm) { return kG54X + static_cast<int32_t>(programMm * kPulsesPerMm); }
constexpr uint32_t kSpindleCw = 1u << 0, kSpindleCcw = 1u << 1;
constexpr int kPanelPause = 23;  // the panel's PAUSE key

// Two holes 18 mm deep from R3 at 500 mm/min: each feed in takes about two
// seconds, room for a loaded machine's late look at the card.
std::string Program(const char* spindle, int cycle) {
  return std::string("G90 G54 G0 X0 Y0 Z5\nS500 ") + spindle + "\nG98 G" + std::to_string(cycle) +
         " X10 Z-15 R3 F500\nX20\nG80\nG0 X0\nM30\n";
}

bool AtEnd(const CardState& c) { return c.pos[0] == kG54X && c.pos[1] == kG54Y && c.pos[2] == Z(5) && !c.Running(); }

class TapHold : public OperatorScenario {
 protected:
  // Opens and starts the program; the ring mark before the start. Returns
  // once the tap is 3 mm below R in the first hole.
  static size_t StartAndFeedIn(const std::string& name, const std::string& text) {
    EXPECT_TRUE(S().PutProgram(name, text));
    EXPECT_TRUE(S().OpenProgram(name)) << S().OutputTail();
    const size_t mark = S().RingMark();
    EXPECT_TRUE(S().Key(pckey::kCycleStart));
    EXPECT_TRUE(S().WaitRing(name + " started", 10s, mark)) << S().OutputTail();
    EXPECT_TRUE(S().WaitCard([](const CardState& c) { return c.pos[0] == X(10) && c.pos[2] <= Z(0); }, 20s))
        << S().OutputTail();
    return mark;
  }
};

TEST_F(TapHold, HoldWhileTheTapFeedsInTakesEffectOnceItIsOut) {
  struct HoldCase {
    const char* name;
    const char* spindle;
    int cycle;
    uint32_t turning;  // the spindle output the program leaves on
    bool (*hold)();
  };
  const HoldCase cases[] = {
      {"g84_key.nc", "M3", 84, kSpindleCw, [] { return S().Key(pckey::kPause); }},
      {"g74_panel.nc", "M4", 74, kSpindleCcw, [] { return S().PanelPress(kPanelPause); }},
  };
  for (const HoldCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    const size_t mark = StartAndFeedIn(name, Program(c.spindle, c.cycle));
    ASSERT_TRUE(c.hold());
    ASSERT_TRUE(S().WaitRing(name + " paused", 15s, mark)) << S().OutputTail();
    const std::optional<CardState> held = S().WaitStill(1s, 10s);
    ASSERT_TRUE(held);
    // Out of the hole at the block's return level (G98: Z5), the spindle
    // turning as the program left it.
    EXPECT_EQ(held->pos[0], X(10));
    EXPECT_EQ(held->pos[2], Z(5)) << "held with the tap at program Z" << (held->pos[2] - kG54Z) / 1000.0;
    EXPECT_NE(held->outputs & c.turning, 0u);
    EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_held", 5s), "");
    // Cycle start goes on with the next hole; the first is not tapped again.
    const size_t resumed = S().RingMark();
    ASSERT_TRUE(S().Key(pckey::kCycleStart));
    bool retapped = false;
    const auto ended = S().WaitCard(
        [&retapped](const CardState& s) {
          retapped = retapped || (s.pos[0] == X(10) && s.pos[2] < Z(3));
          return AtEnd(s);
        },
        40s);
    ASSERT_TRUE(ended) << S().OutputTail();
    EXPECT_FALSE(retapped) << "the held hole was tapped again";
    EXPECT_TRUE(S().WaitRing(name + " run time", 10s, resumed)) << S().OutputTail();
    EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 5s), "");
  }
}

// The tapping block waits for the moves before it: a hold on the line that
// leads to the hole holds there at once, not after the tap that the run
// thread has read ahead.
TEST_F(TapHold, HoldBeforeTheTappingBlockHoldsAtOnce) {
  ASSERT_TRUE(S().PutProgram("g84_ahead.nc",
                             "G90 G54 G0 X0 Y0 Z5\nS500 M3\nG1 X10 F300\nG98 G84 Z-15 R3 F500\nG80\nG0 X0\nM30\n"));
  ASSERT_TRUE(S().OpenProgram("g84_ahead.nc")) << S().OutputTail();
  const size_t mark = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kCycleStart));
  ASSERT_TRUE(S().WaitCard([](const CardState& c) { return c.pos[0] >= X(3) && c.pos[2] == Z(5); }, 20s))
      << S().OutputTail();
  ASSERT_TRUE(S().Key(pckey::kPause));
  ASSERT_TRUE(S().WaitRing("g84_ahead.nc paused", 10s, mark)) << S().OutputTail();
  const std::optional<CardState> held = S().WaitStill(1s, 10s);
  ASSERT_TRUE(held);
  EXPECT_LT(held->pos[0], X(10)) << "the hold waited for the tap";
  EXPECT_EQ(held->pos[2], Z(5));
  const size_t resumed = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kCycleStart));
  ASSERT_TRUE(S().WaitCard(AtEnd, 40s)) << S().OutputTail();
  EXPECT_TRUE(S().WaitRing("g84_ahead.nc run time", 10s, resumed)) << S().OutputTail();
}

TEST_F(TapHold, StopKeyStopsTheTapWhereItStands) {
  const size_t mark = StartAndFeedIn("g84_stop.nc", Program("M3", 84));
  ASSERT_TRUE(S().Key(pckey::kStop));
  ASSERT_TRUE(S().WaitRing("Stopped", 5s, mark)) << S().OutputTail();
  const std::optional<CardState> stopped = S().WaitStill(1s, 10s);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(stopped->pos[0], X(10));
  EXPECT_LT(stopped->pos[2], Z(3)) << "a stop does not wait for the tap to come out";
  EXPECT_EQ(stopped->outputs & (kSpindleCw | kSpindleCcw), 0u) << "the spindle runs on after the stop";
  ASSERT_TRUE(S().Key(pckey::kStop));  // the reset
  EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 5s), "");
}

}  // namespace

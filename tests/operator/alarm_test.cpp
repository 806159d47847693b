// Alarms on the production screen: a program that ends on an alarm and
// the stop key in the middle of a run. The run field blinks the alarm
// text, the message line shows the alarm, the stop key's second press (the
// reset) clears it, and the next cycle start runs again.
#include "tests/operator/operator_screen.h"

namespace {

using namespace opscreen;

// Each run moves X 5 mm further, then divides by zero (the read of #1630
// waits for the move's end, so the alarm comes after it).
constexpr const char* kAlarmProgram =
    "G91 G1 X5 F3000\n"
    "#2=#1630\n"
    "#1=1/0\n"
    "G90\n"
    "M30\n";

// A long move: 60 mm at 1200 mm/min, three seconds.
constexpr const char* kLongProgram =
    "G91 G1 X150 F1200\n"
    "G90\n"
    "M30\n";

// The production screen's program listing, five rows.
constexpr ScreenRect kListing{4, 310, 738, 198};

class Alarms : public OperatorScenario {};

int32_t X(const OperatorSession& s) { return s.Card() ? s.Card()->pos[0] : INT32_MIN; }

TEST_F(Alarms, ProgramEndingOnAnAlarmShowsItUntilTheReset) {
  ASSERT_TRUE(S().PutProgram("divide.nc", kAlarmProgram));
  ASSERT_TRUE(S().OpenProgram("divide.nc")) << S().OutputTail();
  const int32_t x0 = X(S());
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const size_t mark = S().RingMark();
    ASSERT_TRUE(S().Key(pckey::kCycleStart));
    ASSERT_TRUE(S().WaitRing("divide.nc started", 10s, mark)) << S().OutputTail();
    ASSERT_TRUE(S().WaitRing("Division by zero", 15s, mark)) << S().OutputTail();
    // The move before the alarm line ran: X 5 mm further per run.
    ASSERT_TRUE(S().WaitCard([&](const CardState& c) { return c.pos[0] == x0 + run * 5 * kPulsesPerMm; }, 10s))
        << "X at " << X(S());
    EXPECT_EQ(WaitBlink(S(), kRunField, "operator_run_field_alarm", "operator_run_field_alarm_blank", 10s), "")
        << S().OutputTail();
    EXPECT_EQ(S().WaitScreen(kMessageLine, "operator_message_division", 5s), "");
    // The alarm stands: still blinking two seconds later.
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(WaitBlink(S(), kRunField, "operator_run_field_alarm", "operator_run_field_alarm_blank", 10s), "");
    // Cycle start is refused while it stands.
    const size_t before = S().RingMark();
    ASSERT_TRUE(S().Key(pckey::kCycleStart));
    EXPECT_FALSE(S().WaitRing("divide.nc started", 1s, before)) << S().OutputTail();
    // The reset clears it.
    ASSERT_TRUE(S().Key(pckey::kStop));
    EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 5s), "");
  }
  // The alarm and the idle listing give the division the same number, the
  // editor's: "L3[#1=1/0]" and the listing's row "3:#1=1/0".
  EXPECT_TRUE(S().HasRing(":L3[#1=1/0]", 0)) << S().OutputTail();
  EXPECT_EQ(S().WaitScreen(kListing, "operator_listing_divide", 5s), "");
  EXPECT_EQ(S().ControllerStarts(), 1);
}

TEST_F(Alarms, StopMidRunEndsTheMotionAndShowsTheStop) {
  ASSERT_TRUE(S().PutProgram("long.nc", kLongProgram));
  ASSERT_TRUE(S().OpenProgram("long.nc")) << S().OutputTail();
  const int32_t x0 = X(S());
  const size_t mark = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kCycleStart));
  ASSERT_TRUE(S().WaitRing("long.nc started", 10s, mark)) << S().OutputTail();
  // 20 mm into the 150 mm move (7.5 s at this feed): stop, with time to spare
  // for a loaded machine to deliver the key before the move could end.
  ASSERT_TRUE(S().WaitCard([&](const CardState& c) { return c.pos[0] >= x0 + 20 * kPulsesPerMm; }, 10s));
  ASSERT_TRUE(S().Key(pckey::kStop));
  const int32_t atStop = X(S());
  // The feed ramps down (parameters 228/229: about a second) and the axes stand.
  const std::optional<CardState> still = S().WaitStill(500ms, 4s);
  ASSERT_TRUE(still) << "the axes still move after the stop";
  EXPECT_LT(still->pos[0], x0 + 150 * kPulsesPerMm) << "the move ran to its end";
  EXPECT_LT(still->pos[0] - atStop, 20 * kPulsesPerMm) << "more than 20 mm after the stop";
  const std::optional<std::string> stopped = S().WaitRing("Stopped", 5s, mark);
  ASSERT_TRUE(stopped) << S().OutputTail();
  // The line of the earlier division alarm does not lead the stop's line.
  EXPECT_EQ(stopped->find(":L"), std::string::npos) << *stopped;
  EXPECT_EQ(WaitBlink(S(), kRunField, "operator_run_field_stop", "operator_run_field_stop_blank", 10s), "");
  // Nothing moves while the stop stands; the reset clears it.
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(X(S()), still->pos[0]);
  ASSERT_TRUE(S().Key(pckey::kStop));
  EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 5s), "");
  EXPECT_EQ(X(S()), still->pos[0]);
}

}  // namespace

// Feed hold: the pause key at a given line holds the run, cycle start
// resumes it to the same end as a run without the hold; a hold followed by
// the stop key ends the run with the stop shown until the reset. A program
// stop (M0) holds as the key does: the screen shows the run held with the
// M0 block's comment, and the cut time stands while it holds.
#include <cstdio>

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
  EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_held", 5s), "") << "a held run does not show idle";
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

// The production screen's cut time ("%02d:%02d:%02d" of the run's seconds).
constexpr ScreenRect kCutTime{868, 416, 146, 38};

// Seconds of the run's end line ("... run time 00:01:05,pieces 1"), -1 none.
int LoggedRunSeconds(const std::string& line) {
  int h = 0, m = 0, sec = 0;
  const size_t at = line.find("run time ");
  if (at == std::string::npos || std::sscanf(line.c_str() + at + 9, "%d:%d:%d", &h, &m, &sec) != 3) return -1;
  return h * 3600 + m * 60 + sec;
}

TEST_F(Hold, ProgramStopShowsTheRunHeldWithItsCommentAndTheCutTimeStands) {
  // One second out to X10, the stop, four seconds back.
  ASSERT_TRUE(S().PutProgram("stop.nc",
                             "G90 G54 G1 X0 Y0 Z-1 F3000\n"
                             "G1 X10 F600\n"
                             "M0 (CHECK HOLES, THEN CYCLE START)\n"
                             "G1 X0 F150\n"
                             "M30\n"));
  ASSERT_TRUE(S().OpenProgram("stop.nc")) << S().OutputTail();
  const size_t mark = S().RingMark();
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(S().Key(pckey::kCycleStart));
  ASSERT_TRUE(S().WaitRing("stop.nc paused", 20s, mark)) << S().OutputTail();
  const auto heldAt = std::chrono::steady_clock::now();
  EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_held", 5s), "") << "the program stop shows idle";
  EXPECT_EQ(S().WaitScreen(kMessageLine, "operator_message_program_stop", 5s), "")
      << "the M0 block's comment is not on the message line";
  const std::optional<CardState> held = S().WaitStill(500ms, 10s);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->pos[0], kEnd[0] + 10 * kPulsesPerMm) << "the stop is not at the M0";
  // Six seconds of hold, which the cut time must not count: the field
  // stands as it was when the run stopped.
  const std::optional<KitImage> cutTimeHeld = S().Screen(kCutTime);
  ASSERT_TRUE(cutTimeHeld);
  std::this_thread::sleep_for(6s);
  const std::optional<CardState> before = S().CardNow();
  ASSERT_TRUE(before);
  EXPECT_EQ(before->pos, held->pos) << "the run went on before cycle start";
  const std::optional<KitImage> cutTimeLater = S().Screen(kCutTime);
  ASSERT_TRUE(cutTimeLater);
  EXPECT_TRUE(cutTimeLater->px == cutTimeHeld->px) << "the cut time field counted on through the hold";
  EXPECT_EQ(S().WaitScreen(kMessageLine, "operator_message_program_stop", 1s), "") << "the comment went before the answer";
  const auto resumedAt = std::chrono::steady_clock::now();
  ASSERT_TRUE(S().Key(pckey::kCycleStart));
  // Answered: the run goes on (the line the parse reads, the last), the
  // comment gone.
  EXPECT_EQ(S().WaitScreen(kMessageLine, "operator_message_run_line_5", 4s), "") << "the comment outlived the stop";
  const std::optional<std::string> end = S().WaitRing("stop.nc run time", 20s, mark);
  ASSERT_TRUE(end) << S().OutputTail();
  const auto ended = std::chrono::steady_clock::now();
  const auto seconds = [](auto d) { return std::chrono::duration_cast<std::chrono::seconds>(d).count(); };
  const int logged = LoggedRunSeconds(*end);
  ASSERT_GE(logged, 0) << *end;
  // The run's own time is its wall time less the hold (the ring's seconds
  // and the card's whole seconds round: two seconds of slack).
  EXPECT_LE(logged, seconds(ended - started) - seconds(resumedAt - heldAt) + 2)
      << "the cut time counted the hold: " << *end;
  ASSERT_TRUE(S().WaitCard([](const CardState& c) { return c.pos[0] == kEnd[0] && !c.Running(); }, 20s))
      << S().OutputTail();
  EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 5s), "");
}

}  // namespace

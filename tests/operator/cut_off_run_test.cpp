// A run cut off and taken up again, as the operator meets it: on a fresh
// machine the start-line page shows no stop line, and there, and with a
// damaged breakpoint file, the resume keys run nothing and say there is
// nothing to resume (with what keeps a breakpoint, not the file looked in),
// until another program is selected; the controller killed in the middle
// of a long block (a crash: the watchdog starts it again) names that block
// at start-up without calling it a power failure, the production screen
// says so with the line and keeps the piece counts, the start-line page
// shows the line, and its resume key runs the program from that block to
// the same end; a supply failure in the same block is counted and resumed
// the same way; then a run started from a line skips what lies before it.
#include <fstream>

#include "tests/operator/operator_screen.h"

namespace {

using namespace opscreen;

// Line 3 runs 40 mm at 300 mm/min: eight seconds, so the breakpoint saver
// (every six seconds) keeps it while it runs; the cut waits for that.
constexpr const char* kLong =
    "G90 G54 G0 X0 Y0 Z5\n"
    "G1 Z-1 F3000\n"
    "G1 X40 F300\n"
    "G1 Y20 F3000\n"
    "G0 Z5\n"
    "M30\n";
// The G54 zero (params.txt 305-307) in pulses.
constexpr std::array<int32_t, 3> kG54{-150 * kPulsesPerMm, -100 * kPulsesPerMm, -60 * kPulsesPerMm};
constexpr std::array<int32_t, 3> kLongEnd{kG54[0] + 40 * kPulsesPerMm, kG54[1] + 20 * kPulsesPerMm,
                                          kG54[2] + 5 * kPulsesPerMm};

// Line 2 goes out to X80 and line 3 back: a run from line 4 starts where
// line 3 ends and never gets out there.
constexpr const char* kSkip =
    "G90 G54 G0 X0 Y0 Z5\n"
    "G0 X80\n"
    "G0 X0\n"
    "G1 Y10 F3000\n"
    "G1 X20\n"
    "M30\n";

// The start-line page's caption and value ("Stopped at line:", gStopLine).
constexpr ScreenRect kStopLine{10, 309, 270, 29};
// The production screen's piece counts: the job's (parameter 202) and the
// total (201).
constexpr ScreenRect kPieces{915, 340, 100, 38};
constexpr ScreenRect kTotal{915, 302, 100, 38};

// Softkeys: menu 1's Start line (menu 15); menu 15: start line, resume 1
// (breakpoint slot 0), resume 2.
constexpr int kStartMenu = pckey::kF6;
constexpr int kStartLine = pckey::kF1;
constexpr int kResumeCutOff = pckey::kF2;
constexpr int kResumePaused = pckey::kF3;  // slot 1: a hold's breakpoint

bool AtLongEnd(const CardState& c) {
  return c.pos[0] == kLongEnd[0] && c.pos[1] == kLongEnd[1] && c.pos[2] == kLongEnd[2] && !c.Running();
}

class CutOffRun : public OperatorScenario {
 protected:
  // Menu 0, Production, Start line: the start-line page of menu 15, each
  // menu waited for on the softkey bar, Start line for an idle machine
  // too (it does nothing while the machine is busy).
  static bool StartLineMenu() {
    return ProductionMenu(S()) && WaitIdle(S()) && KeyToMenu(S(), kStartMenu, "start_line");
  }

  // Starts long.nc (selected) and cuts it off in line 3 (Z down at -1, X
  // short of its end) once the breakpoint saver has kept that line (read
  // from the EEPROM's valid slot): with a supply failure first (the
  // power-fail handler saves the positions, the card loses them), then the
  // controller killed; waits for its restart. The ring mark before the
  // start.
  static size_t RunAndCutOff(bool supplyFails) {
    const size_t mark = S().RingMark();
    EXPECT_TRUE(S().Key(pckey::kCycleStart));
    EXPECT_TRUE(S().WaitRing("long.nc started", 10s, mark)) << S().OutputTail();
    EXPECT_TRUE(opscreen::Until([] { return opscreen::ValidBreakSlotLine(S()) == 3; }, 30s))
        << "the saver kept line " << opscreen::ValidBreakSlotLine(S()) << ", not 3\n" << S().OutputTail();
    EXPECT_TRUE(S().WaitCard(
        [](const CardState& c) {
          return c.pos[2] == kG54[2] - kPulsesPerMm && c.pos[0] > kG54[0] && c.pos[0] < kLongEnd[0];
        },
        1s))
        << "the cut comes after line 3\n" << S().OutputTail();
    if (supplyFails) {
      EXPECT_TRUE(S().SupplyFails());
      EXPECT_TRUE(opscreen::Until([] { return opscreen::PowerFailPositionsSaved(S()); }, 5s))
          << "the power-fail handler saved no positions\n" << S().OutputTail();
    }
    const int starts = S().ControllerStarts();
    const size_t beforeKill = S().RingMark();
    EXPECT_TRUE(S().KillController());
    EXPECT_TRUE(S().WaitRing("Power failures: ", 30s, beforeKill)) << "no restart\n" << S().OutputTail();
    EXPECT_EQ(S().ControllerStarts(), starts + 1);
    return mark;
  }

  // The start-line page shows line 3 as the stop line; its first resume key
  // takes the run up to the program's end.
  static void ResumeToTheEnd() {
    ASSERT_TRUE(S().WaitStill(300ms, 20s));
    ASSERT_TRUE(StartLineMenu());
    EXPECT_EQ(S().WaitScreen(kStopLine, "operator_stop_line_3", 5s), "");
    const size_t mark = S().RingMark();
    ASSERT_TRUE(S().Key(kResumeCutOff));
    EXPECT_TRUE(S().WaitRing("long.nc resumed where it was cut off", 10s, mark)) << S().OutputTail();
    ASSERT_TRUE(S().WaitCard(AtLongEnd, 60s)) << S().OutputTail();
    EXPECT_TRUE(S().WaitRing("long.nc run time", 10s, mark)) << S().OutputTail();
    EXPECT_FALSE(S().HasRing("cannot", mark)) << S().OutputTail();
  }
};

TEST_F(CutOffRun, ResumeWithNothingToResumeRunsNothingAndSaysSo) {
  ASSERT_TRUE(S().PutProgram("long.nc", kLong));
  ASSERT_TRUE(S().OpenProgram("long.nc")) << S().OutputTail();
  const std::optional<CardState> start = S().WaitStill(300ms, 20s);
  ASSERT_TRUE(start);
  // No run has stopped on a fresh machine: no line to show, not line 0.
  ASSERT_TRUE(StartLineMenu());
  EXPECT_EQ(S().WaitScreen(kStopLine, "operator_stop_line_none", 5s), "");
  // A fresh machine has kept no breakpoint of a cut-off run; the hold's slot
  // holds a damaged file.
  {
    std::ofstream damaged(S().Path("/mnt/nand1-1/.break1"), std::ios::binary | std::ios::trunc);
    damaged << "not a breakpoint";
  }
  struct Case {
    const char* what;
    int key;
  };
  for (const Case& c : {Case{"fresh machine", kResumeCutOff}, Case{"damaged breakpoint", kResumePaused}}) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(StartLineMenu());
    size_t mark = S().RingMark();
    ASSERT_TRUE(S().Key(c.key));
    const std::optional<std::string> said = S().WaitRing("Nothing to resume", 10s, mark);
    ASSERT_TRUE(said) << S().OutputTail();
    EXPECT_NE(said->find("only a crash or a power failure keeps a breakpoint"), std::string::npos) << *said;
    EXPECT_EQ(said->find(".break"), std::string::npos) << "names the controller's own file: " << *said;
    EXPECT_EQ(S().WaitScreen(kMessageLine, "operator_message_nothing_to_resume", 5s), "");
    EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 5s), "") << "a stop or a hold for nothing";
    // The start press that was to go on with it runs nothing either, and
    // never the program from its first line.
    mark = S().RingMark();
    ASSERT_TRUE(S().Key(pckey::kCycleStart));
    EXPECT_TRUE(S().WaitRing("Nothing to resume", 10s, mark)) << S().OutputTail();
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(S().HasRing("started", mark)) << S().OutputTail();
    const std::optional<CardState> after = S().CardNow();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->pos, start->pos) << "something moved";
    EXPECT_FALSE(S().HasRing("cannot be opened", 0)) << S().OutputTail();
  }
  EXPECT_TRUE(S().HasRing(".break1 damaged", 0)) << S().OutputTail();
  // Another program selected: what was said of the last one's resume goes.
  ASSERT_TRUE(S().PutProgram("other.nc", "G0 X0\nM30\n"));
  ASSERT_TRUE(S().OpenProgram("other.nc")) << S().OutputTail();
  EXPECT_EQ(S().WaitScreen(kMessageLine, "operator_message_empty", 5s), "");
  ASSERT_TRUE(S().OpenProgram("long.nc")) << S().OutputTail();  // the next cases run it
}

TEST_F(CutOffRun, KilledInALongBlockStartsAgainAtThatBlock) {
  ASSERT_TRUE(S().PutProgram("long.nc", kLong));
  ASSERT_TRUE(S().OpenProgram("long.nc")) << S().OutputTail();
  // One piece made: its counts are kept values as much as the breakpoint.
  size_t mark = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kCycleStart));
  ASSERT_TRUE(S().WaitRing("long.nc run time", 60s, mark)) << S().OutputTail();
  ASSERT_TRUE(S().WaitCard(AtLongEnd, 10s)) << S().OutputTail();
  EXPECT_EQ(S().WaitScreen(kTotal, "operator_pieces_1", 5s), "");
  EXPECT_EQ(S().WaitScreen(kPieces, "operator_pieces_1", 5s), "");
  mark = RunAndCutOff(false);
  // Start-up names the block that ran, and calls it no power failure.
  EXPECT_TRUE(S().HasRing("Run cut off: /local/long.nc stopped at line 3", mark)) << S().OutputTail();
  EXPECT_TRUE(S().HasRing("Power failures: 0,", mark)) << S().OutputTail();
  EXPECT_FALSE(S().HasRing("Power failure:", mark)) << S().OutputTail();
  // The production screen says so, with the line, and the counts are as they were.
  EXPECT_EQ(S().WaitScreen(kMessageLine, "operator_message_cut_off_line_3", 10s), "");
  EXPECT_EQ(S().WaitScreen(kTotal, "operator_pieces_1", 5s), "") << "Total pcs lost with the kill";
  EXPECT_EQ(S().WaitScreen(kPieces, "operator_pieces_1", 5s), "") << "the job's pieces lost with the kill";
  ResumeToTheEnd();
  EXPECT_EQ(S().WaitScreen(kTotal, "operator_pieces_2", 5s), "");
}

TEST_F(CutOffRun, SupplyFailureInALongBlockIsCountedAndResumedThere) {
  const size_t mark = RunAndCutOff(true);
  EXPECT_TRUE(S().HasRing("Run cut off: /local/long.nc stopped at line 3", mark)) << S().OutputTail();
  EXPECT_TRUE(S().HasRing("Power failures: 1,", mark)) << S().OutputTail();
  EXPECT_FALSE(opscreen::PowerFailPositionsSaved(S())) << "the start-up clears the marker";
  ResumeToTheEnd();
}

TEST_F(CutOffRun, RunFromALineSkipsTheLinesBeforeIt) {
  ASSERT_TRUE(S().PutProgram("skip.nc", kSkip));
  ASSERT_TRUE(S().OpenProgram("skip.nc")) << S().OutputTail();
  const std::optional<CardState> start = S().WaitStill(300ms, 20s);
  ASSERT_TRUE(start);
  ASSERT_TRUE(StartLineMenu());
  const size_t mark = S().RingMark();
  ASSERT_TRUE(opscreen::TypeIntoInput(S(), kStartLine, "4"));
  ASSERT_TRUE(S().WaitRing("skip.nc started from a line", 10s, mark)) << S().OutputTail();
  // X goes no farther out than where it stood or where the program ends
  // (X20): line 2's X80 never runs (the earlier scenarios end at X40).
  int32_t farthest = INT32_MIN;
  const std::optional<CardState> end = S().WaitCard(
      [&](const CardState& c) {
        farthest = std::max(farthest, c.pos[0]);
        return c.pos[0] == kG54[0] + 20 * kPulsesPerMm && c.pos[1] == kG54[1] + 10 * kPulsesPerMm && !c.Running();
      },
      60s);
  ASSERT_TRUE(end) << S().OutputTail();
  EXPECT_LE(farthest, std::max(start->pos[0], kG54[0] + 20 * kPulsesPerMm)) << "a line before the start line ran";
  EXPECT_TRUE(S().WaitRing("skip.nc run time", 10s, mark)) << S().OutputTail();
}

}  // namespace

// Cold start, the file manager, a program opened and started by cycle
// start, run to its end: where the card ends, what the production screen
// and the message ring say.
#include "tests/operator/operator_session.h"

namespace {

// The production screen's fields (window rectangles on the 1024 x 600 screen).
constexpr ScreenRect kRunField{92, 0, 90, 44};         // the status bar's run/alarm field
constexpr ScreenRect kRunTime{868, 416, 146, 38};      // run time "%02d:%02d:%02d"
constexpr ScreenRect kPieces{915, 340, 100, 38};       // pieces of the job (parameter 202)
constexpr ScreenRect kTotal{915, 302, 100, 38};        // total pieces (parameter 201)

// The shipped G54 zero (params.txt 305-307) in pulses: the card counts
// machine positions.
constexpr std::array<int32_t, 3> kG54{-150 * kPulsesPerMm, -100 * kPulsesPerMm, -60 * kPulsesPerMm};

// About four seconds on the card: the first move runs 180 mm from the
// machine zero at 3000 mm/min.
constexpr const char* kProgram =
    "G90 G54 G1 X10 Y5 Z-2 F3000\n"
    "G4 P2\n"
    "G1 X12.5 Y-3.25\n"
    "M30\n";

class RunToEnd : public OperatorScenario {};

TEST_F(RunToEnd, ColdStartShowsTheIdleProductionScreen) {
  EXPECT_EQ(S().ControllerStarts(), 1);
  const std::optional<CardState> c = S().Card();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->pos, (std::array<int32_t, 5>{0, 0, 0, 0, 0}));
  EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 5s), "");
  EXPECT_EQ(S().WaitScreen(kRunTime, "operator_run_time_zero", 5s), "");
  EXPECT_EQ(S().WaitScreen(kPieces, "operator_pieces_0", 5s), "");
  EXPECT_EQ(S().WaitScreen(kTotal, "operator_pieces_0", 5s), "");
}

TEST_F(RunToEnd, ProgramRunsToItsEnd) {
  ASSERT_TRUE(S().PutProgram("short.nc", kProgram));
  ASSERT_TRUE(S().PutProgram("other.nc", "G90 G0 X1\nM30\n"));
  ASSERT_TRUE(S().OpenProgram("short.nc")) << S().OutputTail();
  const size_t mark = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kCycleStart));
  ASSERT_TRUE(S().WaitRing("short.nc ", 10s, mark)) << "no ring line of the run\n" << S().OutputTail();
  // Running: the card moves and the run field says so.
  ASSERT_TRUE(S().WaitCard([](const CardState& c) { return c.pos[0] != 0; }, 10s));
  EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_run", 5s), "");
  // The end: X12.5 Y-3.25 Z-2 in pulses, the card still.
  const auto end = S().WaitCard(
      [](const CardState& c) {
        return c.pos[0] == kG54[0] + 12500 && c.pos[1] == kG54[1] - 3250 && c.pos[2] == kG54[2] - 2000 &&
               !c.Running();
      },
      30s);
  ASSERT_TRUE(end) << "the card did not reach the end position\n" << S().OutputTail();
  EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 5s), "");
  EXPECT_FALSE(S().ScreenEquals(kRunTime, "operator_run_time_zero")) << "the run time still shows 00:00:00";
  // The end of a complete run counts one piece (job and total) and logs
  // the end line with the run time and the pieces.
  const std::optional<std::string> endLine = S().WaitRing("short.nc run time 00:00:0", 5s, mark);
  ASSERT_TRUE(endLine) << "no end-of-run line\n" << S().OutputTail();
  EXPECT_NE(endLine->find(",pieces 1"), std::string::npos) << *endLine;
  // The shown run time is the logged one (3.6 s of moves and ramps on the
  // card's whole seconds: 3 to 5 s).
  const char shownSecond = endLine->at(endLine->find("00:00:0") + 7);
  ASSERT_TRUE(shownSecond >= '3' && shownSecond <= '5') << *endLine;
  EXPECT_EQ(S().WaitScreen(kRunTime, std::string("operator_run_time_") + shownSecond, 5s), "");
  EXPECT_EQ(S().WaitScreen(kPieces, "operator_pieces_1", 5s), "");
  EXPECT_EQ(S().WaitScreen(kTotal, "operator_pieces_1", 5s), "");
  EXPECT_EQ(S().ControllerStarts(), 1) << "the controller restarted during the run";
}

// The file manager lists the programs by name, whatever order they were
// written in: each is opened at the row its name gives it (the session
// counts the rows in that order) and becomes the selected program.
TEST_F(RunToEnd, FileManagerListsProgramsByName) {
  for (const char* name : {"list_c.nc", "list_a.nc", "list_b.nc"})
    ASSERT_TRUE(S().PutProgram(name, "G90 G0 X1\nM30\n"));
  for (const char* name : {"list_a.nc", "list_b.nc", "list_c.nc"})
    EXPECT_TRUE(S().OpenProgram(name)) << name << "\n" << S().OutputTail();
}

}  // namespace

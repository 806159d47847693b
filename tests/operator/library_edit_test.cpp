// A builder edits a library file while the controller runs: the next run
// calls the programs the file holds now, or stops with a numbered alarm
// naming what it calls; an edit in the middle of a run never runs another
// program's text.
#include <filesystem>
#include <fstream>

#include "tests/operator/operator_screen.h"

namespace {

// The shipped G54 zero (params.txt 305-307) in pulses: the card counts
// machine positions.
constexpr std::array<int32_t, 3> kG54{-150 * kPulsesPerMm, -100 * kPulsesPerMm, -60 * kPulsesPerMm};

// O7000 stands before O7001: every edit of O7000 moves O7001's text.
constexpr const char* kBuilderFile = "O7000\nG0 Y33\nM99\nO7001\nG0 X7\nM99\n";
constexpr const char* kLibraryPath = "/mnt/nand1-1/slib_builder.nc";

// Ends at X7 Y0 when O7001 runs its own text (O7000's would go to Y33).
constexpr const char* kCaller =
    "G90 G54 G0 X0 Y0 Z0\n"
    "M98 P7001\n"
    "M30\n";

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

class LibraryEdit : public OperatorScenario {
 protected:
  static void SetUpTestSuite() {
    StartSession({.prepare = [](const std::string& root) { WriteText(root + kLibraryPath, kBuilderFile); },
                  .usb = false});
  }

  // Cycle start on the open program; the ring mark before it.
  static size_t Start(const std::string& name) {
    const size_t mark = S().RingMark();
    EXPECT_TRUE(S().Key(pckey::kCycleStart));
    EXPECT_TRUE(S().WaitRing(name + " started", 10s, mark)) << S().OutputTail();
    return mark;
  }

  static bool AtXY(int32_t x, int32_t y) {
    return S()
        .WaitCard([&](const CardState& c) { return c.pos[0] == kG54[0] + x && c.pos[1] == kG54[1] + y && !c.Running(); },
                  20s)
        .has_value();
  }

  // The run stopped on an alarm holding `text`; the reset clears it, and
  // the next cycle start waits for the run field to show the machine idle.
  static void ExpectAlarmAndReset(const std::string& text, size_t mark) {
    const std::optional<std::string> line = S().WaitRing(text, 15s, mark);
    EXPECT_TRUE(line) << S().OutputTail();
    EXPECT_FALSE(S().HasRing(" run time ", mark)) << S().OutputTail();
    ASSERT_TRUE(S().Key(pckey::kStop));
    EXPECT_TRUE(opscreen::WaitIdle(S(), 10s)) << S().OutputTail();
  }
};

TEST_F(LibraryEdit, ALineAddedBeforeTheCalledProgramIsFollowed) {
  ASSERT_TRUE(S().PutProgram("calls.nc", kCaller));
  ASSERT_TRUE(S().OpenProgram("calls.nc")) << S().OutputTail();
  size_t mark = Start("calls.nc");
  ASSERT_TRUE(AtXY(7000, 0)) << S().OutputTail();
  ASSERT_TRUE(S().WaitRing("calls.nc run time", 10s, mark)) << S().OutputTail();

  WriteText(S().Path(kLibraryPath), "O7000\nG0 Y33\nG0 Y34 (one more line)\nM99\nO7001\nG0 X7\nM99\n");
  ASSERT_TRUE(S().PutProgram("calls.nc", "G90 G54 G0 X1 Y1 Z0\nM98 P7001\nM30\n"));
  mark = Start("calls.nc");
  EXPECT_TRUE(AtXY(7000, 1000)) << "O7001 did not run its own text\n" << S().OutputTail();
  EXPECT_TRUE(S().WaitRing("calls.nc run time", 10s, mark)) << S().OutputTail();
}

TEST_F(LibraryEdit, ARenumberedOrRemovedProgramIsRefusedWithItsCall) {
  ASSERT_TRUE(S().PutProgram("calls.nc", kCaller));
  ASSERT_TRUE(S().OpenProgram("calls.nc")) << S().OutputTail();
  for (const char* text : {"O7000\nG0 Y33\nM99\nO7002\nG0 X7\nM99\n", "O7000\nG0 Y33\nM99\n", ""}) {
    SCOPED_TRACE(text);
    if (*text != '\0') {
      WriteText(S().Path(kLibraryPath), text);
    } else {
      std::filesystem::remove(S().Path(kLibraryPath));
    }
    const size_t mark = Start("calls.nc");
    // Alarm 2 on the calling line, which names the program.
    ExpectAlarmAndReset("Called program is in no indexed file (run file, /mnt/nand1-1/slib*):L2[M98 P7001]", mark);
  }
  WriteText(S().Path(kLibraryPath), kBuilderFile);
}

// The read of #1630 waits for the first move's end, so the call is read
// only after the edit made during that move: the run's start indexed the
// file as it was, the call finds another version and stops.
TEST_F(LibraryEdit, AnEditDuringTheRunStopsTheCallWithAlarm36) {
  WriteText(S().Path(kLibraryPath), kBuilderFile);
  ASSERT_TRUE(S().PutProgram("late.nc",
                             "G90 G54 G0 X0 Y0 Z0\n"
                             "G91 G1 X20 F600\n"
                             "#2=#1630\n"
                             "G90\n"
                             "M98 P7001\n"
                             "M30\n"));
  ASSERT_TRUE(S().OpenProgram("late.nc")) << S().OutputTail();
  const size_t mark = Start("late.nc");
  ASSERT_TRUE(S().WaitCard([](const CardState& c) { return c.pos[0] > kG54[0] + 1000; }, 20s)) << S().OutputTail();
  WriteText(S().Path(kLibraryPath), "O7000\nG0 Y33\nG0 Y34 (one more line)\nM99\nO7001\nG0 X7\nM99\n");
  ExpectAlarmAndReset("Program file changed during the run: O7001 of slib_builder.nc:L5[M98 P7001]", mark);
  const std::optional<CardState> c = S().Card();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->pos[1], kG54[1]) << "a move of another program's text ran";
  EXPECT_EQ(c->pos[0], kG54[0] + 20000);
}

TEST_F(LibraryEdit, ACommentLineAtTheTopOfTheCycleFileLeavesCyclesWorking) {
  const std::string cycles = S().Path("/mnt/nand1-1/slib_cycles.nc");
  WriteText(cycles, "(cycles of this machine)\n" + ReadText(cycles));
  ASSERT_TRUE(S().PutProgram("drill.nc",
                             "G90 G54 G0 X0 Y0 Z5\n"
                             "G81 X5 Y4 Z-1 R2 F500\n"
                             "X6\n"
                             "G80\n"
                             "M30\n"));
  ASSERT_TRUE(S().OpenProgram("drill.nc")) << S().OutputTail();
  const size_t mark = Start("drill.nc");
  EXPECT_TRUE(S().WaitRing("drill.nc run time", 30s, mark)) << S().OutputTail();
  EXPECT_FALSE(S().HasRing("Syntax error", mark)) << S().OutputTail();
  const std::optional<CardState> c = S().Card();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->pos[0], kG54[0] + 6000);
  EXPECT_EQ(c->pos[1], kG54[1] + 4000);
}

}  // namespace

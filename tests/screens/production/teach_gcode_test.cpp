// Teach program generator: byte-exact texts per instruction type (worked by
// hand), the arc's centre offsets and sense, and the output file.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/machine/text_numbers.h"
#include "screens/production/teach.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_probing.h"
#include "tests/fakes/fake_ui_services.h"
#include "tests/screens/production/teach_test_steps.h"
#include "tests/support/sandbox.h"

namespace {

// kHead ends and kTail begins with a line end, and a step's text brings its own leading "\r\n", so
// a blank line parts the blocks. With no steps the two strings simply join.
const std::string kHead = "\r\nG54 G90\r\n";
const std::string kTail = "\r\nM30\r\n\r\n";

// Two programs are in play: program_ is handed straight to Teach_GenerateText, while the tests of
// Teach_GenerateCnc load a sandbox file into the program behind Teach_Program(). That one outlives
// a test, so it is reset both before and after; otherwise steps would carry over into the next
// test.
class TeachGcodeTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    FakeCalls_Reset();
    gFakeMessageBoxes.clear();
    Teach_ResetProgram();
  }
  void TearDown() override {
    List1_Clear(&program_);
    Teach_ResetProgram();
    SandboxTest::TearDown();
  }
  // Rebuilds program_ from nothing on each call, so a test can generate several texts, as the arc
  // and drilling tests do, without earlier steps leaking in.
  std::string Text(const std::vector<TeachStep>& steps) {
    List1_Clear(&program_);
    for (const TeachStep& s : steps) AppendStep(program_, s);
    return Teach_GenerateText(program_);
  }
  LIST1 program_{};
};

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search resumes one character after the start of a match, so hits that share characters
  // both count: "\r\nG91\r\nG91\r\n" holds "\r\nG91\r\n" twice.
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// A file of zero bytes is a valid program without steps: the call returns 0, swaps ".fin" for
// ".cnc" in the output path and writes head and tail only.
TEST_F(TeachGcodeTest, EmptyProgramIsJustTheFrame) {
  WriteFile("/local/E.fin", "");
  char out[80] = {};
  ASSERT_EQ(Teach_GenerateCnc("/local/E.fin", out, sizeof out), 0);
  EXPECT_STREQ(out, "/local/E.cnc");
  EXPECT_EQ(ReadText("/local/E.cnc"), "\r\nG54 G90\r\n\r\nM30\r\n\r\n");
}

// Values are given by parameter number, so the expected text pins which parameter lands in which
// word. Integer words drop the fraction: the feed 1200.7 becomes F1200. Types 7, 8, 9 and 13 yield
// their N line alone, even where a value is passed.
TEST_F(TeachGcodeTest, EachSimpleTypeWritesItsLines) {
  const std::string text = Text({
      MakeStep(1, 1, 0, {{1000, 1.0f}, {1001, 2.0f}, {1002, 3.0f}}),
      MakeStep(1, 2, 1, {{1006, 4.0f}, {1007, 5.0f}, {1008, -6.0f}, {1011, 1200.7f}}),
      MakeStep(1, 3, 2, {{1012, 5.0f}, {1018, 5.0f}, {1022, -5.0f}, {1027, 300.0f}}),
      MakeStep(1, 4, 3, {{1030, 3.0f}, {1031, 1.0f}}),
      MakeStep(1, 5, 4, {{1035, 3.0f}, {1036, 1.0f}}),
      MakeStep(1, 6, 5, {{1040, 2.0f}}),
      MakeStep(1, 7, 6, {{1045, 500.0f}}),
      MakeStep(1, 8, 10,
               {{1080, 2.0f}, {1081, 8000.0f}, {1082, 100.0f}, {1083, -3.0f}, {1084, 2.0f}, {1085, 10.0f},
                {1086, 15.0f}, {1087, 20.5f}}),
      MakeStep(1, 9, 7, {{1000, 1.0f}}),
      MakeStep(1, 10, 8),
      MakeStep(1, 11, 9, {{1045, 1.0f}}),
      MakeStep(1, 12, 13),
  });
  EXPECT_EQ(text, kHead +
                      "\r\nN001\r\nG00 X1.000 Y2.000 Z3.000\r\n"
                      "\r\nN002\r\nG01 X4.000 Y5.000 Z-6.000 F1200\r\n"
                      "\r\nN003\r\nG01 X5.000 Y0.000 Z0.000 F300\r\nG17G03 X-5.000 Y0.000 Z0.000 I-5.000 J0.000\r\n"
                      "\r\nN004\r\n#2092=3\r\n#2093=1\r\nM118\r\n"
                      "\r\nN005\r\n#[1552+2]=1\r\n"
                      "\r\nN006\r\nGOTO 2\r\n"
                      "\r\nN007\r\nG04 P500\r\n"
                      "\r\nN008\r\nT2\r\nM03 S8000\r\nG90\r\nG00 Z10.000\r\nG00 X15.000 Y20.500\r\nG00 Z2.000\r\n"
                      "G01 Z-3.000 F100\r\nG00 Z10.000\r\n"
                      "\r\nN009\r\n\r\nN010\r\n\r\nN011\r\n\r\nN012\r\n" +
                      kTail);
}

// Clockwise and counter-clockwise by the side of the end point, the centre
// offsets from the start, and the straight fallback (with its leading blank)
// for aligned points and for a centre whose sense is undecided.
TEST_F(TeachGcodeTest, ArcSenseOffsetsAndFallback) {
  const auto arc = [&](float mx, float my, float ex, float ey) {
    return Text({MakeStep(1, 1, 2, {{1017, mx}, {1018, my}, {1022, ex}, {1023, ey}, {1027, 100.0f}})});
  };
  // The end (2,0) lies right of the line from (0,0) through (1,1), which gives G02. The centre is
  // (1,0), hence I1 J0; mirroring the middle point to (1,-1) keeps the centre and turns the sense
  // to G03.
  EXPECT_EQ(arc(1, 1, 2, 0), kHead + "\r\nN001\r\nG01 X0.000 Y0.000 Z0.000 F100\r\n"
                                     "G17G02 X2.000 Y0.000 Z0.000 I1.000 J0.000\r\n" + kTail);
  EXPECT_EQ(arc(1, -1, 2, 0), kHead + "\r\nN001\r\nG01 X0.000 Y0.000 Z0.000 F100\r\n"
                                      "G17G03 X2.000 Y0.000 Z0.000 I1.000 J0.000\r\n" + kTail);
  // The two straight moves go through the middle point to the end and carry no F word, since the
  // feed set by the first G01 stays in force. The blanks before and after the first of them are
  // part of the exact output.
  const std::string straight = kHead + "\r\nN001\r\nG01 X0.000 Y0.000 Z0.000 F100\r\n G01 X1.000 Y1.000 Z0.000 "
                                       "\r\nG01 X2.000 Y2.000 Z0.000\r\n" + kTail;
  EXPECT_EQ(arc(1, 1, 2, 2), straight);
  // The first aligned case fails to give a usable arc by its points alone. Here the centre call is
  // made to report success with (7,7), so only the undecided direction is left to force the same
  // fallback.
  FakeCalls_Script("Probe_CircleCentre", {1});
  FakeProbe_SetCentre(7.0f, 7.0f);
  EXPECT_EQ(arc(1, 1, 2, 2), straight);
}

// Coordinates go in and come out as integers of 1/10000, while the centre routine works in whole
// units: 12500 goes in as 1.25, and a centre of -1.25 comes back as -12500. The routine's 1 or 0
// is passed on as the result.
TEST_F(TeachGcodeTest, ArcCentreGoesThroughTheCircleCentreInUnits) {
  FakeCalls_Script("Probe_CircleCentre", {1});
  FakeProbe_SetCentre(-1.25f, 0.5f);
  int cx = 0, cy = 0;
  ASSERT_EQ(Teach_ArcCentre(12500, -30000, 1, 2, 3, 4, cx, cy), 1);
  EXPECT_EQ(cx, -12500);
  EXPECT_EQ(cy, 5000);
  ASSERT_EQ(gFakeCalls.size(), 1u);
  // The comparison is exact, so the small values are written as float literals: 0.0001f widened to
  // double differs from the double 0.0001. 1.25 and -3.0 are exact in both types.
  EXPECT_EQ(gFakeCalls[0].args, (std::vector<double>{1.25, -3.0, 0.0001f, 0.0002f, 0.0003f, 0.0004f}));
  FakeCalls_Script("Probe_CircleCentre", {0});
  EXPECT_EQ(Teach_ArcCentre(0, 0, 1, 1, 2, 2, cx, cy), 0);
}

// Result 1 stands for clockwise (G02), 2 for counter-clockwise (G03) and 0 for undecided, which
// makes the generator fall back to straight lines. A vertical start->middle has no finite slope,
// so it gets rows of its own, going up and going down, because the same side of the X axis then
// means opposite senses.
TEST_F(TeachGcodeTest, ArcDirectionTable) {
  struct Case {
    int x1, y1, x2, y2, x3, y3, dir;
  };
  const Case cases[] = {
      {0, 0, 10000, 10000, 20000, 0, 1},       // end right of start->middle
      {0, 0, 10000, -10000, 20000, 0, 2},      // left
      {0, 0, 10000, 10000, 20000, 20000, 0},   // aligned
      {0, 0, 0, 10000, 10000, 5000, 1},        // vertical start->middle going up, end right
      {0, 0, 0, 10000, -10000, 5000, 2},       // up, end left
      {0, 0, 0, -10000, 10000, -5000, 2},      // down, end right
      {0, 0, 0, 10000, 0, 20000, 0},           // on the vertical
      {5, 5, 5, 5, 10000, 0, 0},               // start and middle coincide
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Teach_ArcDirection(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3), c.dir) << c.x2 << "," << c.y2 << " " << c.x3;
  }
}

// One tool change per tool: the second drilling step with the same tool
// writes no "T"/"M03" pair, and a second generation starts from no tool.
TEST_F(TeachGcodeTest, DrillingWritesTheToolOncePerChange) {
  const std::vector<TeachStep> steps = {MakeStep(1, 1, 10, {{1080, 4.0f}, {1081, 9000.0f}}),
                                        MakeStep(1, 2, 10, {{1080, 4.0f}, {1081, 9000.0f}}),
                                        MakeStep(1, 3, 10, {{1080, 5.0f}, {1081, 7000.0f}})};
  // The second pass regenerates the same steps. If the last tool were remembered between calls, T4
  // or T5 could be left out at the start and the counts would drop.
  for (int pass = 0; pass < 2; ++pass) {
    const std::string text = Text(steps);
    EXPECT_EQ(Count(text, "T4\r\nM03 S9000\r\n"), 1u);
    EXPECT_EQ(Count(text, "T5\r\nM03 S7000\r\n"), 1u);
    // Counts every tool line whatever its number: three steps but two changes, 4 and then 5.
    EXPECT_EQ(Count(text, "\r\nT"), 2u);
  }
}

TEST_F(TeachGcodeTest, StationPatternOneStationWithReverse) {
  const std::string text = Text({MakeStep(
      1, 1, 11,
      {{1048, 2.0f}, {1050, 500.0f}, {1051, 200.0f}, {1052, 1000.0f}, {1053, 2000.0f}, {1055, 1.0f}, {1056, 10.0f},
       {1057, 20.0f}, {1058, 30.0f}, {1059, 8.0f}, {1060, 3.0f}, {1061, 4.0f}, {1062, 1.0f}, {1063, 2.0f},
       {1064, 5.0f}, {1065, 50.0f}, {1066, 60.0f}, {1067, 1.0f}, {1068, 100.0f}})});
  // Each station starts in absolute mode, raising Z before the move in X and Y, and then switches
  // to G91. The pattern's relative moves may therefore end away from the station, because the next
  // approach does not depend on where they stopped.
  const auto approach = [](const char* y) {
    return std::string("\r\nG90\r\nG00 Z5.000\r\nG00 X100.000 Y") + y + "\r\nG00 Z1.000\r\n\r\n\r\nG91\r\n";
  };
  // Adding up the first tool's relative moves, X visits 19, -19, -3 and 3 while Y goes 16, -9, 16,
  // -29, 16 around the station. The reverse row keeps the X moves and flips each Y sign. The
  // second tool drills at (-4,-3) and (4,-3), in reverse at (4,3) and (-4,3). Trailing blanks and
  // the tab are compared too.
  const std::string expected =
      kHead + "\r\nN001\r\n" + "\r\nT1\r\nM03 S1000\r\n" + approach("50.000") +
      "G00 Y16.000\r\nG00 X19.000\r\nG00 Z-1.000\r\nG01 Y-25.000 F500\r\nG01 X-38.000 F500\r\n"
      "G01 Y25.000 F500\r\nG01 X16.000 F500\r\nG01 Y-45.000 F500\r\nG01 X6.000 F500\r\nG01 Y45.000 F500\r\n" +
      approach("60.000") +
      "G00 Y-16.000\r\nG00 X19.000\r\nG00 Z-1.000\r\nG01 Y25.000 F500\r\nG01 X-38.000 F500\r\n"
      "G01 Y-25.000 F500\r\nG01 X16.000 F500\r\nG01 Y45.000 F500\r\nG01 X6.000 F500\r\nG01 Y-45.000 F500\r\n" +
      "\r\nM05\r\n\r\nT2\r\nM03 S2000\r\n" + approach("50.000") +
      "G00 X-4.000 Y-3.000 \r\nG01 Z-2.000 F200\r\nG00 Z2.000 \r\nG00 X8.000  \r\nG01 Z-2.000 F200\r\n"
      "G00 Z2.000 \r\n" +
      approach("60.000") +
      "G00 X4.000 Y3.000 \r\nG01 Z-2.000 F200\r\nG00 Z2.000 \r\nG00 X-8.000\t\r\nG01 Z-2.000 F200\r\n"
      "G00 Z2.000 \r\n" +
      "\r\nM05\r\n" + kTail;
  EXPECT_EQ(text, expected);
}

TEST_F(TeachGcodeTest, StationPatternWithArcsAndTheStopBetweenTools) {
  TeachStep s = MakeStep(
      1, 1, 12,
      {{1112, 2.0f}, {1114, 500.0f}, {1115, 200.0f}, {1116, 1000.0f}, {1117, 2000.0f}, {1119, 1.0f}, {1120, 10.0f},
       {1121, 20.0f}, {1122, 12.0f}, {1123, 8.0f}, {1124, 4.0f}, {1125, 1.0f}, {1126, 2.0f}, {1127, 5.0f},
       {1128, 50.0f}, {1129, 60.0f}, {1130, 70.0f}, {1131, 80.0f}, {1132, 1.0f}, {1133, 100.0f}});
  const auto approach = [](const char* y) {
    return std::string("\r\nG90\r\nG00 Z5.000\r\nG00 X100.000 Y") + y + "\r\nG00 Z1.000\r\n\r\n\r\nG91\r\n";
  };
  // The stop stands between the M05 of the first tool and the change to the second; nothing like
  // it follows the last tool.
  const std::string stop = "\r\nG90\r\nG53 Z#1306 F#1312\r\n\r\nM00\r\n";
  // The first tool's path closes on itself: from (0,0) to (-10,11), a half circle to (-10,21),
  // across to (10,21), a half circle to (10,11) and back. Each arc spans 10 in Y, twice its radius
  // of 5. Without reverse the tools use the rows at Y50 and Y70.
  const std::string expected =
      kHead + "\r\nN001\r\n" + "\r\nT1\r\nM03 S1000\r\n" + approach("50.000") +
      "G01 Z-1.000 F500\r\nG01 X-3.000 F500\r\nG01 Y11.000 F500\r\nG01 X-7.000 F500\r\n"
      "G02 Y10.000 R5.000 F500\r\nG01 X20.000 F500\r\nG02 Y-10.000 R5.000 F500\r\nG01 X-7.000 F500\r\n"
      "G01 Y-11.000 F500\r\nG01 X-3.000 F500\r\n" +
      "\r\nM05\r\n" + stop + "\r\nT2\r\nM03 S2000\r\n" + approach("70.000") +
      "G00 X-4.000  \r\nG01 Z-2.000 F200\r\nG00 Z2.000 \r\nG00 X8.000\t\r\nG01 Z-2.000 F200\r\nG00 Z2.000 \r\n" +
      "\r\nM05\r\n" + kTail;
  EXPECT_EQ(Text({s}), expected);

  // Type 12 starts at parameter 1110, so a field's index is its parameter number less 1110.
  s.fields[1119 - 1110] = 0.0f;  // no stop
  std::string withoutStop = expected;
  // Removing the stop from the earlier text shows that the switch changes nothing else. If the
  // stop were not found, erase would throw, as the position would lie past the end.
  withoutStop.erase(withoutStop.find(stop), stop.size());
  EXPECT_EQ(Text({s}), withoutStop);

  // The stop stays off from the change above. Mirroring Y turns the half circles round, so G02
  // becomes G03, and the reverse rows take Y60 and Y80.
  s.fields[1118 - 1110] = 1.0f;  // reverse: G03 arcs on the second row
  const std::string reversed = Text({s});
  EXPECT_NE(reversed.find(approach("60.000") +
                          "G01 Z-1.000 F500\r\nG01 X-3.000 F500\r\nG01 Y-11.000 F500\r\nG01 X-7.000 F500\r\n"
                          "G03 Y-10.000 R5.000 F500\r\nG01 X20.000 F500\r\nG03 Y10.000 R5.000 F500\r\n"),
            std::string::npos);
  EXPECT_NE(reversed.find(approach("80.000") + "G00 X-4.000\t\r\n"), std::string::npos);
}

// A station counts as zero once its fraction is dropped: 0.5 ends the list, so the 300 behind it
// is not visited, while 200.9 is still a station.
TEST_F(TeachGcodeTest, StationListEndsAtTheFirstZero) {
  for (int type : {11, 12}) {
    const int first = type == 11 ? 1068 : 1133;
    const std::string text = Text({MakeStep(1, 1, type,
                                            {{first, 100.0f}, {first + 1, 200.9f}, {first + 2, 0.5f},
                                             {first + 3, 300.0f}})});
    EXPECT_EQ(Count(text, "\r\nG91\r\n"), 4u) << type;  // two stations, two tools
    EXPECT_EQ(Count(text, "G00 X300.000"), 0u) << type;
  }
}

// With reverse on, each tool's second row runs the stations backwards at
// the other row's Y: three stations give 1 2 3 forward, then 3 2 1.
TEST_F(TeachGcodeTest, ReverseRowVisitsTheStationsBackwards) {
  struct Case {
    int type, reverse, firstStation;
    std::vector<std::pair<int, float>> rowsY;  // forward/reverse Y of each tool's row
    std::vector<std::string> ys;
  };
  // Type 11 has one pair of rows that both tools share, so its Y values repeat; type 12 has a pair
  // for each tool.
  const Case cases[] = {
      {11, 1055, 1068, {{1065, 50.0f}, {1066, 60.0f}}, {"50.000", "60.000", "50.000", "60.000"}},
      {12, 1118, 1133, {{1128, 50.0f}, {1129, 60.0f}, {1130, 70.0f}, {1131, 80.0f}},
       {"50.000", "60.000", "70.000", "80.000"}},
  };
  for (const Case& c : cases) {
    TeachStep step = MakeStep(1, 1, c.type, {{c.reverse, 1.0f}, {c.firstStation, 100.0f},
                                             {c.firstStation + 1, 200.0f}, {c.firstStation + 2, 300.0f}});
    for (const auto& [param, y] : c.rowsY)
      step.fields[param - gTeachTypeRange.first[static_cast<size_t>(c.type)]] = y;
    const std::string text = Text({step});
    std::string approaches;
    // Collects the absolute approaches only. The relative moves either have no Y word on the line
    // or, like "G00 X-4.000 Y-3.000 ", end in a blank. Cutting the five characters "G00 X" leaves
    // entries such as "100.000 Y50.000;".
    for (size_t p = text.find("\r\nG00 X"); p != std::string::npos; p = text.find("\r\nG00 X", p + 1)) {
      const size_t end = text.find("\r\n", p + 2);
      const std::string line = text.substr(p + 2, end - p - 2);
      if (line.find(" Y") != std::string::npos && line.back() != ' ') approaches += line.substr(5) + ";";
    }
    std::string expected;
    for (size_t row = 0; row < c.ys.size(); ++row) {
      // Rows alternate forward and reverse within each tool, so rows 1 and 3 count down: 300, 200,
      // 100.
      const bool backwards = row % 2 == 1;
      for (int k = 0; k < 3; ++k) {
        const int station = backwards ? 300 - 100 * k : 100 + 100 * k;
        expected += std::to_string(station) + ".000 Y" + c.ys[row] + ";";
      }
    }
    EXPECT_EQ(approaches, expected) << c.type;
  }
}

// The teach file loads before anything is written: a file that does not load
// leaves the previous program; a path the program path cannot hold is refused.
TEST_F(TeachGcodeTest, OutputFileAndRefusals) {
  WriteBytes("/local/AB.fin", FileBytes({MakeStep(1, 1, 6, {{1045, 20.0f}})}));
  char out[80] = {};
  ASSERT_EQ(Teach_GenerateCnc("/local/AB.fin", out, sizeof out), 0);
  EXPECT_STREQ(out, "/local/AB.cnc");
  EXPECT_EQ(ReadText("/local/AB.cnc"), kHead + "\r\nN001\r\nG04 P20\r\n" + kTail);
  EXPECT_EQ(List1_CountAll(&Teach_Program()), 1);

  // Twelve zero bytes do not load, unlike a file of no bytes. The call returns 1 without a message
  // and the .cnc written before keeps its text.
  WriteFile("/local/AB.fin", std::string(12, '\0'));
  EXPECT_EQ(Teach_GenerateCnc("/local/AB.fin", out, sizeof out), 1);
  EXPECT_EQ(ReadText("/local/AB.cnc"), kHead + "\r\nN001\r\nG04 P20\r\n" + kTail);
  EXPECT_TRUE(gFakeMessageBoxes.empty());

  EXPECT_EQ(Teach_GenerateCnc("abc", out, sizeof out), 1);
  // The path has 7 + 70 + 4 = 81 characters, too many for an 80-byte buffer. The file exists and
  // is empty, which would otherwise load, so the refusal comes from the length.
  const std::string longName = "/local/" + std::string(70, 'x') + ".fin";
  WriteFile(longName, "");
  EXPECT_EQ(Teach_GenerateCnc(longName.c_str(), out, sizeof out), 1);
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{TEXT_FILE_NOT_CREATED, TEXT_FILE_NOT_CREATED}));
  EXPECT_FALSE(Exists("/local/" + std::string(70, 'x') + ".cnc"));
}

// Out-of-range values clamp to the 32-bit limits. For type 4 the one is taken off after clamping
// and in a wider type, so -2147483648 becomes -2147483649 instead of wrapping round.
TEST_F(TeachGcodeTest, FieldsBeyondIntegersSaturate) {
  const std::string text = Text({MakeStep(1, 1, 6, {{1045, 1e20f}}), MakeStep(1, 2, 4, {{1035, -1e20f}})});
  EXPECT_NE(text.find("G04 P2147483647\r\n"), std::string::npos);
  EXPECT_NE(text.find("#[1552+-2147483649]=0\r\n"), std::string::npos);
}

}  // namespace

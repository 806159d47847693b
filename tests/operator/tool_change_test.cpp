// A T word on the shipped mill, which has no tool changer: the shipped
// O20000 (/mnt/nand1-1/slib_tool.nc) stops the spindle once the moves
// before it have ended and waits in a message box until the operator has
// put in the tool; Enter goes on. The tool already in use changes nothing.
// Tool lengths: a length the program writes (#900 + n for H n+1) applies at
// the next G43, and the production screen's G43 H field shows the H the
// machine applies, also a new H under G43, G44 with the same H and the G49
// a run starts in.
#include "tests/operator/operator_screen.h"

namespace {

using namespace opscreen;

// The shipped current tool is T1 (params.txt 800). X steps 10 mm after each
// T word; the second T2 finds the tool in use.
constexpr const char* kToolProgram =
    "G90 G54 G0 X0 Y0\n"
    "T2\n"
    "G0 X10\n"
    "T2\n"
    "G0 X20\n"
    "M30\n";
constexpr int32_t kG54X = -150 * kPulsesPerMm;  // params.txt 305

// The production screen's tool value (right-hand column, "T%d"), and the
// title and text of the message box, which names the tool it asks for
// (the box is as wide as its text).
constexpr ScreenRect kToolValue{900, 262, 120, 30};
constexpr ScreenRect kBox{304, 180, 415, 60};

// The box is drawn over the black position rows: both corners of the crop
// are lit only while it shows.
bool BoxShown(const KitImage& img) {
  return img.px[static_cast<size_t>(2 * img.w + 2)] != 0 && img.px[static_cast<size_t>((img.h - 3) * img.w + img.w - 3)] != 0;
}

class ToolChange : public OperatorScenario {};

TEST_F(ToolChange, AnotherToolWaitsForTheOperatorThenTheRunGoesOn) {
  ASSERT_TRUE(S().PutProgram("tool.nc", kToolProgram));
  ASSERT_TRUE(S().OpenProgram("tool.nc")) << S().OutputTail();
  const std::optional<KitImage> toolBefore = S().Screen(kToolValue);  // T1
  ASSERT_TRUE(toolBefore);
  const size_t mark = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kCycleStart));
  ASSERT_TRUE(S().WaitRing("tool.nc started", 10s, mark)) << S().OutputTail();
  // At the work zero the tool becomes T2 and the box asks for it.
  ASSERT_TRUE(S().WaitCard([](const CardState& c) { return c.pos[0] == kG54X; }, 15s)) << S().OutputTail();
  EXPECT_EQ(S().WaitScreen(kToolValue, "operator_tool_t2", 10s,
                           [&](const KitImage& img) { return img.px != toolBefore->px; }),
            "")
      << "the current tool did not become T2";
  ASSERT_EQ(S().WaitScreen(kBox, "operator_tool_change_box", 10s, BoxShown), "") << S().OutputTail();
  // The run waits for the operator: no alarm, X stays.
  std::this_thread::sleep_for(1s);
  const std::optional<CardState> now = S().CardNow();
  ASSERT_TRUE(now);
  EXPECT_EQ(now->pos[0], kG54X) << "the run went on before the tool was put in";
  EXPECT_FALSE(S().HasRing("Called program", mark)) << S().OutputTail();
  // Enter closes the box: X10, the second T2 goes straight on, X20, the end.
  ASSERT_TRUE(S().Key(pckey::kEnter));
  ASSERT_TRUE(S().WaitCard([](const CardState& c) { return c.pos[0] == kG54X + 20 * kPulsesPerMm && !c.Running(); },
                           20s))
      << "X " << S().Card()->pos[0] << "\n"
      << S().OutputTail();
  EXPECT_TRUE(S().WaitRing("tool.nc run time", 5s, mark)) << S().OutputTail();
  EXPECT_FALSE(S().HasRing("Called program", mark)) << S().OutputTail();
  EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 5s), "");
}

// The shipped tool lengths are 0 (params.txt 400..415). H2's length is
// written to 7 before G43 H2, which stands on a line of its own after G43 H1.
constexpr const char* kLengthProgram =
    "G90 G54 G49 G0 X0 Y0 Z20\n"
    "G43 H1 Z20\n"
    "#901 = 7\n"
    "G43 H2\n"
    "G0 Z20\n"
    "M30\n";
constexpr int32_t kG54Z = -60 * kPulsesPerMm;  // params.txt 307
// The production screen's tool length field ("G%d H %d").
constexpr ScreenRect kToolLength{753, 456, 120, 35};

TEST_F(ToolChange, WrittenToolLengthAppliesAtTheNextG43AndTheFieldShowsTheHInForce) {
  ASSERT_TRUE(S().PutProgram("length.nc", kLengthProgram));
  ASSERT_TRUE(S().PutProgram("plain.nc", "G90 G54 G0 X5\nM30\n"));
  ASSERT_TRUE(S().PutProgram("g44.nc", "G90 G54 G43 H2 G0 Z20\nG44 H2 G0 Z20\nM30\n"));
  ASSERT_TRUE(S().OpenProgram("length.nc")) << S().OutputTail();
  size_t mark = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kCycleStart));
  ASSERT_TRUE(S().WaitRing("length.nc run time", 30s, mark)) << S().OutputTail();
  const std::optional<CardState> end = S().WaitStill(300ms, 10s);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->pos[2], kG54Z + 27 * kPulsesPerMm) << "Z20 with H2's written length 7";
  EXPECT_EQ(S().WaitScreen(kToolLength, "operator_tool_length_g43_h2", 5s), "");
  // G44 with the same H: the code is what changed.
  ASSERT_TRUE(S().OpenProgram("g44.nc")) << S().OutputTail();
  mark = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kCycleStart));
  ASSERT_TRUE(S().WaitRing("g44.nc run time", 30s, mark)) << S().OutputTail();
  const std::optional<CardState> subtracted = S().WaitStill(300ms, 10s);
  ASSERT_TRUE(subtracted);
  EXPECT_EQ(subtracted->pos[2], kG54Z + 13 * kPulsesPerMm) << "Z20 less H2's length 7";
  EXPECT_EQ(S().WaitScreen(kToolLength, "operator_tool_length_g44_h2", 5s), "");
  // The next program starts in G49: so does the field.
  ASSERT_TRUE(S().OpenProgram("plain.nc")) << S().OutputTail();
  mark = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kCycleStart));
  ASSERT_TRUE(S().WaitRing("plain.nc run time", 30s, mark)) << S().OutputTail();
  EXPECT_EQ(S().WaitScreen(kToolLength, "operator_tool_length_g49", 5s), "");
}

}  // namespace

// A T word on the shipped mill, which has no tool changer: the shipped
// O20000 (/mnt/nand1-1/slib_tool.nc) stops the spindle once the moves
// before it have ended and waits in a message box until the operator has
// put in the tool; Enter confirms the change and goes on. Until then the
// tool in the spindle stays current: a stop in the box, or a crash there,
// leaves it, and the next start asks again. The tool already in use
// changes nothing.
// Tool lengths: a length the program writes (#900 + n for H n+1) applies at
// the next G43, and the production screen's G43 H field shows the H the
// machine applies, also a new H under G43, G44 with the same H and the G49
// a run starts in.
#include <fstream>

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

// Parameter 800, the current tool, as the setting file holds it (one
// little-endian double per parameter): what a restart takes up again.
double StoredTool(const OperatorSession& s) {
  std::ifstream f(s.Path("/mnt/nand1-1/setting"), std::ios::binary);
  double tool = -1.0;
  f.seekg(800 * static_cast<std::streamoff>(sizeof tool));
  f.read(reinterpret_cast<char*>(&tool), sizeof tool);
  return f ? tool : -1.0;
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
  // At the work zero the box asks for T2; T1 is still in the spindle.
  ASSERT_TRUE(S().WaitCard([](const CardState& c) { return c.pos[0] == kG54X; }, 15s)) << S().OutputTail();
  ASSERT_EQ(S().WaitScreen(kBox, "operator_tool_change_box", 10s, BoxShown), "") << S().OutputTail();
  // The run waits for the operator: no alarm, X stays, the tool field and
  // the stored tool name T1.
  std::this_thread::sleep_for(1s);
  const std::optional<CardState> now = S().CardNow();
  ASSERT_TRUE(now);
  EXPECT_EQ(now->pos[0], kG54X) << "the run went on before the tool was put in";
  EXPECT_FALSE(S().HasRing("Called program", mark)) << S().OutputTail();
  EXPECT_EQ(StoredTool(S()), 1.0) << "T2 became current before the operator confirmed it";
  const std::optional<KitImage> toolWaiting = S().Screen(kToolValue);
  ASSERT_TRUE(toolWaiting);
  EXPECT_TRUE(toolWaiting->px == toolBefore->px) << "the tool field names the asked-for tool";
  // Enter confirms the change: T2 is current, X10, the second T2 goes
  // straight on, X20, the end.
  ASSERT_TRUE(S().Key(pckey::kEnter));
  EXPECT_EQ(S().WaitScreen(kToolValue, "operator_tool_t2", 10s,
                           [&](const KitImage& img) { return img.px != toolBefore->px; }),
            "")
      << "the current tool did not become T2";
  EXPECT_EQ(StoredTool(S()), 2.0);
  ASSERT_TRUE(S().WaitCard([](const CardState& c) { return c.pos[0] == kG54X + 20 * kPulsesPerMm && !c.Running(); },
                           20s))
      << "X " << S().Card()->pos[0] << "\n"
      << S().OutputTail();
  EXPECT_TRUE(S().WaitRing("tool.nc run time", 5s, mark)) << S().OutputTail();
  EXPECT_FALSE(S().HasRing("Called program", mark)) << S().OutputTail();
  EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 5s), "");
}

// With T2 in the spindle a program asks for T5 and then drills with its
// length (G43 H5 of 10 mm, written by the program). The box is left by a
// stop (either key) or a crash of the controller (the watchdog starts it
// again): T2 stays current, the tool field keeps naming it, nothing moves,
// and the next start asks for T5 again. Only Enter makes T5 current, and
// only then the Z move with H5 follows.
constexpr const char* kLeftInTheBox =
    "G90 G54 G49 G0 X0 Y0 Z20\n"
    "#904 = 10\n"
    "T5\n"
    "G43 H5 Z20\n"
    "G0 X10\n"
    "M30\n";
constexpr int32_t kG54Z = -60 * kPulsesPerMm;  // params.txt 307
constexpr int kPanelStop = 73;

TEST_F(ToolChange, AStopOrACrashInTheBoxLeavesTheToolInTheSpindleAndTheNextStartAsksAgain) {
  ASSERT_TRUE(S().PutProgram("t5.nc", kLeftInTheBox));
  ASSERT_TRUE(S().OpenProgram("t5.nc")) << S().OutputTail();
  const double inSpindle = StoredTool(S());
  ASSERT_GT(inSpindle, 0.0);
  ASSERT_NE(inSpindle, 5.0);
  const std::optional<KitImage> toolField = S().Screen(kToolValue);
  ASSERT_TRUE(toolField);
  auto waitBox = [] { return WaitPixel(S(), kBoxTitleX, kBoxTitleY, kBoxTitleGrey, true, 15s); };
  auto startToTheBox = [&] {
    const size_t mark = S().RingMark();
    EXPECT_TRUE(S().Key(pckey::kCycleStart));
    EXPECT_TRUE(S().WaitRing("t5.nc started", 10s, mark)) << S().OutputTail();
    EXPECT_TRUE(waitBox()) << "the start did not ask for T5\n" << S().OutputTail();
    return mark;
  };
  // Where the box waits: the work zero at Z20 with no length.
  auto atTheBox = [](const CardState& c) { return c.pos[0] == kG54X && c.pos[2] == kG54Z + 20 * kPulsesPerMm; };
  struct Case {
    const char* what;
    std::function<bool()> leave;
    bool crash;
  };
  const Case cases[] = {
      {"panel STOP", [] { return S().PanelPress(kPanelStop); }, false},
      {"Left Ctrl", [] { return S().Key(pckey::kStop); }, false},
      {"a crash", [] { return S().KillController(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t mark = startToTheBox();
    ASSERT_TRUE(S().WaitCard(atTheBox, 10s)) << S().OutputTail();
    EXPECT_EQ(StoredTool(S()), inSpindle) << "T5 became current before the operator confirmed it";
    const int starts = S().ControllerStarts();
    ASSERT_TRUE(c.leave());
    if (c.crash) {
      ASSERT_TRUE(S().WaitRing("Power failures: ", 30s, mark)) << "no restart\n" << S().OutputTail();
      EXPECT_EQ(S().ControllerStarts(), starts + 1);
    } else {
      EXPECT_TRUE(S().WaitRing("Stopped", 5s, mark)) << S().OutputTail();
      ASSERT_TRUE(S().Key(pckey::kStop));  // the reset
    }
    EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 15s), "") << S().OutputTail();
    EXPECT_EQ(StoredTool(S()), inSpindle) << "the asked-for tool became current";
    const std::optional<KitImage> shown = S().Screen(kToolValue);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->px == toolField->px) << "the tool field does not name the tool in the spindle";
    const std::optional<CardState> still = S().WaitStill(500ms, 10s);
    ASSERT_TRUE(still);
    EXPECT_TRUE(atTheBox(*still)) << "X " << still->pos[0] << " Z " << still->pos[2];
    EXPECT_FALSE(S().HasRing("t5.nc run time", mark));
  }
  // Asked again, confirmed: T5 is current, its length applies, the run ends.
  const size_t mark = startToTheBox();
  ASSERT_TRUE(S().Key(pckey::kEnter));
  ASSERT_TRUE(S().WaitRing("t5.nc run time", 20s, mark)) << S().OutputTail();
  EXPECT_EQ(StoredTool(S()), 5.0);
  const std::optional<CardState> end = S().WaitStill(300ms, 10s);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->pos[0], kG54X + 10 * kPulsesPerMm);
  EXPECT_EQ(end->pos[2], kG54Z + 30 * kPulsesPerMm) << "Z20 with T5's length 10";
  EXPECT_EQ(S().ControllerStarts(), 2);
}

// A hold key in the box (a #1505 box may show while earlier moves still
// run) holds the run and leaves the box for its answer; the hold is taken
// once the box is answered. The held run ends its step there, so the change
// is not done: after Enter the tool in the spindle stays current, and the
// resume asks again before anything moves.
TEST_F(ToolChange, AHoldInTheBoxHoldsTheRunAndTheResumeAsksAgain) {
  ASSERT_TRUE(S().PutProgram("t6.nc", "G90 G54 G0 X0 Y0\nT6\nG0 X10\nG0 X20\nM30\n"));
  ASSERT_TRUE(S().OpenProgram("t6.nc")) << S().OutputTail();
  const double inSpindle = StoredTool(S());
  ASSERT_NE(inSpindle, 6.0);
  auto box = [](bool shown, std::chrono::milliseconds limit) {
    return WaitPixel(S(), kBoxTitleX, kBoxTitleY, kBoxTitleGrey, shown, limit);
  };
  const size_t mark = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kCycleStart));
  ASSERT_TRUE(box(true, 15s)) << S().OutputTail();
  ASSERT_TRUE(S().Key(pckey::kPause));
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(box(true, 1s)) << "the hold closed the box";
  ASSERT_TRUE(S().Key(pckey::kEnter));
  ASSERT_TRUE(box(false, 5s));
  EXPECT_TRUE(S().WaitRing("t6.nc paused", 10s, mark)) << S().OutputTail();
  const std::optional<CardState> held = S().WaitStill(1s, 10s);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->pos[0], kG54X) << "the run went on after the hold";
  EXPECT_EQ(StoredTool(S()), inSpindle) << "a change the held run did not finish made T6 current";
  // Cycle start resumes: the box asks again; Enter makes T6 current and
  // the run goes on to its end.
  ASSERT_TRUE(S().Key(pckey::kCycleStart));
  ASSERT_TRUE(box(true, 15s)) << "the resume did not ask for T6\n" << S().OutputTail();
  EXPECT_EQ(StoredTool(S()), inSpindle);
  ASSERT_TRUE(S().Key(pckey::kEnter));
  EXPECT_TRUE(S().WaitRing("t6.nc run time", 20s, mark)) << S().OutputTail();
  EXPECT_EQ(StoredTool(S()), 6.0);
  const std::optional<CardState> end = S().WaitStill(300ms, 10s);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->pos[0], kG54X + 20 * kPulsesPerMm);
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

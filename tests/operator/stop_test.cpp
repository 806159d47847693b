// The stop as the operator meets it where a run cannot see the keys itself:
// while the run waits in a box (the shipped tool change "Put in tool T2,
// then press Enter", a #1505 box) either Stop key closes the box and stops
// the run as any stop does, and Escape never lets it go on; a stop while the
// read-ahead has reached an M0 shows only the stop; a stop shows as "101
// Stopped" on the message line until the reset, in place of the run's line
// and box texts, a box's text goes with the box, and every key a stopped
// machine refuses says why; and the alarm lamp (output 8) follows
// parameters 96, 98 and 264: off after a stop, lit by a stopping alarm (a
// soft limit) until the reset, off through the next run.
#include <cstdlib>

#include "tests/operator/operator_screen.h"

namespace {

using namespace opscreen;

// Outputs of the shipped settings (params.txt 715, 718, 730; the lamp is
// output 8): bit n-1 of the card's output word is output n.
constexpr uint32_t kSpindleCw = 1u << 0, kSpindleCcw = 1u << 1, kCoolant = 1u << 2, kLamp = 1u << 7;
constexpr uint32_t kStopOutputs = kSpindleCw | kSpindleCcw | kCoolant | kLamp;  // parameter 96

constexpr int kPanelStop = 73;   // the panel's STOP key
constexpr int kPanelPage = 72;   // its PAGE key: the softkey bar's other page
constexpr ScreenRect kSoftkeyBar{0, 555, 1024, 44};
constexpr int32_t kG54X = -150 * kPulsesPerMm;  // params.txt 305

// A tool change with the spindle and coolant on before it. O20000 stops the
// spindle and waits in its box; the X10 after it must never run once the
// run is stopped there.
std::string ToolProgram(int tool) {
  return "G90 G54 G0 X0 Y0\n"
         "M3 S1000\n"
         "M8\n"
         "T" + std::to_string(tool) + "\n"
         "M3 S1000\n"
         "G0 X10\n"
         "M30\n";
}

// Four seconds of feed on line 3; the read-ahead reaches the M0 after it at
// once, and the library's M0 program waits there for the motion.
constexpr const char* kM0Program =
    "G90 G54 G1 X0 Y0 F3000\n"
    "M3 S1000\n"
    "G1 X40 F600\n"
    "M0\n"
    "G1 X0\n"
    "M30\n";

// Past the soft limit of X (machine +300, params.txt 161-168): G54 X0 is
// machine -150, so X460 is machine 310.
constexpr const char* kLimitProgram =
    "G90 G54 G1 X460 F8000\n"
    "M30\n";

constexpr const char* kShortProgram =
    "G90 G54 G1 X0 Y0 F3000\n"
    "G91 G1 X5 F1200\n"
    "G90\n"
    "M30\n";

// The card as a look made now shows it: the state file may still hold a
// look from before what the check is about.
int32_t X(const OperatorSession& s) {
  const std::optional<CardState> c = s.CardNow();
  return c ? c->pos[0] : INT32_MIN;
}
uint32_t OutputsNow(const OperatorSession& s) {
  const std::optional<CardState> c = s.CardNow();
  return c ? c->outputs : 0xFFFFFFFFu;
}

// A run from a line whose block names another tool than the spindle's:
// the tool check (parameter 802, switched on for this file) asks in a box
// before the approach moves anything.
constexpr const char* kToolCheckProgram =
    "G90 G54 G0 X0 Y0\n"
    "T7\n"
    "G0 X10\n"
    "G0 X20\n"
    "M30\n";

// A #1505 box of the program's own: the run waits in it; the move after it
// runs four seconds once Enter closed it.
constexpr const char* kClampProgram =
    "G90 G54 G0 X0 Y0\n"
    "#1505 = 1 (CLAMP THE PART, THEN ENTER)\n"
    "G1 X40 F600\n"
    "G0 X0\n"
    "M30\n";

// Six seconds of feed on line 2: a stop in the middle of it.
constexpr const char* kLongProgram =
    "G90 G54 G1 X0 Y0 F3000\n"
    "G1 X60 F600\n"
    "M30\n";
constexpr int32_t kG54Y = -100 * kPulsesPerMm;  // params.txt 306

// Waits until the long program's line 2 has fed 10 mm: first at its start
// (the work zero, wherever the axes came from), then 10 mm on.
bool TenMillimetresIntoLine2(const OperatorSession& s) {
  bool atZero = false;
  return s.WaitCard(
              [&](const CardState& c) {
                atZero = atZero || (std::abs(c.pos[0] - kG54X) < 5 * kPulsesPerMm && c.pos[1] == kG54Y);
                return atZero && c.pos[0] >= kG54X + 10 * kPulsesPerMm;
              },
              20s)
      .has_value();
}

// Softkeys: menu 0's Production (menu 1), menu 1's Start line (menu 15),
// whose first cell asks for the line.
constexpr int kProduction = pckey::kF1;
constexpr int kStartMenu = pckey::kF6;
constexpr int kStartLine = pckey::kF1;

class Stop : public OperatorScenario {
 protected:
  // The tool check on: parameter 802 = 1 in the setting file (one
  // little-endian double per parameter).
  static void SetUpTestSuite() {
    StartSession({.prepare = [](const std::string& root) {
      std::fstream f(root + "/mnt/nand1-1/setting", std::ios::in | std::ios::out | std::ios::binary);
      const double on = 1.0;
      f.seekp(802 * static_cast<std::streamoff>(sizeof on));
      f.write(reinterpret_cast<const char*>(&on), sizeof on);
    }});
  }
  static bool BoxShown(bool shown = true, std::chrono::milliseconds limit = 10s) {
    return WaitPixel(S(), kBoxTitleX, kBoxTitleY, kBoxTitleGrey, shown, limit);
  }
  static size_t StartRun(const std::string& name) {
    const size_t mark = S().RingMark();
    EXPECT_TRUE(S().Key(pckey::kCycleStart));
    EXPECT_TRUE(S().WaitRing(name + " started", 10s, mark)) << S().OutputTail();
    return mark;
  }
  // The reset (the Stop key again) brings the machine back to idle.
  static void Reset() {
    ASSERT_TRUE(S().Key(pckey::kStop));
    EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 5s), "") << S().OutputTail();
  }
  // No line since mark comes from a program (a library alarm carries its
  // line ":L<n>[...]"), and none names the variable read.
  static void OnlyTheStop(size_t mark) {
    EXPECT_TRUE(S().WaitRing("Stopped", 5s, mark)) << S().OutputTail();
    for (const std::string& line : S().RingLines(mark)) {
      EXPECT_EQ(line.find(":L"), std::string::npos) << line;
      EXPECT_EQ(line.find("cannot be read"), std::string::npos) << line;
    }
  }
  // Runs short.nc to its end; true when the lamp never lit during it.
  static bool ShortRunWithoutTheLamp() {
    const size_t mark = StartRun("short.nc");
    bool lit = false;
    const bool ended = S().WaitCard(
                              [&](const CardState& c) {
                                lit = lit || (c.outputs & kLamp) != 0;
                                return c.pos[0] == kG54X + 5 * kPulsesPerMm && !c.Running();
                              },
                              20s)
                           .has_value();
    EXPECT_TRUE(ended) << S().OutputTail();
    EXPECT_TRUE(S().WaitRing("short.nc run time", 5s, mark)) << S().OutputTail();
    return ended && !lit && (S().Card()->outputs & kLamp) == 0;
  }
};

TEST_F(Stop, EitherStopKeyEndsTheRunWaitingInTheToolChangeBox) {
  struct Case {
    const char* key;
    int tool;  // another tool each time: the one in use changes nothing
    std::function<bool()> press;
  };
  const Case cases[] = {
      {"panel STOP", 2, [] { return S().PanelPress(kPanelStop); }},
      {"Left Ctrl", 3, [] { return S().Key(pckey::kStop); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const std::string name = "tool" + std::to_string(c.tool) + ".nc";
    ASSERT_TRUE(S().PutProgram(name, ToolProgram(c.tool)));
    ASSERT_TRUE(S().OpenProgram(name)) << S().OutputTail();
    const size_t mark = StartRun(name);
    ASSERT_TRUE(BoxShown()) << S().OutputTail();
    // The box waits: the spindle stopped for the change, the coolant runs.
    const std::optional<CardState> waiting =
        S().WaitCard([](const CardState& c) { return (c.outputs & (kSpindleCw | kSpindleCcw)) == 0; }, 5s);
    ASSERT_TRUE(waiting) << S().OutputTail();
    EXPECT_EQ(waiting->pos[0], kG54X);
    EXPECT_NE(waiting->outputs & kCoolant, 0u);
    // Escape does not let the run go on: the box stays, the spindle stays off.
    ASSERT_TRUE(S().Key(pckey::kEsc));
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(BoxShown(true, 1s)) << "Escape closed the box";
    EXPECT_EQ(OutputsNow(S()) & (kSpindleCw | kSpindleCcw), 0u) << "the spindle started after Escape";
    EXPECT_EQ(X(S()), kG54X);
    // The Stop key closes the box and stops the run: the outputs of
    // parameter 96 off, and nothing moves after it.
    ASSERT_TRUE(c.press());
    EXPECT_TRUE(BoxShown(false, 5s)) << "the box stays";
    OnlyTheStop(mark);
    EXPECT_TRUE(S().WaitCard([](const CardState& s) { return (s.outputs & kStopOutputs) == 0; }, 5s))
        << std::hex << S().Card()->outputs << "\n" << S().OutputTail();
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(X(S()), kG54X) << "a move after the stop";
    EXPECT_EQ(OutputsNow(S()) & kStopOutputs, 0u) << std::hex << S().Card()->outputs;
    EXPECT_EQ(WaitBlink(S(), kRunField, "operator_run_field_stop", "operator_run_field_stop_blank", 10s), "");
    EXPECT_FALSE(S().HasRing(name + " run time", mark)) << "the run went on to its end";
    Reset();
    EXPECT_EQ(OutputsNow(S()) & kStopOutputs, 0u) << std::hex << S().Card()->outputs;
  }
  EXPECT_EQ(S().ControllerStarts(), 1);
}

// Whatever the run stood in, a stop shows as a stop on the production
// screen's message line, "101 Stopped", until the reset: nothing of the
// run's line or of the box's text that the stop ended stays there, and
// after the reset the line is empty.
TEST_F(Stop, AStopShowsAsAStopInPlaceOfTheRunsTexts) {
  struct Case {
    const char* what;
    std::string program;
    std::function<bool()> reached;  // the run stands where the stop comes
    std::function<bool()> press;
  };
  const Case cases[] = {
      {"the tool change box, panel STOP", ToolProgram(4), [] { return BoxShown(); },
       [] { return S().PanelPress(kPanelStop); }},
      {"a #1505 box, Left Ctrl", kClampProgram, [] { return BoxShown(); }, [] { return S().Key(pckey::kStop); }},
      {"mid-run, Left Ctrl", kLongProgram, [] { return TenMillimetresIntoLine2(S()); },
       [] { return S().Key(pckey::kStop); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "shown" + std::to_string(++n) + ".nc";
    ASSERT_TRUE(S().PutProgram(name, c.program));
    ASSERT_TRUE(S().OpenProgram(name)) << S().OutputTail();
    const size_t mark = StartRun(name);
    ASSERT_TRUE(c.reached()) << S().OutputTail();
    ASSERT_TRUE(c.press());
    EXPECT_TRUE(BoxShown(false, 5s)) << "the box stays";
    EXPECT_TRUE(S().WaitRing("Stopped", 5s, mark)) << S().OutputTail();
    EXPECT_EQ(S().WaitScreen(kMessageLine, "operator_message_stopped", 5s), "");
    std::this_thread::sleep_for(2s);  // it stands
    EXPECT_TRUE(S().ScreenEquals(kMessageLine, "operator_message_stopped")) << "the stop left the message line";
    Reset();
    EXPECT_EQ(S().WaitScreen(kMessageLine, "operator_message_empty", 5s), "") << "a text of the run outlived it";
  }
}

// The box's text goes with the box: once Enter closed it, the run's line
// shows alone, and the run ends.
TEST_F(Stop, ABoxsTextGoesWithTheBox) {
  ASSERT_TRUE(S().PutProgram("clamp.nc", kClampProgram));
  ASSERT_TRUE(S().OpenProgram("clamp.nc")) << S().OutputTail();
  const size_t mark = StartRun("clamp.nc");
  ASSERT_TRUE(BoxShown()) << S().OutputTail();
  ASSERT_TRUE(S().Key(pckey::kEnter));
  EXPECT_TRUE(BoxShown(false, 5s)) << "the box stays";
  EXPECT_EQ(S().WaitScreen(kMessageLine, "operator_message_run_line_5", 4s), "") << "the box's text outlived it";
  EXPECT_TRUE(S().WaitRing("clamp.nc run time", 20s, mark)) << S().OutputTail();
  EXPECT_EQ(S().WaitScreen(kMessageLine, "operator_message_empty", 5s), "");
}

// Every key a stopped machine refuses says why on the message line (and in
// the message list), after a stop in the middle of a run as before one. The
// page key is not refused: it turns the softkey page of a menu that has
// two, and on one that has a single page (no next-page glyph) it does
// nothing, stopped or not.
TEST_F(Stop, KeysRefusedOnAStoppedMachineSayWhy) {
  struct Key {
    const char* what;
    int panelKey;
  };
  constexpr Key keys[] = {{"GOZERO", 60}, {"HOMING", 68}, {"M3", 31}, {"JOGMODE", 77}, {"Pause", 23}, {"X+", 43}};
  ASSERT_TRUE(S().PutProgram("refused.nc", kLongProgram));
  ASSERT_TRUE(S().OpenProgram("refused.nc")) << S().OutputTail();
  const size_t mark = StartRun("refused.nc");
  ASSERT_TRUE(TenMillimetresIntoLine2(S())) << S().OutputTail();
  ASSERT_TRUE(S().Key(pckey::kStop));
  ASSERT_TRUE(S().WaitRing("Stopped", 5s, mark)) << S().OutputTail();
  ASSERT_EQ(S().WaitScreen(kMessageLine, "operator_message_stopped", 5s), "");
  const std::optional<CardState> stopped = S().WaitStill(500ms, 5s);
  ASSERT_TRUE(stopped);
  for (const Key& k : keys) {
    SCOPED_TRACE(k.what);
    const size_t before = S().RingMark();
    ASSERT_TRUE(S().PanelPress(k.panelKey));
    EXPECT_TRUE(S().WaitRing("Stopped: not started", 5s, before)) << "refused in silence\n" << S().OutputTail();
    EXPECT_EQ(S().WaitScreen(kMessageLine, "operator_message_refused_stopped", 5s), "");
  }
  const std::optional<CardState> after = S().CardNow();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->pos, stopped->pos) << "a refused key moved the machine";
  EXPECT_EQ(after->outputs & kStopOutputs, 0u) << std::hex << after->outputs;
  // The reason stands for a while; the stop shows again after it.
  EXPECT_EQ(S().WaitScreen(kMessageLine, "operator_message_stopped", 10s), "");
  // The page key on the production menu (F1 of the screen choice) turns its page.
  ASSERT_TRUE(S().Key(kProduction));
  const std::optional<KitImage> page0 = S().Screen(kSoftkeyBar);
  ASSERT_TRUE(page0);
  ASSERT_TRUE(S().PanelPress(kPanelPage));
  EXPECT_TRUE(S().WaitScreenChange(kSoftkeyBar, *page0, 5s)) << "the page key did nothing on a stopped machine";
  ASSERT_TRUE(S().PanelPress(kPanelPage));
  ASSERT_TRUE(S().Key(pckey::kEsc));
  Reset();
}

TEST_F(Stop, StopWithAnM0InTheReadAheadShowsOnlyTheStopAndLeavesTheLampOff) {
  ASSERT_TRUE(S().PutProgram("short.nc", kShortProgram));
  ASSERT_TRUE(S().PutProgram("hold.nc", kM0Program));
  ASSERT_TRUE(S().OpenProgram("hold.nc")) << S().OutputTail();
  const size_t mark = StartRun("hold.nc");
  // 10 mm into the 40 mm line: the M0 program waits in the read-ahead.
  ASSERT_TRUE(S().WaitCard([](const CardState& c) { return c.pos[0] >= kG54X + 10 * kPulsesPerMm; }, 15s))
      << S().OutputTail();
  ASSERT_TRUE(S().Key(pckey::kStop));
  const std::optional<CardState> still = S().WaitStill(500ms, 5s);
  ASSERT_TRUE(still) << "the axes still move after the stop";
  EXPECT_LT(still->pos[0], kG54X + 40 * kPulsesPerMm) << "the line ran to its end";
  OnlyTheStop(mark);
  EXPECT_TRUE(S().WaitCard([](const CardState& c) { return (c.outputs & kStopOutputs) == 0; }, 5s))
      << std::hex << S().Card()->outputs;
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(OutputsNow(S()) & kLamp, 0u) << "the lamp lit after a stop";
  OnlyTheStop(mark);
  Reset();
  EXPECT_EQ(OutputsNow(S()) & kLamp, 0u) << "the lamp lit after the reset";
  // Through the next run.
  ASSERT_TRUE(S().OpenProgram("short.nc")) << S().OutputTail();
  EXPECT_TRUE(ShortRunWithoutTheLamp()) << std::hex << S().Card()->outputs;
}

TEST_F(Stop, SoftLimitLightsTheLampUntilTheReset) {
  ASSERT_TRUE(S().PutProgram("short.nc", kShortProgram));
  ASSERT_TRUE(S().PutProgram("limit.nc", kLimitProgram));
  ASSERT_TRUE(S().OpenProgram("limit.nc")) << S().OutputTail();
  const size_t mark = StartRun("limit.nc");
  ASSERT_TRUE(S().WaitRing("Soft limit", 20s, mark)) << S().OutputTail();
  EXPECT_TRUE(S().WaitCard([](const CardState& c) { return (c.outputs & kLamp) != 0; }, 5s))
      << "the lamp did not light: " << std::hex << S().Card()->outputs;
  // It stays lit while the stop stands, after the run has ended too.
  std::this_thread::sleep_for(2s);
  const std::optional<CardState> lit = S().CardNow();
  ASSERT_TRUE(lit);
  EXPECT_NE(lit->outputs & kLamp, 0u) << "the lamp went out before the reset";
  EXPECT_EQ(lit->outputs & (kSpindleCw | kSpindleCcw | kCoolant), 0u);
  Reset();
  EXPECT_TRUE(S().WaitCard([](const CardState& c) { return (c.outputs & kLamp) == 0; }, 5s))
      << "the lamp stays lit after the reset";
  ASSERT_TRUE(S().OpenProgram("short.nc")) << S().OutputTail();
  EXPECT_TRUE(ShortRunWithoutTheLamp()) << std::hex << S().Card()->outputs;
}

TEST_F(Stop, StopClosesTheToolCheckOfARunFromALine) {
  ASSERT_TRUE(S().PutProgram("check.nc", kToolCheckProgram));
  ASSERT_TRUE(S().OpenProgram("check.nc")) << S().OutputTail();
  const std::optional<CardState> before = S().WaitStill(300ms, 20s);
  ASSERT_TRUE(before);
  ASSERT_TRUE(S().Keys({pckey::kEsc, pckey::kEsc, kProduction, kStartMenu}));
  const size_t mark = S().RingMark();
  ASSERT_TRUE(TypeIntoInput(S(), kStartLine, "3"));
  ASSERT_TRUE(BoxShown()) << S().OutputTail();
  ASSERT_TRUE(S().Key(pckey::kEsc));
  EXPECT_TRUE(BoxShown(true, 1s)) << "Escape closed the box";
  ASSERT_TRUE(S().PanelPress(kPanelStop));
  EXPECT_TRUE(BoxShown(false, 5s)) << "the box stays";
  OnlyTheStop(mark);
  std::this_thread::sleep_for(1s);
  const std::optional<CardState> after = S().CardNow();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->pos, before->pos) << "a move after the stop";
  EXPECT_EQ(after->outputs & kStopOutputs, 0u) << std::hex << after->outputs;
  Reset();
}

}  // namespace

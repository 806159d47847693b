// Stop and hold wherever the operator stands: while a program runs, the
// panel's STOP and Left Ctrl stop it, and the panel's PAUSE and Backslash
// hold it, from the file manager, the parameters, the messages and the I/O
// ports as from the production screen; a macro started on the system
// screen stops there too. The operator goes back to the production screen
// only for the reset.
#include <fstream>

#include "tests/operator/operator_screen.h"

namespace {

using namespace opscreen;

// Line 3 runs 60 mm at 600 mm/min: six seconds with the spindle on, room to
// walk to another screen.
constexpr const char* kLong =
    "G90 G54 G1 X0 Y0 F3000\n"
    "M3 S1000\n"
    "G1 X60 F600\n"
    "G1 X0 F3000\n"
    "M30\n";
constexpr int32_t kG54X = -150 * kPulsesPerMm;  // params.txt 305
constexpr int32_t kLineEnd = kG54X + 60 * kPulsesPerMm;
constexpr uint32_t kSpindle = (1u << 0) | (1u << 1);  // outputs 1 and 2

// The user key 1's macro (/mnt/nand1-1/key-1.nc, parameter 210 = 0): five
// seconds of X plus.
constexpr const char* kMacro =
    "G91 G1 X50 F600\n"
    "G90\n";

// Panel keys of the shipped matrix panel.
constexpr int kPanelMain = 1, kPanelPorts = 25, kPanelMessages = 33, kPanelSystem = 41;
constexpr int kPanelPause = 23, kPanelStop = 73, kPanelUser1 = 54;

using Act = bool (*)(OperatorSession& s);

struct Place {
  const char* name;
  Act go;  // from the production screen
};
bool TitleAfterPanelKey(OperatorSession& s, int key, const std::string& screen) {
  return s.PanelPress(key) && s.WaitScreen(kTitleField, "operator_title_" + screen, 10s).empty();
}
const Place kFiles{"file manager", [](OperatorSession& s) { return KeyToScreen(s, pckey::kTab, "files"); }};
const Place kParams{"parameters", [](OperatorSession& s) {
                      return KeyToScreen(s, pckey::kTab, "files") && KeyToScreen(s, pckey::kTab, "parameters");
                    }};
const Place kMessages{"messages",
                      [](OperatorSession& s) { return TitleAfterPanelKey(s, kPanelMessages, "messages"); }};
const Place kPorts{"I/O ports", [](OperatorSession& s) { return TitleAfterPanelKey(s, kPanelPorts, "io_ports"); }};

struct Press {
  const char* name;
  Act press;
};
const Press kPanelStopKey{"panel STOP", [](OperatorSession& s) { return s.PanelPress(kPanelStop); }};
const Press kLeftCtrl{"Left Ctrl", [](OperatorSession& s) { return s.Key(pckey::kStop); }};
const Press kPanelPauseKey{"panel PAUSE", [](OperatorSession& s) { return s.PanelPress(kPanelPause); }};
const Press kBackslash{"Backslash", [](OperatorSession& s) { return s.Key(pckey::kPause); }};

class StopEverywhere : public OperatorScenario {
 protected:
  static void SetUpTestSuite() {
    StartSession({.prepare = [](const std::string& root) {
      std::ofstream(root + "/mnt/nand1-1/key-1.nc") << kMacro;
    }});
  }
  // Starts long.nc on the production screen and waits until line 3 is 5 mm
  // along (X there with the spindle that line 2 started: a stopped run
  // before it left the spindle off, however far along its X stood); the
  // ring mark before the start.
  static size_t StartLong() {
    static bool opened = false;
    if (!opened) {
      EXPECT_TRUE(S().PutProgram("long.nc", kLong));
      EXPECT_TRUE(opened = S().OpenProgram("long.nc")) << S().OutputTail();
    }
    const size_t mark = S().RingMark();
    EXPECT_TRUE(S().Key(pckey::kCycleStart));
    EXPECT_TRUE(S().WaitRing("long.nc started", 10s, mark)) << S().OutputTail();
    EXPECT_TRUE(S().WaitCard(
        [](const CardState& c) { return (c.outputs & kSpindle) != 0 && c.pos[0] >= kG54X + 5 * kPulsesPerMm; }, 15s))
        << S().OutputTail();
    return mark;
  }
  // The axes stand short of where the run was going; the state.
  static std::optional<CardState> StandsShort(int32_t goal) {
    const std::optional<CardState> still = S().WaitStill(500ms, 5s);
    EXPECT_TRUE(still) << "the axes still move";
    if (!still) return still;
    EXPECT_LT(still->pos[0], goal - kPulsesPerMm) << "the move ran to its end";
    EXPECT_GT(still->pos[0], goal - 60 * kPulsesPerMm) << "not on the move";
    std::this_thread::sleep_for(1s);
    const std::optional<CardState> later = S().CardNow();
    EXPECT_TRUE(later && later->pos == still->pos) << "an axis moved after it stood";
    return still;
  }
  // Back on the production screen, the stop key's reset: idle.
  static void BackAndReset() {
    ASSERT_TRUE(S().PanelPress(kPanelMain));
    ASSERT_EQ(S().WaitScreen(kTitleField, "operator_title_production", 10s), "");
    ASSERT_TRUE(S().Key(pckey::kStop));
    EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 5s), "") << S().OutputTail();
  }
};

TEST_F(StopEverywhere, EitherStopKeyStopsTheRunOnEveryScreen) {
  const struct {
    const Place& place;
    const Press& key;
  } cases[] = {
      {kFiles, kPanelStopKey},    {kParams, kLeftCtrl}, {kMessages, kPanelStopKey},
      {kMessages, kLeftCtrl},     {kPorts, kLeftCtrl},  {kPorts, kPanelStopKey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.place.name) + ", " + c.key.name);
    const size_t mark = StartLong();
    ASSERT_TRUE(c.place.go(S())) << S().OutputTail();
    ASSERT_TRUE(c.key.press(S()));
    EXPECT_TRUE(S().WaitRing("Stopped", 5s, mark)) << S().OutputTail();
    StandsShort(kLineEnd);
    EXPECT_TRUE(S().WaitCard([](const CardState& s) { return (s.outputs & kSpindle) == 0; }, 5s))
        << "the spindle runs on";
    EXPECT_FALSE(S().HasRing("long.nc run time", mark));
    BackAndReset();
  }
}

TEST_F(StopEverywhere, EitherHoldKeyHoldsTheRunOnEveryScreen) {
  const struct {
    const Place& place;
    const Press& key;
  } cases[] = {
      {kFiles, kBackslash},      {kParams, kPanelPauseKey}, {kMessages, kPanelPauseKey},
      {kMessages, kBackslash},   {kPorts, kBackslash},      {kPorts, kPanelPauseKey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.place.name) + ", " + c.key.name);
    const size_t mark = StartLong();
    ASSERT_TRUE(c.place.go(S())) << S().OutputTail();
    ASSERT_TRUE(c.key.press(S()));
    EXPECT_TRUE(S().WaitRing("long.nc paused", 10s, mark)) << S().OutputTail();
    StandsShort(kLineEnd);
    EXPECT_FALSE(S().HasRing("Stopped", mark)) << "a hold, not a stop";
    // The held run is stopped where the operator stands.
    ASSERT_TRUE(S().Key(pckey::kStop));
    EXPECT_TRUE(S().WaitRing("Stopped", 5s, mark)) << S().OutputTail();
    BackAndReset();
  }
}

TEST_F(StopEverywhere, AMacroStartedOnTheSystemScreenStopsThere) {
  ASSERT_TRUE(S().WaitStill(300ms, 10s));
  ASSERT_TRUE(S().PanelPress(kPanelSystem));
  ASSERT_EQ(S().WaitScreen(kTitleField, "operator_title_system", 10s), "") << S().OutputTail();
  const std::optional<CardState> before = S().CardNow();
  ASSERT_TRUE(before);
  const size_t mark = S().RingMark();
  ASSERT_TRUE(S().PanelPress(kPanelUser1));
  ASSERT_TRUE(S().WaitCard([&](const CardState& c) { return c.pos[0] >= before->pos[0] + 5 * kPulsesPerMm; }, 10s))
      << "the macro did not run\n" << S().OutputTail();
  ASSERT_TRUE(S().Key(pckey::kStop));
  EXPECT_TRUE(S().WaitRing("Stopped", 5s, mark)) << S().OutputTail();
  StandsShort(before->pos[0] + 50 * kPulsesPerMm);
  BackAndReset();
}

}  // namespace

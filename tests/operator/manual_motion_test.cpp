// Manual motion as the operator drives it, one after the other on one
// controller: the handwheel (mode key to Wheel, selector on X at x1, ten
// notches), a continuous jog held for a second, a held jog ended by the stop
// key, go-to-zero and homing from their softkey menus, and an MDI line typed
// and run on the MDI panel, then refused with its reason on a stopped machine.
// Each checks where the simulated card ends and that the machine is idle
// again and takes the next key.
#include <thread>

#include "tests/operator/operator_screen.h"
#include "tests/operator/operator_session.h"

namespace {

constexpr ScreenRect kModeField{0, 0, 90, 44};  // the status bar's machine-mode field
constexpr ScreenRect kRunField{92, 0, 90, 44};  // the status bar's run/alarm field
constexpr ScreenRect kMessageLine{0, 510, 1024, 44};  // the production screen's message line
// The captions of the production screen's right-hand fields (Feed % to Cut
// time): the focused one is drawn on blue.
constexpr ScreenRect kFieldCaptions{748, 48, 122, 410};

// Keypad keys (ui/key_maps.cpp): 5 cycles the jog mode, 6 jogs X plus.
constexpr int kJogMode = 76;
constexpr int kJogXPlus = 77;
constexpr int kHomingMenu = 68;  // F10
// Panel keys of the matrix panel: the production screen with softkey menu
// 1, and the softkey page key.
constexpr int kPanelMain = 1;
constexpr int kPanelSoftPage = 72;

// params.txt: 172 = 0.04 gives 0.01 mm per notch at x1, 10 pulses.
constexpr int32_t kNotch = 10;
// The G54 zero (params.txt 305-307), where gotozero.nc and fndzero.nc end.
constexpr std::array<int32_t, 3> kG54{-150 * kPulsesPerMm, -100 * kPulsesPerMm, -60 * kPulsesPerMm};

class ManualMotion : public OperatorScenario {
 protected:
  // The card at rest for 300 ms of its time.
  static std::optional<CardState> Still() { return S().WaitStill(300ms, 30s); }
  static bool AtG54(const CardState& c) { return c.pos[0] == kG54[0] && c.pos[1] == kG54[1] && c.pos[2] == kG54[2]; }
};

TEST_F(ManualMotion, HandwheelMovesXByItsNotchesAndLeavesTheMachineIdle) {
  const std::optional<CardState> start = Still();
  ASSERT_TRUE(start);
  ASSERT_TRUE(S().Keys({kJogMode, kJogMode}));  // continuous, step, wheel
  ASSERT_EQ(S().WaitScreen(kModeField, "operator_mode_wheel", 5s), "");
  const std::optional<KitImage> captions = S().Screen(kFieldCaptions);
  ASSERT_TRUE(captions);
  ASSERT_TRUE(S().Selector(1, 0));  // X, x1
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(S().Wheel(1));
  const std::optional<CardState> moved =
      S().WaitCard([&](const CardState& c) { return c.pos[0] == start->pos[0] + 10 * kNotch; }, 10s);
  ASSERT_TRUE(moved) << "X did not follow the wheel: " << (S().Card() ? S().Card()->pos[0] - start->pos[0] : 0)
                     << " pulses\n"
                     << S().OutputTail();
  const std::optional<CardState> end = Still();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->pos[0], start->pos[0] + 10 * kNotch);
  EXPECT_EQ(end->pos[1], start->pos[1]);
  EXPECT_EQ(end->pos[2], start->pos[2]);
  EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 5s), "");
  // The wheel moved X alone: the focus of the screen's fields stayed.
  const std::optional<KitImage> after = S().Screen(kFieldCaptions);
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->px == captions->px) << "the wheel walked the production screen's focus";
  // The machine takes the next key: the mode key leaves the wheel, with the
  // selector still on X.
  ASSERT_TRUE(S().Key(kJogMode));
  EXPECT_EQ(S().WaitScreen(kModeField, "operator_mode_jog", 5s), "");
  // Back to the wheel by the mode key; the selector's AXIS OFF leaves it
  // for the jog by itself, since the wheel then moves no axis.
  ASSERT_TRUE(S().Keys({kJogMode, kJogMode}));
  ASSERT_EQ(S().WaitScreen(kModeField, "operator_mode_wheel", 5s), "");
  ASSERT_TRUE(S().Selector(0, 0));
  EXPECT_EQ(S().WaitScreen(kModeField, "operator_mode_jog", 5s), "") << "the mode stays Wheel after AXIS OFF";
}

TEST_F(ManualMotion, JogXPlusHeldForASecondStopsAtTheRelease) {
  ASSERT_EQ(S().WaitScreen(kModeField, "operator_mode_jog", 5s), "");
  const std::optional<CardState> start = Still();
  ASSERT_TRUE(start);
  ASSERT_TRUE(S().KeyDown(kJogXPlus));
  const std::optional<CardState> going =
      S().WaitCard([&](const CardState& c) { return c.pos[0] > start->pos[0]; }, 5s);
  std::this_thread::sleep_for(1s);  // the operator holds the key
  ASSERT_TRUE(S().KeyUp(kJogXPlus));
  ASSERT_TRUE(going) << "X did not start\n" << S().OutputTail();
  const std::optional<CardState> end = Still();
  ASSERT_TRUE(end) << "X did not stop after the release";
  const int32_t moved = end->pos[0] - start->pos[0];
  // Jog speeds 600 or 3000 mm/min (params.txt 45, 40): 10 to 50 mm in the
  // second held, plus the key's travel and the ramps; far below the 300 mm
  // to the soft limit.
  EXPECT_GT(moved, 5 * kPulsesPerMm);
  EXPECT_LT(moved, 80 * kPulsesPerMm);
  EXPECT_EQ(end->pos[1], start->pos[1]);
  EXPECT_EQ(end->pos[2], start->pos[2]);
  EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 5s), "");
}

TEST_F(ManualMotion, StopKeyEndsAJogStillHeldAndTheResetDoesNotRestartIt) {
  ASSERT_EQ(S().WaitScreen(kModeField, "operator_mode_jog", 5s), "");
  const std::optional<CardState> start = Still();
  ASSERT_TRUE(start);
  const size_t mark = S().RingMark();
  ASSERT_TRUE(S().KeyDown(kJogXPlus));
  const std::optional<CardState> going =
      S().WaitCard([&](const CardState& c) { return c.pos[0] > start->pos[0] + 2 * kPulsesPerMm; }, 5s);
  ASSERT_TRUE(S().Key(pckey::kStop));  // the jog key stays down
  const std::optional<CardState> stopped = Still();
  ASSERT_TRUE(going) << "X did not start\n" << S().OutputTail();
  ASSERT_TRUE(stopped) << "X did not stop";
  EXPECT_TRUE(S().WaitRing("Stopped", 5s, mark)) << S().OutputTail();
  ASSERT_TRUE(S().Key(pckey::kStop));  // the reset gives the feed back
  EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 5s), "");
  std::this_thread::sleep_for(1s);  // the operator still holds the jog key
  const std::optional<CardState> now = S().CardNow();
  ASSERT_TRUE(now);
  EXPECT_EQ(now->pos, stopped->pos) << "the stopped jog went on after the reset";
  ASSERT_TRUE(S().KeyUp(kJogXPlus));
  ASSERT_TRUE(Still());
}

TEST_F(ManualMotion, GoToZeroFromItsMenuReachesTheWorkZero) {
  const std::optional<CardState> start = Still();
  ASSERT_TRUE(start);
  ASSERT_FALSE(AtG54(*start));
  const size_t mark = S().RingMark();
  // Production softkey: menu 1; Go to zero: menu 12 (on an idle machine);
  // its sixth key: all axes.
  ASSERT_TRUE(opscreen::ProductionMenu(S()));
  ASSERT_TRUE(opscreen::WaitIdle(S()));
  ASSERT_TRUE(opscreen::KeyToMenu(S(), pckey::kF3, "go_zero"));
  ASSERT_TRUE(S().Key(pckey::kF6));
  EXPECT_TRUE(S().WaitRing("Going to the work zero", 10s, mark)) << S().OutputTail();
  const std::optional<CardState> end = S().WaitCard(AtG54, 60s);
  ASSERT_TRUE(end) << "the card did not reach the G54 zero\n" << S().OutputTail();
  ASSERT_TRUE(Still());
  EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 10s), "");
}

TEST_F(ManualMotion, HomingFromItsMenuRunsTheHomingProgram) {
  // Away from the zero first: a short jog.
  const std::optional<CardState> start = Still();
  ASSERT_TRUE(start);
  ASSERT_TRUE(S().KeyDown(kJogXPlus));
  const std::optional<CardState> away =
      S().WaitCard([&](const CardState& c) { return c.pos[0] > start->pos[0] + kPulsesPerMm; }, 5s);
  ASSERT_TRUE(S().KeyUp(kJogXPlus));
  ASSERT_TRUE(away);
  ASSERT_TRUE(Still());
  const size_t mark = S().RingMark();
  ASSERT_TRUE(opscreen::WaitIdle(S()));
  ASSERT_TRUE(opscreen::KeyToMenu(S(), kHomingMenu, "homing"));  // homing menu 13
  ASSERT_TRUE(S().Key(pckey::kF6));  // all axes
  EXPECT_TRUE(S().WaitRing("All axes homed", 10s, mark)) << S().OutputTail();
  const std::optional<CardState> end = S().WaitCard(AtG54, 60s);
  ASSERT_TRUE(end) << "the homing program did not bring the axes to its zero\n" << S().OutputTail();
  ASSERT_TRUE(Still());
  EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 10s), "");
}

TEST_F(ManualMotion, MdiLineFromTheMdiPanelMovesX) {
  ASSERT_TRUE(Still());
  // Menu 1, its second page, MDI: menu 20 with MDI line 1 in focus, which
  // gets "g0 x10". The key thread maps a key by the pop-up open when it
  // takes the key: the letters wait until the text input shows, F1 until
  // it is gone.
  ASSERT_EQ(opscreen::KeepMdiLineG0X10(S(), kPanelMain, kPanelSoftPage), "") << S().OutputTail();
  const size_t mark = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kF1));  // MDI 1 runs line 1
  EXPECT_TRUE(S().WaitRing("MDI line started", 10s, mark)) << S().OutputTail();
  const std::optional<CardState> end = S().WaitCard(
      [](const CardState& c) { return c.pos[0] == kG54[0] + 10 * kPulsesPerMm && !c.Running(); }, 30s);
  ASSERT_TRUE(end) << "X did not go to G54 X10\n" << S().OutputTail();
  const std::optional<CardState> still = Still();
  ASSERT_TRUE(still);
  EXPECT_EQ(still->pos[0], kG54[0] + 10 * kPulsesPerMm);
  EXPECT_EQ(still->pos[1], kG54[1]);
  EXPECT_EQ(still->pos[2], kG54[2]);
  EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 10s), "");
}

// The MDI panel still shows, line 1 holding "g0 x10": on a stopped machine
// its key runs nothing and the message line says why.
TEST_F(ManualMotion, StoppedMachineRefusesTheMdiLineAndSaysWhy) {
  const std::optional<CardState> start = Still();
  ASSERT_TRUE(start);
  size_t mark = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kStop));
  ASSERT_TRUE(S().WaitRing("Stopped", 5s, mark)) << S().OutputTail();
  mark = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kF1));  // MDI 1
  EXPECT_TRUE(S().WaitRing("Stopped: not started", 10s, mark)) << S().OutputTail();
  EXPECT_EQ(S().WaitScreen(kMessageLine, "operator_message_refused_stopped", 5s), "");
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(S().HasRing("MDI line started", mark));
  const std::optional<CardState> after = S().CardNow();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->pos, start->pos);
  ASSERT_TRUE(S().Key(pckey::kStop));  // the reset
  EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 5s), "");
}

}  // namespace

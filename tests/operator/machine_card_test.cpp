// The shipped machine protects itself, on one controller one after the
// other: a stopped machine refuses go-to-zero, homing and cycle start with their
// reason on the message line instead of saying it started or saying
// nothing; the stop switches the spindle and coolant outputs off; a run
// over the soft limit stops on the limit with alarm 203, shown as an alarm
// until the reset, and a jog held towards it ends on it without one; a controller
// killed and restarted by the watchdog finds the card's position as it was
// (the card outlives the process), and after a supply failure the start-up
// restores it from the EEPROM, as it does when the card's kept counters are
// damaged (named in the message list); those positions are no place the
// machine stands, so no program moves it until it is homed.
#include <filesystem>
#include <fstream>

#include "tests/operator/operator_screen.h"
#include "tests/support/wait_until.h"

namespace {

using namespace opscreen;

// Outputs of the shipped settings (params.txt 715, 718, 730): bit n-1 = output n.
constexpr uint32_t kSpindleCw = 1u << 0;
constexpr uint32_t kSpindleCcw = 1u << 1;
constexpr uint32_t kCoolant = 1u << 2;
constexpr int32_t kLimitXPlus = 300 * kPulsesPerMm;  // params.txt 166
constexpr int kJogXPlus = 77;  // keypad 6 (ui/key_maps.cpp)
constexpr int kHomingMenu = 68;  // F10
// Panel keys of the matrix panel: the production screen with softkey menu
// 1, and the softkey page key.
constexpr int kPanelMain = 1;
constexpr int kPanelSoftPage = 72;
// The G54 zero (params.txt 305-307), where fndzero.nc ends.
constexpr std::array<int32_t, 3> kG54{-150 * kPulsesPerMm, -100 * kPulsesPerMm, -60 * kPulsesPerMm};
// The production screen's program listing.
constexpr ScreenRect kListing{0, 306, 744, 200};
// The production screen's actual spindle speed (the programmed S stays beside it).
constexpr ScreenRect kSpindleActual{850, 222, 95, 30};

// Spindle and coolant on, then 40 mm of feed (four seconds).
constexpr const char* kSpindleProgram =
    "M3 S8000\n"
    "M8\n"
    "G91 G1 X40 F600\n"
    "G90\n"
    "M30\n";
// The move over the limit is line 2: the alarm names it and the listing
// stays there.
constexpr const char* kOverLimitProgram =
    "G91\n"
    "G1 X99999 F6000\n"
    "G90\n"
    "M30\n";
constexpr const char* kBackProgram =
    "G91 G1 X-5 F3000\n"
    "G90\n"
    "M30\n";

class MachineCard : public OperatorScenario {
 protected:
  static std::optional<CardState> Still() { return S().WaitStill(300ms, 30s); }
  // The outputs as a look made now shows them (the state file may still
  // hold a look from before the key that changed them).
  static uint32_t Outputs() {
    const std::optional<CardState> c = S().CardNow();
    return c ? c->outputs : 0xFFFFFFFFu;
  }
  static bool PositionsSaved() { return PowerFailPositionsSaved(S()); }
  // The EEPROM's X position in pulses (3 axes: byte 4), as the power-fail
  // handler last saved it.
  static int32_t EepromX() {
    std::ifstream in(S().Path("/sys/devices/platform/mxs-i2c.0/i2c-0/0-0050/eeprom"), std::ios::binary);
    int32_t x = 0;
    in.seekg(4);
    in.read(reinterpret_cast<char*>(&x), sizeof x);
    return x;
  }
  // Runs a program of "/local" by keys and waits for its end line (callers
  // wrap it in ASSERT_NO_FATAL_FAILURE).
  static void RunToEnd(const std::string& name) {
    ASSERT_TRUE(S().OpenProgram(name)) << S().OutputTail();
    const size_t mark = S().RingMark();
    ASSERT_TRUE(S().Key(pckey::kCycleStart));
    ASSERT_TRUE(S().WaitRing(name + " started", 10s, mark)) << S().OutputTail();
    ASSERT_TRUE(S().WaitRing(name + " run time", 30s, mark)) << S().OutputTail();
  }
  // Homing by keys (menu 13 by F10, all axes): the sample homing program
  // ends on the G54 zero (callers wrap it in ASSERT_NO_FATAL_FAILURE).
  static void HomeAll() {
    const size_t mark = S().RingMark();
    ASSERT_TRUE(WaitIdle(S()));
    ASSERT_TRUE(KeyToMenu(S(), kHomingMenu, "homing"));
    ASSERT_TRUE(S().Key(pckey::kF6));
    ASSERT_TRUE(S().WaitRing("All axes homed", 10s, mark)) << S().OutputTail();
    const std::optional<CardState> end = S().WaitCard(
        [](const CardState& c) { return c.pos[0] == kG54[0] && c.pos[1] == kG54[1] && c.pos[2] == kG54[2]; }, 60s);
    ASSERT_TRUE(end) << "the homing program did not bring the axes to its zero\n" << S().OutputTail();
    ASSERT_TRUE(Still());
    ASSERT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 10s), "");
    ASSERT_TRUE(S().Key(pckey::kEsc));
  }
};

TEST_F(MachineCard, StoppedMachineRefusesGoToZeroHomingAndCycleStartWithTheirReason) {
  const std::optional<CardState> start = Still();
  ASSERT_TRUE(start);
  size_t mark = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kStop));  // no run: the stop stands until the reset
  ASSERT_TRUE(S().WaitRing("Stopped", 5s, mark)) << S().OutputTail();
  mark = S().RingMark();
  // Production softkey: menu 1; Go to zero: menu 12; its sixth key: all axes.
  ASSERT_TRUE(ProductionMenu(S()));
  ASSERT_TRUE(KeyToMenu(S(), pckey::kF3, "go_zero"));
  ASSERT_TRUE(S().Key(pckey::kF6));
  EXPECT_TRUE(S().WaitRing("Stopped: not started", 10s, mark)) << S().OutputTail();
  EXPECT_FALSE(S().HasRing("Going to the work zero", mark));
  // The reason is where the operator looks: the production screen's message line.
  EXPECT_EQ(S().WaitScreen(kMessageLine, "operator_message_refused_stopped", 5s), "");
  const std::optional<CardState> after = S().CardNow();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->pos, start->pos);
  ASSERT_TRUE(S().Key(pckey::kStop));  // the reset
  EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 5s), "");
  // The reason goes with the stop it explained.
  EXPECT_EQ(S().WaitScreen(kMessageLine, "operator_message_empty", 5s), "");

  // Homing (its menu 13 by F10, all axes) is refused the same way.
  mark = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kStop));
  ASSERT_TRUE(S().WaitRing("Stopped", 5s, mark)) << S().OutputTail();
  mark = S().RingMark();
  ASSERT_TRUE(KeyToMenu(S(), kHomingMenu, "homing"));
  ASSERT_TRUE(S().Key(pckey::kF6));
  EXPECT_TRUE(S().WaitRing("Stopped: not started", 10s, mark)) << S().OutputTail();
  EXPECT_EQ(S().WaitScreen(kMessageLine, "operator_message_refused_stopped", 5s), "");
  EXPECT_FALSE(S().HasRing("homed", mark));
  const std::optional<CardState> unhomed = S().CardNow();
  ASSERT_TRUE(unhomed);
  EXPECT_EQ(unhomed->pos, start->pos);
  ASSERT_TRUE(S().Key(pckey::kStop));  // the reset
  EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 5s), "");
  ASSERT_TRUE(S().Key(pckey::kEsc));

  // Cycle start on a stopped machine is refused with the same reason, not
  // in silence.
  mark = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kStop));
  ASSERT_TRUE(S().WaitRing("Stopped", 5s, mark)) << S().OutputTail();
  EXPECT_EQ(S().WaitScreen(kMessageLine, "operator_message_stopped", 5s), "") << "the stop shows nowhere";
  mark = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kCycleStart));
  EXPECT_TRUE(S().WaitRing("Stopped: not started", 10s, mark)) << "refused in silence\n" << S().OutputTail();
  EXPECT_EQ(S().WaitScreen(kMessageLine, "operator_message_refused_stopped", 5s), "");
  const std::optional<CardState> refused = S().CardNow();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->pos, start->pos);
  ASSERT_TRUE(S().Key(pckey::kStop));  // the reset
  EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 5s), "");
}

TEST_F(MachineCard, StopSwitchesSpindleAndCoolantOff) {
  ASSERT_TRUE(S().PutProgram("spindle.nc", kSpindleProgram));
  ASSERT_TRUE(S().OpenProgram("spindle.nc")) << S().OutputTail();
  const std::optional<CardState> start = Still();
  ASSERT_TRUE(start);
  const size_t mark = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kCycleStart));
  ASSERT_TRUE(S().WaitRing("spindle.nc started", 10s, mark)) << S().OutputTail();
  const auto lit = S().WaitCard(
      [&](const CardState& c) {
        return (c.outputs & (kSpindleCw | kCoolant)) == (kSpindleCw | kCoolant) && c.pos[0] > start->pos[0];
      },
      20s);
  ASSERT_TRUE(lit) << "spindle and coolant did not come on with the move\n" << S().OutputTail();
  ASSERT_TRUE(S().Key(pckey::kStop));
  const auto off =
      S().WaitCard([](const CardState& c) { return (c.outputs & (kSpindleCw | kSpindleCcw | kCoolant)) == 0; }, 10s);
  EXPECT_TRUE(off) << "outputs " << Outputs() << "\n" << S().OutputTail();
  ASSERT_TRUE(S().WaitRing("Stopped", 5s, mark)) << S().OutputTail();
  ASSERT_TRUE(Still());
  ASSERT_TRUE(S().Key(pckey::kStop));  // the reset leaves them off
  EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 5s), "");
  EXPECT_EQ(Outputs() & (kSpindleCw | kSpindleCcw | kCoolant), 0u);
  EXPECT_EQ(S().WaitScreen(kSpindleActual, "operator_spindle_stopped", 5s), "");
}

TEST_F(MachineCard, RunOverTheSoftLimitStopsOnItWithAlarm203) {
  ASSERT_TRUE(S().PutProgram("over.nc", kOverLimitProgram));
  ASSERT_TRUE(S().OpenProgram("over.nc")) << S().OutputTail();
  size_t mark = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kCycleStart));
  ASSERT_TRUE(S().WaitRing("over.nc started", 10s, mark)) << S().OutputTail();
  EXPECT_TRUE(S().WaitRing("X+:Soft limit:L2[G1 X99999 F6000]", 30s, mark)) << S().OutputTail();
  const std::optional<CardState> at = S().WaitCard([](const CardState& c) { return !c.Running(); }, 10s);
  ASSERT_TRUE(at);
  const std::optional<CardState> limit = Still();
  ASSERT_TRUE(limit);
  EXPECT_EQ(limit->pos[0], kLimitXPlus) << "X stands on its limit";
  EXPECT_FALSE(S().HasRing("over.nc run time", mark)) << "the run does not pass for a finished one";
  // It looks like the alarm it is until the reset, also once the card's
  // stop it set stands on its own (the limit's own alarm clears itself):
  // its number, text, axis and the line that ran into the limit, and the
  // listing at that line.
  for (int look = 0; look < 2; ++look) {
    SCOPED_TRACE(look == 0 ? "at the stop" : "two seconds later");
    EXPECT_EQ(WaitBlink(S(), kRunField, "operator_run_field_alarm", "operator_run_field_alarm_blank", 10s), "");
    EXPECT_EQ(S().WaitScreen(kMessageLine, "operator_message_soft_limit", 5s), "");
    EXPECT_EQ(S().WaitScreen(kListing, "operator_listing_soft_limit_line_2", 5s), "");
    std::this_thread::sleep_for(2s);
  }
  ASSERT_TRUE(S().Key(pckey::kStop));  // the reset
  EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 5s), "");
  // The machine runs again, away from the limit. The end line comes once
  // the card has made the move: the first look after it finds X there.
  ASSERT_TRUE(S().PutProgram("back.nc", kBackProgram));
  ASSERT_NO_FATAL_FAILURE(RunToEnd("back.nc"));
  const std::optional<CardState> back = S().CardNow();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pos[0], kLimitXPlus - 5 * kPulsesPerMm) << "the end line came before the move";
  EXPECT_EQ(back->fifo, 0u) << "the end line came with records still in the card";
}

TEST_F(MachineCard, JogHeldTowardsTheSoftLimitStopsOnItWithoutAnAlarm) {
  const std::optional<CardState> start = Still();
  ASSERT_TRUE(start);
  ASSERT_LT(start->pos[0], kLimitXPlus);
  const size_t mark = S().RingMark();
  ASSERT_TRUE(S().KeyDown(kJogXPlus));
  const auto at = S().WaitCard([](const CardState& c) { return c.pos[0] == kLimitXPlus; }, 15s);
  std::this_thread::sleep_for(1s);  // the operator still holds the key
  ASSERT_TRUE(S().KeyUp(kJogXPlus));
  ASSERT_TRUE(at) << "X " << (S().Card() ? S().Card()->pos[0] : 0) << "\n" << S().OutputTail();
  const std::optional<CardState> end = Still();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->pos[0], kLimitXPlus);
  EXPECT_FALSE(S().HasRing("Soft limit", mark)) << "the jog ends on the limit itself";
  EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 5s), "");
}

TEST_F(MachineCard, KilledControllerFindsThePositionAsItWasAndASupplyFailureGoesByTheEeprom) {
  const std::optional<CardState> before = Still();
  ASSERT_TRUE(before);
  ASSERT_NE(before->pos[0], 0) << "the earlier scenarios leave X off the machine zero";
  const int starts = S().ControllerStarts();
  size_t mark = S().RingMark();
  ASSERT_TRUE(S().KillController());
  ASSERT_TRUE(S().WaitRing("Power failures: 0", 30s, mark)) << "no restart\n" << S().OutputTail();
  EXPECT_EQ(S().ControllerStarts(), starts + 1);
  // The new process's card: its time went on, its counters are kept.
  const std::optional<CardState> kept = S().WaitCard([&](const CardState& c) { return c.timeUs > before->timeUs; }, 10s);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->pos, before->pos);
  // The controller works from there: 5 mm further back.
  ASSERT_NO_FATAL_FAILURE(RunToEnd("back.nc"));
  const std::optional<CardState> moved = S().CardNow();
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->pos[0], before->pos[0] - 5 * kPulsesPerMm);

  // A supply failure: the controller saves the positions, the card loses them.
  ASSERT_TRUE(S().SupplyFails());
  ASSERT_TRUE(Test_WaitUntil(PositionsSaved, 5s)) << "the power-fail handler saved no positions\n" << S().OutputTail();
  mark = S().RingMark();
  ASSERT_TRUE(S().KillController());  // the board goes dark
  ASSERT_TRUE(S().WaitRing("Power failures: 1", 30s, mark)) << "no restart\n" << S().OutputTail();
  const std::optional<CardState> restored =
      S().WaitCard([&](const CardState& c) { return c.pos == moved->pos; }, 10s);
  EXPECT_TRUE(restored) << "X " << (S().Card() ? S().Card()->pos[0] : 0) << "\n" << S().OutputTail();
  EXPECT_FALSE(PositionsSaved()) << "the start-up clears the marker";
}

// Counters nobody can vouch for after a kill (the kept file cut short,
// holding a position far off the travel, or a folder in its place) are not
// the machine's position: the start-up names the file and why, and takes
// the positions from the EEPROM, as after a supply failure. The card keeps
// the file for the controller's whole life: cut under it, it is written
// whole again, and the controller goes on.
TEST_F(MachineCard, DamagedKeptCountersAreNamedAndThePositionsComeFromTheEeprom) {
  const std::string kept = S().Path("/sim/card.kept");
  // Cut to nothing while the controller runs: no SIGBUS, and the file is
  // whole again at the next copy.
  const int startsBefore = S().ControllerStarts();
  std::filesystem::resize_file(kept, 0);
  RunToEnd("back.nc");
  EXPECT_EQ(S().ControllerStarts(), startsBefore);
  EXPECT_TRUE(Test_WaitUntil([&] { return std::filesystem::file_size(kept) == 48; }, 5s));

  const struct {
    const char* name;
    void (*damage)(const std::string& file);
    std::string says;
  } cases[] = {
      {"cut short", [](const std::string& f) { std::filesystem::resize_file(f, 12); },
       "sim/card.kept: 12 bytes, not 48: positions taken from the EEPROM (X"},
      {"far off the travel",
       [](const std::string& f) {
         std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
         const int32_t x = 1000000000;  // 1,000 m
         io.seekp(24);                  // the first position counter
         io.write(reinterpret_cast<const char*>(&x), sizeof x);
       },
       "sim/card.kept: X1000000.000 not in -300.000..300.000: positions taken from the EEPROM (X"},
      {"a folder in its place",
       [](const std::string& f) {
         std::filesystem::remove(f);
         std::filesystem::create_directories(f + "/x");
       },
       "sim/card.kept: a folder, not a file: positions taken from the EEPROM (X"},
  };
  const int32_t eepromX = EepromX();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunToEnd("back.nc");  // the machine stands elsewhere than the EEPROM says
    const std::optional<CardState> before = Still();
    ASSERT_TRUE(before);
    ASSERT_NE(before->pos[0], eepromX);
    const size_t mark = S().RingMark();
    ASSERT_TRUE(S().KillController());
    c.damage(kept);
    const std::optional<std::string> line = S().WaitRing(c.says, 30s, mark);
    EXPECT_TRUE(line) << S().OutputTail();
    const std::optional<CardState> after = S().WaitCard([&](const CardState& s) { return s.pos[0] == eepromX; }, 10s);
    EXPECT_TRUE(after) << "X " << (S().Card() ? S().Card()->pos[0] : 0) << ", the EEPROM's " << eepromX << "\n"
                       << S().OutputTail();
    char at[32];
    std::snprintf(at, sizeof at, "(X%.3f ", static_cast<double>(eepromX) / kPulsesPerMm);
    if (line) {
      EXPECT_NE(line->find(at), std::string::npos) << *line;
    }
    ASSERT_NO_FATAL_FAILURE(HomeAll());  // the next case's run needs a known position
  }
  std::filesystem::remove_all(kept);  // the folder: a regular file again at the next start
}

}  // namespace

// After damaged counters the position the screens show is the last power
// failure's, not where the machine stands: the message line says so, and
// cycle start, go to zero, the MDI line and a resume move nothing and say
// why, while a jog (the operator's own move, relative to wherever the
// machine is) still moves. Homing makes the position known again, and the program runs.
TEST_F(MachineCard, DamagedCountersNeedHomingBeforeAProgramMoves) {
  ASSERT_NO_FATAL_FAILURE(RunToEnd("back.nc"));
  const int32_t eepromX = EepromX();
  const std::optional<CardState> stood = Still();
  ASSERT_TRUE(stood);
  ASSERT_NE(stood->pos[0], eepromX);
  size_t mark = S().RingMark();
  ASSERT_TRUE(S().KillController());
  {  // twelve bytes, whether or not the last start made the file anew
    std::ofstream cut(S().Path("/sim/card.kept"), std::ios::binary | std::ios::trunc);
    cut << "twelve bytes";
  }
  ASSERT_TRUE(S().WaitRing("Position of X Y Z not known", 30s, mark)) << S().OutputTail();
  ASSERT_TRUE(S().WaitCard([&](const CardState& c) { return c.pos[0] == eepromX; }, 10s)) << S().OutputTail();
  EXPECT_EQ(S().WaitScreen(kMessageLine, "operator_message_position_unknown", 10s), "");
  const std::optional<CardState> start = Still();
  ASSERT_TRUE(start);

  ASSERT_TRUE(S().OpenProgram("back.nc")) << S().OutputTail();
  const size_t refusals = S().RingMark();
  mark = refusals;
  ASSERT_TRUE(S().Key(pckey::kCycleStart));
  EXPECT_TRUE(S().WaitRing("Not started: the position is not known", 10s, mark)) << S().OutputTail();
  // Production softkey: menu 1; Go to zero: menu 12; its sixth key: all axes.
  mark = S().RingMark();
  ASSERT_TRUE(ProductionMenu(S()));
  ASSERT_TRUE(KeyToMenu(S(), pckey::kF3, "go_zero"));
  ASSERT_TRUE(S().Key(pckey::kF6));
  EXPECT_TRUE(S().WaitRing("Not started: the position is not known", 10s, mark)) << S().OutputTail();
  // Menu 1, its second page, MDI: line 1 gets "g0 x10", and MDI 1 runs it.
  ASSERT_EQ(KeepMdiLineG0X10(S(), kPanelMain, kPanelSoftPage), "") << S().OutputTail();
  mark = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kF1));
  EXPECT_TRUE(S().WaitRing("Not started: the position is not known", 10s, mark)) << S().OutputTail();
  // Resume 1 of the start-line page (menu 0's Production, Start line):
  // refused before its lift, not "nothing to resume".
  ASSERT_TRUE(ProductionMenu(S()));
  ASSERT_TRUE(KeyToMenu(S(), pckey::kF6, "start_line"));
  mark = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kF2));
  EXPECT_TRUE(S().WaitRing("Not started: the position is not known", 10s, mark)) << S().OutputTail();
  ASSERT_TRUE(EscapeToMenu0(S()));
  std::this_thread::sleep_for(1s);
  const std::optional<CardState> refused = S().CardNow();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->pos, start->pos) << "a refused request moved the machine";
  EXPECT_FALSE(S().HasRing("back.nc started", refusals));
  EXPECT_FALSE(S().HasRing("MDI line started", refusals));
  EXPECT_FALSE(S().HasRing("Going to the work zero", refusals));
  EXPECT_FALSE(S().HasRing("resumed", refusals));
  ASSERT_TRUE(S().PanelPress(kPanelMain));

  ASSERT_TRUE(S().KeyDown(kJogXPlus));
  const auto jogged = S().WaitCard([&](const CardState& c) { return c.pos[0] > start->pos[0]; }, 5s);
  ASSERT_TRUE(S().KeyUp(kJogXPlus));
  EXPECT_TRUE(jogged) << "the jog did not move X\n" << S().OutputTail();
  ASSERT_TRUE(Still());

  ASSERT_NO_FATAL_FAILURE(HomeAll());
  EXPECT_EQ(S().WaitScreen(kMessageLine, "operator_message_empty", 5s), "");
  ASSERT_NO_FATAL_FAILURE(RunToEnd("back.nc"));
  const std::optional<CardState> ran = S().CardNow();
  ASSERT_TRUE(ran);
  EXPECT_EQ(ran->pos[0], kG54[0] - 5 * kPulsesPerMm);
}

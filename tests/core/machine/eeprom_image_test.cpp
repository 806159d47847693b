// EEPROM image users against an in-memory part: the layout as the start-up
// load reads it, a blank part and the factory passwords, the power-fail
// breakpoint that becomes ".break0", and the saver's slot protocol (also when
// a pass is cut off).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/control/control_loop.h"
#include "core/control/status_poll.h"
#include "core/machine/text_numbers.h"
#include "core/machine/alarm.h"
#include "core/machine/eeprom.h"
#include "core/machine/eeprom_image.h"
#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_table.h"
#include "core/machine/run_log.h"
#include "interp/parse/lang_texts.h"
#include "interp/run/breakpoints.h"
#include "platform/clock.h"
#include "platform/shell.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_axis_regs.h"
#include "tests/fakes/fake_eeprom.h"
#include "tests/fakes/fake_factory_passwords.h"
#include "tests/fakes/fake_motion_device.h"
#include "tests/fakes/fake_plan_para.h"
#include "tests/fakes/virtual_clock.h"
#include "tests/support/sandbox.h"

namespace {

char gPowerFailText[] = "Power fail: %s line %d";

void Put32(int offset, uint32_t v) { std::memcpy(gFakeEeprom.data() + offset, &v, 4); }
uint32_t Get32(const std::array<uint8_t, 1024>& image, int offset) {
  uint32_t v = 0;
  std::memcpy(&v, image.data() + offset, 4);
  return v;
}
uint32_t Get32(int offset) { return Get32(gFakeEeprom, offset); }

BlockState BlockAtLine(int32_t line) {
  BlockState s{};
  s.prevG.fill(-1);
  s.prevG[2] = 17;
  s.line = line;
  s.offset = 100 * line;
  return s;
}

void PutRecord(int offset, int32_t line) {
  BreakRecord r;
  Break_BuildRecord(BlockAtLine(line), r);
  std::memcpy(gFakeEeprom.data() + offset, &r, sizeof r);
}

class EepromImageTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    FakeEeprom_Reset(0xFF);
    FakeCalls_Reset();
    for (auto& r : gParamTable) r.value = 0.0;
    gAxisCount = 3;
    std::memset(gAccessPasswords, 0, sizeof gAccessPasswords);
    gProgramPath[0] = '\0';
    gStopLine = 0;
    gLastRunSeconds = 0;
    gRunSeconds = 0;
    gProgramRunning = 0;
    gAuxRun = 0;
    gExecNodeCount = 0;
    for (auto& w : gAxisStatusA) w = 0;
    {
      std::lock_guard lock(gSnapshotMutex);
      gExecSnapshot = SegmentNode{};
      gExecSnapshotRun = 0;
    }
    gEepromByteProbe = nullptr;
    gLangTexts[104].text = gPowerFailText;
  }
  void TearDown() override {
    gEepromByteProbe = nullptr;
    gLangTexts[104].text = nullptr;
    SandboxTest::TearDown();
  }

  static std::vector<std::string> Messages() {
    std::array<MsgEntry, MSG_RING_SIZE> ring{};
    const int n = Msg_Snapshot(ring);
    std::vector<std::string> out;
    for (int i = std::max(0, n - MSG_RING_SIZE); i < n; ++i) out.emplace_back(ring[static_cast<size_t>(i % MSG_RING_SIZE)].text);
    return out;
  }

  // The control loop follows a block of the run under way.
  static void Snapshot(int32_t line, int32_t seq) {
    std::lock_guard lock(gSnapshotMutex);
    gExecSnapshot.block = BlockAtLine(line);
    gExecSnapshot.seq = seq;
    gExecSnapshotRun = gEepromRunId.load();
  }

  static void Passes(EepromSaverState& st, int n) {
    for (int i = 0; i < n; ++i) Eeprom_SaverPass(st);
  }

  // A run under way whose first save marked slot A, the control loop on its
  // next block: the saver's next save writes slot B.
  static void RunWithSlotAMarked(EepromSaverState& st) {
    FakeEeprom_Reset(0);
    Eeprom_BeginRun();
    gProgramRunning = 1;
    Snapshot(21, 1);
    Passes(st, 1);
    ASSERT_EQ(Get32(60), EEPROM_MARKER);
    Snapshot(22, 2);
  }

  static int32_t LineInSlot(int offset) {
    BreakRecord r;
    std::memcpy(&r, gFakeEeprom.data() + offset, sizeof r);
    BlockState s{};
    BlockState_DeserialisePrefix(r.block, s);
    return s.line;
  }
};

// ---- layout and load --------------------------------------------------------------

TEST_F(EepromImageTest, LoadReadsTheLayoutOfTheAxisCount) {
  struct Case {
    int axes;
    int path, slotAMarker, positionsMarker, slotA;
  };
  for (const Case& c : {Case{3, 20, 60, 64, 68}, Case{5, 28, 68, 72, 76}}) {
    FakeEeprom_Reset(0);
    FakeCalls_Reset();
    std::filesystem::remove(Host("/mnt/nand1-1/.break0"));
    gAxisCount = c.axes;
    Put32(0, 3600);
    for (int a = 0; a < c.axes; ++a) Put32(4 + 4 * a, static_cast<uint32_t>(-1000 * (a + 1)));
    Put32(4 * (c.axes + 1), 7);  // power failures
    std::memcpy(gFakeEeprom.data() + c.path, "jobs/a.nc", 9);
    Put32(c.positionsMarker, EEPROM_MARKER);
    Put32(c.slotAMarker, EEPROM_MARKER);
    PutRecord(c.slotA, 31);
    Put32(955, 12);
    Put32(960, 34);
    Put32(964, static_cast<uint32_t>(-5));
    Put32(968, 9);

    EXPECT_EQ(Eeprom_LoadAtStart(), 1) << c.axes;
    EXPECT_EQ(gOperatingSeconds.load(), 3600u);
    EXPECT_EQ(gPowerFailCount.load(), 7u);
    EXPECT_EQ(gLastRunSeconds.load(), 12u);
    EXPECT_EQ(gRunSeconds.load(), 34u);
    EXPECT_EQ(Param_Get(201), -5.0);
    EXPECT_EQ(Param_Get(202), 9.0);
    EXPECT_STREQ(gProgramPath, "jobs/a.nc");
    ASSERT_EQ(FakeCalls_Count("Card_PresetAxisPosition"), c.axes);
    EXPECT_EQ(FakeCalls_LastArgs("Card_PresetAxisPosition"),
              (std::vector<double>{static_cast<double>(c.axes - 1), -1000.0 * c.axes}));
    const std::vector<uint8_t> file = ReadBytes("/mnt/nand1-1/.break0");
    ASSERT_EQ(file.size(), 400u);
    EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + 360), "jobs/a.nc");
    EXPECT_EQ(Get32(972), 31u);
    EXPECT_EQ(gStopLine.load(), 31u);
    EXPECT_EQ(Get32(c.slotAMarker), 0u);
    EXPECT_EQ(Get32(c.positionsMarker), 0u);
    EXPECT_EQ(Get32(436), 0u);
  }
}

// The card's own counters are used unless the card says they cannot be
// trusted (its kept counters damaged) or one lies outside its axis's
// travel: then the EEPROM's positions are taken as after a power failure,
// and the line says why and where the machine is taken to stand; those
// are no place the machine stands now, so its position is not known until
// homing, and a second line says so.
TEST_F(EepromImageTest, CountersTheCardCannotVouchForGiveWayToTheEeprom) {
  const struct {
    const char* name;
    std::string fault;
    std::array<int32_t, 5> card;
    bool limits;
    std::string says;  // "" when the card's counters stand
  } cases[] = {
      {"sound", "", {100000, -50000, 0, 0, 0}, true, ""},
      {"on the limit, with the slack", "", {300999, -200999, 5999, 0, 0}, true, ""},
      {"kept file damaged", "sim/card.kept: 12 bytes, not 48", {0, 0, 0, 0, 0}, true,
       "sim/card.kept: 12 bytes, not 48: positions taken from the EEPROM (X12.000 Y-3.500 Z0.000)"},
      {"beyond the travel", "", {0, 0, -101001, 0, 0}, true,
       "Z-101.001 not in -100.000..5.000: positions taken from the EEPROM (X12.000 Y-3.500 Z0.000)"},
      {"beyond it with soft limits off", "", {0, 0, -101001, 0, 0}, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeEeprom_Reset(0);
    FakeCalls_Reset();
    Put32(4, 12000);
    Put32(8, static_cast<uint32_t>(-3500));
    Put32(12, 0);
    for (auto& r : gParamTable) r.value = 0.0;
    gParamTable[155].value = c.limits ? 1.0 : 0.0;
    const double limits[][2] = {{-300, 300}, {-200, 200}, {-100, 5}};
    for (int a = 0; a < 3; ++a) {
      gParamTable[static_cast<size_t>(161 + a)].value = limits[a][0];
      gParamTable[static_cast<size_t>(166 + a)].value = limits[a][1];
    }
    gFakePlanPara.pulsesPerUnit = {1000, 1000, 1000, 1000, 1000};
    gFakeCountersFault = c.fault;
    gFakeAxisPositions = c.card;
    gPositionUnknown = 0;
    const int before = gMsgCount.load();
    EXPECT_EQ(Eeprom_LoadAtStart(), c.says.empty() ? 0 : 1);
    if (c.says.empty()) {
      EXPECT_EQ(FakeCalls_Count("Card_PresetAxisPosition"), 0);
      EXPECT_EQ(gMsgCount.load(), before);
      EXPECT_EQ(gPositionUnknown.load(), 0u);
      continue;
    }
    ASSERT_EQ(FakeCalls_Count("Card_PresetAxisPosition"), 3);
    EXPECT_EQ(FakeCalls_LastArgs("Card_PresetAxisPosition"), (std::vector<double>{2.0, 0.0}));
    EXPECT_EQ(gPositionUnknown.load(), 7u) << "X, Y and Z need homing";
    ASSERT_EQ(gMsgCount.load(), before + 2);
    const std::vector<std::string> lines = Messages();
    EXPECT_EQ(lines[lines.size() - 2].rfind(c.says, 0), 0u) << lines[lines.size() - 2];
    EXPECT_NE(lines.back().find("Position of X Y Z not known"), std::string::npos) << lines.back();
  }
  gPositionUnknown = 0;
  gFakeCountersFault.clear();
  gFakeAxisPositions = {};
}

TEST_F(EepromImageTest, SlotBWinsWhenBothAreValidAndTheLineIsLogged) {
  Put32(60, EEPROM_MARKER);
  PutRecord(68, 11);
  Put32(436, EEPROM_MARKER);
  PutRecord(440, 12);
  std::memcpy(gFakeEeprom.data() + 20, "/local/p.nc\0", 12);
  EXPECT_EQ(Eeprom_LoadAtStart(), 0) << "no positions were saved";
  const std::vector<uint8_t> file = ReadBytes("/mnt/nand1-1/.break0");
  ASSERT_EQ(file.size(), 400u);
  BlockState s{};
  BreakRecord r;
  std::memcpy(&r, file.data(), sizeof r);
  BlockState_DeserialisePrefix(r.block, s);
  EXPECT_EQ(s.line, 12);
  EXPECT_EQ(Messages().back(), "Power fail: /local/p.nc line 12");
  EXPECT_EQ(Get32(60), 0u);
  EXPECT_EQ(Get32(436), 0u);
}

TEST_F(EepromImageTest, SlotsSurviveWhenBreak0CannotBeWritten) {
  Put32(436, EEPROM_MARKER);
  PutRecord(440, 12);
  std::filesystem::create_directories(Host("/mnt/nand1-1/.break0/x"));  // a folder in the way
  const int before = gMsgCount.load();
  Eeprom_LoadAtStart();
  EXPECT_EQ(Get32(436), EEPROM_MARKER) << "kept for the next start";
  EXPECT_EQ(gMsgCount.load(), before);
}

TEST_F(EepromImageTest, ErasedOrTornPathFieldReadsSafely) {
  EXPECT_EQ(Eeprom_LoadAtStart(), 0);  // all 0xFF
  EXPECT_STREQ(gProgramPath, "");
  std::memset(gFakeEeprom.data() + 20, 'p', 40);  // unterminated
  Eeprom_LoadAtStart();
  EXPECT_EQ(std::strlen(gProgramPath), 39u);
}

// ---- blank part and passwords ----------------------------------------------------------

TEST_F(EepromImageTest, BlankPartGetsTheFactoryPasswordsAndZeroCounters) {
  testing::internal::CaptureStdout();
  const int before = gMsgCount.load();
  EXPECT_EQ(Eeprom_LoadAtStart(), 0);
  const std::string printed = testing::internal::GetCapturedStdout();

  for (int level = 0; level < 3; ++level) {
    EXPECT_STREQ(gAccessPasswords[level], FAKE_FACTORY_PASSWORDS[level]);
    EXPECT_STREQ(reinterpret_cast<const char*>(gFakeEeprom.data() + 854 + 8 * level), FAKE_FACTORY_PASSWORDS[level]);
    EXPECT_EQ(printed.find(FAKE_FACTORY_PASSWORDS[level]), std::string::npos);
    for (const std::string& m : Messages()) EXPECT_EQ(m.find(FAKE_FACTORY_PASSWORDS[level]), std::string::npos);
  }
  EXPECT_EQ(Get32(850), EEPROM_MARKER);
  EXPECT_EQ(gMsgCount.load(), before) << "nothing logged";
  EXPECT_EQ(gOperatingSeconds.load(), 0u);
  EXPECT_EQ(gPowerFailCount.load(), 0u);
  EXPECT_EQ(gRunSeconds.load(), 0u);
  EXPECT_EQ(gLastRunSeconds.load(), 0u);
  EXPECT_EQ(Param_Get(201), 0.0);
  EXPECT_EQ(Param_Get(202), 0.0);
  EXPECT_EQ(gStopLine.load(), 0u);
  EXPECT_FALSE(Exists("/mnt/nand1-1/.break0"));
  EXPECT_EQ(FakeCalls_Count("Card_PresetAxisPosition"), 0);

  // A password changed since is read back at the next start.
  std::memcpy(gFakeEeprom.data() + 862, "4242\0\0\0\0", 8);
  std::memset(gAccessPasswords, 0, sizeof gAccessPasswords);
  Eeprom_LoadAtStart();
  EXPECT_STREQ(gAccessPasswords[0], FAKE_FACTORY_PASSWORDS[0]);
  EXPECT_STREQ(gAccessPasswords[1], "4242");

  // Any other marker makes them the factory ones again.
  for (uint32_t marker : {0u, 0x5A5Bu, 0xA5A5u}) {
    Put32(850, marker);
    Eeprom_LoadAtStart();
    EXPECT_STREQ(gAccessPasswords[1], FAKE_FACTORY_PASSWORDS[1]) << marker;
    EXPECT_EQ(Get32(850), EEPROM_MARKER);
  }
}

// ---- saver ------------------------------------------------------------------------------

TEST_F(EepromImageTest, RunStartClearsTheSlotsAndTheSaverAlternatesNeverMarkingTheOneItWrites) {
  FakeEeprom_Reset(0);
  Eeprom_BeginRun();
  Snapshot(5, 40);  // the earlier run's last block
  Put32(60, EEPROM_MARKER);  // and its valid slots
  Put32(436, EEPROM_MARKER);
  gProgramRunning = 1;
  Eeprom_BeginRun();  // the next run, before its first block
  EXPECT_EQ(Get32(60), 0u);
  EXPECT_EQ(Get32(436), 0u);
  const int writes = gFakeEepromWrites;
  EepromSaverState st;
  Passes(st, 61);  // passes 0 and 60: the snapshot is still the earlier run's
  EXPECT_EQ(gFakeEepromWrites, writes);

  struct Step {
    int32_t line;
    int slot, marker, otherMarker;
  };
  for (const Step& s : {Step{21, 68, 60, 436}, Step{22, 440, 436, 60}, Step{23, 68, 60, 436}}) {
    Snapshot(s.line, 40 + s.line);
    std::array<uint8_t, 1024> replay = gFakeEeprom;
    const size_t from = gFakeEepromLog.size();
    Passes(st, 60);
    EXPECT_EQ(LineInSlot(s.slot), s.line);
    EXPECT_EQ(Get32(s.marker), EEPROM_MARKER) << s.line;
    EXPECT_EQ(Get32(s.otherMarker), 0u) << s.line;
    EXPECT_EQ(gEepromValidSlot.load(), s.slot == 68 ? 0 : 1);
    for (size_t i = from; i < gFakeEepromLog.size(); ++i) {
      const FakeEepromWrite& w = gFakeEepromLog[i];
      if (w.offset >= s.slot && w.offset < s.slot + 360) {
        ASSERT_NE(Get32(replay, s.marker), EEPROM_MARKER) << "record byte " << w.offset << " under a valid marker";
      }
      std::memcpy(replay.data() + w.offset, w.bytes.data(), w.bytes.size());
    }
  }
}

// A save that falls due while the card still runs the earlier run's block
// is made as soon as the run's own block is there, not a period later (a run
// cut off meanwhile would keep nothing); the next one comes a period after it.
TEST_F(EepromImageTest, SaveDueBeforeTheRunsFirstBlockIsMadeWhenTheBlockComes) {
  FakeEeprom_Reset(0);
  Eeprom_BeginRun();
  Snapshot(5, 40);  // the earlier run's last block
  gProgramRunning = 1;
  Eeprom_BeginRun();
  EepromSaverState st;
  Passes(st, 3);  // pass 0 falls due and finds no block of this run
  EXPECT_EQ(Get32(60), 0u);
  Snapshot(21, 61);
  Passes(st, 1);
  EXPECT_EQ(LineInSlot(68), 21);
  EXPECT_EQ(Get32(60), EEPROM_MARKER);
  Snapshot(22, 62);
  Passes(st, 59);
  EXPECT_EQ(Get32(436), 0u) << "the next save comes a whole period after the first";
  Passes(st, 1);
  EXPECT_EQ(LineInSlot(440), 22);
  EXPECT_EQ(Get32(436), EEPROM_MARKER);
  gProgramRunning = 0;
}

// The pause program runs as an auxiliary run inside a paused main run: its
// block is no breakpoint of the main run. Nor is a block of no run (an MDI
// line's, followed while no main run was under way) when a main run has
// yet to begin its bookkeeping.
TEST_F(EepromImageTest, SaverSkipsAuxiliaryRunsIdleTimeAndBlocksOfNoRun) {
  FakeEeprom_Reset(0);
  Eeprom_BeginRun();
  Snapshot(9, 3);
  EepromSaverState st;
  const int atStart = gFakeEepromWrites;
  gProgramRunning = 1;
  gAuxRun = 1;
  Passes(st, 1);
  EXPECT_EQ(gFakeEepromWrites, atStart) << "a save during the pause program";
  gAuxRun = 0;
  gProgramRunning = 0;
  Passes(st, 60);
  const int writes = gFakeEepromWrites;
  Eeprom_EndRun();
  gProgramRunning = 1;
  Passes(st, 60);  // a block of a run that has ended
  EXPECT_EQ(Get32(60), 0u);
  EXPECT_EQ(gFakeEepromWrites, writes + 2) << "only the run end's marker clearing";
  Snapshot(4, 5);  // followed with no run under way: tagged 0
  Passes(st, 60);
  EXPECT_EQ(gFakeEepromWrites, writes + 2) << "a block of no run saved";
  EXPECT_EQ(gEepromValidSlot.load(), -1);
}

// The run ends after the saver's check that it is still under way, just
// before the write that marks the fresh slot valid: the marker is taken back
// (kept, it would be resumed at the next start after a crash).
TEST_F(EepromImageTest, RunEndingJustBeforeTheMarkerWriteLeavesNoValidSlot) {
  EepromSaverState st;
  ASSERT_NO_FATAL_FAILURE(RunWithSlotAMarked(st));
  static int sMarkerWrites;
  sMarkerWrites = 0;
  gFakeEepromWriteProbe = [](int offset) {
    // Slot B's marker: cleared before the record, then marked after it.
    if (offset == 436 && ++sMarkerWrites == 2) Eeprom_EndRun();
  };
  Passes(st, 60);
  gFakeEepromWriteProbe = nullptr;
  EXPECT_EQ(Get32(436), 0u);
  EXPECT_EQ(Get32(60), 0u);
  EXPECT_EQ(gEepromValidSlot.load(), -1);
}

// The run ends, or the next one starts, while the saver writes its slot: the
// block is no longer the running program's and its slot must not become
// valid, not even for a moment.
TEST_F(EepromImageTest, SaveOverlappingARunEndOrStartLeavesNoValidSlot) {
  for (const bool nextRunStarts : {false, true}) {
    EepromSaverState st;
    ASSERT_NO_FATAL_FAILURE(RunWithSlotAMarked(st));
    static bool sNext;
    static int sBytes;
    sNext = nextRunStarts;
    sBytes = 0;
    gEepromByteProbe = [](int) {
      if (++sBytes == 100) sNext ? (void)Eeprom_BeginRun() : Eeprom_EndRun();
    };
    const size_t from = gFakeEepromLog.size();
    Passes(st, 60);
    gEepromByteProbe = nullptr;
    EXPECT_EQ(Get32(60), 0u) << nextRunStarts;
    EXPECT_EQ(Get32(436), 0u) << nextRunStarts;
    EXPECT_EQ(gEepromValidSlot.load(), -1);
    // A crash in that moment would keep a block of a run that is over.
    for (size_t i = from; i < gFakeEepromLog.size(); ++i) {
      const FakeEepromWrite& w = gFakeEepromLog[i];
      uint32_t v = 0;
      if (w.offset == 436 && w.bytes.size() == 4) std::memcpy(&v, w.bytes.data(), 4);
      EXPECT_NE(v, EEPROM_MARKER) << "slot B marked valid for the run that ended";
    }
  }
}

// Also when slot B's marker still read valid before the save (a clearing
// write that failed): the saver clears it before the first record byte.
TEST_F(EepromImageTest, PassCutOffInsideSlotBLoadsSlotA) {
  for (const bool staleMarker : {false, true}) {
    SCOPED_TRACE(staleMarker);
    FakeEeprom_Reset(0);
    Eeprom_BeginRun();
    gProgramRunning = 1;
    EepromSaverState st;
    Snapshot(21, 1);
    Passes(st, 1);  // slot A, line 21
    ASSERT_EQ(Get32(60), EEPROM_MARKER);
    if (staleMarker) Put32(436, EEPROM_MARKER);
    Snapshot(22, 2);
    gFakeEepromCutAfter = static_cast<int>(gFakeEepromLog.size()) + 200;  // the supply goes inside slot B
    Passes(st, 60);
    EXPECT_NE(Get32(436), EEPROM_MARKER);

    gFakeEepromCutAfter = -1;
    gProgramRunning = 0;
    Eeprom_LoadAtStart();
    const std::vector<uint8_t> file = ReadBytes("/mnt/nand1-1/.break0");
    ASSERT_EQ(file.size(), 400u);
    EXPECT_EQ(gStopLine.load(), 21u);
  }
}

// With no valid slot (a run's first save) the slot comes from the toggle,
// which moves on with every save: a run that made one save in slot A
// leaves the next run's first save to slot B.
TEST_F(EepromImageTest, FirstSaveOfTheNextRunTakesTheOtherSlot) {
  FakeEeprom_Reset(0);
  Eeprom_BeginRun();
  gProgramRunning = 1;
  EepromSaverState st;
  Snapshot(21, 1);
  Passes(st, 1);
  ASSERT_EQ(Get32(60), EEPROM_MARKER);
  Eeprom_EndRun();
  Eeprom_BeginRun();
  Snapshot(31, 2);
  Passes(st, 60);
  EXPECT_EQ(Get32(436), EEPROM_MARKER);
  EXPECT_EQ(LineInSlot(440), 31);
  EXPECT_EQ(Get32(60), 0u);
}

// The thread's passes keep to a 100 ms grid of the monotonic clock. Every
// wake-up 30 ms late still saves every six seconds (sixty sleeps of 100 ms
// after late wake-ups would be 7.8 s); a stall of 3 s is caught up by
// passes back to back, so the next save still comes on the grid; a stall
// longer than a save period (10 s, a stopped process) starts a new grid at
// its end instead of running the hundred missed passes at once.
TEST_F(EepromImageTest, SaverThreadSavesEverySixSecondsOfTheClockWhateverItsWakeUps) {
  FakeEeprom_Reset(0);
  VirtualClock_Reset();
  Eeprom_BeginRun();
  gProgramRunning = 1;
  Snapshot(21, 1);
  static int64_t sStart;
  static std::vector<int64_t> sSaves, sPasses;  // ms after the start
  static int sSlot;
  static bool sShortStall, sLongStall;
  sStart = Clock_MonoUs();
  sSaves.clear();
  sPasses = {0};
  sSlot = -1;
  sShortStall = sLongStall = false;
  VirtualClock_SetSleepHook([](int64_t now) {
    if (gEepromValidSlot.load() != sSlot) {  // the pass before this sleep saved
      sSlot = gEepromValidSlot.load();
      sSaves.push_back(sPasses.back());
    }
    const int64_t ms = (now - sStart) / 1000;
    if (ms < 20000) {
      VirtualClock_Advance(30000);
    } else if (!sShortStall) {
      sShortStall = true;
      VirtualClock_Advance(3000000);
    } else if (ms >= 30000 && !sLongStall) {
      sLongStall = true;
      VirtualClock_Advance(10000000);
    }
    if (ms >= 47000) gEepromSaverQuit = 1;
    sPasses.push_back((Clock_MonoUs() - sStart) / 1000);
  });
  Eeprom_SaverThread(nullptr);
  VirtualClock_SetSleepHook(nullptr);
  gEepromSaverQuit = 0;
  gProgramRunning = 0;

  const std::vector<int64_t> due = {0, 6000, 12000, 18000, 24000, 40000, 46000};
  ASSERT_EQ(sSaves.size(), due.size()) << ::testing::PrintToString(sSaves);
  for (size_t i = 0; i < due.size(); ++i) {
    EXPECT_GE(sSaves[i], due[i] - 100) << i;
    EXPECT_LT(sSaves[i], due[i] + 100) << i;
  }
  const auto inSecondAfterLongStall =
      std::count_if(sPasses.begin(), sPasses.end(), [](int64_t ms) { return ms >= 40000 && ms < 41000; });
  EXPECT_LE(inSecondAfterLongStall, 12) << "the missed passes ran back to back";
}

TEST_F(EepromImageTest, AxisErrorGetsAClearStrobe) {
  EepromSaverState st;
  Passes(st, 1);
  EXPECT_EQ(FakeCalls_Count("Card_PulseClear"), 0);
  gAxisStatusA[4] = 0x0008;
  Passes(st, 2);
  EXPECT_EQ(FakeCalls_Count("Card_PulseClear"), 2);
}

// ---- damaged part -------------------------------------------------------------------

char gOutOfRangeText[] = "EEPROM out of range: %s";

// Counters and fields outside their possible range read as 0 and are named
// in one message; a whole part gives none.
TEST_F(EepromImageTest, OutOfRangeWordsReadAsZeroWithOneMessage) {
  gLangTexts[TEXT_EEPROM_OUT_OF_RANGE].text = gOutOfRangeText;
  gParamTable[202].min = 0;
  gParamTable[202].max = 1e6;
  struct Case {
    std::vector<std::pair<int, uint32_t>> words;
    const char* path;
    std::string message;  // "" none
  };
  const Case cases[] = {
      {{{0, 3600}, {16, 7}, {968, 12}, {972, 40}}, "a.nc", ""},
      {{{0, 0xF0000000u}, {16, 190089629u}}, "a.nc", "EEPROM out of range: operating time, power failures"},
      {{{955, 0x80000000u}, {960, 0xFFFFFFFEu}}, "a.nc", "EEPROM out of range: last run, run time"},
      {{{968, static_cast<uint32_t>(-5)}, {972, 0x80000000u}}, "a.nc", "EEPROM out of range: P202, stop line"},
      {{}, "a\x01\x7f.nc", "EEPROM out of range: program path"},
  };
  for (const Case& c : cases) {
    FakeEeprom_Reset(0);
    for (auto [offset, v] : c.words) Put32(offset, v);
    std::memcpy(gFakeEeprom.data() + 20, c.path, std::strlen(c.path));
    const int before = gMsgCount.load();
    Eeprom_LoadAtStart();
    const std::vector<std::string> m = Messages();
    const int added = gMsgCount.load() - before;
    if (c.message.empty()) {
      EXPECT_EQ(added, 0) << m.back();
      EXPECT_EQ(gOperatingSeconds.load(), 3600u);
      EXPECT_EQ(Param_Get(202), 12);
      EXPECT_EQ(gStopLine.load(), 40u);
      EXPECT_STREQ(gProgramPath, "a.nc");
      continue;
    }
    ASSERT_EQ(added, 1) << c.message;
    EXPECT_EQ(m.back(), c.message);
    EXPECT_EQ(gOperatingSeconds.load(), 0u);
    EXPECT_EQ(gPowerFailCount.load(), 0u);
    EXPECT_EQ(gRunSeconds.load(), 0u);
    EXPECT_EQ(gLastRunSeconds.load(), 0u);
    EXPECT_EQ(Param_Get(202), 0);
    EXPECT_EQ(gStopLine.load(), 0u);
    if (c.words.empty()) {
      EXPECT_STREQ(gProgramPath, "");
    }
  }

  // On their limits the counters are kept (50 years of seconds, a million
  // power failures, the largest line); one past each is named.
  constexpr uint32_t kMaxSeconds = 50u * 366u * 24u * 3600u;
  for (const uint32_t past : {0u, 1u}) {
    SCOPED_TRACE(past);
    FakeEeprom_Reset(0);
    for (int offset : {0, 955, 960}) Put32(offset, kMaxSeconds + past);
    Put32(16, 1000000u + past);
    Put32(972, 0x7FFFFFFFu + past);
    std::memcpy(gFakeEeprom.data() + 20, "a.nc", 4);
    const int before = gMsgCount.load();
    Eeprom_LoadAtStart();
    if (past == 0) {
      EXPECT_EQ(gMsgCount.load() - before, 0) << Messages().back();
      EXPECT_EQ(gOperatingSeconds.load(), kMaxSeconds);
      EXPECT_EQ(gPowerFailCount.load(), 1000000u);
      EXPECT_EQ(gLastRunSeconds.load(), kMaxSeconds);
      EXPECT_EQ(gRunSeconds.load(), kMaxSeconds);
      EXPECT_EQ(gStopLine.load(), 0x7FFFFFFFu);
    } else {
      ASSERT_EQ(gMsgCount.load() - before, 1);
      EXPECT_EQ(Messages().back(), "EEPROM out of range: operating time, power failures, last run, run time, stop line");
    }
  }

  // Random bytes: whatever is shown lies in its range.
  std::mt19937 rng(25);
  for (int round = 0; round < 20; ++round) {
    for (auto& b : gFakeEeprom) b = static_cast<uint8_t>(rng());
    const int before = gMsgCount.load();
    Eeprom_LoadAtStart();
    EXPECT_LE(gMsgCount.load() - before, 2) << "at most the breakpoint line and the range message";
    EXPECT_LE(gOperatingSeconds.load(), 50u * 366u * 24u * 3600u);
    EXPECT_LE(gPowerFailCount.load(), 1000000u);
    EXPECT_GE(Param_Get(202), 0);
    EXPECT_LE(gStopLine.load(), 0x7FFFFFFFu);
    for (const char* p = gProgramPath; *p; ++p) EXPECT_GE(static_cast<uint8_t>(*p), 0x20);
  }
  gLangTexts[TEXT_EEPROM_OUT_OF_RANGE].text = nullptr;
  gParamTable[202].min = gParamTable[202].max = 0;
}

}  // namespace

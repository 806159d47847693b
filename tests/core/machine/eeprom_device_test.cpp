// EEPROM device access and the power-fail handler under the simulated card's
// real SIGIO: the open and range rules, the firmware gate, what a failure
// saves inside and outside a main run, the load after it, and positioned
// transfers that a signal in the middle of another thread's access cannot
// misplace.
#include <gtest/gtest.h>

#include <signal.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "core/machine/eeprom_image.h"
#include "core/motion/axis_regs.h"
#include "core/machine/eeprom.h"
#include "core/machine/machine_state.h"
#include "core/motion/motion_device.h"
#include "core/machine/param_table.h"
#include "core/machine/run_log.h"
#include "platform/sim_card.h"
#include "platform/storage_devices.h"
#include "tests/fakes/virtual_clock.h"
#include "tests/support/sandbox.h"
#include "tests/support/wait_until.h"

namespace {

std::atomic<int> gHandlerRuns{0};

// The real handler, counted, so that a test knows the signal has arrived
// also when the handler saves nothing.
void CountingHandler(int sig) {
  Eeprom_PowerFailHandler(sig);
  ++gHandlerRuns;
}

class EepromDeviceTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    for (auto& r : gParamTable) r.value = 0.0;
    gAxisCount = 3;
    gProgramRunning = 0;
    gAuxRun = 0;
    gPowerFailCount = 0;
    gOperatingSeconds = 0;
    gEepromValidSlot = -1;
    gEepromRunId = 0;
    for (auto& r : gEepromSlotRun) r = 0;
    gEepromPowerDown = 0;
    gLastRunSeconds = 0;
    gRunSeconds = 0;
    gCardTick = 0;
    for (auto& p : gAxisPosition) p = 0;
  }
  void TearDown() override {
    Eeprom_Close();
    SimCard_Reset();
    gMotionFd = 0;
    SandboxTest::TearDown();
  }

  // A card of the firmware, opened, with the counting handler.
  void Boot(uint16_t firmware) {
    VirtualClock_Reset();
    SimCardConfig cfg;
    cfg.firmware = firmware;
    SimCard_Reset(cfg);
    gMotionFd = 0;
    ASSERT_EQ(Card_Open(), 0);
    gBoardInfo[1] = firmware;
    struct sigaction sa {};
    sa.sa_handler = CountingHandler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGIO, &sa, nullptr);
  }

  // A blank part, opened.
  void BlankPart() {
    std::filesystem::remove(Host(std::string(EEPROM_DEVICE_PATH)));
    ASSERT_EQ(StorageDevices_PrepareEeprom(), 0);
    ASSERT_GE(Eeprom_Open(), 0);
  }

  static void PowerFail(uint16_t state) {
    const int before = gHandlerRuns.load();
    SimCard_InjectPowerFail(state);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (gHandlerRuns.load() == before && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    ASSERT_GT(gHandlerRuns.load(), before) << "no SIGIO";
  }

  std::vector<uint8_t> Image() const { return ReadBytes(std::string(EEPROM_DEVICE_PATH)); }
  static uint32_t Word(const std::vector<uint8_t>& image, int offset) {
    uint32_t v = 0;
    std::memcpy(&v, image.data() + offset, 4);
    return v;
  }
  static void PutWord(int offset, uint32_t v) { ASSERT_EQ(Eeprom_Write(&v, offset, 4), 0); }
};

TEST_F(EepromDeviceTest, OpenAndRangeRules) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(Eeprom_Open(), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Open AT24C02 fail.\n");
  uint32_t v = 0;
  EXPECT_EQ(Eeprom_Read(&v, 0, 4), -1);
  EXPECT_EQ(Eeprom_Write(&v, 0, 4), -1);

  BlankPart();
  EXPECT_EQ(Image().size(), 1024u);
  EXPECT_EQ(Eeprom_Read(&v, 1020, 4), 0);
  EXPECT_EQ(v, 0xFFFFFFFFu);
  v = 0x12345678;
  EXPECT_EQ(Eeprom_Write(&v, 1020, 4), 0);
  EXPECT_EQ(Eeprom_Write(&v, 1021, 4), -1);
  EXPECT_EQ(Eeprom_Write(&v, -1, 4), -1);
  EXPECT_EQ(Eeprom_WriteBytes(&v, 100, 4), 0);
  EXPECT_EQ(Word(Image(), 100), 0x12345678u);
  EXPECT_EQ(Image().size(), 1024u);
  EXPECT_EQ(StorageDevices_PrepareEeprom(), 0);
  EXPECT_EQ(Word(Image(), 1020), 0x12345678u) << "an existing part is kept";
}

TEST_F(EepromDeviceTest, OnlySavingFirmwareWritesAtAPowerFailure) {
  struct Case {
    uint16_t firmware;
    uint16_t reg244;
    bool saves;
  };
  for (const Case& c : {Case{0x2018, 0, true}, Case{0x2018, 1, true}, Case{0x201A, 0, true},
                        Case{0x2019, 0, false}, Case{0x201A, 1, false}, Case{0x2017, 0, false}}) {
    Boot(c.firmware);
    BlankPart();
    gAxisPosition[0] = 1234;
    const std::vector<uint8_t> before = Image();
    PowerFail(c.reg244);
    const std::vector<uint8_t> after = Image();
    if (c.saves) {
      EXPECT_EQ(Word(after, 4), 1234u) << std::hex << c.firmware;
      EXPECT_EQ(Word(after, 64), EEPROM_MARKER);
    } else {
      EXPECT_EQ(after, before) << std::hex << c.firmware << " " << c.reg244;
    }
    Eeprom_Close();
  }
}

// The piece counts are written as they change, each to its own word (201
// at 964, 202 at 968), truncated as the power-fail save writes them; other
// numbers write nothing.
TEST_F(EepromDeviceTest, PieceCountsAreKeptAsTheyChange) {
  BlankPart();
  Param_Set(201, 12.9);
  Param_Set(202, -3.5);
  Eeprom_StoreCounter(201);
  std::vector<uint8_t> img = Image();
  EXPECT_EQ(Word(img, 964), 12u);
  EXPECT_EQ(Word(img, 968), 0xFFFFFFFFu) << "202 not written yet";
  Eeprom_StoreCounter(202);
  img = Image();
  EXPECT_EQ(static_cast<int32_t>(Word(img, 968)), -3);
  EXPECT_EQ(Word(img, 964), 12u);
  const std::vector<uint8_t> before = Image();
  Param_Set(203, 5);
  Eeprom_StoreCounter(203);
  EXPECT_EQ(Image(), before);
}

TEST_F(EepromDeviceTest, IdleFailureSavesPositionsAndCountersAndDropsTheBreakpoints) {
  Boot(0x201A);
  BlankPart();
  PutWord(60, EEPROM_MARKER);  // slots of an earlier run
  PutWord(436, EEPROM_MARKER);
  PutWord(16, 4);              // four failures so far
  PutWord(0, 1000);
  gPowerFailCount = 4;
  gOperatingSeconds = 1000;
  gAxisPosition[0] = -5000;
  gAxisPosition[1] = 7;
  gAxisPosition[2] = 123456;
  Param_Set(201, 12.9);
  Param_Set(202, -3.5);
  gCardTick = 655360;  // 65 s since the card started
  gLastRunSeconds = 41;
  gRunSeconds = 99;

  PowerFail(0);
  const std::vector<uint8_t> img = Image();
  EXPECT_EQ(static_cast<int32_t>(Word(img, 4)), -5000);
  EXPECT_EQ(Word(img, 8), 7u);
  EXPECT_EQ(Word(img, 12), 123456u);
  EXPECT_EQ(Word(img, 64), EEPROM_MARKER);
  EXPECT_EQ(Word(img, 60), 0u);
  EXPECT_EQ(Word(img, 436), 0u);
  EXPECT_EQ(Word(img, 16), 5u);
  EXPECT_EQ(Word(img, 964), 12u);
  EXPECT_EQ(static_cast<int32_t>(Word(img, 968)), -3);
  EXPECT_EQ(Word(img, 0), 1065u);
  EXPECT_EQ(Word(img, 955), 41u);
  EXPECT_EQ(Word(img, 960), 99u);

  // The next start: fresh words, a fresh card, the same part.
  Eeprom_Close();
  gPowerFailCount = 0;
  gOperatingSeconds = 0;
  for (auto& p : gAxisPosition) p = 0;
  Boot(0x201A);
  ASSERT_GE(Eeprom_Open(), 0);
  EXPECT_EQ(Eeprom_LoadAtStart(), 1);
  EXPECT_EQ(Card_ReadAxisPosition(0), -5000);
  EXPECT_EQ(Card_ReadAxisPosition(2), 123456);
  EXPECT_EQ(gPowerFailCount.load(), 5u);
  EXPECT_EQ(gOperatingSeconds.load(), 1065u);
  EXPECT_EQ(Param_Get(202), -3.0);
  EXPECT_FALSE(Exists("/mnt/nand1-1/.break0"));
  EXPECT_EQ(Word(Image(), 64), 0u);
}

// Only the slot validated last survives, and only when it holds a record of
// the run under way: a slot of an earlier run, one that no save of this run
// validated, or any slot outside a main run is cleared.
TEST_F(EepromDeviceTest, FailureInAMainRunKeepsOnlyTheSlotValidatedLastOfThisRun) {
  struct Case {
    int valid;
    int aux;
    uint32_t slotRun;  // run tag of both slots; the run under way is 7
    uint32_t markerA, markerB;
  };
  for (const Case& c : {Case{0, 0, 7, EEPROM_MARKER, 0}, Case{1, 0, 7, 0, EEPROM_MARKER}, Case{-1, 0, 7, 0, 0},
                        Case{0, 1, 7, 0, 0}, Case{0, 0, 6, 0, 0}, Case{1, 0, 0, 0, 0}}) {
    Boot(0x2018);
    BlankPart();
    PutWord(60, EEPROM_MARKER);
    PutWord(436, EEPROM_MARKER);  // the saver was cut off between its marker writes
    gProgramRunning = 1;
    gAuxRun = c.aux;
    gEepromRunId = 7;
    for (auto& r : gEepromSlotRun) r = c.slotRun;
    gEepromValidSlot = c.valid;
    PowerFail(1);
    const std::vector<uint8_t> img = Image();
    EXPECT_EQ(Word(img, 60), c.markerA) << c.valid << " " << c.aux << " " << c.slotRun;
    EXPECT_EQ(Word(img, 436), c.markerB) << c.valid << " " << c.aux << " " << c.slotRun;
    // The supply is going: nothing else may write the part any more.
    EXPECT_EQ(Eeprom_Write(&c, 60, 4), -1);
    Eeprom_Close();
  }
}

// A run start clears both slots before the run executes anything, and a run
// end does the same, so that a failure right after either finds no record.
TEST_F(EepromDeviceTest, RunStartAndEndClearTheSlotsAtOnce) {
  Boot(0x2018);
  BlankPart();
  for (const bool start : {true, false}) {
    PutWord(60, EEPROM_MARKER);
    PutWord(436, EEPROM_MARKER);
    gEepromValidSlot = 1;
    if (start) {
      const uint32_t id = Eeprom_BeginRun();
      EXPECT_NE(id, 0u);
      EXPECT_EQ(gEepromRunId.load(), id);
    } else {
      Eeprom_EndRun();
      EXPECT_EQ(gEepromRunId.load(), 0u);
    }
    EXPECT_EQ(gEepromValidSlot.load(), -1);
    const std::vector<uint8_t> img = Image();
    EXPECT_EQ(Word(img, 60), 0u) << start;
    EXPECT_EQ(Word(img, 436), 0u) << start;
  }
  // Between runs the end changes nothing.
  PutWord(60, EEPROM_MARKER);
  Eeprom_EndRun();
  EXPECT_EQ(Word(Image(), 60), EEPROM_MARKER);
}

TEST_F(EepromDeviceTest, SignalsAmidOtherAccessesNeverMisplaceAWrite) {
  Boot(0x2018);
  BlankPart();
  char passwords[24] = "111111";
  std::memcpy(passwords + 8, "222222", 6);
  std::memcpy(passwords + 16, "333333", 6);
  ASSERT_EQ(Eeprom_Write(passwords, 854, 24), 0);
  const std::vector<uint8_t> before = Image();

  std::atomic<bool> stop{false};
  std::atomic<int> writes{0};
  std::thread user([&] {
    char path[40] = "jobs/a.nc";
    char back[40];
    while (!stop.load()) {
      Eeprom_Write(path, 20, 40);
      ++writes;
      Eeprom_Read(back, 20, 40);
    }
  });
  // The user thread has written the path once before the signals begin, and
  // once more after they end (the handler rewrites the bytes around it),
  // however the threads are scheduled.
  const bool wroteBefore = Test_WaitUntil([&] { return writes.load() > 0; });
  for (int i = 0; i < 200; ++i) {
    gAxisPosition[0] = i;
    PowerFail(0);
    gEepromPowerDown = 0;  // the supply comes back at once: writes go on
  }
  const int writesAtEnd = writes.load();
  const bool wroteAfter = Test_WaitUntil([&] { return writes.load() > writesAtEnd; });
  stop = true;
  user.join();
  ASSERT_TRUE(wroteBefore && wroteAfter) << "the user thread stalled";

  // Only the handler's fields and the path may have changed.
  const std::vector<uint8_t> after = Image();
  ASSERT_EQ(after.size(), 1024u);
  auto mayChange = [](size_t o) {
    return o < 68 || (o >= 436 && o < 440) || (o >= 955 && o < 972);
  };
  for (size_t o = 0; o < after.size(); ++o) {
    if (!mayChange(o)) {
      ASSERT_EQ(after[o], before[o]) << "byte " << o;
    }
  }
  EXPECT_EQ(std::memcmp(after.data() + 20, "jobs/a.nc", 10), 0);
  EXPECT_EQ(Word(after, 4), 199u);
}

}  // namespace

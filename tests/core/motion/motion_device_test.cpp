// Motion device requests against the simulated card: open (also a failed
// one), board information, the driver's own requests and record pushes.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "core/machine/eeprom.h"
#include "tests/core/card_fixture.h"

namespace {

// Drives the motion device layer against the simulated card and checks both the values returned
// and the requests the card logged. The fixture opens the device first, and tests that need
// another board or panel boot again. The open file descriptor, board information, encoder count
// and driver switch state are process-wide, so tests set them before each call they judge. Later
// tests cover the driver's inputs and outputs and the order in which records reach the card's
// queue.
class MotionDeviceTest : public CardTest {};

TEST_F(MotionDeviceTest, OpenMakesTheProcessOwnerOfThePowerFailSignal) {
  const int fd = gMotionFd.load();
  ASSERT_GE(fd, 1);
  // The kernel sends SIGIO for this descriptor to its owner, and only while O_ASYNC is set, so
  // both are needed for the power-fail signal to arrive.
  EXPECT_EQ(::fcntl(fd, F_GETOWN), ::getpid());
  EXPECT_TRUE(::fcntl(fd, F_GETFL) & O_ASYNC);
  EXPECT_TRUE(::fcntl(fd, F_GETFL) & O_NONBLOCK);
  struct sigaction sa {};
  sigaction(SIGIO, nullptr, &sa);
  EXPECT_EQ(sa.sa_handler, &Eeprom_PowerFailHandler);
  // With SA_RESTART, system calls that support it resume after the handler instead of failing with
  // EINTR.
  EXPECT_TRUE(sa.sa_flags & SA_RESTART);

  // A second call re-installs the handler and keeps the open device.
  signal(SIGIO, SIG_IGN);
  EXPECT_EQ(Card_Open(), 0);
  EXPECT_EQ(gMotionFd.load(), fd);
  EXPECT_EQ(SimCard_OpenCount(), 1);
  sigaction(SIGIO, nullptr, &sa);
  EXPECT_EQ(sa.sa_handler, &Eeprom_PowerFailHandler);
}

TEST_F(MotionDeviceTest, FailedOpenPrintsOneLineAndTheNextOpenWorks) {
  SimCard_Reset();
  // Clears the descriptor so that Card_Open really opens the device; with a valid one it would
  // keep it and the injected failure would not be met.
  gMotionFd = 0;
  SimCard_FailNextOpen(ENODEV);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Card_Open(), -1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_NE(out.find("/dev/motion"), std::string::npos);
  EXPECT_EQ(gMotionFd.load(), -1);
  // With no open device a register reads as 0.
  EXPECT_EQ(Card_ReadReg(241), 0u);

  testing::internal::CaptureStdout();
  // The -1 left by the failure does not block a retry, which succeeds silently.
  EXPECT_EQ(Card_Open(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_GE(gMotionFd.load(), 1);
  EXPECT_EQ(Card_ReadReg(241), SimCard_Config().firmware);
}

TEST_F(MotionDeviceTest, BoardModelGivesTheAxisCount) {
  struct Row {
    uint16_t code;
    int axes;
  };
  // The last row is a code that matches no board variant; it falls back to three axes.
  const Row rows[] = {{BoardVariantA, 3}, {BoardVariantB, 4}, {BoardVariantC, 5},
                      {BoardVariantD, 4}, {BoardVariantE, 4}, {0x1234, 3}};
  for (const Row& r : rows) {
    Boot(r.code, 3);
    EXPECT_EQ(gAxisCount.load(), r.axes) << std::hex << r.code;
    EXPECT_EQ(SysVar_Get(SYSVAR_AXIS_COUNT), r.axes);
    EXPECT_EQ(gBoardInfo[3].load(), r.code);
    EXPECT_EQ(gBoardInfo[1].load(), SimCard_Config().firmware);
    EXPECT_EQ(gPanelType.load(), 3);
  }
}

TEST_F(MotionDeviceTest, EncoderWordsAddTheirSignedLowHalf) {
  struct Row {
    uint32_t word;
    int delta;
  };
  // Only the low 16 bits count, read as a signed number: 0xFFFE is -2, and 0x12340003 is 3 because
  // the high half is dropped.
  const Row rows[] = {{0xFFFE, -2}, {3, 3}, {0x12340003, 3}, {0x8000, -32768}, {0x7FFF, 32767}};
  for (const Row& r : rows) {
    // Reading adds to a running count, so each row starts again from the same value.
    Io_SetEncoderCount(DRIVER_ENCODER_START);
    SimCard_QueueEncoderWord(r.word);
    EXPECT_EQ(Io_ReadEncoderCount(), DRIVER_ENCODER_START + r.delta) << std::hex << r.word;
    EXPECT_EQ(gDriverEncoderCount.load(), DRIVER_ENCODER_START + r.delta);
  }
}

TEST_F(MotionDeviceTest, DriverSwitchRequestsFollowParameter241) {
  struct Row {
    double p241;
    int last;
    int on;
    int expected;  // request, or 0 for none
  };
  // A request goes out only when the state changes. In mode 1, switching on sends 0x4623 and
  // switching off 0x4624; in modes 0 and 2 either change sends 0x4624.
  const Row rows[] = {
      {1, 0, 1, 0x4623}, {1, 1, 0, 0x4624}, {1, 1, 1, 0},      {1, 0, 0, 0},
      {0, 0, 1, 0x4624}, {0, 1, 0, 0x4624}, {0, 1, 1, 0},      {2, 0, 5, 0x4624},
  };
  for (const Row& r : rows) {
    gParamTable[PARAM_DRIVER_SWITCH_MODE].value = r.p241;
    gDriverSwitchState = r.last;
    SimCard_ClearLog();
    Io_SetDriverSwitch(r.on);
    const auto log = SimCard_Log();
    if (r.expected == 0) {
      EXPECT_TRUE(log.empty()) << r.p241 << " " << r.last << " " << r.on;
    } else {
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].request, static_cast<uint32_t>(r.expected)) << r.p241 << " " << r.last << " " << r.on;
    }
    // The state is kept as passed, so 5 stays 5 and is not reduced to 1.
    EXPECT_EQ(gDriverSwitchState.load(), r.on);
  }
}

TEST_F(MotionDeviceTest, DriverKeyOnlyOnPanelType3) {
  SimCard_PushDriverKey(0x83);
  // On another panel type the read gives 0 without asking the card at all, as the empty log shows.
  EXPECT_EQ(Card_ReadDriverKey(), 0u);
  EXPECT_TRUE(SimCard_Log().empty());

  Boot(BoardVariantA, PANEL_TYPE_DRIVER_KEYS);
  SimCard_PushDriverKey(0x83);
  EXPECT_EQ(Card_ReadDriverKey(), 0x83u);
  // Reading takes the key out, so the second read finds none.
  EXPECT_EQ(Card_ReadDriverKey(), 0u);
}

TEST_F(MotionDeviceTest, LedsSpindleValueAndRecords) {
  Io_SetLed(12, 1);
  EXPECT_TRUE(SimCard_Led(12));
  Io_SetLed(12, 0);
  EXPECT_FALSE(SimCard_Led(12));

  Io_SetSpindleAnalog(2999);
  EXPECT_EQ(SimCard_SpindleAnalog(), 2999u);
  EXPECT_EQ(Io_GetSpindleAnalog(), 2999u);

  // Records are opaque bytes here; each goes in its own request, in order.
  std::array<uint8_t, 3 * MOTION_RECORD_SIZE> bytes{};
  // Each byte holds its own index, cut to 8 bits, so a record's contents tell where it came from.
  // The third record runs from byte 88 to byte 131.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  SimCard_ClearLog();
  Card_WriteSegments(reinterpret_cast<const CardSegment*>(bytes.data()), 3);
  EXPECT_EQ(SimCard_Log().size(), 3u);
  EXPECT_EQ(Card_FifoLevel(), 3u);
  std::array<uint8_t, MOTION_RECORD_SIZE> rec{};
  // Index 2 is the last record pushed; finding the third block there proves the order was kept.
  ASSERT_TRUE(SimCard_FifoPeek(2, rec));
  EXPECT_EQ(rec[0], static_cast<uint8_t>(2 * MOTION_RECORD_SIZE));
  EXPECT_EQ(rec[43], static_cast<uint8_t>(3 * MOTION_RECORD_SIZE - 1));
}

}  // namespace

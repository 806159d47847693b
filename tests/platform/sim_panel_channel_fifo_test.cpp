// The panel channel's FIFO in real time: a real-time card in a temp sandbox,
// a thread advancing it as the control loop does, and writers that split
// records, leave and come back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/motion_port.h"
#include "platform/sim_card.h"
#include "platform/sim_io.h"
#include "platform/sim_panel.h"
#include "platform/sim_panel_channel.h"
#include "tests/support/sandbox.h"
#include "tests/support/wait_until.h"

namespace {

// Tests the panel FIFO from the writer's side with plain open and write calls while a background
// thread advances a real-time card. A record goes from PanelRecord_Encode into the FIFO, is
// applied as the card advances, and then shows in the panel counts and in registers read through
// fd_. Because the advancing runs in parallel, a test waits for a count or for further drains
// before it checks an outcome.
class PanelFifoTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    SimCardConfig cfg;
    cfg.time = SimTime::Real;
    SimCard_Reset(cfg);
    ASSERT_EQ(SimIo_Install(), 0);
    ASSERT_EQ(SimPanel_Install(), 0);
    SimCard_ResetPanelCounts();
    ASSERT_EQ(SimCard_OpenPanelChannel(), 0);
    fd_ = MotionPort_Open(MOTION_DEVICE_PATH, O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd_, 0);
    // Started last: if an assertion above fails, no thread exists and TearDown finds advancer_ not
    // joinable.
    advancer_ = std::thread([this] {
      while (!quit_.load()) {
        SimCard_AdvanceToNow();
        ++advances_;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
    });
  }
  void TearDown() override {
    // The thread must end before the descriptor and channel close, or it would go on advancing a
    // card that is being taken down.
    quit_ = true;
    if (advancer_.joinable()) advancer_.join();
    if (fd_ >= 0) MotionPort_Close(fd_);
    SimCard_ClosePanelChannel();
    SimCard_Reset();
    SandboxTest::TearDown();
  }

  int OpenWriter() const { return ::open(Host(PANEL_FIFO_PATH).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); }

  static void WriteAll(int fd, const uint8_t* p, size_t n) {
    ASSERT_EQ(::write(fd, p, n), static_cast<ssize_t>(n));
  }

  // The advancing thread has drained at least twice more.
  void WaitForDrains() {
    const long seen = advances_.load();
    // One more advance would not be enough: the counter rises after a pass, so the next increment
    // may belong to a pass that began before the caller's write. The second one began after it.
    ASSERT_TRUE(Test_WaitUntil([&] { return advances_.load() >= seen + 2; }));
  }

  uint32_t Reg(uint32_t reg) {
    CardRegRecord r{reg, 0};
    EXPECT_EQ(MotionPort_Ioctl(fd_, MOTION_REQ_READ_REG, &r), 0);
    return r.value;
  }

  // Key 43: row 5, column 3; true while it reads pressed.
  bool Key43Down() {
    // Rows are selected by a 0 bit and a pressed column reads 0. Key 43 is 5 * 8 + 3, so the
    // select word is 0x3DF and the column mask 0x08.
    CardRegRecord sel{SIM_REG_KEY_ROWS, 0x3FFu & ~(1u << 5)};
    EXPECT_EQ(MotionPort_Ioctl(fd_, MOTION_REQ_WRITE_REG, &sel), 0);
    const bool down = (Reg(SIM_REG_PANEL) & (1u << 3)) == 0;
    sel.value = 0xFF;
    EXPECT_EQ(MotionPort_Ioctl(fd_, MOTION_REQ_WRITE_REG, &sel), 0);
    return down;
  }

  int fd_ = -1;
  std::thread advancer_;
  std::atomic<bool> quit_{false};
  std::atomic<long> advances_{0};
};

TEST_F(PanelFifoTest, SplitRecordWaitsForItsRestAndEachRecordAppliesOnce) {
  const int w = OpenWriter();
  ASSERT_GE(w, 0);
  const PanelBytes press = PanelRecord_Encode({PANEL_KIND_MATRIX_KEY, 43, 1, 0});
  WriteAll(w, press.data(), 3);
  WaitForDrains();
  EXPECT_EQ(SimCard_PanelCounts().applied, 0);
  EXPECT_FALSE(Key43Down());
  WriteAll(w, press.data() + 3, 5);
  ASSERT_TRUE(Test_WaitUntil([] { return SimCard_PanelCounts().applied == 1; }));
  EXPECT_TRUE(Key43Down());

  const PanelBytes release = PanelRecord_Encode({PANEL_KIND_MATRIX_KEY, 43, 0, 0});
  WriteAll(w, release.data(), release.size());
  ASSERT_TRUE(Test_WaitUntil([] { return SimCard_PanelCounts().applied == 2; }));
  // Further drains give a record applied twice the time to show up as a third count.
  WaitForDrains();
  EXPECT_EQ(SimCard_PanelCounts().applied, 2);
  EXPECT_EQ(SimCard_PanelCounts().dropped, 0);
  EXPECT_FALSE(Key43Down());
  ::close(w);
}

TEST_F(PanelFifoTest, WriterThatLeavesAndComesBackLosesNothing) {
  const uint32_t before = (Reg(9) << 16) | Reg(8);
  const PanelBytes notch = PanelRecord_Encode({PANEL_KIND_HANDWHEEL, 0, 1, 0});
  for (int round = 0; round < 5; ++round) {
    const int w = OpenWriter();
    ASSERT_GE(w, 0) << std::strerror(errno);
    for (int i = 0; i < 10; ++i) WriteAll(w, notch.data(), notch.size());
    ::close(w);
  }
  ASSERT_TRUE(Test_WaitUntil([] { return SimCard_PanelCounts().applied == 50; }));
  // Five rounds of ten notches make 50; the unsigned difference stays right even if the counter
  // wraps.
  EXPECT_EQ(((Reg(9) << 16) | Reg(8)) - before, 50u);
}

TEST_F(PanelFifoTest, WithoutARunningCardAWriterGetsEnxio) {
  // With no reader on the FIFO, a non-blocking open for writing fails at once instead of waiting.
  SimCard_ClosePanelChannel();
  errno = 0;
  EXPECT_EQ(OpenWriter(), -1);
  EXPECT_EQ(errno, ENXIO);
}

}  // namespace

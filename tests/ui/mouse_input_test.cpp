// The mouse: packets applied to the pointer as a table, one step over a pipe
// into the kit, and a missing device.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/host_devices.h"
#include "platform/paths.h"
#include "tests/fakes/fake_kit_keys.h"
#include "tests/support/sandbox.h"
#include "ui/mouse_input.h"

namespace {

// One row of the table: the packets go in order to a pointer that starts as `from`, and `what`
// names the row when a check fails. A packet's bytes are buttons, x movement and y movement.
struct PacketCase {
  std::string what;
  GUI_PID_STATE from;
  std::vector<std::vector<uint8_t>> packets;
  GUI_PID_STATE to;
};

TEST(MouseTest, PacketsMoveAndPressThePointerWithinItsArea) {
  // Movements are signed bytes and y is subtracted. 0xF6 is -10, so 3 - 10 = -7 becomes 0; 0xE0 is
  // -32, so 300 + 32 = 332 becomes 319.
  const std::vector<PacketCase> cases = {
      {"10 left at x 3 stops at 0", {3, 50, 0}, {{0x08, 0xF6, 0x00}}, {0, 50, 0}},
      {"300 right from 400 stops at 479", {400, 50, 0}, {{0x08, 100, 0}, {0x08, 100, 0}, {0x08, 100, 0}}, {479, 50, 0}},
      {"up is towards y 0", {10, 100, 0}, {{0x08, 0, 30}}, {10, 70, 0}},
      {"down stops at 319", {10, 300, 0}, {{0x08, 0, 0xE0}}, {10, 319, 0}},
      {"up stops at 0", {10, 5, 0}, {{0x08, 0, 0x7F}}, {10, 0, 0}},
      {"left button", {10, 10, 0}, {{0x09, 1, 0}}, {11, 10, 1}},
      {"button released", {10, 10, 1}, {{0x08, 0, 0}}, {10, 10, 0}},
      {"sign and overflow bits are not used", {10, 10, 0}, {{0xF8, 2, 0}}, {12, 10, 0}},
      {"middle button: ignored with its movement", {10, 10, 0}, {{0x0C, 5, 5}, {0x0D, 5, 5}}, {10, 10, 0}},
      {"bit 3 clear: ignored", {10, 10, 0}, {{0x01, 5, 5}}, {10, 10, 0}},
  };
  for (const PacketCase& c : cases) {
    GUI_PID_STATE p = c.from;
    // The pointer carries over from packet to packet. A signed byte reaches 127 at most, so the
    // row that moves 300 needs three packets.
    for (const auto& packet : c.packets) Mouse_ApplyPacket(p, packet.data(), 3);
    EXPECT_EQ(p.x, c.to.x) << c.what;
    EXPECT_EQ(p.y, c.to.y) << c.what;
    EXPECT_EQ(p.Pressed, c.to.Pressed) << c.what;
  }
  GUI_PID_STATE p{10, 10, 0};
  const uint8_t packet[3] = {0x09, 5, 5};
  // With length 2 the packet is refused whole: x stays 10 although its movement byte says 5.
  EXPECT_FALSE(Mouse_ApplyPacket(p, packet, 2));
  EXPECT_EQ(p.x, 10);
}

class MouseStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeKitKeys_Reset();
    ASSERT_EQ(::pipe(fds_), 0);
  }
  void TearDown() override {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  void Write(std::vector<uint8_t> bytes) {
    ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // The -1 matters when pipe() fails: TearDown still runs, and closing -1 merely fails, where a 0
  // would close standard input.
  int fds_[2] = {-1, -1};
};

TEST_F(MouseStepTest, AcceptedPacketsReachTheKitOthersNot) {
  GUI_PID_STATE pointer{0, 0, 0};
  // Left button, x +20, y -10: from 0,0 the pointer goes to 20,10, as y is subtracted.
  Write({0x09, 20, 0xF6});
  ASSERT_EQ(Input_MouseStep(fds_[0], pointer), 0);
  EXPECT_EQ(gMouseReadCount.load(), 3);
  Write({0x09, 20});  // two bytes
  // A short packet is no error to the caller: the step returns 0, and just the read count tells
  // that two bytes came.
  ASSERT_EQ(Input_MouseStep(fds_[0], pointer), 0);
  EXPECT_EQ(gMouseReadCount.load(), 2);
  Write({0x0C, 20, 20});
  ASSERT_EQ(Input_MouseStep(fds_[0], pointer), 0);
  Write({0x08, 1, 0});
  ASSERT_EQ(Input_MouseStep(fds_[0], pointer), 0);
  const auto states = FakeKitKeys_PointerStates();
  // Four steps leave two states. The second x is 20 + 1, so the refused packets in between, which
  // also carried 20, moved nothing.
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0].x, 20);
  EXPECT_EQ(states[0].y, 10);
  EXPECT_EQ(states[0].Pressed, 1) << "the button as the kit keeps it";
  EXPECT_EQ(states[1].x, 21);
  EXPECT_EQ(states[1].Pressed, 0);
}

TEST_F(MouseStepTest, AFailedWaitEndsTheSteps) {
  GUI_PID_STATE pointer{0, 0, 0};
  testing::internal::CaptureStdout();
  const int closed = fds_[0];
  // dup has to come before close: it returns the lowest free number, so afterwards it could hand
  // out the very number that must stay closed for the step below.
  fds_[0] = ::dup(fds_[1]);  // keeps TearDown's closes valid
  ::close(closed);
  EXPECT_EQ(Input_MouseStep(closed, pointer), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "selectfailure!\n");
}

class MouseDeviceTest : public SandboxTest {};

TEST_F(MouseDeviceTest, WithoutTheDeviceTheThreadPrintsOneLineAndEnds) {
  FakeKitKeys_Reset();
  testing::internal::CaptureStdout();
  // Called directly, so it runs on the test's own thread and returns here instead of needing a
  // join.
  EXPECT_EQ(Input_MouseThread(nullptr), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "/dev/input/mouse1 open failed\n");
  EXPECT_TRUE(FakeKitKeys_PointerStates().empty());
}

TEST_F(MouseDeviceTest, SandboxKeyboardAndMouseAreFifosKeptAcrossStarts) {
  // The second round meets the FIFOs made by the first and has to succeed as well.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(HostDevices_PrepareKeyboard(), 0);
    ASSERT_EQ(HostDevices_PrepareMouse(), 0);
  }
  for (const char* target : {"/dev/input/event3", "/dev/input/mouse1"}) {
    struct stat st {};
    ASSERT_EQ(::stat(Host(target).c_str(), &st), 0) << target;
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << target;
  }
  // Replaced by a plain file: refused.
  ASSERT_EQ(::unlink(Host("/dev/input/mouse1").c_str()), 0);
  WriteFile("/dev/input/mouse1", "x");
  EXPECT_EQ(HostDevices_PrepareMouse(), -1);
}

}  // namespace

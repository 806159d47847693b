// Tool-centre-point state: the parameters' geometry, switching the mode on
// and off through the #1994 write (offsets, program position, "rtcp.txt" on
// the USB disk), and the two pose operations.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/periph/usb_disk.h"
#include "planner/rtcp_mode.h"
#include "planner/rtcp_state.h"
#include "platform/shell.h"
#include "tests/fakes/fake_motion_prep.h"
#include "tests/fakes/fake_offsets.h"
#include "tests/fakes/fake_plan_para.h"
#include "tests/support/sandbox.h"

namespace {

// Checks how the mode switch, the parameter geometry and the pose operations behave, with fakes in
// place of the offset reload and the program position. A test first prepares the planner record,
// the positions and perhaps a hook, then calls Rtcp_SwitchMode and reads gRtcp, the fake call
// counters and the sandboxed USB directory. All of that state is global, so SetUp resets it before
// a test and TearDown releases hooks and the held file. Hooks matter because the switch calls them
// midway, which lets a test see the order of steps.
class RtcpStateTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    gRtcp = RtcpState{};
    gFakePlanPara = PlanPara{};
    gMachinePos = {};
    gProgramPos = {};
    gFakeLoadFromParamsCalls = 0;
    gFakeProgramPositionCalls = 0;
    gFakeLoadFromParamsHook = nullptr;
    gFakeProgramPositionHook = nullptr;
    SetUsb("");
  }
  void TearDown() override {
    // The hooks go before the switch-off below: that call reloads the offsets, and a hook left by
    // a test may refer to locals of a body that has already returned.
    gFakeLoadFromParamsHook = nullptr;
    gFakeProgramPositionHook = nullptr;
    Rtcp_SwitchMode(0);  // closes a held file before the sandbox goes
    SetUsb("");
    SandboxTest::TearDown();
  }
  // An empty mount means no disk: the count becomes 0 and no directory is made. Otherwise the
  // directory is created inside the sandbox, so the file under test has somewhere to go.
  void SetUsb(const char* mount) {
    gUsbCount = mount[0] ? 1 : 0;
    std::snprintf(gUsbMounts[0], USB_MOUNT_TEXT_SIZE, "%s", mount);
    if (mount[0]) std::filesystem::create_directories(Host(mount));
  }
  // The program position that the next reload and recomputation give.
  void SetProgramPosition(const AxisTable& p) {
    // Captures p by value, because the hook runs later, when the caller's temporary table is gone.
    gFakeLoadFromParamsHook = [p](int32_t) { gMachinePos = p; };
  }
};

TEST_F(RtcpStateTest, GeometryComesFromItsParameterGrid) {
  // Every parameter returns its own number, so a field's value tells which parameter it was read
  // from; offset[RTCP_A] = {455, 461, 467} names its three sources.
  RtcpGeometry g = Rtcp_GeometryFromParams([](int n) { return static_cast<double>(n); });
  EXPECT_EQ(g.machineType, 7400 + 30);
  EXPECT_EQ(g.step, 31);
  for (int r = 0; r < RTCP_AXES; ++r) {
    size_t i = static_cast<size_t>(r);
    EXPECT_EQ(g.offset[i][0], 452 + r);
    EXPECT_EQ(g.offset[i][1], 458 + r);
    EXPECT_EQ(g.offset[i][2], 464 + r);
    bool rotary = r == RTCP_A || r == RTCP_B;
    EXPECT_EQ(g.axisDir[i][0], rotary ? 470 + r : 0);
    EXPECT_EQ(g.axisDir[i][1], rotary ? 476 + r : 0);
    EXPECT_EQ(g.axisDir[i][2], rotary ? 482 + r : 0);
  }
  // The A and B records keep the numbers they always had.
  EXPECT_EQ(g.offset[RTCP_A], (std::array<double, 3>{455, 461, 467}));
  EXPECT_EQ(g.axisDir[RTCP_B], (std::array<double, 3>{474, 480, 486}));
  EXPECT_EQ(Rtcp_MachineTypeOf(146), 7546);
  // The fraction is dropped before the base is added: 146.9 gives 146 + 7400 = 7546. The next rows
  // pin NaN to the bare base and a huge value to the int32 maximum.
  EXPECT_EQ(Rtcp_MachineTypeOf(146.9), 7546);
  EXPECT_EQ(Rtcp_MachineTypeOf(std::numeric_limits<double>::quiet_NaN()), 7400);
  EXPECT_EQ(Rtcp_MachineTypeOf(1e30), std::numeric_limits<int32_t>::max());
}

TEST_F(RtcpStateTest, SwitchOnAtTheProgramPosition) {
  gFakePlanPara.rtcp = Rtcp_GeometryFromParams([](int n) { return n == PARAM_RTCP_STRUCTURE ? 146.0 : 0.0; });
  // Stale values put in beforehand, so the checks can tell a field that is cleared (both tool
  // lengths) from one that is kept (c stays 7).
  gRtcp.pose.toolLength = 3;
  gRtcp.pose.toolLengthDelta = 1;
  gRtcp.pose.c = 7;
  std::vector<std::string> order;
  gFakeLoadFromParamsHook = [&](int32_t) {
    order.push_back("offsets");
    gMachinePos = {1, 2, 3, 4, 5};
  };
  // Both hooks log to the same list, which proves the offsets are reloaded before the program
  // position is worked out from them.
  gFakeProgramPositionHook = [&] {
    order.push_back("program position");
    gProgramPos = {1, 2, 3, 4, 5};
  };
  Rtcp_SwitchMode(1);
  EXPECT_EQ(order, (std::vector<std::string>{"offsets", "program position"}));
  EXPECT_EQ(gFakeLoadFromParamsLastFlag, 0);
  EXPECT_EQ(gRtcp.machineType, 7546);
  EXPECT_EQ(gRtcp.pose.active.load(), 1);
  const RtcpPose& p = gRtcp.pose;
  EXPECT_EQ((std::array<double, 6>{p.x, p.y, p.z, p.a, p.b, p.c}), (std::array<double, 6>{1, 2, 3, 4, 5, 7}));
  EXPECT_EQ(p.toolLength, 0);
  EXPECT_EQ(p.toolLengthDelta, 0);
  for (size_t a = 0; a < 5; ++a) EXPECT_EQ(gRtcp.axes[a].axisPos, static_cast<double>(a + 1));
}

TEST_F(RtcpStateTest, OnlyATruncatedOneSwitchesOn) {
  struct Row {
    double value;
    int32_t active;
  } rows[] = {{1, 1}, {1.7, 1}, {0.9, 0}, {2, 0}, {-1, 0}, {0, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const Row& r : rows) {
    // Starts from the on state, so a value that does not switch on must be seen to switch off: 2
    // ends at 0, while 1.7 truncates to 1 and stays on.
    Rtcp_SwitchMode(1);
    Rtcp_SwitchMode(r.value);
    EXPECT_EQ(gRtcp.pose.active.load(), r.active) << r.value;
  }
}

TEST_F(RtcpStateTest, OffRightAfterOnGivesBackTheProgramPosition) {
  SetProgramPosition({10, -20, 30.5, 45, -90});
  gRtcp.pose.c = 7;
  Rtcp_SwitchMode(1);
  Rtcp_SwitchMode(0);
  const RtcpPose& p = gRtcp.pose;
  EXPECT_EQ(p.active.load(), 0);
  // Five axes come back exactly, but c, set to 7 before switch-on, ends at 0 because the
  // switch-off does not carry it over.
  EXPECT_EQ((std::array<double, 6>{p.x, p.y, p.z, p.a, p.b, p.c}), (std::array<double, 6>{10, -20, 30.5, 45, -90, 0}));
}

TEST_F(RtcpStateTest, OffReloadsTheInterpretersPositionsFromTheAxes) {
  SetProgramPosition({0, 0, 0, 0, 0});
  Rtcp_SwitchMode(1);
  // The walk moved the axes on; the tip pose is not where the axes are.
  gRtcp.axes[RTCP_B].axisPos = 90;
  gRtcp.pose.x = 55;
  // Neither 0 nor 1, so a hook that never ran cannot pass for a reload made with the mode off.
  int32_t activeAtReload = -1;
  gFakeLoadFromParamsHook = [&](int32_t) {
    activeAtReload = gRtcp.pose.active.load();
    gMachinePos = {1, 2, 3, 0, 90};  // parameters 380+, as the status poll left them
  };
  long syncs = Sys_SyncCount();
  // Baselines are read after the switch-on, which makes reload calls of its own; only those of the
  // switch-off count below.
  int reloads = gFakeLoadFromParamsCalls, positions = gFakeProgramPositionCalls;
  Rtcp_SwitchMode(0);
  EXPECT_EQ(activeAtReload, 0);
  EXPECT_EQ(gFakeLoadFromParamsCalls, reloads + 1);
  EXPECT_EQ(gFakeProgramPositionCalls, positions + 1);
  EXPECT_EQ(gMachinePos, (AxisTable{1, 2, 3, 0, 90}));
  EXPECT_EQ(gProgramPos, gMachinePos);
  EXPECT_GT(Sys_SyncCount(), syncs);
  // The pose is rebuilt from the axes, where B was moved to 90, and not left at the old tip pose.
  EXPECT_EQ(gRtcp.pose.b, 90);
}

TEST_F(RtcpStateTest, RtcpFileIsEmptiedAtEverySwitchOnWithAUsbDisk) {
  SetUsb("/udisk-sda1");
  Rtcp_SwitchMode(1);
  ASSERT_TRUE(Exists("/udisk-sda1/rtcp.txt"));
  EXPECT_TRUE(Rtcp_FileIsOpen());
  EXPECT_EQ(ReadText("/udisk-sda1/rtcp.txt"), "");
  WriteFile("/udisk-sda1/rtcp.txt", "left over");
  // A second switch-on with no switch-off between, so the file is still held from the first and
  // must be emptied even so.
  Rtcp_SwitchMode(1);
  EXPECT_EQ(ReadText("/udisk-sda1/rtcp.txt"), "");
  Rtcp_SwitchMode(0);
  EXPECT_FALSE(Rtcp_FileIsOpen());
  EXPECT_TRUE(Exists("/udisk-sda1/rtcp.txt"));
}

TEST_F(RtcpStateTest, WithoutAUsbDiskTheModeSwitchesOnWithoutAFile) {
  Rtcp_SwitchMode(1);
  EXPECT_EQ(gRtcp.pose.active.load(), 1);
  EXPECT_FALSE(Rtcp_FileIsOpen());
  EXPECT_FALSE(Exists("/rtcp.txt"));
  Rtcp_SwitchMode(0);
  EXPECT_EQ(gRtcp.pose.active.load(), 0);

  // A mount that cannot take the file: on all the same, nothing held.
  SetUsb("/udisk-sdb1");
  // SetUsb has just created the directory; removing it leaves a disk that is still counted but
  // whose path cannot hold a file.
  std::filesystem::remove(Host("/udisk-sdb1"));
  Rtcp_SwitchMode(1);
  EXPECT_EQ(gRtcp.pose.active.load(), 1);
  EXPECT_FALSE(Rtcp_FileIsOpen());
}

TEST_F(RtcpStateTest, PoseArithmetic) {
  RtcpPose p;
  p.dir = {3, 4, 0, 0, 0, 0};
  // The length is the root of the summed squares: 3 and 4 give sqrt(9 + 16) = 5.
  EXPECT_EQ(Rtcp_NormaliseDirection(p).lineLength, 5);
  p.dir = {0, 0, 0, 0, 12, 0};
  EXPECT_EQ(Rtcp_NormaliseDirection(p).lineLength, 12);  // degrees count like length
  p.dir = {};
  EXPECT_EQ(Rtcp_NormaliseDirection(p).lineLength, 0);

  p.x = 1; p.y = 2; p.z = 3; p.a = 10; p.b = 20; p.c = 0;
  p.dir = {1, 1, 1, 1, 1, 0};
  p.toolLength = 4;
  p.toolLengthDelta = 0.5;
  p.feed = 300;
  RtcpPose q = Rtcp_PoseAdd(p);
  // One step adds dir to the pose, so a goes 10 + 1 = 11 and c stays 0 as its direction is 0. The
  // tool length advances by its own delta, 4 + 0.5 = 4.5, while feed and dir pass through
  // unchanged.
  EXPECT_EQ((std::array<double, 6>{q.x, q.y, q.z, q.a, q.b, q.c}), (std::array<double, 6>{2, 3, 4, 11, 21, 0}));
  EXPECT_EQ(q.toolLength, 4.5);
  EXPECT_EQ(q.feed, 300);
  EXPECT_EQ(q.dir, p.dir);
}

}  // namespace

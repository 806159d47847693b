// Generated teach and station programs run on the real interpreter, planner
// and simulated card (run harness, virtual time) without an interpreter
// error, ending at their last programmed point.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/machine/alarm.h"
#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_table.h"
#include "planner/seg_queue.h"
#include "screens/management/file_manager.h"
#include "screens/production/station_program.h"
#include "screens/production/teach.h"
#include "tests/fakes/call_log.h"
#include "tests/screens/production/teach_test_steps.h"
#include "tests/support/run_harness.h"
#include "tests/support/sandbox.h"

// The local root of the file manager, which these tests do not link.
const char* FileMgr_LocalRoot() { return "/local"; }

namespace {

class TeachRunTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    FakeCalls_Reset();
    RunHarness::IndexLibrary("O20000\nM99\n");  // M30's starter library and a tool change (T) that does nothing
    ASSERT_EQ(harness_.Start(), "");
  }
  void TearDown() override {
    harness_.Stop();
    SegQueue_Clear();
    SandboxTest::TearDown();
  }
  // Runs the program to its end; the card's X, Y, Z pulses (800, 1000, 400
  // per unit).
  static std::array<int32_t, 3> Run(const std::string& path) {
    RunHarness::StartMainRun(path);
    EXPECT_TRUE(RunHarness::WaitUntil([] { return gProgramRunning.load() != 0; }));
    EXPECT_TRUE(RunHarness::WaitUntil([] { return RunHarness::RunEnded(); }));
    return RunHarness::CardPositions();
  }
  static std::string Ring() {
    std::array<MsgEntry, MSG_RING_SIZE> ring{};
    const int count = Msg_Snapshot(ring);
    std::string all;
    for (int i = count > MSG_RING_SIZE ? count - MSG_RING_SIZE : 0; i < count; ++i) {
      all += ring[static_cast<size_t>(i % MSG_RING_SIZE)].text;
      all += "\n";
    }
    return all;
  }
  RunHarness harness_;
};

TEST_F(TeachRunTest, GeneratedProgramRunsToItsLastPoint) {
  LIST1 program{};
  for (const TeachStep& s : {
           MakeStep(1, 1, 0, {{1000, 1.0f}, {1001, 2.0f}, {1002, 3.0f}}),
           MakeStep(1, 2, 1, {{1006, 4.0f}, {1007, 5.0f}, {1008, -1.0f}, {1011, 1200.0f}}),
           MakeStep(1, 3, 2,
                    {{1012, 4.0f}, {1013, 5.0f}, {1014, -1.0f}, {1017, 5.0f}, {1018, 6.0f}, {1019, -1.0f},
                     {1022, 6.0f}, {1023, 5.0f}, {1024, -1.0f}, {1027, 900.0f}}),
           MakeStep(1, 4, 4, {{1035, 3.0f}, {1036, 1.0f}}),
           MakeStep(1, 5, 6, {{1045, 100.0f}}),
           MakeStep(1, 6, 10,
                    {{1080, 1.0f}, {1081, 1000.0f}, {1082, 500.0f}, {1083, -2.0f}, {1084, 1.0f}, {1085, 5.0f},
                     {1086, 7.0f}, {1087, 8.0f}}),
       }) {
    AppendStep(program, s);
  }
  const std::string text = Teach_GenerateText(program);
  List1_Clear(&program);
  ASSERT_NE(text.find("G17G02"), std::string::npos) << text;
  WriteFile("/local/T.cnc", text);
  EXPECT_EQ(Run("/local/T.cnc"), (std::array<int32_t, 3>{7 * 800, 8 * 1000, 5 * 400})) << Ring();
  EXPECT_EQ(gLastAlarm.load(), -1) << Ring();
}

TEST_F(TeachRunTest, ComposedStationProgramRunsToItsLastPoint) {
  for (int n = 950; n <= 968; ++n) Param_Set(n, 0.0);
  Param_Set(950, 1.0);
  Param_Set(952, 5.0);   // safe Z
  Param_Set(953, 2.0);   // Y
  Param_Set(954, 1.0);   // start Z
  Param_Set(955, 10.0);  // stations
  Param_Set(956, 20.0);
  Param_Set(966, 1000.0);
  Param_Set(968, 1.0);
  WriteFile("/local/T101.nc", "G91 G01 X1 F600\r\nG90\r\n");
  char out[STATION_PATH_BUFFER_SIZE] = {};
  ASSERT_EQ(Station_Compose(out), 0);
  EXPECT_EQ(Run(out), (std::array<int32_t, 3>{21 * 800, 2 * 1000, 5 * 400})) << Ring();
  EXPECT_EQ(gLastAlarm.load(), -1) << Ring();
}

}  // namespace

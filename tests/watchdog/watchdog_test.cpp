// The restart guard's check on canned listings in the board's `ps` layout,
// and its 3 s cadence on the virtual clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/fakes/fake_processes.h"
#include "tests/fakes/virtual_clock.h"
#include "tests/support/sandbox.h"
#include "watchdog/check_pid.h"

namespace {

const std::string kHeader = "  PID USER       VSZ STAT COMMAND\n";

// A listing line with the command at byte 26, as the board's ps prints it.
std::string Line(int pid, const std::string& command) {
  char head[32];
  std::snprintf(head, sizeof head, "%5d %-8s %5d %-4s ", pid, "root", 1234, "S");
  return head + command + "\n";
}

class WatchdogTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    FakeProcesses_Reset();
    VirtualClock_Reset();
  }
};

TEST_F(WatchdogTest, StartsTheControllerOnlyWhenNoLineShowsItAtTheCommandColumn) {
  const std::string longArgs(250, 'x');
  struct Case {
    const char* what;
    std::string listing;
    bool starts;
  };
  const Case cases[] = {
      {"running", kHeader + Line(1, "init") + Line(77, "./parse.out"), false},
      {"running with arguments", kHeader + Line(77, "./parse.out --sandbox /s") + Line(90, "sh"), false},
      {"absent", kHeader + Line(1, "init") + Line(2, "./watchdog"), true},
      {"empty list", "", true},
      {"full path is another column", kHeader + Line(77, "/mnt/nand1-1/parse.out"), true},
      {"shifted one byte", kHeader + " " + Line(77, "./parse.out"), true},
      // Reads of 199 characters: the controller's name sits at byte 26 of
      // the second piece of this line (26 + 173 + 26 = 199 + 26).
      {"long line's tail", kHeader + Line(5, std::string(173, 'y') + std::string(26, ' ') + "./parse.out") +
                               Line(6, longArgs),
       true},
      {"long line before it", kHeader + Line(5, longArgs) + Line(77, "./parse.out"), false},
  };
  for (const Case& c : cases) {
    FakeProcesses_Reset();
    FakeProcesses_SetList(c.listing);
    CheckPid();
    EXPECT_EQ(FakeProcesses_StartTimes().size(), c.starts ? 1u : 0u) << c.what;
    EXPECT_EQ(FakeProcesses_Lists(), 1) << c.what;
  }
}

TEST_F(WatchdogTest, AnUnreadableListStartsNothing) {
  FakeProcesses_SetList(std::nullopt);
  CheckPid();
  EXPECT_TRUE(FakeProcesses_StartTimes().empty());
  // A folder in its place cannot be read as a list either.
  std::filesystem::create_directory(Host("/pid"));
  FakeProcesses_SetList(std::nullopt);
  CheckPid();
  EXPECT_TRUE(FakeProcesses_StartTimes().empty());
}

TEST_F(WatchdogTest, ChecksEveryThreeSecondsAndRestartsAControllerThatEnded) {
  // The controller "runs" for 10 s inside the start, then ends; the next
  // check, 3 s later, starts it again.
  FakeProcesses_SetList(kHeader + Line(1, "init"));
  FakeProcesses_SetStartHook([] { VirtualClock_Advance(10'000'000); });
  int checks = 0;
  Watchdog_Run([&] { return checks++ < 3; });
  const auto starts = FakeProcesses_StartTimes();
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(starts[1] - starts[0], 13'000'000);
  EXPECT_EQ(starts[2] - starts[1], 13'000'000);
  EXPECT_EQ(VirtualClock_SleptUs(), 9'000'000);

  // While it runs, only the list is rewritten every 3 s.
  FakeProcesses_Reset();
  FakeProcesses_SetList(kHeader + Line(77, "./parse.out"));
  checks = 0;
  Watchdog_Run([&] { return checks++ < 4; });
  EXPECT_EQ(FakeProcesses_Lists(), 4);
  EXPECT_TRUE(FakeProcesses_StartTimes().empty());
}

}  // namespace

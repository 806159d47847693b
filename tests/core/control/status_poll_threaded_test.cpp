// The status poll on the control loop against a stop raised on another
// thread, with the real alarm module and the simulated card: the poll's idle
// reset never releases a stop whose card stop bit is being set or stands,
// and never falls between an alarm and its stop request. Labelled
// "threaded", so the ThreadSanitizer build runs it too.
#include <gtest/gtest.h>

#include <barrier>
#include <string>
#include <thread>

#include "core/control/status_poll.h"
#include "core/machine/alarm.h"
#include "core/machine/machine_state.h"
#include "interp/parse/lang_texts.h"
#include "platform/sim_records.h"
#include "tests/core/io_fixture.h"
#include "tests/fakes/fake_app_exit.h"

// The block pipeline owns this word; it is not linked here.
std::atomic<int32_t> gSpindleTapMode{0};

namespace {

constexpr int kStop = 5;  // class 1
constexpr int kRounds = 300;
constexpr int kPollsPerRound = 4;

class StatusPollThreadedTest : public IoCardTest {
 protected:
  void SetUp() override {
    IoCardTest::SetUp();
    // The card says it stands stopped in its alarm word while its stop bit stands.
    ASSERT_EQ(SimRecords_Install(), 0);
    Status_ResetPollState();
    for (auto& t : gLangTexts) t = LangText{};
    gLangTexts[1000].value = kStop;
    gLangTexts[1000].type = 1;
    gLangTexts[1000].text = stopText_.data();
    gFakeExitCalls = 0;
    Alarm_Reset();
  }
  void TearDown() override {
    for (auto& t : gLangTexts) t = LangText{};
    Alarm_Reset();
    IoCardTest::TearDown();
  }

  std::string stopText_ = "Spindle fault";
};

// Each round: the run is over, the control loop polls while the run thread
// raises a stop; then the loop polls twice more. The stop stands with its
// code and its card stop bit: only the operator's reset (the card's stop
// released) lets the idle reset end it, which the next round begins with.
TEST_F(StatusPollThreadedTest, AStopRaisedWhileThePollRunsStandsUntilTheReset) {
  std::barrier sync(3);
  auto worker = [&sync](auto step) {
    for (int r = 0; r < kRounds; ++r) {
      sync.arrive_and_wait();
      step();
      sync.arrive_and_wait();
    }
  };
  std::thread loop(worker, [] {
    for (int i = 0; i < kPollsPerRound; ++i) Status_Poll();
  });
  std::thread run(worker, [] { Alarm_Raise(kStop, -1, -1, nullptr); });
  bool failed = false;
  for (int r = 0; r < kRounds && !failed; ++r) {
    // The operator's reset: the card's stop released, the poll's idle reset.
    Alarm_CardStopRelease();
    Status_Poll();
    Status_Poll();
    const bool reset = gStopRequest.load() == 0;
    sync.arrive_and_wait();
    sync.arrive_and_wait();
    if (!reset) {
      ADD_FAILURE() << "round " << r << ": the reset did not end the stop";
      continue;  // the threads finish their rounds; a failure is enough
    }
    Status_Poll();
    Status_Poll();
    const int stop = gStopRequest.load(), last = gLastAlarm.load();
    if (stop != 1 || last != kStop) ADD_FAILURE() << "round " << r << ": stop " << stop << " with last alarm " << last;
    if (::testing::Test::HasFailure()) failed = true;
  }
  loop.join();
  run.join();
  EXPECT_EQ(gFakeExitCalls.load(), 0);
}

}  // namespace

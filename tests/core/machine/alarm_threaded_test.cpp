// The alarm module from several threads at once, as the controller calls it:
// a stop raised on one thread while the control loop's idle reset or an
// alarm's end runs on another. Each round starts the threads together and
// checks the words once they are done; labelled "threaded", so the
// ThreadSanitizer build runs it too and finds an access outside the alarm
// lock.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include "core/machine/alarm.h"
#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "interp/parse/lang_texts.h"
#include "tests/fakes/fake_axis_regs.h"

namespace {

constexpr int kStop = 5;     // class 1
constexpr int kWarning = 6;  // class 2
constexpr int kRounds = 2000;

// A wait of a few hundred nanoseconds to a few microseconds, longer each
// round and again from the start every 64 rounds: the second thread's step
// lands anywhere in the first one's, not always before it.
void Stagger() {
  thread_local int round = 0;
  const int spins = (round++ % 64) * 20;
  std::atomic<int> spun{0};
  while (spun.load(std::memory_order_relaxed) < spins) spun.fetch_add(1, std::memory_order_relaxed);
}

class AlarmThreadedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& t : gLangTexts) t = LangText{};
    gLangTexts[1000] = LangText{};
    gLangTexts[1000].value = kStop;
    gLangTexts[1000].type = 1;
    gLangTexts[1000].text = stopText_.data();
    gLangTexts[1001].value = kWarning;
    gLangTexts[1001].type = 2;
    gLangTexts[1001].text = warningText_.data();
    gProgramRunning = 0;  // no run's line to keep: the stop's EEPROM write stays out
    gAuxRun = 0;
    Alarm_Reset();
  }
  void TearDown() override {
    for (auto& t : gLangTexts) t = LangText{};
    Alarm_Reset();
  }

  // Runs first and second on two threads at once, kRounds times; between
  // rounds (both done) check and then reset run on this thread.
  template <class First, class Second, class Check, class Reset>
  static void Rounds(First first, Second second, Check check, Reset reset) {
    std::barrier sync(3);
    auto worker = [&sync](auto step) {
      for (int r = 0; r < kRounds; ++r) {
        sync.arrive_and_wait();  // the round begins
        step();
        sync.arrive_and_wait();  // the round is done
      }
    };
    std::thread a(worker, first);
    std::thread b(worker, second);
    bool failed = false;  // the threads finish their rounds; the first failure is reported
    for (int r = 0; r < kRounds; ++r) {
      reset();
      sync.arrive_and_wait();
      sync.arrive_and_wait();
      if (!failed) failed = !check(r);
    }
    a.join();
    b.join();
  }

  std::string stopText_ = "Spindle fault";
  std::string warningText_ = "Low oil";
};

// The idle reset's two halves on the control loop and a stop raised on the
// run thread: whichever comes first, a stop that stands has its code (the
// screens show it), and a stop released took its code with it. An alarm
// recorded under the lock and its stop request written later, outside it,
// let the reset fall between them: a stop with no code shown.
TEST_F(AlarmThreadedTest, AnIdleResetNeverFallsBetweenAnAlarmAndItsStop) {
  Rounds([] { Alarm_Raise(kStop, -1, -1, nullptr); },
         [] {
           // The reset as soon as the alarm's code shows, which is in the
           // middle of the raise if the raise lets anything in there.
           for (int i = 0; i < 100000 && gLastAlarm.load() != kStop; ++i) {
           }
           Alarm_ForgetStop();
           Alarm_ReleaseStop();
         },
         [](int r) {
           const int stop = gStopRequest.load(), last = gLastAlarm.load();
           EXPECT_TRUE((stop == 1 && last == kStop) || (stop == 0 && last == -1))
               << "round " << r << ": stop " << stop << " with last alarm " << last;
           return !::testing::Test::HasFailure();
         },
         [] {
           Alarm_Reset();
           gFakeControlBit2.clear();
         });
}

// A warning's time runs out (Alarm_Cleared on the status outputs' step)
// while a stop comes on another thread, and the screens copy the texts on a
// third: the stop stands with its code whichever comes first, and the
// warning's end clears only the warning.
TEST_F(AlarmThreadedTest, AnAlarmsEndLeavesAStopRaisedMeanwhileStanding) {
  std::atomic<bool> reading{true};
  std::thread screens([&reading] {
    char text[ALARM_TEXT_SIZE], prefix[ALARM_TEXT_SIZE];
    while (reading.load()) Alarm_CopyTexts(text, prefix);
  });
  Rounds(
      [] {
        Alarm_SetPrefix(" X+:");
        Alarm_Raise(kStop, -1, -1, nullptr);
      },
      [] {
        Stagger();
        Alarm_Cleared(kWarning);
      },
      [](int r) {
        EXPECT_EQ(gStopRequest.load(), 1) << "round " << r;
        EXPECT_EQ(gLastAlarm.load(), kStop) << "round " << r;
        return !::testing::Test::HasFailure();
      },
      [] {
        Alarm_Reset();
        gFakeControlBit2.clear();
        Alarm_Raise(kWarning, -1, -1, nullptr);
      });
  reading = false;
  screens.join();
}

}  // namespace

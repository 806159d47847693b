// Fake of the manual-motion module: its shared words, and a logged control
// tick that can step a scripted input word.
#include "core/control/jog.h"
#include "core/control/jog_follow.h"
#include "core/machine/machine_state.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_jog.h"

std::atomic<int> gJogSpeedSelect{0};

std::deque<uint32_t> gFakeTickInputWords;

// One control tick: logged; the next scripted input word (if any) becomes
// gInputWord, as the status poll of that tick would have read it.
void Jog_WaitControlTick() {
  FakeCalls_Record("Jog_WaitControlTick");
  if (!gFakeTickInputWords.empty()) {
    gInputWord = gFakeTickInputWords.front();
    gFakeTickInputWords.pop_front();
  }
  gControlTick = 1;
}

// Logged; a tick comes unless the test stopped the loop.
std::atomic<int> gFakeControlLoopStopped{0};
int Jog_WaitControlTickBounded() {
  FakeCalls_Record("Jog_WaitControlTickBounded");
  if (gFakeControlLoopStopped.load() != 0) return 0;
  Jog_WaitControlTick();
  return 1;
}

void Jog_SetAxisCoupling(int axis) { FakeCalls_Record("Jog_SetAxisCoupling", {static_cast<double>(axis)}); }

void Jog_CoupleAxes() { FakeCalls_Record("Jog_CoupleAxes"); }

// Handwheel-guided running as the test sets it.
std::atomic<int> gFakeHandwheelRunActive{0};
int Jog_HandwheelRunActive() { return gFakeHandwheelRunActive.load(); }

// The rest of the module's words and operations, for tests of its callers.
OwnerMutex gJogMutex{OWNER_MUTEX_JOG, "gJogMutex"};
std::atomic<int> gHandwheelStep{0};
std::atomic<int> gHandwheelAxis{-1};
std::atomic<int> gHandwheelReset{0};
std::atomic<int> gHandwheelRun{0};
std::atomic<int> gHandwheelFeedOn{0};
std::atomic<int> gHandwheelFeedCount{0};
std::atomic<uint32_t> gHandwheelFeedPeriod{25000000};
std::atomic<int> gFakeMachineBusy{0};

// Logged with the axis and the scale.
void Jog_HandwheelFollow(int axis, double scale) {
  FakeCalls_Record("Jog_HandwheelFollow", {static_cast<double>(axis), scale});
}
void Jog_DecoupleAxes() { FakeCalls_Record("Jog_DecoupleAxes"); }
void Jog_StartHandwheelRun() { FakeCalls_Record("Jog_StartHandwheelRun"); }
void Jog_StopHandwheelRun() { FakeCalls_Record("Jog_StopHandwheelRun"); }
void Jog_SetHandwheelRun(int on) { gFakeHandwheelRunActive = on; }
int Machine_IsBusy() { return gFakeMachineBusy.load(); }

// Fake of the manual-motion module: its shared words, and a logged control
// tick that can step a scripted input word.
#include "core/jog.h"
#include "core/machine_state.h"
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

void Jog_SetAxisCoupling(int axis) { FakeCalls_Record("Jog_SetAxisCoupling", {static_cast<double>(axis)}); }

// Recording fake of the motion device: the board read sets the axis count the
// test chose; driver switch and LED requests are recorded.
#include "core/machine/machine_state.h"
#include "core/motion/motion_device.h"
#include "tests/fakes/fake_motion_device.h"
#include "tests/fakes/call_log.h"

std::atomic<int> gFakeBoardAxisCount{3};
std::atomic<int> gFakeReadBoardInfoCalls{0};
std::vector<int> gFakeDriverSwitch;

void Card_ReadBoardInfo() {
  ++gFakeReadBoardInfoCalls;
  gAxisCount = gFakeBoardAxisCount.load();
}

void Io_SetDriverSwitch(int on) {
  gFakeDriverSwitch.push_back(on);
  FakeCalls_Record("Io_SetDriverSwitch", {static_cast<double>(on)});
}

void Io_SetLed(int index, int on) {
  FakeCalls_Record("Io_SetLed", {static_cast<double>(index), static_cast<double>(on)});
}

int Card_Open() {
  FakeCalls_Record("Card_Open");
  return -1;
}

std::string gFakeCountersFault;
std::string Card_CountersFault() { return gFakeCountersFault; }
std::string gFakeCountersName;
std::string Card_CountersName() { return gFakeCountersName; }

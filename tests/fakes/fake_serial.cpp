// Stand-in for the serial module in tests of the line's consumers: only the
// received line and its flag, which tests set directly.
#include "core/periph/serial.h"
#include "tests/fakes/call_log.h"

char gSerialLine[SERIAL_LINE_SIZE] = {};
std::atomic<int> gSerialLineReady{0};

void* Serial_LineReceiverThread(void*) { return nullptr; }  // ends at once
int Serial_OpenSP0() {
  FakeCalls_Record("Serial_OpenSP0");
  return -1;
}
int Serial_OpenSP1() {
  FakeCalls_Record("Serial_OpenSP1");
  return -1;
}

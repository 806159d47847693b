// Stand-in for the serial module in tests of the line's consumers: only the
// received line and its flag, which tests set directly.
#include "core/periph/serial.h"

char gSerialLine[SERIAL_LINE_SIZE] = {};
std::atomic<int> gSerialLineReady{0};

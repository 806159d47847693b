// Recorder of the encoder count writes (the motion device's Io_SetEncoderCount).
#include "core/motion/motion_device.h"
#include "tests/fakes/call_log.h"

void Io_SetEncoderCount(int count) { FakeCalls_Record("Io_SetEncoderCount", {static_cast<double>(count)}); }

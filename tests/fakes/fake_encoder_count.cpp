// Recorder of the encoder count writes (the motion device's Io_SetEncoderCount),
// with the board words that start-up reads, set by tests.
#include "core/motion/motion_device.h"
#include "tests/fakes/call_log.h"

// The count the handwheel would have summed; Io_SetEncoderCount writes it.
std::atomic<int> gDriverEncoderCount{0};
std::array<std::atomic<uint32_t>, 4> gBoardInfo{};

void Io_SetEncoderCount(int count) {
  gDriverEncoderCount = count;
  FakeCalls_Record("Io_SetEncoderCount", {static_cast<double>(count)});
}

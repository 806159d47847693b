// Fake of the status poll: the words it refreshes, which tests set directly;
// a poll is only logged.
#include "core/control/status_poll.h"
#include "tests/fakes/call_log.h"

std::atomic<uint32_t> gCardAlarm{0};
std::atomic<uint32_t> gHandwheelSelect{0xFFFF};
std::atomic<uint32_t> gCardExecCount{0};
std::atomic<int> gAuxInputs{0};
std::atomic<int> gPanelInputs{0};
std::atomic<int> gHandwheelPulses{0};
std::atomic<int> gEncoderCount{0};
std::array<std::atomic<uint16_t>, AXIS_MAX> gAxisStatusA{};
std::array<std::atomic<uint16_t>, AXIS_MAX> gAxisStatusB{};
std::array<std::atomic<uint16_t>, AXIS_MAX> gAxisStatusC{};
std::array<std::atomic<uint16_t>, AXIS_MAX> gAxisStatusD{};
CodeText gCoolantText;
CodeText gClampText;
StatusBitWords gStatusLedBits{};

void Status_Poll() { FakeCalls_Record("Status_Poll"); }
void Status_ResetPollState() {}

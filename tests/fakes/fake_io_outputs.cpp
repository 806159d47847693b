// Recording fake of the outputs module: counts alarm-output switches.
#include "core/control/io_outputs.h"
#include "tests/fakes/fake_io_outputs.h"
#include "tests/fakes/call_log.h"

std::atomic<int> gFakeAlarmOutputsOn{0};
std::atomic<int> gFakeAlarmOutputsOff{0};

void Io_AlarmOutputsOn() { ++gFakeAlarmOutputsOn; }
void Io_AlarmOutputsOff() { ++gFakeAlarmOutputsOff; }

// Logged in the shared call log; answers its scripted result (0 when none).
int32_t Io_SpindleAxisCommand(int32_t code, int32_t apply, double s, int32_t waitPause) {
  FakeCalls_Record("Io_SpindleAxisCommand",
                   {static_cast<double>(code), static_cast<double>(apply), s, static_cast<double>(waitPause)});
  return FakeCalls_Result("Io_SpindleAxisCommand");
}

// Logged with the block's line and tool word and spindleOnly.
int32_t Io_ApplySpindleCoolantClamp(BlockState block, int32_t spindleOnly) {
  FakeCalls_Record("Io_ApplySpindleCoolantClamp", {static_cast<double>(block.line), block.words[WORD_T],
                                                   static_cast<double>(spindleOnly)});
  return FakeCalls_Result("Io_ApplySpindleCoolantClamp");
}

std::atomic<double> gSpindleSpeed{0.0};
std::atomic<int> gSpindleManualOn{0};
std::atomic<int> gSpindleSpeedShown{0};
std::atomic<double> gSpindleTapSpeed{0.0};

// Status flags: logged with the flag and its state.
void Status_SetBit(int n, int on) { FakeCalls_Record("Status_SetBit", {static_cast<double>(n), static_cast<double>(on)}); }

std::atomic<int> gSpindleStateText{SPINDLE_TEXT_M5};

// Function outputs: logged with the function triple and its state.
int Io_SetFuncOutput(int k, int state) {
  FakeCalls_Record("Io_SetFuncOutput", {static_cast<double>(k), static_cast<double>(state)});
  return 0;
}

CodeText gSpindleText;

void CodeText::Set(std::string_view text) {
  uint32_t w = 0;
  for (size_t i = 0; i < text.size() && i < 3; ++i) w |= static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << (8 * i);
  word_.store(w);
}

std::array<char, 4> CodeText::Get() const {
  const uint32_t w = word_.load();
  std::array<char, 4> out{};
  for (size_t i = 0; i < 3; ++i) out[i] = static_cast<char>((w >> (8 * i)) & 0xFFu);
  return out;
}

bool CodeText::Is(std::string_view text) const { return std::string_view(Get().data()) == text; }

// Outputs 1..gOutputCount as plain state; a write is logged.
namespace {
std::array<std::atomic<int>, 64> gFakeOutputs{};
}

int Io_GetOutput(int n) { return n >= 1 && n < 64 ? gFakeOutputs[static_cast<size_t>(n)].load() : -1; }
void Io_SetOutput(int n, int on) {
  if (n >= 1 && n < 64) gFakeOutputs[static_cast<size_t>(n)] = on;
  FakeCalls_Record("Io_SetOutput", {static_cast<double>(n), static_cast<double>(on)});
}

StatusBitWords gStatusBits{};

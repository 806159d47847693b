// Outputs, spindle and I/O mapping (see io_outputs.h).
#include "core/control/io_outputs.h"

#include <algorithm>
#include <mutex>

#include "core/control/jog.h"
#include "core/machine/error_codes.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_table.h"
#include "core/motion/axis_regs.h"
#include "core/motion/motion_device.h"
#include "interp/exec/block_pipeline.h"
#include "interp/exec/executor.h"
#include "platform/clock.h"
#include "platform/convert.h"

// Turns spindle, coolant, clamp and numbered-output requests into a mask word and a level word and
// strobes them to the card in one locked sequence. Parameter triples give each function its port
// and active level, and the helpers gather several switches in one change so that a single strobe
// carries them. A spindle driven as an axis takes its direction from axis requests instead, and
// the last code is remembered so that a reversal stops it first. Readback of outputs and inputs
// uses the polled words, so it can lag a write until the next poll.
std::atomic<double> gSpindleSpeed{0.0};
std::atomic<int> gSpindleSpeedShown{0};
CodeText gSpindleText;
std::atomic<int> gSpindleStateText{SPINDLE_TEXT_M5};
std::atomic<int> gLastSpindleCode{-1};
std::atomic<int> gSpindleManualOn{0};
std::atomic<double> gSpindleTapSpeed{0.0};
StatusBitWords gStatusBits{};

namespace {

constexpr int SPINDLE_MODE_AXIS = 1;
constexpr int SPINDLE_MODE_STEPPED = 2;
constexpr int AXIS_MODE_ROTATE = 1;
constexpr int64_t STOP_POLL_MS = 20;

namespace reg {
constexpr uint32_t LEVELS_LOW = 98;
constexpr uint32_t LEVELS_HIGH = 99;
constexpr uint32_t SPINDLE_VALUE = 100;
constexpr uint32_t MASK_LOW = 101;
constexpr uint32_t MASK_HIGH = 102;
}  // namespace reg

// Innermost lock: nothing else is taken while it is held but the device
// request itself.
std::mutex gOutputMutex;

// The port must be 0 to 31, because a wider shift is undefined; callers pass the port of an
// enabled triple or an output number already checked.
uint32_t Bit(int port) { return 1u << static_cast<unsigned>(port); }

// Output changes being put together for one strobe.
struct OutputChange {
  uint32_t mask = 0;
  uint32_t levels = 0;
};

// Adds one function to the change, translating on and off through its active level. Port 3 with
// active level 0, switched on, sets mask bit 0x8 and clears level bit 0x8. A later call for the
// same port overrides the earlier one.
void SwitchFunction(OutputChange& out, const IoTriple& t, bool on) {
  const uint32_t b = Bit(t.port);
  out.mask |= b;
  const bool high = on ? t.level != 0 : t.level == 0;
  out.levels = high ? (out.levels | b) : (out.levels & ~b);
}

// The direction outputs of M3, M4 or M5 (any other code changes none).
void SpindleOutputs(OutputChange& out, int code) {
  const IoTriple cw = Io_Triple(TRIPLE_SPINDLE_CW, IoTripleKind::Output);
  const IoTriple ccw = Io_Triple(TRIPLE_SPINDLE_CCW, IoTripleKind::Output);
  if (code == 3 && cw.enabled) {
    SwitchFunction(out, cw, true);
    // The opposite direction is released in the same change, so one strobe carries both.
    if (ccw.enabled) SwitchFunction(out, ccw, false);
  } else if (code == 4 && ccw.enabled) {
    SwitchFunction(out, ccw, true);
    if (cw.enabled) SwitchFunction(out, cw, false);
  } else if (code == 5) {
    if (cw.enabled) SwitchFunction(out, cw, false);
    if (ccw.enabled) SwitchFunction(out, ccw, false);
  }
}

// Zero, negative and NaN parameters all fail the comparison and mean no delay; 0.5 gives 500000.
int64_t DelayUs(int param) {
  const double seconds = Param_Get(param);
  return seconds > 0 ? Conv_TruncI64(seconds * 1000000.0) : 0;
}

// Coolant (M8 on, M9 off) or clamp (M10 on, M11 off) of a block.
void SwitchedFunction(OutputChange& out, int64_t& delayUs, int code, int onCode, int triple, int delayParam) {
  // -1 means the block has no code for this function, so its output is left out of the mask and
  // keeps its state.
  if (code == -1) return;
  const IoTriple t = Io_Triple(triple, IoTripleKind::Output);
  if (!t.enabled) return;
  SwitchFunction(out, t, code == onCode);
  // The delays run side by side, so the longest one covers them all: 0.5 s and 0.2 s wait 0.5 s,
  // not 0.7 s.
  delayUs = std::max(delayUs, DelayUs(delayParam));
}

void OutputsOnAlarm(int lowParam, int highParam, bool useLevels) {
  const uint32_t low = static_cast<uint32_t>(Param_Int(lowParam));
  const uint32_t high = static_cast<uint32_t>(Param_Int(highParam));
  const uint32_t levels = static_cast<uint32_t>(Param_Int(PARAM_ALARM_LEVELS));
  const int count = std::min(gOutputCount.load(), IO_OUTPUT_BITS);
  for (int n = 1; n <= count; ++n) {
    // Each selection parameter carries 16 outputs: output 16 is bit 15 of the low one, output 20
    // is bit 3 of the high one.
    const int bit = n <= 16 ? n - 1 : n - 17;
    const uint32_t selected = n <= 16 ? low : high;
    if (((selected >> bit) & 1u) == 0) continue;
    Io_SetOutput(n, useLevels ? static_cast<int>((levels >> bit) & 1u) : 0);
  }
}

void ShowSpindle(std::string_view text, int langText) {
  gSpindleText.Set(text);
  gSpindleStateText = langText;
}

// Decelerating stop of the spindle axis, then wait for it in 20 ms steps
// behind at least one fresh status poll. 0 stopped, 101 stop request, -2 a
// main run's pause (only with waitPause).
int32_t StopSpindleAxisAndWait(int code, int waitPause) {
  const int axis = gSpindleAxis.load();
  Card_DecelStopAxis(axis);
  // Cleared after the stop request, so the busy test below is believed only once a later poll has
  // come in; an idle reading from before the request would end the wait too early.
  gControlTick = 0;
  for (;;) {
    Clock_SleepMs(STOP_POLL_MS);
    if (gControlTick.load() != 0 && Card_AxisBusy(axis) == 0) {
      Card_PulseClear();
      Jog_WaitControlTick();
      return 0;
    }
    if (gStopRequest.load() == 1) {
      // Recorded here because the callers return at once on a stop and skip their own store.
      gLastSpindleCode = code;
      return ALARM_STOPPED;
    }
    // Only a main run gives up here; while an auxiliary run is active the wait goes on through the
    // pause.
    if (Run_StateIs(RunState::Paused) && gAuxRun.load() == 0 && waitPause != 0) {
      Card_PulseClear();
      return STEP_QUIET_END;
    }
  }
}

void StartSpindleAxis(int code, double s) {
  const int axis = gSpindleAxis.load();
  gSpindleSpeed = s;
  gSpindleSpeedShown = Conv_TruncI32(s);
  ShowSpindle(code == 3 ? "M3" : "M4", code == 3 ? SPINDLE_TEXT_M3 : SPINDLE_TEXT_M4);
  Card_SetAxisMode(axis, AXIS_MODE_ROTATE);
  Card_StartAxis(axis, code == 3 ? 1 : 0);
  Card_StopAxis(axis);  // the start is a pulse
}

}  // namespace

// ---- triples and texts -------------------------------------------------------

IoTriple Io_Triple(int k, IoTripleKind kind) {
  IoTriple t;
  t.port = Param_Int(k);
  t.level = Param_Get(k + 2) == 1.0 ? 1 : 0;
  // Output ports are bits counted from 0, input ports are numbers counted from 1. With 16 of each,
  // outputs accept 0 to 15 and inputs 1 to 17. The cap of 31 keeps an input's index, port - 1,
  // within a 32-bit word.
  const bool inRange = kind == IoTripleKind::Output
                           ? t.port >= 0 && t.port < std::min(gOutputCount.load(), IO_OUTPUT_BITS)
                           : t.port >= 1 && t.port <= std::min(gInputCount.load(), 31) + 1;
  t.enabled = Param_Int(k + 1) == 1 && inRange;
  return t;
}

void CodeText::Set(std::string_view text) {
  uint32_t w = 0;
  // The first character goes into the lowest byte, so "M3" becomes 0x334D. The cast through
  // uint8_t keeps a negative char from spreading its sign over the other bytes. Characters after
  // the third are dropped.
  for (size_t i = 0; i < text.size() && i < 3; ++i) w |= static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << (8 * i);
  word_.store(w, std::memory_order_release);
}

std::array<char, 4> CodeText::Get() const {
  const uint32_t w = word_.load(std::memory_order_acquire);
  // The fourth byte stays zero and terminates even a three-character text.
  std::array<char, 4> out{};
  for (size_t i = 0; i < 3; ++i) out[i] = static_cast<char>((w >> (8 * i)) & 0xFFu);
  return out;
}

bool CodeText::Is(std::string_view text) const { return std::string_view(Get().data()) == text; }

bool BitTest(int n, std::span<const std::atomic<uint32_t>> words) {
  // The sign is tested before the cast, which would turn a negative number into a huge index.
  if (n < 0 || static_cast<size_t>(n) / 32 >= words.size()) return false;
  return ((words[static_cast<size_t>(n) / 32].load() >> (n % 32)) & 1u) != 0;
}

void BitSet(int n, int on, std::span<std::atomic<uint32_t>> words) {
  if (n < 0 || static_cast<size_t>(n) / 32 >= words.size()) return;
  const uint32_t b = 1u << (n % 32);
  auto& w = words[static_cast<size_t>(n) / 32];
  if (on != 0) {
    // The atomic update keeps changes other threads make to neighbouring flags in the same word.
    w.fetch_or(b);
  } else {
    w.fetch_and(~b);
  }
}

// Flag 5 becomes bit 261, which is bit 5 of word 8.
void Status_SetBit(int n, int on) { BitSet(n + STATUS_FLAG_BASE, on, gStatusBits); }
bool Status_TestBit(int n) { return BitTest(n + STATUS_FLAG_BASE, gStatusBits); }

// ---- the output strobe ---------------------------------------------------------------

// Any thread; blocks only on the output mutex; no allocation.
void Io_WriteOutputs(uint32_t mask, uint32_t levels, double s) {
  uint32_t value = 0;
  if (mask & IO_SPINDLE_VALUE_BIT) {
    const double maxSpeed = Param_Get(PARAM_SPINDLE_MAX);
    // The override is a percentage, and the cap applies after it. A speed of 2000 at 50 % with a
    // maximum of 4000 gives 1000, written as 1000 * 3000 / 4000 = 750.
    const double v = std::min(gSpindleOverride.load() * s * 0.01, maxSpeed);
    // Parameter 82 = 0 gives NaN or an infinity here: 0, or saturated.
    value = Conv_TruncU32(v * IO_SPINDLE_VALUE_FULL / maxSpeed);
    if (Param_Int(PARAM_SPINDLE_MODE) == SPINDLE_MODE_STEPPED) {
      const double steps = Param_Get(PARAM_SPINDLE_RANGES);
      int step = std::max(Conv_TruncI32(steps * v / maxSpeed), 0);
      // Full speed would land one past the last range: with 4 ranges the quotient is 4 and is cut
      // to 3. The outer limit keeps the step at 0 when the parameter is below 1.
      step = std::max(std::min(step, Conv_TruncI32(steps - 1.0)), 0);
      OutputChange out{mask, levels};
      for (size_t j = 0; j < TRIPLE_SPEED_STEP.size(); ++j) {
        const IoTriple t = Io_Triple(TRIPLE_SPEED_STEP[j], IoTripleKind::Output);
        // The step goes out in binary, one bit per enabled output: step 2 switches the second on
        // and the first off.
        if (t.enabled) SwitchFunction(out, t, ((step >> j) & 1) != 0);
      }
      mask = out.mask;
      levels = out.levels;
    }
  }
  std::lock_guard lock(gOutputMutex);
  // The masks are zero while the levels and the value change, so no output takes a half-written
  // set. Writing the mask then applies them, and clearing it again shields the outputs from later
  // level writes.
  Card_WriteReg(reg::MASK_LOW, 0);
  Card_WriteReg(reg::MASK_HIGH, 0);
  Card_WriteReg(reg::LEVELS_LOW, levels & 0xFFFFu);
  Card_WriteReg(reg::LEVELS_HIGH, levels >> 16);
  Card_WriteReg(reg::SPINDLE_VALUE, value);
  if (mask & IO_SPINDLE_VALUE_BIT) Io_SetSpindleAnalog(value);
  Card_WriteReg(reg::MASK_LOW, mask & 0xFFFFu);
  Card_WriteReg(reg::MASK_HIGH, mask >> 16);
  Card_WriteReg(reg::MASK_LOW, 0);
  Card_WriteReg(reg::MASK_HIGH, 0);
}

// ---- block state and spindle ------------------------------------------------------

int32_t Io_ApplySpindleCoolantClamp(BlockState block, int32_t spindleOnly) {
  // A fixed spindle runs as M3 at the parameter's speed, whatever the block's own spindle code and
  // S word say.
  const bool fixed = Param_Get(PARAM_SPINDLE_FIXED) != 0;
  if (spindleOnly == 1 && !fixed) return 0;
  int code = fixed ? 3 : block.modalM[M_GROUP_SPINDLE];
  double s = fixed ? Param_Get(PARAM_SPINDLE_FIXED_SPEED) : std::max(block.words[WORD_S], 0.0);
  if (!(s > 0)) s = 0;  // NaN as well

  OutputChange out;
  int64_t delayUs = 0;
  bool outputPath = false;
  if (code != -1) {
    if (Param_Int(PARAM_SPINDLE_MODE) == SPINDLE_MODE_AXIS) {
      Io_SpindleAxisCommand(code, 1, s, 0);
      // M5 needs no delay here, since the axis command itself waits for the stop.
      if (code != 5) delayUs = DelayUs(PARAM_SPINDLE_START_DELAY);
    } else {
      outputPath = true;
      out.mask = IO_SPINDLE_VALUE_BIT;
      SpindleOutputs(out, code);
      delayUs = DelayUs(code == 5 ? PARAM_SPINDLE_STOP_DELAY : PARAM_SPINDLE_START_DELAY);
      gSpindleSpeed = s;
    }
  }
  if (spindleOnly == 0) {
    SwitchedFunction(out, delayUs, block.modalM[M_GROUP_COOLANT], 8, TRIPLE_COOLANT, PARAM_COOLANT_DELAY);
    SwitchedFunction(out, delayUs, block.modalM[M_GROUP_CLAMP], 10, TRIPLE_CLAMP, PARAM_CLAMP_DELAY);
  }
  // With the spindle as an axis and spindleOnly set there is nothing to strobe, and the stored
  // program outputs must stay as they are.
  if (spindleOnly == 0 || outputPath) {
    gProgOutputMask = out.mask;
    gProgOutputBits = out.levels;
    Io_WriteOutputs(out.mask, out.levels, gSpindleSpeed.load());
  }
  if (delayUs > 0) Clock_SleepUs(delayUs);
  return 0;
}

int32_t Io_SpindleAxisCommand(int32_t code, int32_t apply, double s, int32_t waitPause) {
  const int axis = gSpindleAxis.load();
  gSpindleManualOn = 0;
  if (apply != 0 && code != 29 && code != 19) {
    gSpindleTapMode = 0;
    gSpindleSpeed = s;
    gSpindleSpeedShown = Conv_TruncI32(s);
    Card_SetAxisMoveSpeed(axis, s);
  }
  // Read before the switch, because the store at the end replaces it with the new code.
  const int last = gLastSpindleCode.load();
  int32_t result = 0;
  switch (code) {
    case 3:
    case 4: {
      gSpindleTapMode = 0;
      // 7 - code swaps 3 and 4, so this matches only a change of direction; repeating M3 starts
      // again without a stop.
      if (last == 7 - code) {  // turning the other way: stop first
        result = StopSpindleAxisAndWait(code, waitPause);
        if (result == ALARM_STOPPED) return ALARM_STOPPED;
      }
      if (result != 0) break;  // gave up in a pause: stays stopped
      // M29 left the axis following the interpolated records; it has to be independent again
      // before it can rotate by itself.
      if (last == 29) Card_SetAxisIndependent(axis, 1);
      StartSpindleAxis(code, s);
      break;
    }
    case 5:
      gSpindleTapMode = 0;
      gSpindleSpeed = 0;
      gSpindleSpeedShown = 0;
      ShowSpindle("M5", SPINDLE_TEXT_M5);
      if (last == 29) Card_SetAxisIndependent(axis, 1);
      result = StopSpindleAxisAndWait(code, waitPause);
      if (result == ALARM_STOPPED) return ALARM_STOPPED;
      break;
    case 29:
      gSpindleSpeed = 0;
      gSpindleTapMode = 1;
      gSpindleTapSpeed = s;
      gSpindleSpeedShown = 0;
      ShowSpindle("M29", SPINDLE_TEXT_M29);
      result = StopSpindleAxisAndWait(code, waitPause);
      if (result == ALARM_STOPPED) return ALARM_STOPPED;
      // Coupled only once the axis has stopped; after a pause result it stays independent.
      if (result == 0) Card_SetAxisIndependent(axis, 0);  // follows the interpolated records
      break;
    case 19:
      if (Param_Int(PARAM_M19_ENABLED) == 1) {
        gSpindleTapMode = 0;
        ShowSpindle("M19", SPINDLE_TEXT_M19);
      }
      break;
    default:
      break;
  }
  // A speed change alone (-1) is no spindle command: the direction the
  // spindle turns, which the stop-before-reverse rule needs, stays known.
  if (code != -1) gLastSpindleCode = code;
  return result;
}

void Io_SetSpindle(int direction) {
  const double s = Param_Get(PARAM_SPINDLE_FIXED_SPEED);
  if (Param_Int(PARAM_SPINDLE_MODE) == SPINDLE_MODE_AXIS) {
    Io_SpindleAxisCommand(direction + 3, 1, s, 0);
    return;
  }
  const int code = direction == 0 ? 3 : direction == 1 ? 4 : 5;
  // The speed bit is set from the start, so the value is written even when no direction output is
  // enabled.
  OutputChange out{IO_SPINDLE_VALUE_BIT, 0};
  SpindleOutputs(out, code);
  Io_WriteOutputs(out.mask, out.levels, s);
  gProgOutputMask.fetch_or(out.mask);
  const uint32_t bits = gProgOutputBits.load();
  // Only the outputs in this change are replaced. Stored 0101 with mask 0011 and levels 0010
  // becomes 0110.
  gProgOutputBits = (bits & ~out.mask) | out.levels;
  gSpindleSpeed = s;
}

// ---- outputs and inputs by number ----------------------------------------------------

int Io_GetOutput(int n) {
  if (n < 1 || n > std::min(gOutputCount.load(), 32)) return -1;
  return static_cast<int>((gOutputWord.load() >> (n - 1)) & 1u);
}

void Io_SetOutput(int n, int on) {
  if (n < 1 || n > std::min(gOutputCount.load(), IO_OUTPUT_BITS)) return;
  const uint32_t b = Bit(n - 1);
  // The speed argument has no effect, because the highest output, 24, is bit 23 and never reaches
  // the spindle value bit.
  Io_WriteOutputs(b, on != 0 ? b : 0, 0.0);
}

int Io_GetInput(int i) {
  // The count itself is a valid index, and the cap of 31 keeps the shift defined.
  if (i < 0 || i > std::min(gInputCount.load(), 31)) return -1;
  return static_cast<int>((gInputWord.load() >> i) & 1u);
}

int Io_SetFuncOutput(int k, int state) {
  const IoTriple t = Io_Triple(k, IoTripleKind::Output);
  if (!t.enabled) return -1;
  // A triple holds the bit, the call takes the number: port 0 is output 1.
  Io_SetOutput(t.port + 1, state);
  return 0;
}

int Io_FuncInputInactive(int k) {
  const IoTriple t = Io_Triple(k, IoTripleKind::Input);
  if (!t.enabled) return -1;
  // Input number to index: port 1 reads bit 0 of the polled word.
  const int v = Io_GetInput(t.port - 1);
  if (v == -1) return -1;
  return v == Param_Int(k + 2) ? 0 : 1;
}

void Io_AlarmOutputsOff() { OutputsOnAlarm(PARAM_ALARM_OFF_LOW, PARAM_ALARM_OFF_HIGH, false); }
void Io_AlarmOutputsOn() { OutputsOnAlarm(PARAM_ALARM_ON_LOW, PARAM_ALARM_ON_HIGH, true); }

// SimCard model of the output strobe, status, alarm and input words (see
// sim_io.h). Its state is touched only under the sim's lock: in the hooks,
// and through SimCard_Update from the test-facing calls.
#include "platform/sim_io.h"

#include <array>

#include "platform/sim_card.h"

namespace {

// A 32-bit quantity is named by the register of its low half; the high half is in the next number,
// so the inputs span 23/24 and the outputs 25/26.
constexpr uint32_t REG_ALARM = 19;
constexpr uint32_t REG_INPUTS = 23;
constexpr uint32_t REG_OUTPUTS = 25;
constexpr uint32_t REG_AUX_INPUTS = 27;
constexpr uint32_t REG_HANDWHEEL_SELECT = 28;
constexpr uint32_t REG_PANEL = 29;
constexpr uint32_t REG_LEVELS_LOW = 98;
constexpr uint32_t REG_LEVELS_HIGH = 99;
constexpr uint32_t REG_SPINDLE_VALUE = 100;
constexpr uint32_t REG_MASK_LOW = 101;
constexpr uint32_t REG_MASK_HIGH = 102;
constexpr uint32_t REG_LATCHED_1 = 128;
constexpr uint32_t REG_LATCHED_2 = 130;
constexpr uint32_t SPINDLE_VALUE_BIT = 1u << 24;
constexpr uint32_t OUTPUT_BITS_MASK = 0x00FFFFFFu;
// The order must match SimStatusWord: the set calls index held and latched with the enum value,
// while reads index them with the position found here.
constexpr std::array<uint32_t, 4> STATUS_REGS{12, 13, 14, 21};

// One queue of scripted values for one register. A slot is free while used is false, and next
// stays below count while the slot is in use.
struct Script {
  bool used = false;
  int axis = -1;
  uint32_t reg = 0;
  std::array<uint16_t, SIM_IO_SCRIPT_VALUES> values{};
  int next = 0;
  int count = 0;
};

// Held and latched bits are kept apart from the card's registers and merged in only when a read is
// answered, so releasing them uncovers the stored word unchanged.
struct IoModel {
  std::array<SimOutputEvent, SIM_IO_LOG_CAPACITY> log{};
  int logHead = 0;
  int logCount = 0;
  long logDropped = 0;
  uint16_t spindleValue = 0;
  std::array<std::array<uint16_t, 4>, SIM_AXES> held{};
  std::array<std::array<uint16_t, 4>, SIM_AXES> latched{};
  uint16_t heldAlarm = 0;
  uint16_t latchedAlarm = 0;
  std::array<Script, SIM_IO_SCRIPTS> scripts{};
};

IoModel gIo;

int StatusIndex(uint32_t reg) {
  for (size_t i = 0; i < STATUS_REGS.size(); ++i) {
    if (STATUS_REGS[i] == reg) return static_cast<int>(i);
  }
  return -1;
}

void Log(SimCardState& s, uint32_t mask, uint32_t word) {
  IoModel& m = gIo;
  const SimOutputEvent e{s.nowUs, mask, word};
  // In a full ring logHead is both the oldest entry and the next slot to overwrite. Event 32769
  // replaces slot 0, moves the head to 1 and counts one drop.
  if (m.logCount == SIM_IO_LOG_CAPACITY) {
    m.log[static_cast<size_t>(m.logHead)] = e;
    m.logHead = (m.logHead + 1) % SIM_IO_LOG_CAPACITY;
    ++m.logDropped;
    return;
  }
  m.log[static_cast<size_t>((m.logHead + m.logCount) % SIM_IO_LOG_CAPACITY)] = e;
  ++m.logCount;
}

// Built from the stored registers on each call rather than cached, so output bits another model
// puts there are included.
uint32_t ReadOutputs(SimCardState& s) {
  const uint32_t lo = Sim_ReadWord(s, -1, REG_OUTPUTS);
  const uint32_t hi = Sim_ReadWord(s, -1, REG_OUTPUTS + 1);
  return (hi << 16) | lo;
}

// Outputs outside the mask keep their level: with outputs 0x5, mask 0x3 and levels 0x2 the new
// word is (0x5 & ~0x3) | 0x2 = 0x6. The levels are sampled here, so they must be written before
// the mask register.
void Strobe(SimCardState& s, uint32_t mask) {
  const uint32_t levels = (static_cast<uint32_t>(Sim_WriteWord(s, -1, REG_LEVELS_HIGH)) << 16) |
                          Sim_WriteWord(s, -1, REG_LEVELS_LOW);
  const uint32_t outMask = mask & OUTPUT_BITS_MASK;
  const uint32_t word = (ReadOutputs(s) & ~outMask) | (levels & outMask);
  Sim_SetRead32(s, -1, REG_OUTPUTS, word);
  if (mask & SPINDLE_VALUE_BIT) gIo.spindleValue = Sim_WriteWord(s, -1, REG_SPINDLE_VALUE);
  Log(s, mask, word);
}

void AfterWrite(SimCardState& s, int axis, uint32_t reg, uint16_t value, void*) {
  // A zero mask selects nothing, so it must neither change outputs nor add a log entry.
  if (axis != -1 || value == 0) return;
  if (reg == REG_MASK_LOW) {
    Strobe(s, value);
  } else if (reg == REG_MASK_HIGH) {
    // Shifting puts bit 8 of the value at bit 24: writing 0x0100 latches the spindle value and is
    // logged, but leaves every output as it was.
    Strobe(s, static_cast<uint32_t>(value) << 16);
  } else if (reg == 1 && (value & SIM_STROBE_CLEAR)) {
    // Held conditions are left alone, so they show again on the next read after the strobe.
    gIo.latched = {};
    gIo.latchedAlarm = 0;
  }
}

void BeforeRead(SimCardState&, int axis, uint32_t reg, uint16_t& value, void*) {
  IoModel& m = gIo;
  for (Script& sc : m.scripts) {
    // The script's axis is compared only for per-axis reads; a global read matches on the register
    // number alone.
    if (!sc.used || sc.reg != reg || (axis >= 0 && sc.axis != axis)) continue;
    value = sc.values[static_cast<size_t>(sc.next++)];
    // The slot is freed with its last value: after {1, 2} the third read gets the register again.
    // Returning here keeps held and latched bits out of scripted values.
    if (sc.next >= sc.count) sc = Script{};
    return;
  }
  if (axis == -1 && reg == REG_ALARM) {
    // ORed into the value passed in, which keeps the bits the register or an earlier model
    // supplied.
    value = static_cast<uint16_t>(value | m.heldAlarm | m.latchedAlarm);
    return;
  }
  const int i = StatusIndex(reg);
  if (i >= 0 && axis >= 0 && axis < SIM_AXES) {
    const auto a = static_cast<size_t>(axis);
    const auto w = static_cast<size_t>(i);
    value = static_cast<uint16_t>(value | m.held[a][w] | m.latched[a][w]);
  }
}

// Called by the core when the model is added, so selector or panel inputs set before SimIo_Install
// are overwritten.
void Reset(SimCardState& s, void*) {
  gIo.logHead = gIo.logCount = 0;
  gIo.logDropped = 0;
  gIo.spindleValue = 0;
  gIo.held = {};
  gIo.latched = {};
  gIo.heldAlarm = gIo.latchedAlarm = 0;
  gIo.scripts = {};
  Sim_ReadWord(s, -1, REG_HANDWHEEL_SELECT) = 0xFFFF;
  Sim_ReadWord(s, -1, REG_PANEL) = 0xFFFF;
}

// SimCard_Update first advances the models to the current time, so the calls below see their
// effects up to now as well as holding the lock.
void Update(const std::function<void(SimCardState&)>& fn) { SimCard_Update(fn); }

}  // namespace

int SimIo_Install() {
  // The advance hook stays null because nothing here depends on elapsed time; the model reacts
  // only to writes and reads.
  SimModel model;
  model.name = "io";
  model.reset = Reset;
  model.afterWrite = AfterWrite;
  model.beforeRead = BeforeRead;
  return SimCard_AddModel(model);
}

std::vector<SimOutputEvent> SimIo_OutputLog() {
  std::vector<SimOutputEvent> out;
  Update([&](SimCardState&) {
    out.reserve(static_cast<size_t>(gIo.logCount));
    for (int i = 0; i < gIo.logCount; ++i) out.push_back(gIo.log[static_cast<size_t>((gIo.logHead + i) % SIM_IO_LOG_CAPACITY)]);
  });
  return out;
}

long SimIo_OutputLogDropped() {
  long n = 0;
  Update([&](SimCardState&) { n = gIo.logDropped; });
  return n;
}

uint32_t SimIo_OutputWord() {
  uint32_t w = 0;
  Update([&](SimCardState& s) { w = ReadOutputs(s); });
  return w;
}

uint16_t SimIo_SpindleValue() {
  uint16_t v = 0;
  Update([&](SimCardState&) { v = gIo.spindleValue; });
  return v;
}

void SimIo_SetInputWord(uint32_t word) {
  Update([&](SimCardState& s) { Sim_SetRead32(s, -1, REG_INPUTS, word); });
}

void SimIo_SetAuxInputs(uint16_t bits) {
  Update([&](SimCardState& s) { Sim_ReadWord(s, -1, REG_AUX_INPUTS) = bits; });
}

void SimIo_SetHandwheelSelect(uint16_t bits) {
  Update([&](SimCardState& s) { Sim_ReadWord(s, -1, REG_HANDWHEEL_SELECT) = bits; });
}

void SimIo_SetPanelInputs(uint16_t bits) {
  Update([&](SimCardState& s) { Sim_ReadWord(s, -1, REG_PANEL) = bits; });
}

void SimIo_SetLatchedCounts(uint32_t first, uint32_t second) {
  // Both counts change under one lock, so no request can run between the two updates.
  Update([&](SimCardState& s) {
    Sim_SetRead32(s, -1, REG_LATCHED_1, first);
    Sim_SetRead32(s, -1, REG_LATCHED_2, second);
  });
}

void SimIo_HoldStatus(int axis, SimStatusWord word, uint16_t bits) {
  // An axis outside 0..4 is ignored without a report, which keeps the array index in range.
  if (axis < 0 || axis >= SIM_AXES) return;
  Update([&](SimCardState&) { gIo.held[static_cast<size_t>(axis)][static_cast<size_t>(word)] = bits; });
}

void SimIo_LatchStatus(int axis, SimStatusWord word, uint16_t bits) {
  if (axis < 0 || axis >= SIM_AXES) return;
  Update([&](SimCardState&) { gIo.latched[static_cast<size_t>(axis)][static_cast<size_t>(word)] |= bits; });
}

// Replaces the whole held word, so passing 0 releases the alarm; latched alarm bits are not
// affected.
void SimIo_HoldAlarm(uint16_t bits) {
  Update([&](SimCardState&) { gIo.heldAlarm = bits; });
}

void SimIo_LatchAlarm(uint16_t bits) {
  Update([&](SimCardState&) { gIo.latchedAlarm = static_cast<uint16_t>(gIo.latchedAlarm | bits); });
}

// Scripted reads still pending are kept.
void SimIo_ClearFaults() {
  Update([&](SimCardState&) {
    gIo.held = {};
    gIo.latched = {};
    gIo.heldAlarm = gIo.latchedAlarm = 0;
  });
}

bool SimIo_ScriptReads(int axis, uint32_t reg, std::initializer_list<uint16_t> values) {
  // An empty list is refused because a slot in use must have a value to hand out; a list of more
  // than 64 values is refused whole, not cut short.
  if (values.size() == 0 || values.size() > SIM_IO_SCRIPT_VALUES) return false;
  bool ok = false;
  Update([&](SimCardState&) {
    for (Script& sc : gIo.scripts) {
      if (sc.used) continue;
      sc.used = true;
      sc.axis = axis;
      sc.reg = reg;
      sc.next = 0;
      sc.count = static_cast<int>(values.size());
      size_t i = 0;
      for (uint16_t v : values) sc.values[i++] = v;
      ok = true;
      // Leaves only the lambda, after one slot is filled; if none is free, ok stays false.
      return;
    }
  });
  return ok;
}

// The status poll and the hardware alarms (see status_poll.h).
#include "core/control/status_poll.h"

#include <cmath>
#include <mutex>
#include <string>

#include "core/machine/alarm.h"
#include "core/machine/error_codes.h"
#include "core/machine/run_owner.h"
#include "core/motion/axis_regs.h"
#include "core/control/control_loop.h"
#include "core/motion/motion_device.h"
#include "core/control/panel_keys.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "platform/app_exit.h"
#include "platform/convert.h"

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

namespace {

namespace reg = motion_registers;

constexpr int SYSVAR_SPINDLE_ACTUAL = 1616;
constexpr int SYSVAR_LATCHED_1 = 2070, SYSVAR_LATCHED_2 = 2071;
constexpr int SYSVAR_PANEL_INPUTS = 1700;  // 11 bits
constexpr int SYSVAR_CARD_ALARM_101 = 1514;
constexpr int SYSVAR_AXIS_DRIVE = 1515;    // + a
constexpr int WORK_SETS = 7;
constexpr int MAX_TOOL_NUMBER = 16;
constexpr int64_t MEASURE_MIN_US = 50000;
constexpr double US_PER_MINUTE = 60.0 * 1000000.0;
constexpr char AXIS_LETTERS[] = "XYZABC";

constexpr uint32_t ALARM_BIT_101 = 1u << 0;
constexpr uint32_t ALARM_BIT_100 = 1u << 1;
constexpr uint32_t ALARM_BIT_102 = 1u << 2;
constexpr uint16_t EVENT1_PLUS = 1u << 4, EVENT1_MINUS = 1u << 5;
constexpr uint16_t EVENT2_PLUS = 1u << 6, EVENT2_MINUS = 1u << 7;
constexpr uint16_t DRIVE_ALARM = 1u << 8;
constexpr uint16_t EVENT1 = EVENT1_PLUS | EVENT1_MINUS;
constexpr uint16_t EVENT2 = EVENT2_PLUS | EVENT2_MINUS;
constexpr uint16_t EVENTS = EVENT1 | EVENT2 | DRIVE_ALARM;

struct InputTriple {
  int triple;
  int alarm;
};
constexpr InputTriple INPUT_ALARMS[] = {
    {PARAM_ALARM_INPUTS, ALARM_INPUT_FIRST},          {PARAM_ALARM_INPUTS + 3, ALARM_INPUT_FIRST + 1},
    {PARAM_ALARM_INPUTS + 6, ALARM_INPUT_FIRST + 2},  {PARAM_ALARM_INPUTS + 9, ALARM_INPUT_FIRST + 3},
    {PARAM_ALARM_INPUTS + 12, ALARM_INPUT_FIRST + 4}, {PARAM_ALARM_INPUTS + 15, ALARM_INPUT_FIRST + 5}};

// State kept between polls; guarded by gPollMutex.
struct PollState {
  uint32_t prevAux = 0;    // second read of register 27 in the last poll
  uint32_t prevPanel = 0;  // of register 29
  uint32_t lastTick = 0;
  std::array<double, AXIS_MAX> lastPos{};
};

std::mutex gPollMutex;
PollState gPoll;

// gEncoderCount is only ever set to the running count as it stands, under
// this lock (innermost: nothing is taken inside it). A screen that writes the
// count sees it at once in the next pass, and a poll that read the count just
// before that write cannot publish its older value over it: a choice list
// opened on item 0 would otherwise follow the screen's old count, clamped to
// its last item, until the next write.
std::mutex gEncoderMutex;

void PublishEncoderCount() {
  std::lock_guard lock(gEncoderMutex);
  gEncoderCount = gDriverEncoderCount.load();
}

// Register copies of one poll, read under gMotionMutex.
struct CardReads {
  uint32_t status = 0, alarm = 0, select = 0, execCount = 0, inputs = 0;
  std::array<uint32_t, 2> aux{}, panel{};
  uint32_t outputs = 0, tick = 0, wheel = 0;
  std::array<int32_t, AXIS_MAX> pos{};
  std::array<uint16_t, AXIS_MAX> a{}, b{}, c{}, d{};
  uint32_t latched1 = 0, latched2 = 0;
  double spindleAnalog = 0;  // the spindle speed output, read with the rest
};

uint32_t Read32(uint32_t lowReg) {
  const uint32_t hi = Card_ReadReg(lowReg + 1) & 0xFFFFu;
  const uint32_t lo = Card_ReadReg(lowReg) & 0xFFFFu;
  return (hi << 16) | lo;
}

uint16_t Read16(uint32_t r) { return static_cast<uint16_t>(Card_ReadReg(r) & 0xFFFFu); }

size_t Ix(int a) { return static_cast<size_t>(a); }

int AxesPresent() { return std::min(std::max(gAxisCount.load(), 0), AXIS_MAX); }

double Ppu(int a) { return PlanPara_Current().pulsesPerUnit[Ix(a)]; }

// Units of a pulse count; an axis without pulses per unit reads 0.
double Units(double pulses, double ppu) { return ppu != 0 && std::isfinite(ppu) ? pulses / ppu : 0.0; }

bool WheelMovesAnAxis(uint32_t select) {
  if (gMachineMode.load() != MODE_HANDWHEEL) return false;
  int step = 0, axis = -1;
  Status_HandwheelSelection(select, gAxisCount.load(), step, axis);
  return axis >= 0;
}

void ReadCard(CardReads& r) {
  std::lock_guard lock(gMotionMutex);
  r.status = Read16(reg::CONTROL);
  r.alarm = Read16(19);
  r.select = Read16(28);
  r.execCount = Read32(reg::AXIS_SPEED);
  r.inputs = Read32(reg::AXIS_COMMAND);
  r.aux[0] = Read16(27);
  r.aux[1] = Read16(27);
  r.panel[0] = Read16(29);
  r.panel[1] = Read16(29);
  r.outputs = Read32(25);
  if (Param_Int(PARAM_SPINDLE_MODE) != 1) r.spindleAnalog = Io_GetSpindleAnalog();
  r.tick = Read32(reg::CARD_TICK);
  r.wheel = Read32(reg::DISTANCE);
  // A wheel that moves an axis (handwheel mode, the selector on an axis) is
  // no selection knob meanwhile: its counts would walk the focus of the
  // screen shown (the production screen's fields, a list's rows).
  if (WheelMovesAnAxis(r.select)) {
    Io_DropEncoderDelta();
  } else {
    Io_ReadEncoderCount();
  }
  for (int a = 0; a < AxesPresent(); ++a) {
    Card_WriteReg(reg::COMMAND, static_cast<uint32_t>(a));
    r.pos[Ix(a)] = static_cast<int32_t>(Read32(reg::AXIS_CFG_A));
    r.d[Ix(a)] = Read16(21);
    r.b[Ix(a)] = Read16(13);
    r.a[Ix(a)] = Read16(12);
    r.c[Ix(a)] = Read16(14);
  }
  r.latched1 = Read32(128);
  r.latched2 = Read32(130);
}

void Publish(const CardReads& r) {
  gCardStatus = r.status;
  gCardAlarm = r.alarm;
  gHandwheelSelect = r.select;
  gCardExecCount = r.execCount;
  gInputWord = r.inputs;
  // A word that changes between two reads is taken only once it stands.
  if (r.aux[0] == gPoll.prevAux) gAuxInputs = static_cast<int>(r.aux[0]);
  if (r.panel[0] == gPoll.prevPanel) gPanelInputs = static_cast<int>(r.panel[0]);
  gPoll.prevAux = r.aux[1];
  gPoll.prevPanel = r.panel[1];
  gOutputWord = r.outputs;
  gCardTick = r.tick;
  const int wheel = static_cast<int>(r.wheel);
  gHandwheelPulses = Param_Get(PARAM_WHEEL_REVERSED) != 0 ? static_cast<int>(0u - r.wheel) : wheel;
  PublishEncoderCount();
  for (int a = 0; a < AxesPresent(); ++a) {
    gAxisPosition[Ix(a)] = r.pos[Ix(a)];
    gAxisStatusA[Ix(a)] = r.a[Ix(a)];
    gAxisStatusB[Ix(a)] = r.b[Ix(a)];
    gAxisStatusC[Ix(a)] = r.c[Ix(a)];
    gAxisStatusD[Ix(a)] = r.d[Ix(a)];
  }
  const double ppu0 = Ppu(0);
  SysVar_Set(SYSVAR_LATCHED_1, Units(static_cast<int32_t>(r.latched1), ppu0));
  SysVar_Set(SYSVAR_LATCHED_2, Units(static_cast<int32_t>(r.latched2), ppu0));
}

bool OutputOn(int triple) {
  const IoTriple t = Io_Triple(triple, IoTripleKind::Output);
  return t.enabled && static_cast<int>((gOutputWord.load() >> t.port) & 1u) == t.level;
}

// The spindle's state texts and, unless the spindle is an axis (its speed is
// measured below), its actual speed: the speed output's value while an
// output turns it, else 0. #1616 is written once per poll, so no reader
// sees the output's value for a spindle that is off.
void UpdateTexts(const CardReads& r) {
  const bool spindleAxis = Param_Int(PARAM_SPINDLE_MODE) == 1;
  bool turning = false;
  if (spindleAxis) {
    if (gSpindleManualOn.load() != 0) gSpindleStateText = SPINDLE_TEXT_MANUAL;
  } else if (OutputOn(TRIPLE_SPINDLE_CW)) {
    gSpindleStateText = SPINDLE_TEXT_M3;
    gSpindleText.Set("M3");
    turning = true;
  } else if (OutputOn(TRIPLE_SPINDLE_CCW)) {
    gSpindleStateText = SPINDLE_TEXT_M4;
    gSpindleText.Set("M4");
    turning = true;
  } else {
    gSpindleStateText = SPINDLE_TEXT_M5;
    gSpindleText.Set("M5");
  }
  if (!spindleAxis) {
    SysVar_Set(SYSVAR_SPINDLE_ACTUAL,
               turning ? r.spindleAnalog * Param_Get(PARAM_SPINDLE_MAX) / IO_SPINDLE_VALUE_FULL : 0.0);
  }
  gCoolantText.Set(OutputOn(TRIPLE_COOLANT) ? "M8" : "M9");
  gClampText.Set(OutputOn(TRIPLE_CLAMP) ? "M10" : "M11");
}

void UpdateInputsAndLeds() {
  const auto panel = static_cast<uint32_t>(gPanelInputs.load());
  const auto aux = static_cast<uint32_t>(gAuxInputs.load());
  for (int i = 0; i <= 10; ++i) SysVar_Set(SYSVAR_PANEL_INPUTS + i, (panel >> i) & 1u);
  for (int i = 0; i <= 7; ++i) SysVar_Set(SYSVAR_AUX_INPUTS + i, (aux >> i) & 1u);
  for (int n = 0; n < STATUS_LED_FLAGS; ++n) {
    const bool on = BitTest(n + STATUS_FLAG_BASE, gStatusBits);
    if (on == BitTest(n + STATUS_FLAG_BASE, gStatusLedBits)) continue;
    Io_SetLedByCode(n, on ? 1 : 0);
    BitSet(n + STATUS_FLAG_BASE, on ? 1 : 0, gStatusLedBits);
  }
}

// Raises a card alarm; a standing one leaves no stale axis label before it.
void RaiseCardAlarm(int code) {
  Alarm_Raise(code, -1, -1, nullptr);
  if (gLastAlarm.load() == code) Alarm_SetPrefix("");
}

// " Y- Z+" of the axes whose word has plus or minus (the first match
// decides), followed by the colon the prefix ends with.
template <class Word>
std::string AxisList(Word word, uint16_t plus, uint16_t minus) {
  std::string list;
  for (int a = 0; a < AxesPresent(); ++a) {
    const uint16_t w = word(a);
    if (w & plus) {
      list += std::string(" ") + AXIS_LETTERS[a] + "+";
    } else if (w & minus) {
      list += std::string(" ") + AXIS_LETTERS[a] + "-";
    }
  }
  return list + ":";
}

void RaiseWithPrefix(const std::string& prefix, int code) {
  Alarm_SetPrefix(prefix.c_str());
  Alarm_Raise(code, -1, -1, nullptr);
}

// A limit names its axes and, in a run, the block that ran into it.
void RaiseLimit(const std::string& axes, int code) { Alarm_RaiseLimit(code, axes.c_str()); }

void InputAndAxisAlarms() {
  for (const InputTriple& t : INPUT_ALARMS) {
    if (Io_FuncInputInactive(t.triple) == 0) RaiseWithPrefix(":", t.alarm);
  }
  auto statusAC = [](int a) { return static_cast<uint16_t>(gAxisStatusA[Ix(a)].load() | gAxisStatusC[Ix(a)].load()); };
  auto statusB = [](int a) { return gAxisStatusB[Ix(a)].load(); };
  uint16_t A = 0, B = 0, C = 0;
  for (int a = 0; a < AxesPresent(); ++a) {
    A |= statusAC(a);
    B |= statusB(a);
    C |= gAxisStatusC[Ix(a)].load();
  }
  if ((A & EVENTS) == 0) {
    if (B & EVENT1) {
      RaiseLimit(AxisList(statusB, EVENT1_PLUS, EVENT1_MINUS), ALARM_HARD_LIMIT);
    } else if (B & EVENT2) {
      RaiseLimit(AxisList(statusB, EVENT2_PLUS, EVENT2_MINUS), ALARM_SOFT_LIMIT);
    } else if (const int last = gLastAlarm.load();
               (last == ALARM_SOFT_LIMIT || last == ALARM_HARD_LIMIT) && !RunOwner_StopAwaitsIdleReset()) {
      Alarm_Cleared(last);  // these two clear themselves
    }
  } else if ((A & EVENT1) && !(A & DRIVE_ALARM)) {
    RaiseLimit(AxisList(statusAC, EVENT1_PLUS, EVENT1_MINUS), (C & EVENT1) ? ALARM_HARD_LIMIT_HELD : ALARM_HARD_LIMIT);
    if (!(C & EVENT1)) Card_PulseClear();
  } else if ((A & EVENT2) && !(A & DRIVE_ALARM)) {
    RaiseLimit(AxisList(statusAC, EVENT2_PLUS, EVENT2_MINUS), (C & EVENT2) ? ALARM_SOFT_LIMIT_HELD : ALARM_SOFT_LIMIT);
    if (!(C & EVENT2)) Card_PulseClear();
  } else if (A & DRIVE_ALARM) {
    std::string list;
    for (int a = 0; a < AxesPresent(); ++a) {
      if (!(statusAC(a) & DRIVE_ALARM)) continue;
      SysVar_Set(SYSVAR_AXIS_DRIVE + a, 0.0);
      list = a == 3 ? std::string(INVERTER_LABEL) : list + " " + AXIS_LETTERS[a];
    }
    RaiseWithPrefix(list + ":", ALARM_DRIVE);
  }
}

// A stop has been requested and the run has ended: the card back to idle,
// then the run's owner, then the stop released.
void IdleReset() {
  Card_ClearControl();
  Card_SetReg55(0);
  Card_SetReg58(0);
  Alarm_CardStopRelease();
  Card_PulseClear();
  Alarm_ForgetStop();    // no last alarm, its line or axes, cause or refusal
  Alarm_ResetOutputs();  // the alarm's lamp goes out with the alarm
  Card_SetFeedPeriod(Card_PeriodOfPercent(gFeedOverride.load()));
  Card_SetAllFeedPeriods(Card_PeriodOfPercent(gRapidOverride.load()));
  Card_SetReg54();
  for (int a = 0; a < AXIS_MAX; ++a) {
    gAxisEnabled[Ix(a)] = 1;
    Card_SetAxisIndependent(a, 1);
    Card_WriteAxisSpeeds(a);
  }
  RunOwner_Event(RunEvent::IdleReset);  // idle; a run mode gives way to the manual mode
  // The stop is released last: while it stands, a new run request is
  // refused, so a cycle start can never land in a half-done reset (and be
  // set back to idle by the rest of it).
  Alarm_ReleaseStop();
}

// The reset stops the card after this poll read its positions: read them
// again, so a run started right after the stop begins where the axes stand.
void RereadPositions() {
  std::lock_guard lock(gMotionMutex);
  for (int a = 0; a < AxesPresent(); ++a) {
    Card_WriteReg(reg::COMMAND, static_cast<uint32_t>(a));
    gAxisPosition[Ix(a)] = static_cast<int32_t>(Read32(reg::AXIS_CFG_A));
  }
}

// The alarm word as the card holds it now. The poll's copy was read before
// the run ended: an alarm that stopped the run after that read has set the
// card's stop bit since, and that stop stands until the operator's reset.
// Alarm_StopBeingSet covers an alarm raised by a thread other than the
// run's: its stop request may come before its stop bit.
bool CardStopStands() {
  if (Alarm_StopBeingSet()) return true;
  std::lock_guard lock(gMotionMutex);
  return (Read16(19) & ALARM_BIT_101) != 0;
}

// Card alarms first; a pending stop instead waits for the run to end (or
// gives up on the 22nd call); otherwise the input and axis alarms.
void Alarms() {
  const uint32_t alarm = gCardAlarm.load();
  const bool stopping = gStopRequest.load() == 1;
  if (alarm & ALARM_BIT_100) {
    RaiseCardAlarm(ALARM_CARD);
  } else if (alarm & ALARM_BIT_102) {
    RaiseCardAlarm(ALARM_CARD_FAULT);
  } else if ((alarm & ALARM_BIT_101) && !stopping) {
    SysVar_Set(SYSVAR_CARD_ALARM_101, 0.0);
    RaiseCardAlarm(ALARM_STOPPED);
  } else if (stopping && !(alarm & ALARM_BIT_101)) {
    // Whether the stop goes is the run's owner's rule; the card's half of
    // the reset is this poll's.
    switch (RunOwner_StopStep(CardStopStands)) {
      case StopStep::Release:
        IdleReset();
        RereadPositions();
        break;
      case StopStep::GiveUp:
        App_Exit(0, "a stop waited for the run to end for more than 22 status polls");  // the watchdog starts it again
        break;
      case StopStep::Stands: break;  // until the operator's reset, the run being over
      case StopStep::Wait: break;
    }
  } else {
    InputAndAxisAlarms();
  }
}

double ToolLength() {
  const int h = gExecToolLenNumber.load();
  if (h < 1 || h > MAX_TOOL_NUMBER) return 0.0;
  const double len = Param_Get(PARAM_TOOL_LENGTHS + h - 1);
  return gExecToolLenMode.load() == 44 ? -len : len;
}

int WorkPosParam(int k, int a) { return k == 0 ? PARAM_G92_POS + a : PARAM_WORK_POS + 5 * (k - 1) + a; }

double MachinePosition(int a) {
  int32_t count = gAxisPosition[Ix(a)].load();
  if (a >= 3 && gPlanRotary[Ix(a)].load() == 1) {
    // Reduce into one turn; a turn of no pulses (parameter 1+a not set) is
    // left as it stands rather than divided by.
    const int32_t turn = Conv_TruncI32(Param_Get(PARAM_PULSES_PER_UNIT + a) * 360.0);
    if (turn > 0) {
      int32_t r = count % turn;
      if (r >= turn) r -= turn;
      if (r < 0) r += turn;
      count = r;
    }
  }
  return Units(count, Ppu(a));
}

void Positions() {
  const double toolLen = ToolLength();
  const int set = Param_Int(PARAM_WORK_SET);
  for (int a = 0; a < AxesPresent(); ++a) {
    const double machine = MachinePosition(a);
    Param_Set(PARAM_MACHINE_POS + a, machine);
    for (int k = 0; k < WORK_SETS; ++k) {
      double pos = machine - Param_Get(PARAM_WORK_SETS + 5 * k + a) - Param_Get(PARAM_LOCAL_SHIFT + a) -
                   Param_Get(PARAM_TOOL_OFFSET + a);
      if (a == 2) pos -= toolLen;
      Param_Set(WorkPosParam(k, a), pos);
    }
    // Sets 0..6 by number; 7, and any value outside 0..7, machine coordinates.
    const double current = set >= 0 && set < WORK_SETS ? Param_Get(WorkPosParam(set, a)) : machine;
    Param_Set(PARAM_CURRENT_POS + a, current);
  }
}

void MeasureSpeed() {
  const uint32_t tick = gCardTick.load();
  // 64 bits: 100 x a 32-bit tick difference overflows 32 bits after ~36 min.
  const int64_t dt = (static_cast<int64_t>(tick) - static_cast<int64_t>(gPoll.lastTick)) * 100;
  const bool spindleAxis = Param_Int(PARAM_SPINDLE_MODE) == 1;
  const int s = gSpindleAxis.load();
  if (dt > MEASURE_MIN_US) {
    gPoll.lastTick = tick;
    double sum = 0;
    for (int a = 0; a < AxesPresent(); ++a) {
      if (gAxisEnabled[Ix(a)].load() == 0 || (spindleAxis && a == s)) continue;
      const double p = Param_Get(PARAM_MACHINE_POS + a);
      const double d = p - gPoll.lastPos[Ix(a)];
      sum += d * d;
      gPoll.lastPos[Ix(a)] = p;
    }
    const double perMinute = US_PER_MINUTE / static_cast<double>(dt);
    gMeasuredFeed = std::sqrt(sum) * perMinute;
    if (spindleAxis && s >= 0 && s < AXIS_MAX) {
      const double p = Param_Get(PARAM_MACHINE_POS + s);
      SysVar_Set(SYSVAR_SPINDLE_ACTUAL, (p - gPoll.lastPos[Ix(s)]) * perMinute);
      gPoll.lastPos[Ix(s)] = p;
    }
  } else if (dt < 0) {
    for (int a = 0; a < AxesPresent(); ++a) {
      if (gAxisEnabled[Ix(a)].load() != 0) gPoll.lastPos[Ix(a)] = Param_Get(PARAM_MACHINE_POS + a);
    }
    gPoll.lastTick = tick;
  }
}

}  // namespace

// Control-loop thread and start-up (GUI); see status_poll.h.
void Status_Poll() {
  // From the first poll on, a count the screens write is published at once.
  static const bool publishing = (Io_SetEncoderWrittenHook(PublishEncoderCount), true);
  (void)publishing;
  std::lock_guard lock(gPollMutex);
  CardReads r;
  ReadCard(r);
  Publish(r);
  UpdateTexts(r);
  UpdateInputsAndLeds();
  Alarms();
  Positions();
  MeasureSpeed();
}

void Status_ResetPollState() {
  std::lock_guard lock(gPollMutex);
  gPoll = PollState{};
  RunOwner_ForgetStopWaits();
  // The card words of a previous boot would read as a busy machine until the
  // first poll, and hold back the parameter push made before it.
  gCardStatus = 0;
  gCardAlarm = 0;
  gCardExecCount = 0;
  for (size_t a = 0; a < AXIS_MAX; ++a) {
    gAxisStatusA[a] = 0;
    gAxisStatusB[a] = 0;
    gAxisStatusC[a] = 0;
    gAxisStatusD[a] = 0;
  }
}

void Status_HandwheelSelection(uint32_t select, int axisCount, int& step, int& axis) {
  step = !(select & (1u << 2)) ? 2 : !(select & (1u << 1)) ? 1 : 0;
  axis = -1;
  for (int a = 0; a < 4; ++a) {
    if (!(select & (1u << (3 + a)))) {
      axis = a;
      return;
    }
  }
  if (!(select & (1u << 7)) && axisCount == 5) axis = 4;
}

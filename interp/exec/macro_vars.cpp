// Macro and system variables: common variables, parameters as #500+p with
// their persistence and side effects, and the system variables with the
// machine waits, outputs in stream order, operator messages, labels, axis
// switches, the tool-centre-point mode and posted keys.
#include "interp/exec/macro_vars.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

#include "core/control/jog.h"
#include "core/machine/alarm.h"
#include "core/machine/eeprom.h"
#include "core/machine/error_codes.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "core/machine/run_log.h"
#include "core/motion/axis_regs.h"
#include "core/motion/motion_device.h"
#include "core/periph/printer.h"
#include "interp/exec/executor.h"
#include "interp/exec/motion_prep.h"
#include "interp/exec/offsets.h"
#include "interp/parse/parser.h"
#include "interp/parse/scanner.h"
#include "planner/rtcp_mode.h"
#include "planner/rtcp_state.h"
#include "planner/special_segments.h"
#include "platform/convert.h"
#include "platform/files.h"
#include "platform/fmt.h"

std::array<double, COMMON_VAR_COUNT> gCommonVars{};
char gMsgText[OPERATOR_MSG_SIZE] = {};
char gLabelText[LABEL_TEXT_SIZE] = {};
PostedKey gPostedKey;

namespace {

// The operator interface's hooks (MacroVar_SetScreenHooks), read on the
// program-run thread.
std::atomic<RunBoxAnswer (*)(int)> sMessageBoxHook{nullptr};
std::atomic<void (*)(int)> sSpindleModeShownHook{nullptr};

std::mutex sTextMutex;  // gMsgText and gLabelText
// gMsgText holds a program stop's comment (MacroVar_ShowStopComment), which
// the resume ends.
std::atomic<bool> sStopCommentShown{false};

// System variables with an effect here.
constexpr int32_t VAR_MESSAGE = 1503;
constexpr int32_t VAR_MESSAGE_BOX = 1505;
constexpr int32_t VAR_PROGRAM_END = 1506;
constexpr int32_t VAR_RUN_TIMER = 1507;
constexpr int32_t VAR_DRIVER_SWITCH = 1509;
constexpr int32_t VAR_MESSAGE_VALUES = 1510;  // #1510..#1513 fill a message's conversions
constexpr int32_t VAR_PRESET_DONE = 1515;     // + axis: 1.0 after a position preset
constexpr int32_t VAR_INPUTS = 1520;          // + input index
constexpr int32_t VAR_OUTPUTS = 1552;         // + bit, #1552..#1575
constexpr int32_t VAR_ALL_OUTPUTS = 1576;
constexpr int32_t VAR_ROTARY = 1618;
constexpr int32_t VAR_LABEL = 1619;
constexpr int32_t VAR_STOP_MOVE_FIRST = 1895;  // options of the input-stop move
constexpr int32_t VAR_STOP_MOVE_LAST = 1919;
constexpr int32_t VAR_LED_FIRST = 1930;  // #1930..#1961: Io_SetLed(n - 1930)
constexpr int32_t VAR_LED_LAST = 1961;
constexpr int32_t VAR_POSTED_KEY = 2037;

constexpr int32_t OUTPUT_BITS = 24;
constexpr uint32_t ALL_OUTPUTS_MASK = (1u << OUTPUT_BITS) - 1;
constexpr int MESSAGE_REAL_VALUES = 4;
constexpr int32_t CLEAR_TEXT_VALUE = 1000;  // #1503 / #1619 value that empties the text
constexpr int64_t PROGRAM_STOP_MESSAGE = 3000;  // a program stop's comment, as #1503 = 0 shows it

// Printed label: a 384 x 250 page, fields split at "/", field 4 as a code.
constexpr int LABEL_FIELDS = 6;
constexpr int LABEL_CODE_FIELD = 4;

double& CommonVar(int32_t n) { return gCommonVars[static_cast<size_t>(n - COMMON_VAR_FIRST)]; }

bool AxisEnabled(int a) { return Axis_Valid(a) && gAxisEnabled[static_cast<size_t>(a)].load() != 0; }

// The wait before a machine access: all queued motion executed, then one
// fresh status poll; the access; a pulse of register 58 after it.
template <class Access>
StepResult Waited(Access access) {
  const StepResult r = Plan_SyncWait();
  if (r != STEP_DONE) return r;
  Jog_WaitControlTick();
  access();
  Io_PulseReg58();
  return STEP_DONE;
}

// ---- comments, messages and labels ------------------------------------------------

// The comment of the line at offset of path (the scanner's file unless
// given) into out (at most size - 1 characters): the text after the first
// "(" up to ")" or the line end. Lines are read at most size - 1 characters
// long.
void ReadComment(int32_t offset, char* out, size_t size, const char* path = nullptr) {
  out[0] = '\0';
  std::FILE* f = File_OpenRegularStream(path != nullptr ? path : gLexFilePath);
  if (f == nullptr) return;
  char line[LABEL_TEXT_SIZE];
  const size_t lineSize = std::min(size, sizeof line);
  const bool read = offset >= 0 && std::fseek(f, offset, SEEK_SET) == 0 &&
                    std::fgets(line, static_cast<int>(lineSize), f) != nullptr;
  std::fclose(f);
  if (!read) return;
  const char* open = std::strchr(line, '(');
  if (open == nullptr) return;
  size_t n = 0;
  for (const char* p = open + 1; *p != '\0' && *p != ')' && *p != '\n' && *p != '\r' && n + 1 < size; ++p) {
    out[n++] = *p;
  }
  out[n] = '\0';
}

void SetSharedText(char* dst, size_t size, std::string_view text) {
  std::lock_guard lock(sTextMutex);
  Fmt_CopyTo(dst, size, text);
}

// Bounded appender for the message text (79 characters).
struct TextBuilder {
  char text[OPERATOR_MSG_SIZE] = {};
  size_t len = 0;
  void Put(char c) {
    if (len + 1 < sizeof text) text[len++] = c;
  }
  void Put(std::string_view s) {
    for (char c : s) Put(c);
  }
};

// One real-number conversion of a message comment: "%" [flags] [width]
// ["." precision] f|e|g. Width and precision are capped, so a comment can
// neither make a huge field nor reach anything but its own value.
struct RealConversion {
  char flags[6] = {};
  int width = -1;
  int precision = -1;
  char conversion = 0;
  size_t length = 0;  // characters of the comment it spans
};

constexpr int MAX_WIDTH = OPERATOR_MSG_SIZE - 1;
constexpr int MAX_PRECISION = 20;

int ReadNumber(std::string_view s, size_t& i) {
  int v = -1;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    v = std::min((v < 0 ? 0 : v) * 10 + (s[i] - '0'), 10000);
    ++i;
  }
  return v;
}

bool ParseRealConversion(std::string_view s, RealConversion& c) {
  size_t i = 1;  // s[0] is '%'
  size_t nflags = 0;
  while (i < s.size() && std::strchr("-+ #0", s[i]) != nullptr && s[i] != '\0') {
    if (std::strchr(c.flags, s[i]) == nullptr && nflags + 1 < sizeof c.flags) c.flags[nflags++] = s[i];
    ++i;
  }
  c.width = ReadNumber(s, i);
  if (i < s.size() && s[i] == '.') {
    ++i;
    c.precision = std::max(ReadNumber(s, i), 0);
  }
  if (i >= s.size() || (s[i] != 'f' && s[i] != 'e' && s[i] != 'g')) return false;
  c.conversion = s[i];
  c.length = i + 1;
  return true;
}

void PutReal(TextBuilder& out, const RealConversion& c, double value) {
  // The format is built here from checked pieces only, never from the comment.
  char spec[32];
  int n = std::snprintf(spec, sizeof spec, "%%%s", c.flags);
  if (c.width >= 0) n += std::snprintf(spec + n, sizeof spec - static_cast<size_t>(n), "%d", std::min(c.width, MAX_WIDTH));
  if (c.precision >= 0) {
    n += std::snprintf(spec + n, sizeof spec - static_cast<size_t>(n), ".%d", std::min(c.precision, MAX_PRECISION));
  }
  std::snprintf(spec + n, sizeof spec - static_cast<size_t>(n), "%c", c.conversion);
  char field[OPERATOR_MSG_SIZE];
  std::snprintf(field, sizeof field, spec, value);
  out.Put(field);
}

void PutCode(TextBuilder& out, int64_t code) {
  char head[32];
  std::snprintf(head, sizeof head, "[%04lld]:", static_cast<long long>(code));
  out.Put(head);
}

// "[%04d]:" of the code, then the comment with its first four real
// conversions filled from #1510..#1513 and "%%" as "%"; every other "%"
// sequence stays as written. "(SPINDLE %.2f OK)" with #1510 = 1.5 gives
// "SPINDLE 1.50 OK".
void FormatMessage(TextBuilder& out, int64_t code, std::string_view comment) {
  PutCode(out, code);
  int used = 0;
  for (size_t i = 0; i < comment.size();) {
    if (comment[i] != '%') {
      out.Put(comment[i++]);
      continue;
    }
    if (i + 1 < comment.size() && comment[i + 1] == '%') {
      out.Put('%');
      i += 2;
      continue;
    }
    RealConversion c;
    if (used < MESSAGE_REAL_VALUES && ParseRealConversion(comment.substr(i), c)) {
      PutReal(out, c, SysVar_Get(VAR_MESSAGE_VALUES + used));
      ++used;
      i += c.length;
      continue;
    }
    out.Put(comment[i++]);
  }
}

void OperatorMessage(double value) {
  if (Conv_TruncI32(value) == CLEAR_TEXT_VALUE) {
    MacroVar_SetMsgText("");
    return;
  }
  char comment[OPERATOR_MSG_SIZE];
  ReadComment(gBlockOffset, comment, sizeof comment);
  TextBuilder out;
  FormatMessage(out, int64_t{Conv_TruncI32(value)} + 3000, comment);
  MacroVar_SetMsgText(out.text);
}

// The box's comment takes #1510..#1513 as a #1503 message does, so a box
// can name what it asks for: the tool change's "(Put in tool T%.0f ...)"
// with #1510 = 2 asks for T2. A Stop key that closed it ends the run here:
// the spindle start after a tool change must never follow a stop.
StepResult ShowMessageBox(double value) {
  char comment[OPERATOR_MSG_SIZE];
  ReadComment(gBlockOffset, comment, sizeof comment);
  TextBuilder out;
  FormatMessage(out, int64_t{Conv_TruncI32(value)} + 5000, comment);
  MacroVar_SetMsgText(out.text);
  RunLog_Timer(0);
  if (MacroVar_ShowMsgBox() != RunBoxAnswer::Stopped) return STEP_DONE;  // waits here until the operator closes it
  return MacroVar_BoxStopped();
}

void PrintLabel(double value) {
  if (Conv_TruncI32(value) == CLEAR_TEXT_VALUE) {
    SetSharedText(gLabelText, sizeof gLabelText, "");
    return;
  }
  char label[LABEL_TEXT_SIZE];
  ReadComment(gBlockOffset, label, sizeof label);
  SetSharedText(gLabelText, sizeof gLabelText, label);

  Printer_BeginPage(0, 0, 384, 250);
  std::string_view rest(label);
  for (int i = 0; i < LABEL_FIELDS && !rest.empty(); ++i) {
    const size_t slash = rest.find('/');
    const std::string_view field = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (i == LABEL_CODE_FIELD) {
      Printer_Code(28, 133, 12, 65, field);
    } else {
      Printer_Text(28, static_cast<uint16_t>(5 + 32 * i), 96, field);
    }
  }
  Printer_EndPage();
}

// ---- parameters ---------------------------------------------------------------------

void SetAndSave(int32_t p, double v) {
  Param_Set(p, v);
  Param_SaveOne(p);  // no file: the value stays in the table
}

void SpindleMode(double v) {
  const int32_t mode = Conv_TruncI32(v);
  if (mode == Param_Int(PARAM_SPINDLE_MODE)) return;
  Card_SetAxisIndependent(gSpindleAxis.load(), mode == 1 ? 1 : 0);
  Param_Set(PARAM_SPINDLE_MODE, v);  // not saved: the stored mode returns at the next start
  if (const auto shown = sSpindleModeShownHook.load(); shown != nullptr) shown(Param_Int(PARAM_SPINDLE_MODE));
  Jog_WaitControlTick();
  Offsets_LoadFromParams(0);
}

// Programs write parameters without the operator access levels: a program
// that may run may set what it needs (tool tables, offsets, modes).
void WriteParameter(int32_t p, double v) {
  if (p >= PARAM_WORK_SETS && p < PARAM_LOCAL_SHIFT) {
    const int a = (p - PARAM_WORK_SETS) % 5;
    if (!AxisEnabled(a)) return;
    gWorkOffsets[static_cast<size_t>((p - PARAM_WORK_SETS) / 5)][a] = v;
    SetAndSave(p, v);  // the active set follows at the next block
  } else if (p >= PARAM_LOCAL_SHIFT && p < PARAM_TOOL_OFFSET) {
    const int a = p - PARAM_LOCAL_SHIFT;
    if (!AxisEnabled(a)) return;
    gLocalShift[a] = v;
    SetAndSave(p, v);
  } else if (p >= PARAM_TOOL_OFFSET && p < PARAM_TOOL_OFFSET + AXIS_MAX) {
    const int a = p - PARAM_TOOL_OFFSET;
    if (!AxisEnabled(a)) return;
    gToolOffset[a] = v;
    SetAndSave(p, v);
  } else if (p >= PARAM_MACHINE_POS && p < PARAM_MACHINE_POS + AXIS_MAX) {
    // The parameter itself follows with the next status poll.
    const int a = p - PARAM_MACHINE_POS;
    if (!AxisEnabled(a)) return;
    Io_PresetAxisUnits(a, v);
    gMachinePos[a] = v;
    SysVar_Set(VAR_PRESET_DONE + a, 1.0);
    // A builder's homing macro references the axis this way (a preview
    // stands for no machine).
    if (gMachineMode.load() != MODE_PREVIEW) Position_Confirm(1u << a);
  } else if (p >= PARAM_TOOL_TABLE_X && p < PARAM_TOOL_TABLE_Z + TOOL_TABLE_ROWS) {
    // The X, Y and Z tables of tools 1..20: 890..949.
    if (!AxisEnabled((p - PARAM_TOOL_TABLE_X) / TOOL_TABLE_ROWS)) return;
    Param_Set(p, v);
    Offsets_SelectToolOffsets();
    Param_SaveOne(p);
  } else if ((p >= PARAM_TOOL_TABLE_Z2 && p < PARAM_TOOL_TABLE_Z2 + TOOL_TABLE_ROWS) || p == PARAM_TOOL) {
    Param_Set(p, v);
    Offsets_SelectToolOffsets();
    Param_SaveOne(p);
  } else if (p == PARAM_COUNTER_201 || p == PARAM_PIECES) {
    Param_Set(p, v);
    Eeprom_StoreCounter(p);  // the piece counts are kept in the EEPROM image
  } else if (p >= PARAM_TOOL_LENGTHS && p < PARAM_TOOL_LENGTHS + TOOL_TABLE_SIZE) {
    // The next G43/G44 takes the written length; the one in force keeps its
    // offset until then.
    gToolLengths[static_cast<size_t>(p - PARAM_TOOL_LENGTHS)] = v;
    SetAndSave(p, v);
  } else if (p >= PARAM_TOOL_RADII && p < PARAM_TOOL_RADII + TOOL_TABLE_SIZE) {
    gToolRadii[static_cast<size_t>(p - PARAM_TOOL_RADII)] = v;  // the next G41/G42 start takes it
    SetAndSave(p, v);
  } else if (p == PARAM_SPINDLE_MODE) {
    SpindleMode(v);
  } else if (p != 133) {
    SetAndSave(p, v);
  }
}

// ---- system variables ---------------------------------------------------------------

StepResult WriteOutput(int32_t n, double v) {
  if (n == VAR_ALL_OUTPUTS) {
    // All 24 outputs at once; neither stored nor counted as commanded.
    const uint32_t bits = static_cast<uint32_t>(Conv_TruncI32(v)) & ALL_OUTPUTS_MASK;
    return Plan_QueueOutputs(ALL_OUTPUTS_MASK, bits, 0);
  }
  const int32_t bit = n - VAR_OUTPUTS;
  const bool on = Conv_TruncI32(v) != 0;
  SysVar_Set(n, on ? 1.0 : 0.0);
  MacroVar_SetOutputBit(bit, on ? 1 : 0);
  return Plan_QueueOutputs(1u << bit, on ? 1u << bit : 0u, 0);
}

void SetRotaryFlags(double v) {
  if (v == 0.0) {
    gPlanRotary[3] = 0;
    gPlanRotary[4] = 0;
    return;
  }
  for (int a = 0; a < std::min(gAxisCount.load(), AXIS_MAX); ++a) gPlanRotary[static_cast<size_t>(a)] = Param_Int(PARAM_ROTARY + a);
}

void PostKey(double v) {
  const int32_t key = Conv_TruncI32(v);
  gPostedKey.code.store(key & 0xFFFF, std::memory_order_relaxed);
  gPostedKey.state.store((key >> 16) & 1, std::memory_order_relaxed);
  gPostedKey.flag.store(1, std::memory_order_release);
}

StepResult WriteSystem(int32_t n, double v) {
  const int32_t axis = n - SYSVAR_AXIS_ENABLE;
  if (axis >= 0 && Axis_Valid(axis)) {
    gAxisEnabled[static_cast<size_t>(axis)] = v == 0.0 ? 0 : 1;
    Jog_SetAxisCoupling(axis);
  }
  SysVar_Set(n, v);
  if (n >= VAR_LED_FIRST && n <= VAR_LED_LAST) {
    Io_SetLed(n - VAR_LED_FIRST, Conv_TruncI32(v));
    return STEP_DONE;
  }
  switch (n) {
    case VAR_MESSAGE: OperatorMessage(v); break;
    case VAR_MESSAGE_BOX: return ShowMessageBox(v);
    case VAR_PROGRAM_END: RunLog_ProgramEnd(Conv_TruncI32(v)); break;
    case VAR_RUN_TIMER: RunLog_Timer(Conv_TruncI32(v)); break;
    case VAR_DRIVER_SWITCH: Io_SetDriverSwitch(Conv_TruncI32(v)); break;
    case VAR_ROTARY: SetRotaryFlags(v); break;
    case VAR_LABEL: PrintLabel(v); break;
    case SYSVAR_PAUSE_REQUEST:
      if (Conv_TruncI32(v) == Run_Value(PauseRequest::Pause)) gBreakSlot = 1;  // the pause keeps its breakpoint in slot 1
      break;
    case SYSVAR_RTCP_MODE: Rtcp_SwitchMode(v); break;
    case VAR_POSTED_KEY: PostKey(v); break;
    default: break;
  }
  return STEP_DONE;
}

// Input k: three control ticks, a sample after each; when the first two
// agree the third counts, else the second (a bouncing input settles).
double ReadInput(int32_t n) {
  const int32_t bit = n - VAR_INPUTS;
  int s[3] = {};
  for (int& sample : s) {
    Jog_WaitControlTick();
    sample = bit < 32 ? static_cast<int>((gInputWord.load() >> bit) & 1u) : 0;
  }
  const double value = s[0] == s[1] ? s[2] : s[1];
  SysVar_Set(n, value);
  return value;
}

bool IsInput(int32_t n) { return n >= VAR_INPUTS && n < VAR_INPUTS + gInputCount.load(); }

// After a skipped wait the parser still uses the value: give it the stored one.
StepResult ReadWaited(double* value, double (*get)(int), int index) {
  const StepResult r = Waited([&] { *value = get(index); });
  if (r == STEP_NOTHING) *value = get(index);
  return r;
}

}  // namespace

// ---- interfaces ------------------------------------------------------------------------

void MacroVar_SetScreenHooks(const MacroVarScreenHooks& hooks) {
  sMessageBoxHook = hooks.messageBox;
  sSpindleModeShownHook = hooks.spindleModeShown;
}

void MacroVar_SetMessageBoxHook(RunBoxAnswer (*messageBox)(int text)) { sMessageBoxHook = messageBox; }

RunBoxAnswer MacroVar_ShowMsgBox() {
  const auto box = sMessageBoxHook.load();
  const RunBoxAnswer answer = box != nullptr ? box(-1) : RunBoxAnswer::Ok;
  MacroVar_SetMsgText("");
  return answer;
}

StepResult MacroVar_BoxStopped() {
  // The Stop key has set the card's stop; the status poll raises its 101 at
  // its next look. Raised here first, the stop stands before this thread
  // goes on (a second 101 changes nothing), and the line the run ends on is
  // no line of the library's program.
  Alarm_Raise(ALARM_STOPPED, -1, -1, nullptr);
  return StepError(ALARM_STOPPED);
}

void MacroVar_SetMsgText(const char* text) {
  sStopCommentShown.store(false);  // another message replaces the stop's
  SetSharedText(gMsgText, sizeof gMsgText, text ? text : "");
}

void MacroVar_CopyMsgText(char (&out)[OPERATOR_MSG_SIZE]) {
  std::lock_guard lock(sTextMutex);
  Fmt_CopyTo(out, sizeof out, gMsgText);
}

void MacroVar_CopyLabelText(char (&out)[LABEL_TEXT_SIZE]) {
  std::lock_guard lock(sTextMutex);
  Fmt_CopyTo(out, sizeof out, gLabelText);
}

void MacroVar_ReadComment80(int32_t offset) {
  char text[OPERATOR_MSG_SIZE];
  ReadComment(offset, text, sizeof text);
  MacroVar_SetMsgText(text);
}

void MacroVar_ShowStopComment(const char* path, int32_t offset) {
  char comment[OPERATOR_MSG_SIZE];
  ReadComment(offset, comment, sizeof comment, path);
  if (comment[0] == '\0') return;
  TextBuilder out;
  FormatMessage(out, PROGRAM_STOP_MESSAGE, comment);
  MacroVar_SetMsgText(out.text);
  sStopCommentShown.store(true);
}

void MacroVar_EndStopComment() {
  if (sStopCommentShown.exchange(false)) MacroVar_SetMsgText("");
}

void MacroVar_ReadComment500(int32_t offset) {
  char text[LABEL_TEXT_SIZE];
  ReadComment(offset, text, sizeof text);
  SetSharedText(gLabelText, sizeof gLabelText, text);
}

void MacroVar_SetOutputBit(int32_t bit, int32_t on) {
  if (bit < 0 || bit > OUTPUT_BITS) return;
  const uint32_t b = 1u << bit;
  gProgOutputMask.fetch_or(b, std::memory_order_relaxed);
  if (on != 0) {
    gProgOutputBits.fetch_or(b, std::memory_order_relaxed);
  } else {
    gProgOutputBits.fetch_and(~b, std::memory_order_relaxed);
  }
}

StepResult MacroVar_Read(int32_t n, double* value) {
  if (n < COMMON_VAR_FIRST || n >= VAR_LIMIT) return StepError(ERR_VAR_WRITE);
  if (n < PARAM_VAR_FIRST) {
    *value = CommonVar(n);
    return STEP_DONE;
  }
  if (n < SYSVAR_FIRST) {
    const int32_t p = n - PARAM_VAR_FIRST;
    // Machine positions and the values derived from them come from the status
    // poll; they are only valid with the machine standing.
    if (p >= PARAM_WORK_POS && p < PARAM_G92_POS + AXIS_MAX) return ReadWaited(value, Param_Get, p);
    *value = Param_Get(p);
    return STEP_DONE;
  }
  if (IsInput(n)) {
    *value = ReadInput(n);
    return STEP_DONE;
  }
  return ReadWaited(value, SysVar_Get, n);
}

StepResult MacroVar_Write() {
  const int32_t n = gAssignVar;
  const double v = gAssignValue;
  if (n < COMMON_VAR_FIRST) return STEP_DONE;  // locals never come here
  if (n < PARAM_VAR_FIRST) {
    CommonVar(n) = v;
    return STEP_DONE;
  }
  if (n < SYSVAR_FIRST) return Waited([&] { WriteParameter(n - PARAM_VAR_FIRST, v); });
  if (n >= VAR_LIMIT) return StepError(ERR_VAR_WRITE);
  // Outputs change in stream order, and the input-stop options are plain
  // settings: neither waits for the machine.
  if (n >= VAR_OUTPUTS && n <= VAR_ALL_OUTPUTS) return WriteOutput(n, v);
  if (n >= VAR_STOP_MOVE_FIRST && n <= VAR_STOP_MOVE_LAST) {
    SysVar_Set(n, v);
    return STEP_DONE;
  }
  // A hold at this block's end: the wait's markers, which the hold keeps as
  // its breakpoint, name the block after it (the M0 program's request once
  // kept the M0's own block when the control loop saw it before the next
  // statement's wait had run, and cycle start stopped at the M0 again).
  if (n == SYSVAR_PAUSE_REQUEST && Conv_TruncI32(v) == Run_Value(PauseRequest::AtBlockEnd) &&
      gAuxRun.load(std::memory_order_relaxed) == 0)
    Interp_PointBreakPastBlock();
  StepResult written = STEP_DONE;
  const StepResult r = Waited([&] { written = WriteSystem(n, v); });
  return r != STEP_DONE ? r : written;
}

// The machine keys of the key handler (see machine_keys.h): each key turns
// into run words, a card request or a screen request.
#include "ui/machine_keys.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/control/io_outputs.h"
#include "core/control/jog.h"
#include "core/control/jog_moves.h"
#include "core/control/manual_move.h"
#include "core/control/control_loop.h"
#include "core/machine/alarm.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "core/machine/run_log.h"
#include "core/machine/run_owner.h"
#include "core/machine/text_numbers.h"
#include "core/motion/axis_regs.h"
#include "core/motion/motion_device.h"
#include "core/motion/stream_thread.h"
#include "core/periph/code_reader.h"
#include "core/periph/usb_disk.h"
#include "interp/run/breakpoints.h"
#include "interp/parse/lang_texts.h"
#include "platform/convert.h"
#include "platform/files.h"
#include "platform/fmt.h"
#include "ui/KeyCodes.h"
#include "ui/app_main.h"
#include "ui/key_maps.h"
#include "ui/keypad.h"
#include "ui/kit_keys.h"
#include "ui/kitport.h"
#include "ui/popup.h"
#include "ui/screen_table.h"
#include "ui/softkeys.h"

namespace {

constexpr const char* PROGRAM_START_PATH = "/mnt/nand1-1/program_start.nc";
constexpr const char* M3_PATH = "/mnt/nand1-1/M3.nc";
constexpr const char* M4_PATH = "/mnt/nand1-1/M4.nc";
constexpr const char* M5_PATH = "/mnt/nand1-1/M5.nc";

constexpr int STATUS_FLAG_USER_KEY = 91;  // + n: lamp of user key n
constexpr int USER_KEY_POSTS = 1000;      // parameter values from here post value - 1000
constexpr int CODE_READER_SETTLE = 10;  // 100 us units: let the text input show empty
constexpr double FULL_PERIOD = 25000000.0;

// A parameter as an integer; NaN gives a value that matches no rule.
int ParamAsInt(int n) { return Conv_TruncI32(Param_Get(n), INT_MIN); }

bool Pressed(int state) { return state == KEY_STATE_PRESS; }
bool Busy() { return Machine_IsBusy() != 0; }
// The home screen (the production screen) is the shown one.
bool OnHome() {
  const int home = Screen_Home();
  return home >= 0 && gScreenIndex.load() == home;
}
bool Stopping() { return gStopRequest.load() == 1; }
int Mode() { return gMachineMode.load(); }
// Axes beyond gAxisCount do not exist: keys for them do nothing.
bool AxisExists(int a) { return Axis_Valid(a); }
// The current program lies on a USB disk that is not there.
bool UsbProgramMissing() { return GcProg_PathStorage() == 1 && gUsbCount.load() < 1; }
char AxisLetter(int a) { return "XYZAB"[a]; }
// A timed ring line, cut to what the ring takes.
void LogLine(std::string line) {
  if (line.size() > static_cast<size_t>(MSG_TEXT_MAX)) line.resize(MSG_TEXT_MAX);
  Msg_Append(1, line.c_str());
}

// ---- cycle start ------------------------------------------------------------

// The first enabled axis that must be referenced before a start and is not.
bool HomingMissing() {
  if (ParamAsInt(PARAM_HOMING_BEFORE_START) != 1) return false;
  for (int a = 0; a < gAxisCount.load() && a < AXIS_MAX; ++a) {
    if (gAxisEnabled[static_cast<size_t>(a)].load() == 0) continue;
    if (ParamAsInt(PARAM_AXIS_INPUT4 + 3 * a + 1) != 1) continue;
    if (SysVar_Get(SYSVAR_AXIS_REFERENCED + a) == 0.0) return true;
  }
  return false;
}

// The program to start into chosen: the one the production screen's page
// chooses, else the selected program or the start program; false when the
// start stops here.
bool ChooseProgram(char (&chosen)[SCREEN_START_PATH_SIZE]) {
  Fmt_CopyTo(chosen, sizeof chosen, Run_ProgramPath());
  if (const auto page = Screen_Calls(Screen_Home()).startProgram) {
    if (const int r = page(chosen, sizeof chosen); r != SCREEN_START_NONE) return r == SCREEN_START_CHOSEN;
  }
  gWorkListRunning = 0;
  if (Util_FileExists(PROGRAM_START_PATH) == 0) Fmt_CopyTo(chosen, sizeof chosen, PROGRAM_START_PATH);
  return true;
}

// Starts the chosen program; false when nothing started.
bool StartRun() {
  char chosen[SCREEN_START_PATH_SIZE] = {};
  if (!ChooseProgram(chosen)) return false;
  if (Util_FileExists(chosen) == -1) return false;
  const char* slash = std::strrchr(chosen, '/');
  const char* name = slash ? slash + 1 : chosen;
  if (*name == '\0') return false;
  // A link could run any file of the machine, a FIFO or device would hold
  // the run thread: refused here, before the run is requested and logged as
  // started (a listed program swapped for a FIFO logged "started" before its
  // refusal). The opener names it in the message list with what stands there.
  // A file the run thread could not open (no read permission) is its open
  // alarm, raised here so that no "started" line comes before it.
  FileOpenFault fault = FILE_OPEN_OK;
  if (!File_CanRead(chosen, &fault)) {
    if (fault == FILE_OPEN_REFUSED)
      Popup_MessageBox(TEXT_LINK_REFUSED, 0);
    else
      Alarm_Raise(ERR_OPEN_PROGRAM, -1, -1, nullptr);
    return false;
  }
  if (!KeyCmd_RequestRun({.path = chosen,
                          .resetRunState = true,
                          .resume = 0,
                          .startLine = 0,
                          .posFileUpdate = 1,
                          .posFileWanted = 1,
                          .mode = ModeRequest::ProgramRun}))
    return false;
  if (Util_FileExists(PROGRAM_START_PATH) != 0) LogLine(std::string(name) + " " + Lang_Text(TEXT_RUN_STARTED));
  return true;
}

// A paused program goes on: the control loop ramps the feed back.
void Resume() { Run_ResumeHeld(); }

// ---- pause, stop and reset ---------------------------------------------------

// The key maps deliver the hold keys on every screen while a run is active:
// the hold acts whichever screen is shown.
void Pause(int state) {
  if (!Pressed(state)) return;
  if (Stopping()) {
    Alarm_RefuseBusy();
    return;
  }
  if (gAuxRun.load() != 0 || UsbProgramMissing()) return;
  if (Mode() != MODE_RUN || Stream_ProgramActive() == 0) return;
  gBreakSlot = 1;  // the pause keeps its breakpoint in slot 1
  RunOwner_Event(RunEvent::HoldKey);
}

void Stop(int state) {
  if (!Pressed(state)) return;
  const int popup = Popup_Kind();
  // Over a message box, or while a run is active, the key is the stop, even
  // with the editor under it.
  if ((popup == POPUP_EDITOR || popup == POPUP_TEXT) && Popup_MessageBoxesOpen() == 0 && !Machine_RunActive()) {
    Keypad_NextLayout();
    return;
  }
  if (Stopping()) {  // reset: clear the stop bit, restore the rotary flags
    Alarm_CardStopRelease();
    for (int a = 0; a < gAxisCount.load() && a < AXIS_MAX; ++a)
      gPlanRotary[static_cast<size_t>(a)] = Param_Int(PARAM_ROTARY + a);
    return;
  }
  if (Busy()) {  // bring the feed down before the stop bit; blocks for the ramp
    const int feed = KeyCmd_PeriodPercent(gProgramFeedPeriod.load());
    const int axes = KeyCmd_PeriodPercent(gAxisFeedPeriod.load());
    Io_SetDriverSwitch(0);
    Card_RampOverride(feed, 0, axes, 0, 2, 1);
  }
  Alarm_CardStop();
}

// ---- jog and modes -----------------------------------------------------------

void JogKey(int code, int state) {
  const int axis = Key_JogAxis(code) - 1;
  if (!AxisExists(axis)) return;
  // A stopped machine moves no axis: the key says so rather than nothing.
  if (Pressed(state) && Stopping()) {
    Alarm_RefuseBusy();
    return;
  }
  const int mode = Mode();
  if (mode == MODE_JOG || mode == MODE_STEP) {
    Jog_Move(axis, Key_JogDirection(code) > 0 ? 1 : 0, state);
    return;
  }
  if (mode != MODE_HALF_SHIFT || !Pressed(state)) return;
  if (Busy()) {
    Alarm_RefuseBusy();
    return;
  }
  if (axis == gSpindleAxis.load() && ParamAsInt(PARAM_SPINDLE_MODE) == 1) return;
  Jog_ShiftWorkZeroHalf(axis);
  MachineState_Request(ModeRequest::HalfShiftDone);
  LogLine(AxisLetter(axis) + std::string(Lang_Text(TEXT_HALF_SHIFTED)));
}

// A press the machine's state refuses says why; true when refused.
bool RefusedBusy(int state) {
  if (!Pressed(state) || !Busy()) return false;
  Alarm_RefuseBusy();
  return true;
}

bool ModeKey(int code, int state) {
  switch (code) {
    case KEY_JOG_MODE:
      if (Pressed(state) && !RefusedBusy(state)) MachineState_Request(ModeRequest::JogModeKey);  // the screens hear a choice
      return true;
    case KEY_HALF_SHIFT_MODE:
      if (Pressed(state) && !RefusedBusy(state)) MachineState_Request(ModeRequest::HalfShiftKey);
      return true;
    case KEY_JOG_SPEED:
      if (!Pressed(state) || !(OnHome() || gEditorSidePanel.load() == 1) || RefusedBusy(state)) return true;
      gJogSpeedSelect = 1 - gJogSpeedSelect.load();
      Card_ApplyJogSpeeds(gJogSpeedSelect.load());
      return true;
    case KEY_HANDWHEEL_RUN:
      if (Pressed(state) && Stopping()) Alarm_RefuseBusy();
      if (!Pressed(state) || Stopping() || Mode() == MODE_PREVIEW || UsbProgramMissing()) return true;
      if (Jog_HandwheelRunActive() != 0) {
        Jog_StopHandwheelRun();
      } else {
        Jog_StartHandwheelRun();
      }
      return true;
    default: return false;
  }
}

// ---- macro keys ------------------------------------------------------------------

bool SpindleKey(int code, int state) {
  const char* path = nullptr;
  switch (code) {
    case KEY_M3: path = M3_PATH; break;
    case KEY_M4: path = M4_PATH; break;
    case KEY_M5: path = M5_PATH; break;
    case KEY_SPINDLE_TOGGLE: path = gSpindleStateText.load() == SPINDLE_TEXT_M5 ? M3_PATH : M5_PATH; break;
    default: return false;
  }
  if (!Pressed(state)) return true;
  if (Busy() || !Machine_IsReady()) {
    Alarm_RefuseBusy();
    return true;
  }
  KeyCmd_MacroStart(path);
  return true;
}

// External inputs 1..6: one macro file per input and state; 7 and 8 are
// cycle start and pause.
void ExternalKey(int n, int state) {
  if (n == 7) {
    KeyCmd_CycleStart(state);
    return;
  }
  if (n == 8) {
    Pause(state);
    return;
  }
  const int kind = state == KEY_STATE_RELEASE ? 0 : state == KEY_STATE_PRESS ? 1 : 2;
  char path[PATH_TEXT_SIZE];
  std::snprintf(path, sizeof path, "/mnt/nand1-1/extnc%d-%d.nc", kind, n);
  KeyCmd_MacroStart(path);
}

// User key n (1..8) by its parameter 209 + n: a macro file, an output, or
// another key code. A value that stands for a user key would post itself
// on every delivery, so it does nothing.
void UserKey(int n, int state) {
  const int v = ParamAsInt(PARAM_USER_KEY + n - 1);
  if (v >= USER_KEY_POSTS) {
    const int code = v - USER_KEY_POSTS;
    if (code >= KEY_USER1 && code <= KEY_USER8) return;
    if (state == KEY_STATE_PRESS || state == KEY_STATE_RELEASE) GUI_StoreKeyMsg(code, state);
    return;
  }
  if (!Pressed(state)) return;
  if (v == 0) {
    char path[PATH_TEXT_SIZE];
    std::snprintf(path, sizeof path, "/mnt/nand1-1/key-%d.nc", n);
    if (Util_FileExists(path) == 0) KeyCmd_MacroStart(path);
    return;
  }
  if (v < 1 || v >= gOutputCount.load()) return;
  const int on = Io_GetOutput(v) == 0 ? 1 : 0;
  Io_SetOutput(v, on);
  Status_SetBit(STATUS_FLAG_USER_KEY + n, on);
}

// ---- posted keys ------------------------------------------------------------------

void ReadCode(int state) {
  if (!Pressed(state) || Busy()) return;
  Popup_SetText("");
  GUI_X_Delay(CODE_READER_SETTLE);
  CodeReader_ReadLine();
}

}  // namespace

int KeyCmd_PeriodPercent(uint32_t period) {
  if (period == 0 || period == CARD_HOLD_PERIOD) return 0;
  return Conv_TruncI32(FULL_PERIOD / period * 100.0);
}

bool KeyCmd_RequestRun(const RunRequest& words) {
  Jog_CoupleAxes();
  return Run_Request(words);
}

int KeyCmd_MacroStart(const char* path) {
  if (Busy() || !Machine_IsReady()) return 0;
  return RunLog_RunMacro(path);
}

void KeyCmd_CycleStart(int state) {
  if (!Pressed(state)) return;
  if (Stopping()) {  // refused, and the operator is told why
    Alarm_Refuse(TEXT_RUN_REFUSED_STOPPED);
    return;
  }
  Card_WrapRotaryAxes();
  if (HomingMissing()) {
    Popup_MessageBox(TEXT_HOME_FIRST, 0);
    return;
  }
  if ((!OnHome() && Popup_Kind() != POPUP_EDITOR) || gAuxRun.load() != 0) {
    const ScreenCalls& shown = Screen_Calls(gScreenIndex.load());
    if (shown.setSubState != nullptr && shown.startRequest >= 0) shown.setSubState(shown.startRequest);
    return;
  }
  if (UsbProgramMissing()) return;
  const bool busy = Busy();
  if (Run_StateIs(RunState::Idle) && !busy) {
    // The press that was to go on with a refused resume: still nothing to
    // resume (the message line's note says so), and the program is not
    // started from its first line instead.
    if (gResumeRefused.exchange(0) != 0) {
      if (const std::string note = MachineState_IdleNote(); !note.empty()) LogLine(note);
      return;
    }
    if (!StartRun()) return;
  } else if (!busy) {
    Resume();
  }
  RunLog_Timer(1);
}

bool KeyCmd_MachineKey(int code, int state) {
  if (Key_IsJog(code)) {
    JogKey(code, state);
    return true;
  }
  if (code >= KEY_EXT1 && code <= KEY_EXT8) {
    ExternalKey(code - KEY_EXT1 + 1, state);
    return true;
  }
  if (code >= KEY_USER1 && code <= KEY_USER8) {
    UserKey(code - KEY_USER1 + 1, state);
    return true;
  }
  switch (code) {
    case KEY_CYCLE_START: KeyCmd_CycleStart(state); return true;
    case KEY_PAUSE: Pause(state); return true;
    case KEY_STOP: Stop(state); return true;
    case KEY_CODE_READER: ReadCode(state); return true;
    default: break;
  }
  return ModeKey(code, state) || SpindleKey(code, state);
}

// The GUI main loop's pass: status bar, the screens' always-visible values
// (each screen's passValues call in the screen table), the status LEDs, the
// run field and the run message line as the machine's status step last saw
// them (core/machine/machine_status, on the control loop: the outputs, the
// blink and a warning's clearing go on whatever this thread does), one
// screen's update (or the open pop-up's poll), the serial hand-off, the USB
// check, then one run of the window kit and the pause that paces the loop.
// Values are drawn on change, from caches that start empty or at impossible
// values so that the first pass draws everything.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "core/control/control_loop.h"
#include "core/control/io_outputs.h"
#include "core/control/jog.h"
#include "core/control/status_poll.h"
#include "core/machine/alarm.h"
#include "core/machine/eeprom.h"
#include "core/machine/error_codes.h"
#include "core/machine/machine_state.h"
#include "core/machine/machine_status.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/text_numbers.h"
#include "core/motion/param_push.h"
#include "core/periph/serial.h"
#include "core/periph/usb_disk.h"
#include "interp/exec/block_state.h"
#include "interp/exec/macro_vars.h"
#include "interp/parse/lang_texts.h"
#include "interp/parse/parser.h"
#include "interp/parse/scanner.h"
#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/fmt.h"
#include "platform/kit/EDIT.h"
#include "platform/kit/GUI.h"
#include "ui/app_main.h"
#include "ui/kit_keys.h"
#include "ui/kitport.h"
#include "ui/palette.h"
#include "ui/popup.h"
#include "ui/screen_table.h"
#include "ui/softkeys.h"

int64_t gMainLoopPass = 0;
std::atomic<int> gHandwheelAxisShown{-1};

namespace {

constexpr int kPassDelay = 400;  // one kit run, then 40 ms
// A refused request's reason stands on the message line this long, in place
// of the run's line or the stop's alarm, which then show again.
constexpr int64_t kRefusalShownMs = 5000;

// Status flags of the LEDs the pass drives.
constexpr int kBitGuidedRun = 27;
constexpr int kBitJogSpeed = 100;

// Loop-local state and the caches of values last drawn.
struct LoopState {
  int title = -1;
  int handwheelPrev = -1;
  int jogSpeed = -1;
  int menu = -2;
  int guidedRun = -2;
  int feedOverride = -1;
  std::optional<std::string> spindleText;  // none: not drawn yet
  int spindleOverride = -1;
  int access = 85;
  uint32_t refusals = 0;         // Alarm_RefusalCount when last looked at
  int64_t refusalUntilMs = -1;   // the last refusal shows until then
};
LoopState gLoop;

bool Every(int n) { return gMainLoopPass % n == 0; }
bool PopupOpen() { return Popup_Kind() != POPUP_NONE; }
int Mode() { return gMachineMode.load(); }

// Every made screen's call, in screen order.
template <class F>
void EachScreen(F&& call) {
  for (int n = 0; n < SCREEN_COUNT; ++n) call(Screen_Calls(n));
}
// The run message line in these colours, with text unless null.
void Message(const char* text, GUI_COLOR textColour, GUI_COLOR bk) {
  EachScreen([&](const ScreenCalls& c) {
    if (c.message) c.message(text, textColour, bk);
  });
}
void Status(StatusField f, const char* text) { EDIT_SetText(gStatusBar[f], text); }
void StatusColours(StatusField f, GUI_COLOR text, GUI_COLOR bk) {
  EDIT_SetTextColor(gStatusBar[f], EDIT_CI_DISABLED, text);
  EDIT_SetBkColor(gStatusBar[f], EDIT_CI_DISABLED, bk);
}

// 1. The title follows the shown screen: the label of its key in the screen
// choice; a screen without one (the trail screen) keeps the one before.
void ShowTitle() {
  const int s = gScreenIndex.load();
  if (s == gLoop.title) return;
  gLoop.title = s;
  const int k = Screen_Calls(s).place.choiceKey;
  if (k < 0) return;
  Status(STATUS_TITLE, Lang_Text(TEXT_SCREEN_TITLE_FIRST + k));
}

// 2. The screens' always-visible values.
void ScreenValues() {
  EachScreen([](const ScreenCalls& c) {
    if (c.passValues) c.passValues();
  });
}

// 4. Mode text.
void ShowMode() {
  Status(STATUS_MODE, Lang_Text(Mode()));
}

// The reason of a request refused in the last few seconds (each refusal
// anew), or null.
const char* FreshRefusal() {
  const int64_t now = Clock_MonoMs();
  if (const uint32_t n = Alarm_RefusalCount(); n != gLoop.refusals) {
    gLoop.refusals = n;
    gLoop.refusalUntilMs = now + kRefusalShownMs;
  }
  const int text = Alarm_Refusal();
  return text >= 0 && now < gLoop.refusalUntilMs ? Lang_Text(text) : nullptr;
}

// 6.1 The message line while no stop is pending: a refused request's
// reason for a while, else the line being run, then the operator message;
// without a run or a message, a position that is not known (until
// homing), else the note start-up left (a run that was cut
// off).
void ShowRunMessage() {
  if (const char* refusal = FreshRefusal()) {
    Message(refusal, GUI_BLACK, GUI_GREEN);
    return;
  }
  const int m = Mode();
  char msg[OPERATOR_MSG_SIZE];
  MacroVar_CopyMsgText(msg);
  std::string line = msg;
  if (m == MODE_RUN || m == MODE_PREVIEW) {
    // Both passes name the line from 1, as the listing and the alarms do:
    // the index pass counts its lines from 0.
    const bool execute = gPassFlag.load() == 1;
    line = Fmt_Checked("%s%d...", Lang_Text(execute ? TEXT_LINE_EXECUTED : TEXT_LINE_INDEXED),
                       execute ? static_cast<int>(gBlockStateLine.load())
                               : static_cast<int>(Conv_SatAddI32(gDisplayLine.load(), 1)));
    if (msg[0] != '\0') line += std::string(" ") + msg;
  } else if (line.empty()) {
    line = Position_UnknownNote(Lang_Text(TEXT_POSITION_UNKNOWN));
    if (line.empty()) line = MachineState_IdleNote();
  }
  Message(line.c_str(), GUI_BLACK, GUI_GREEN);
}

// Every 5th pass: the message line (no pop-up open) and the run field in
// grey: idle, held or busy.
void ShowIdleOrRun() {
  if (!Every(5)) return;
  if (!PopupOpen()) ShowRunMessage();
  StatusColours(STATUS_RUN, GUI_BLACK, PALETTE_GREY);
  int text = TEXT_RUN_BUSY;
  switch (MachineState_RunShown()) {
    case RunShown::Idle: text = TEXT_RUN_STATE_FIRST; break;
    case RunShown::Held: text = TEXT_RUN_HELD; break;
    case RunShown::Busy: break;
  }
  Status(STATUS_RUN, Lang_Text(text));
}

// 6.2 A stop (class 1) or warning (above 1) as the status step saw it: the
// colours, the alarm's number and text, and the run field blinking with the
// alarm output. A stop that an alarm began shows that alarm until the
// reset, also once the card's stop bit it set stands as 101 (a limit's
// alarm clears itself); the stop key's own stop shows "101" and its text,
// so nothing of the run (its line, a box's or a hold's text) stays on the
// line. A request refused meanwhile shows its reason for a while.
void ShowAlarm(const StatusShown& shown) {
  const int stop = shown.stop;
  char text[ALARM_TEXT_SIZE], prefix[ALARM_TEXT_SIZE];
  Alarm_CopyTexts(text, prefix);
  int alarm = shown.alarm;
  if (stop == 1 && alarm == ALARM_STOPPED) {
    char causeText[ALARM_TEXT_SIZE], causePrefix[ALARM_TEXT_SIZE];
    if (const int cause = Alarm_CopyStopCause(causeText, causePrefix); cause >= 0) {
      alarm = cause;
      std::memcpy(text, causeText, sizeof text);
      std::memcpy(prefix, causePrefix, sizeof prefix);
    }
  }
  GUI_COLOR messageText = GUI_BLACK;
  GUI_COLOR messageBk = GUI_YELLOW;
  if (stop == 1) {
    const bool soft = alarm == ALARM_STOPPED;
    messageText = soft ? GUI_BLACK : GUI_WHITE;
    messageBk = soft ? GUI_GREEN : GUI_RED;
    StatusColours(STATUS_RUN, soft ? GUI_BLACK : GUI_WHITE, soft ? PALETTE_GREY : GUI_RED);
  } else {
    StatusColours(STATUS_RUN, GUI_BLACK, GUI_YELLOW);
  }
  const char* refusal = FreshRefusal();
  if (!PopupOpen()) {
    const std::string line = refusal != nullptr ? refusal : std::to_string(alarm) + " " + text + prefix;
    Message(line.c_str(), messageText, messageBk);
  }
  if (!shown.alarmLit) {
    Status(STATUS_RUN, "");
  } else if (alarm == ALARM_STOPPED) {
    Status(STATUS_RUN, Lang_Text(TEXT_RUN_CODE101));
  } else {
    Status(STATUS_RUN, Lang_Text(stop == 1 ? TEXT_RUN_HALTED : TEXT_RUN_WARNING));
  }
}

void ShowRunAndAlarm() {
  const StatusShown shown = MachineState_StatusShown();
  if (shown.stop < 1)
    ShowIdleOrRun();
  else
    ShowAlarm(shown);
}

// 7. The handwheel selector (register 28, active low) as an axis, -1 at rest.
int SelectedAxis(uint32_t select) {
  const int axes = gAxisCount.load();
  for (int bit = 3; bit <= 7; ++bit) {
    if ((select & (1u << bit)) == 0) {
      const int axis = bit - 3;
      return axis == 4 && axes != 5 ? -1 : axis;
    }
  }
  return -1;
}

// 8. While idle: the selector leaving its rest switches to handwheel mode,
// its return to the rest (AXIS OFF) back to continuous jog, since a wheel
// with no axis moves nothing and the jog keys would do nothing in its mode;
// and a key a program posted is stored in the kit. The selector's last
// position is followed in handwheel mode too: a selector turned to an axis
// while the wheel was already on has not just left its rest when the mode
// key leaves the wheel, so the mode key's choice stands.
void IdleWork() {
  if (Machine_IsBusy() != 0) return;
  const int shown = gHandwheelAxisShown.load();
  if (shown != gLoop.handwheelPrev) {
    // The screens hear the choice through the mode's owner.
    if (gLoop.handwheelPrev == -1) MachineState_Request(ModeRequest::HandwheelSelected);
    if (shown == -1) MachineState_Request(ModeRequest::HandwheelReleased);
    gLoop.handwheelPrev = shown;
  }
  if (gPostedKey.flag.load(std::memory_order_acquire) == 1) {
    const int code = gPostedKey.code.load();
    const int state = gPostedKey.state.load();
    gPostedKey.flag.store(0, std::memory_order_release);
    GUI_StoreKeyMsg(code, state);
  }
}

// 9. LEDs and override texts on change.
void ShowLeds() {
  if (const int v = gJogSpeedSelect.load(); v != gLoop.jogSpeed) {
    gLoop.jogSpeed = v;
    Status_SetBit(kBitJogSpeed, v != 0 ? 1 : 0);
  }
  if (const int m = Softkey_GetMenu(); m != gLoop.menu) {
    gLoop.menu = m;
    static constexpr std::array<std::array<int, 2>, 6> kMenuBits{{{11, 76}, {12, 78}, {13, 79}, {14, 77}, {15, 80}, {17, 91}}};
    for (const auto& [menu, bit] : kMenuBits) Status_SetBit(bit, m == menu ? 1 : 0);
  }
  if (const int v = Jog_HandwheelRunActive(); v != gLoop.guidedRun) {
    gLoop.guidedRun = v;
    Status_SetBit(kBitGuidedRun, v != 0 ? 1 : 0);
  }
  if (const int v = gFeedOverride.load(); v != gLoop.feedOverride) {
    gLoop.feedOverride = v;
    Status_SetBit(81, v == 100);
    Status_SetBit(82, v > 100);
    Status_SetBit(83, v < 100);
  }
  if (std::string s = gSpindleText.Get().data(); s != gLoop.spindleText) {
    gLoop.spindleText = s;
    Status_SetBit(84, s == "M3");
    Status_SetBit(85, s == "M4");
    Status_SetBit(86, s == "M5");
  }
  if (const int v = gSpindleOverride.load(); v != gLoop.spindleOverride) {
    gLoop.spindleOverride = v;
    Status_SetBit(87, v == 100);
    Status_SetBit(88, v > 100);
    Status_SetBit(89, v < 100);
  }
}

// 11. The access level held (none: its own text).
void ShowAccess() {
  const int level = gAccessLevel.load();
  if (level == gLoop.access) return;
  gLoop.access = level;
  const int text = level < 0 ? TEXT_LEVEL_NONE : TEXT_LEVEL_NAME + std::min(level, PASSWORD_LEVELS - 1);
  Status(STATUS_ACCESS, Lang_Text(text));
}

// 14. The shown screen's update, or the open pop-up's poll; then what the
// shown screen polls every pass.
void ScreenWork() {
  const ScreenCalls& screen = Screen_Calls(gScreenIndex.load());
  if (Popup_Kind() >= 1)
    Popup_Poll();
  else if (screen.update != nullptr)
    screen.update();
  if (screen.everyPass != nullptr) screen.everyPass();
}

// The screen that takes a scanned line: the one whose place names the
// selected softkey menu, else the shown one when its place names none; -1
// none.
int ScanScreen() {
  if (const int menu = Softkey_GetMenu(); menu >= 0) {
    for (int n = 0; n < SCREEN_COUNT; ++n) {
      if (Screen_Calls(n).place.scanMenu == menu) return n;
    }
  }
  const int shown = gScreenIndex.load();
  return Screen_Calls(shown).place.scanMenu < 0 ? shown : -1;
}

// Screen n's request for a scanned line, if it makes one.
void ScanRequest(int n) {
  const ScreenCalls& calls = Screen_Calls(n);
  if (calls.scanRequest == nullptr || calls.setSubState == nullptr) return;
  if (const int request = calls.scanRequest(); request >= 0) calls.setSubState(request);
}

// 15. A line received on the first serial port, to the screen parameter
// 283 names: shown on the shown screen that shows lines (the system
// screen's), or to the scan request (which reads it) of the screen whose
// place names the selected menu (the file manager's list) or else of the
// shown one, if its place names no menu (the production screen). The
// receiver sets the flag (release) after the line is whole.
void SerialHandOff() {
  const bool ready = gSerialLineReady.load(std::memory_order_acquire) == 1;
  switch (Param_Int(PARAM_SERIAL_LINES)) {
    case 2:
      if (const auto show = Screen_Calls(gScreenIndex.load()).serialLine; ready && show && Machine_IsBusy() == 0) {
        char line[SERIAL_LINE_SIZE];
        Fmt_CopyTo(line, sizeof line, gSerialLine);  // copied before the flag frees the buffer
        gSerialLineReady.store(0, std::memory_order_release);
        show(line);
      }
      break;
    case 1:
      if (ready) ScanRequest(ScanScreen());
      break;
    default:
      break;
  }
}

// 16. Clock and program path.
void ShowClockAndProgram() {
  std::tm t{};
  Clock_LocalTime(Clock_WallTime(), &t);
  App_SetClockText(Fmt_Checked("%4d/%02d/%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                               t.tm_hour, t.tm_min, t.tm_sec)
                       .c_str());
  char clock[CLOCK_TEXT_SIZE];
  App_CopyClockText(clock);
  Status(STATUS_CLOCK, clock);
  // A path longer than the field shows its end, the program's name, behind
  // ".." (2 pixels of frame and air each side of the text).
  const int room = WM_GetWindowSizeX(gStatusBar[STATUS_PROGRAM]) - 4;
  Status(STATUS_PROGRAM, GUI_FitStringEnd(&FontGb24, Run_ProgramPath().c_str(), room).c_str());
}

// 17. The USB disk, less often while a program runs from it.
void PollUsb() {
  const int m = Mode();
  const bool runningFromUsb = (m == MODE_RUN || m == MODE_PREVIEW) && gUsbCount.load() > 0;
  if (Every(runningFromUsb ? 100 : 10)) Usb_Poll();
}

// 18. The editor follows a running program, read-only.
void EditorFollowsRun() {
  const int m = Mode();
  if (Popup_Kind() != POPUP_EDITOR || Machine_IsBusy() == 0) return;
  if (m != MODE_RUN && m != MODE_PREVIEW) return;
  if (const auto follow = Screen_Editor().followRun) follow(gBlockStateLine.load());
}

// A stop that stands while a run waits in a box (an alarm input, a limit)
// ends the run there: the box would otherwise keep the run requested until
// the status poll gave up on the stop and ended the controller.
void EndRunBoxesOnStop() {
  if (gStopRequest.load() == 1 && Popup_MessageBoxesOpen() > 0) Popup_StopRunBoxes();
}

}  // namespace

void MainLoop_Reset() {
  gMainLoopPass = 0;
  gLoop = LoopState{};
  gHandwheelAxisShown = -1;
  EachScreen([](const ScreenCalls& c) {
    if (c.passReset) c.passReset();
  });
}

void MainLoop_Pass() {
  EndRunBoxesOnStop();
  ShowTitle();
  ScreenValues();
  if (Every(3)) ShowMode();
  ShowRunAndAlarm();
  if (Every(10)) gHandwheelAxisShown = SelectedAxis(gHandwheelSelect.load() & 0xFF);
  IdleWork();
  ShowLeds();
  ShowAccess();
  ScreenWork();
  SerialHandOff();
  if (Every(10)) ShowClockAndProgram();
  PollUsb();
  EditorFollowsRun();
  if (const auto show = Screen_Editor().showLineCol) show();
  // Parameters held back while the machine looked busy reach the card.
  Card_ApplyPendingParameters();
  GUI_X_Delay(kPassDelay);
  ++gMainLoopPass;
}

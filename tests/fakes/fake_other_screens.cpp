// Recording fakes of what surrounds the production screen in tests that run
// it with the real key handler, main-loop pass and file manager: the file
// manager's update pass, the other management screens' requests and updates, the status bar, the editor's
// side-panel word,
// and the production pages and commands of later modules (homing, probing,
// history, work list, teach, parameter and coordinate pages), whose words
// are plain state the tests set.
#include <array>

#include "screens/management/file_manager.h"
#include "screens/management/message_screen.h"
#include "screens/management/param_screen.h"
#include "screens/management/port_screen.h"
#include "screens/management/program_editor.h"
#include "screens/management/system_screen.h"
#include "screens/management/trail_screen.h"
#include "screens/production/history.h"
#include "screens/production/homing.h"
#include "screens/production/param_pages.h"
#include "screens/production/probing.h"
#include "screens/production/teach.h"
#include "screens/production/work_list.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_screen_table.h"
#include "tests/support/screen_places.h"
#include "ui/app_main.h"

namespace {
// The name doubles as the log key, so a test finds the call only under the function's exact
// spelling.
void Rec(const char* name) { FakeCalls_Record(name); }
// The cast is needed because an int variable inside a braced list of doubles is a narrowing
// conversion, which the language rejects. The value survives exactly: sub-state 3 is logged as
// 3.0.
void Rec(const char* name, int n) { FakeCalls_Record(name, {static_cast<double>(n)}); }
}  // namespace

// Zero-filled, one handle per status field; nothing here creates a window for them.
std::array<WM_HWIN, STATUS_FIELD_COUNT> gStatusBar{};

void FileMgr_Update() { Rec("FileMgr_Update"); }
// The sub-state is logged but not stored, so a later ParamScr_Update does not act on it. The same
// function goes into the screen table below, so a direct call and one through the table leave the
// same entry.
void ParamScr_SetSubState(int s) { Rec("ParamScr_SetSubState", s); }
void ParamScr_Update() { Rec("ParamScr_Update"); }
// Sits in the table as the parameter screen's leaving call, the only one registered here.
void ParamScr_Leave() { Rec("ParamScr_Leave"); }
void PortScr_SetSubState(int s) { Rec("PortScr_SetSubState", s); }
void PortScr_Update() { Rec("PortScr_Update"); }
// Registered as the port screen's everyPass call, apart from its update; the two names let a test
// tell which of them ran.
void PortScr_PollLamps() { Rec("PortScr_PollLamps"); }
// The trail screen gets this and its update in the table but no enter or show request, unlike the
// parameter, port and system screens.
void TrailScr_SetSubState(int s) { Rec("TrailScr_SetSubState", s); }
void TrailScr_Update() { Rec("TrailScr_Update"); }
void MsgScr_SetSubState(int s) { Rec("MsgScr_SetSubState", s); }
void MsgScr_Update() { Rec("MsgScr_Update"); }
void SysScr_SetSubState(int s) { Rec("SysScr_SetSubState", s); }
void SysScr_Update() { Rec("SysScr_Update"); }

// From here down the fakes are not in the screen table; callers reach them by linking. The
// argument is logged as given, with no range check, so a wrong axis number shows up in the log.
void Homing_RunAxis(int n) { Rec("Homing_RunAxis", n); }
void Homing_GoToZero(int n) { Rec("Homing_GoToZero", n); }
void Homing_SetWorkZeroAll(int n) { Rec("Homing_SetWorkZeroAll", n); }
void Probe_Command(int i) { Rec("Probe_Command", i); }
void Probe_CentreFind(int i) { Rec("Probe_CentreFind", i); }
void History_Command(int i) { Rec("History_Command", i); }
void WorkList_Command(int i) { Rec("WorkList_Command", i); }
void Teach_FileCommand(int i) { Rec("Teach_FileCommand", i); }
void Teach_ListCommand(int i) { Rec("Teach_ListCommand", i); }
void Teach_EditCommand(int i) { Rec("Teach_EditCommand", i); }
void Teach_InKey(int i) { Rec("Teach_InKey", i); }

// Answers its scripted result (0 when none).
int Teach_LoadInstrParams() {
  // Logged before the result is fetched, so the call is on record whatever the script answers.
  // Both steps use the same name, which is also the one a test must script.
  Rec("Teach_LoadInstrParams");
  return FakeCalls_Result("Teach_LoadInstrParams");
}

void MainScr_CoordTableFill() { Rec("MainScr_CoordTableFill"); }
// A null text is logged as "(null)", which keeps it distinct from an empty one. The unnamed third
// argument is dropped, so a test cannot check it here. With ok 1 and text "120" the entry holds
// "120" and 1.0.
void MainScr_StartLineCb(int ok, const char* text, int) {
  FakeCalls_RecordText("MainScr_StartLineCb", text ? text : "(null)", {static_cast<double>(ok)});
}
void MainScr_ParamValueCb(int ok, const char* text, int) {
  FakeCalls_RecordText("MainScr_ParamValueCb", text ? text : "(null)", {static_cast<double>(ok)});
}

// The editor follows a run from the main-loop pass.
void Editor_GotoLine(int line, int store) {
  FakeCalls_Record("Editor_GotoLine", {static_cast<double>(line), static_cast<double>(store)});
}
// The panel is not remembered, so asking twice for the same one leaves two entries.
void Editor_SetSidePanel(int panel) { FakeCalls_Record("Editor_SetSidePanel", {static_cast<double>(panel)}); }

namespace {
// The fakes above, in the screen table.
[[maybe_unused]] const bool kScreenCalls =
    (TestScreens_RegisterPlaces(), true) &&
    FakeScreen_Set(SCREEN_PARAMS, &ScreenCalls::leaving, ParamScr_Leave) &&
    FakeScreen_Set(SCREEN_FILES, &ScreenCalls::update, FileMgr_Update) &&
    FakeScreen_Set(SCREEN_PARAMS, &ScreenCalls::setSubState, ParamScr_SetSubState) &&
    FakeScreen_Set(SCREEN_PARAMS, &ScreenCalls::update, ParamScr_Update) &&
    FakeScreen_Set(SCREEN_PARAMS, &ScreenCalls::enterRequest, PARAMS_SUB_EDIT) &&
    FakeScreen_Set(SCREEN_PARAMS, &ScreenCalls::showRequest, PARAMS_SUB_ENTER) &&
    FakeScreen_Set(SCREEN_PORTS, &ScreenCalls::setSubState, PortScr_SetSubState) &&
    FakeScreen_Set(SCREEN_PORTS, &ScreenCalls::update, PortScr_Update) &&
    FakeScreen_Set(SCREEN_PORTS, &ScreenCalls::everyPass, PortScr_PollLamps) &&
    FakeScreen_Set(SCREEN_PORTS, &ScreenCalls::enterRequest, PORTS_SUB_ACTION) &&
    FakeScreen_Set(SCREEN_PORTS, &ScreenCalls::showRequest, PORTS_SUB_ENTER) &&
    FakeScreen_Set(SCREEN_TRAIL, &ScreenCalls::setSubState, TrailScr_SetSubState) &&
    FakeScreen_Set(SCREEN_TRAIL, &ScreenCalls::update, TrailScr_Update) &&
    FakeScreen_Set(SCREEN_MESSAGES, &ScreenCalls::setSubState, MsgScr_SetSubState) &&
    FakeScreen_Set(SCREEN_MESSAGES, &ScreenCalls::update, MsgScr_Update) &&
    FakeScreen_Set(SCREEN_MESSAGES, &ScreenCalls::showRequest, MESSAGES_SUB_ENTER) &&
    FakeScreen_Set(SCREEN_SYSTEM, &ScreenCalls::setSubState, SysScr_SetSubState) &&
    FakeScreen_Set(SCREEN_SYSTEM, &ScreenCalls::update, SysScr_Update) &&
    FakeScreen_Set(SCREEN_SYSTEM, &ScreenCalls::enterRequest, SYSTEM_SUB_ACTION) &&
    FakeScreen_Set(SCREEN_SYSTEM, &ScreenCalls::showRequest, SYSTEM_SUB_ENTER);
}  // namespace

// Recording fakes of the screens, pop-ups and machine services the screen
// switch, the softkey bar and its actions call: each call goes to the shared
// call log with its arguments.
#include "platform/fmt.h"
#include "screens/management/file_manager.h"
#include "screens/management/file_ops.h"
#include "screens/management/message_screen.h"
#include "screens/management/param_screen.h"
#include "screens/management/port_screen.h"
#include "screens/management/program_editor.h"
#include "screens/management/share_mount.h"
#include "screens/management/system_screen.h"
#include "screens/management/trail_screen.h"
#include "screens/production/history.h"
#include "screens/production/homing.h"
#include "screens/production/main_screen.h"
#include "screens/production/probing.h"
#include "screens/production/teach.h"
#include "screens/production/work_list.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_screen_table.h"
#include "tests/support/screen_places.h"
#include "ui/app_main.h"
#include "ui/popup.h"

namespace {
// Shorthand for calls without arguments: the name alone goes to the log, so a test can check only
// that the call happened and where it stands in the order.
void Rec(const char* name) { FakeCalls_Record(name); }
// The log keeps its arguments as doubles, so the int is widened here once for the many
// one-argument fakes below. A call such as Rec("Probe_Command", 3) is stored with the single value
// 3.0.
void Rec(const char* name, int n) { FakeCalls_Record(name, {static_cast<double>(n)}); }
}  // namespace

// The second argument is left unnamed and is not logged, so a test can check which path was
// refused but not what came with it.
void FileOps_NameRefused(const char* path, const char*) { FakeCalls_RecordText("FileOps_NameRefused", path); }

void MainScr_Update() { Rec("MainScr_Update"); }
// The screen table holds this as the main screen's `entered` call, so entering that screen through
// the table shows up in the log as MainScr_Reset.
void MainScr_Reset() { Rec("MainScr_Reset"); }
// Reached through the table as the main screen's `menuShown` call; the argument is logged as
// given, and no panel state is kept.
void MainScr_SwitchPanel(int m) { Rec("MainScr_SwitchPanel", m); }
void MainScr_StartLineKey(int i) { Rec("MainScr_StartLineKey", i); }
void MainScr_SetWorkZero(int i) { Rec("MainScr_SetWorkZero", i); }
void MainScr_RunMdiLine(int i) { Rec("MainScr_RunMdiLine", i); }
void MainScr_SubPanelKey(int i) { Rec("MainScr_SubPanelKey", i); }

namespace {
// Writable arrays rather than string literals, because the setters below overwrite them in place.
// Nothing here restores the starting texts, so a root set by one test stays for later tests in the
// same process.
char gFakeLocalRoot[STORAGE_ROOT_SIZE] = "/local";
char gFakeShareRoot[STORAGE_ROOT_SIZE] = "/share";
}  // namespace
// Hands out the buffer itself, not a copy: a pointer taken earlier shows the new text after
// FileMgr_SetLocalRoot. Neither the root getters nor the setters leave a log entry.
const char* FileMgr_LocalRoot() { return gFakeLocalRoot; }
const char* FileMgr_ShareRoot() { return gFakeShareRoot; }
// sizeof gives the full STORAGE_ROOT_SIZE because the target is an array; with a pointer in its
// place the limit would be the pointer's size.
void FileMgr_SetLocalRoot(const char* root) { Fmt_CopyTo(gFakeLocalRoot, sizeof gFakeLocalRoot, root); }
void FileMgr_SetShareRoot(const char* root) { Fmt_CopyTo(gFakeShareRoot, sizeof gFakeShareRoot, root); }
// Only the request is logged. No sub-state is stored, so asking for one does not lead to any
// follow-up step of the file manager.
void FileMgr_SetSubState(int s) { Rec("FileMgr_SetSubState", s); }
void FileMgr_Update() { Rec("FileMgr_Update"); }
void FileMgr_SoftkeyAction(int i) { Rec("FileMgr_SoftkeyAction", i); }
void FileMgr_LabelStorageKey(int m) { Rec("FileMgr_LabelStorageKey", m); }

void ParamScr_SetSubState(int s) { Rec("ParamScr_SetSubState", s); }
void ParamScr_Update() { Rec("ParamScr_Update"); }
// Registered as the parameter screen's `leaving` call, so a log entry shows that the screen was
// left through the table or that this was called directly.
void ParamScr_Leave() { Rec("ParamScr_Leave"); }
void ParamScr_AskGotoNumber() { Rec("ParamScr_AskGotoNumber"); }
void PortScr_SetSubState(int s) { Rec("PortScr_SetSubState", s); }
void PortScr_Update() { Rec("PortScr_Update"); }
// Registered as the port screen's `everyPass` call, apart from its `update`, so the two can be
// told apart in the log by name.
void PortScr_PollLamps() { Rec("PortScr_PollLamps"); }
// The trail screen gets only its sub-state and update calls in the table below; no show or enter
// request is set for it there, unlike the port screen.
void TrailScr_SetSubState(int s) { Rec("TrailScr_SetSubState", s); }
void TrailScr_Update() { Rec("TrailScr_Update"); }
void MsgScr_SetSubState(int s) { Rec("MsgScr_SetSubState", s); }
void MsgScr_Update() { Rec("MsgScr_Update"); }
void SysScr_SetSubState(int s) { Rec("SysScr_SetSubState", s); }
void SysScr_Update() { Rec("SysScr_Update"); }

void Editor_SaveQuit() { Rec("Editor_SaveQuit"); }
void Editor_Quit() { Rec("Editor_Quit"); }
void Editor_SetSidePanel(int p) { Rec("Editor_SetSidePanel", p); }
// Logs directly because Rec takes at most one number; the line comes first, then the store flag,
// so (12, 1) is kept as 12.0, 1.0.
void Editor_GotoLine(int line, int store) {
  FakeCalls_Record("Editor_GotoLine", {static_cast<double>(line), static_cast<double>(store)});
}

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

// Has external linkage so that a test can declare it and choose the handle; it stays 0 until then.
WM_HWIN gFakeEditorWidget = 0;
WM_HWIN Popup_EditorWidget() { return gFakeEditorWidget; }
// Holds the callback of the latest Popup_OpenNumber, so a test can play the operator's answer by
// calling it. Each opening replaces it and nothing here clears it, so it is null only before the
// first opening or after one given a null callback.
NumberCallback gFakeNumberCallback = nullptr;
void Popup_Poll() { Rec("Popup_Poll"); }
// Opens no window and returns at once, without running the callback. The last int is unnamed and
// is not logged.
void Popup_OpenNumber(int font, int isFloat, double value, double min, double max, int cursor, int maxLen, int x,
                      int y, int w, int h, NumberCallback cb, int) {
  gFakeNumberCallback = cb;
  // The eleven values follow the parameter order, with the callback left out: value, min and max
  // are at indexes 2 to 4, and x, y, w and h at 7 to 10.
  FakeCalls_Record("Popup_OpenNumber", {static_cast<double>(font), static_cast<double>(isFloat), value, min, max,
                                        static_cast<double>(cursor), static_cast<double>(maxLen),
                                        static_cast<double>(x), static_cast<double>(y), static_cast<double>(w),
                                        static_cast<double>(h)});
}

namespace {
// The fakes above, in the screen table.
[[maybe_unused]] const bool kScreenCalls =
    (TestScreens_RegisterPlaces(), true) &&
    FakeScreen_Set(SCREEN_PARAMS, &ScreenCalls::leaving, ParamScr_Leave) &&
    FakeScreen_Set(SCREEN_MAIN, &ScreenCalls::entered, MainScr_Reset) &&
    FakeScreen_Set(SCREEN_MAIN, &ScreenCalls::update, MainScr_Update) &&
    FakeScreen_Set(SCREEN_MAIN, &ScreenCalls::menuShown, MainScr_SwitchPanel) &&
    FakeScreen_Set(SCREEN_FILES, &ScreenCalls::menuShown, FileMgr_LabelStorageKey) &&
    FakeScreen_Set(SCREEN_FILES, &ScreenCalls::showRequest, FILES_SUB_ENTER) &&
    FakeScreen_Set(SCREEN_FILES, &ScreenCalls::startRequest, FILES_SUB_OPEN_PREPARE) &&
    FakeScreen_Set(SCREEN_FILES, &ScreenCalls::setSubState, FileMgr_SetSubState) &&
    FakeScreen_Set(SCREEN_FILES, &ScreenCalls::update, FileMgr_Update) &&
    FakeScreen_Set(SCREEN_FILES, &ScreenCalls::enterRequest, FILES_SUB_OPEN) &&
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

// Recording fake of the pop-ups: message boxes are recorded and answered.
#include "tests/fakes/fake_ui_services.h"
#include "interp/exec/macro_vars.h"
#include "ui/popup.h"
#include "tests/fakes/call_log.h"

std::vector<int> gFakeMessageBoxes;
std::vector<int> gFakeMessageBoxCancels;
int gFakeMessageBoxAnswer = 0;

// Answers the next scripted result of "Popup_MessageBox", else
// gFakeMessageBoxAnswer.
int Popup_MessageBox(int n, int withCancel) {
  gFakeMessageBoxes.push_back(n);
  gFakeMessageBoxCancels.push_back(withCancel);
  FakeCalls_Record("Popup_MessageBox", {static_cast<double>(n)});
  return FakeCalls_Result("Popup_MessageBox", gFakeMessageBoxAnswer);
}

// A run's box: recorded as the plain box without Cancel; its answer as the
// plain box's.
RunBoxAnswer Popup_RunMessageBox(int n) { return static_cast<RunBoxAnswer>(Popup_MessageBox(n, 0)); }
void Popup_StopRunBoxes() { FakeCalls_Record("Popup_StopRunBoxes"); }

// Recorded as the plain box, the name in gFakeMessageBoxNames.
std::vector<std::string> gFakeMessageBoxNames;

int Popup_MessageBoxNamed(int n, std::string_view name) {
  gFakeMessageBoxNames.emplace_back(name);
  return Popup_MessageBox(n, 0);
}

int Popup_FailureBox(int n, std::string_view name) { return Popup_MessageBoxNamed(n, name); }

std::vector<std::string> gFakeSetTexts;

void Popup_SetText(const char* text) {
  gFakeSetTexts.emplace_back(text ? text : "(null)");
  FakeCalls_RecordText("Popup_SetText", text ? text : "(null)");
}

namespace {
std::atomic<int> gFakePopupKind{POPUP_NONE};
}

// The open kind: set by the staging and editor calls only.
int Popup_Kind() { return gFakePopupKind.load(); }
void Popup_StageKind(int kind) { gFakePopupKind = kind; }
void Popup_ReturnToEditor() { gFakePopupKind = POPUP_EDITOR; }
void Popup_Drop() { gFakePopupKind = POPUP_NONE; }
void Popup_ResetState() { gFakePopupKind = POPUP_NONE; }
std::atomic<int> gFakeMessageBoxesOpen{0};
int Popup_MessageBoxesOpen() { return gFakeMessageBoxesOpen.load(); }

// Logged with the state.
void Popup_SetNumberState(int state) { FakeCalls_Record("Popup_SetNumberState", {static_cast<double>(state)}); }
void Popup_SetChoiceState(int state) { FakeCalls_Record("Popup_SetChoiceState", {static_cast<double>(state)}); }
void Popup_SetEditorState(int state) { FakeCalls_Record("Popup_SetEditorState", {static_cast<double>(state)}); }
void Popup_SetTextState(int state) { FakeCalls_Record("Popup_SetTextState", {static_cast<double>(state)}); }

void Popup_CreateWidgets() { FakeCalls_Record("Popup_CreateWidgets"); }
WM_HWIN Popup_CreateTextFrame() {
  FakeCalls_Record("Popup_CreateTextFrame");
  return 0;
}

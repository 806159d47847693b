// Recording fake of the pop-ups: message boxes are recorded and answered.
#include "tests/fakes/fake_ui_services.h"
#include "ui/popup.h"
#include "tests/fakes/call_log.h"

std::vector<int> gFakeMessageBoxes;
int gFakeMessageBoxAnswer = 0;

int Popup_MessageBox(int n, int) {
  gFakeMessageBoxes.push_back(n);
  FakeCalls_Record("Popup_MessageBox", {static_cast<double>(n)});
  return gFakeMessageBoxAnswer;
}

std::vector<std::string> gFakeSetTexts;

void Popup_SetText(const char* text) { gFakeSetTexts.emplace_back(text ? text : "(null)"); }

std::atomic<int> gPopupKind{POPUP_NONE};

// Logged with the state.
void Popup_SetNumberState(int state) { FakeCalls_Record("Popup_SetNumberState", {static_cast<double>(state)}); }
void Popup_SetChoiceState(int state) { FakeCalls_Record("Popup_SetChoiceState", {static_cast<double>(state)}); }
void Popup_SetEditorState(int state) { FakeCalls_Record("Popup_SetEditorState", {static_cast<double>(state)}); }
void Popup_SetTextState(int state) { FakeCalls_Record("Popup_SetTextState", {static_cast<double>(state)}); }

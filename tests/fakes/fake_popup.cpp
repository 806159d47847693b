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

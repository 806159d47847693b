// Headless stand-in for the pop-ups until the operator interface exists: a
// message box is printed with its text and answered with OK at once.
#include <cstdio>

#include "interp/lang_texts.h"
#include "ui/popup.h"

int Popup_MessageBox(int n, int withCancel) {
  std::printf("[headless] message box %d%s: %s -> OK\n", n, withCancel ? " (OK/Cancel)" : "", Lang_Text(n));
  std::fflush(stdout);
  return 0;
}

void Popup_SetText(const char* text) {
  std::printf("[headless] text input := \"%s\"\n", text ? text : "");
  std::fflush(stdout);
}

std::atomic<int> gPopupKind{POPUP_NONE};

// No pop-up is ever open here; a state request is only printed.
void Popup_SetNumberState(int state) {
  std::printf("[headless] number input state %d\n", state);
  std::fflush(stdout);
}

void Popup_SetChoiceState(int state) {
  std::printf("[headless] choice list state %d\n", state);
  std::fflush(stdout);
}

void Popup_SetEditorState(int state) {
  std::printf("[headless] editor state %d\n", state);
  std::fflush(stdout);
}

void Popup_SetTextState(int state) {
  std::printf("[headless] text input state %d\n", state);
  std::fflush(stdout);
}

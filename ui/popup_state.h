// The pop-ups' own words in one record, shared by the pop-up files
// (ui/popup*.cpp) and by no one else: screens and tests go through the
// functions of ui/popup.h. ui/popup.cpp owns the record; Popup_ResetState
// makes it as at start-up, keeping the widgets.
#pragma once

#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "ui/popup.h"

struct ChoiceList {
  int count = 0;
  char text[CHOICE_MAX_ITEMS][CHOICE_TEXT_LEN] = {};
  int enabled[CHOICE_MAX_ITEMS] = {};
  int selected = -1;
  int firstVisible = 0;
  ChoiceCallback callback = nullptr;
  int context = 0;  // what the opener passed with the list, handed back unchanged
};

struct NumberInput {
  NumberCallback callback = nullptr;
  int context = 0;
  int isFloat = 0;
  int cursor = 0;  // the cursor the encoder count put last
};

struct TextInput {
  TextCallback callback = nullptr;
  int context = 0;
  int titled = 0;    // 1: the titled frame's edit is in use, 0: the plain edit
  int cursor = 0;    // the cursor the encoder count put last
  int maskNext = 0;  // the next titled input is masked (a password); cleared when it closes
};

struct EditorInput {
  EditorCallback callback = nullptr;
  int context = 0;
  int cursor = 0;    // the cursor the encoder count put last
  int openings = 0;  // openings so far: a finish callback that reopens the editor keeps it open
};

// The widgets made once at start-up and reused: parked hidden until a
// pop-up places them.
struct PopupWidgets {
  std::array<WM_HWIN, CHOICE_VISIBLE> choiceButtons{};  // ids 368-375
  WM_HWIN choiceScrollBar = 0;
  WM_HWIN textEdit = 0;
  WM_HWIN editor = 0;
  WM_HWIN numberEdit = 0;
  WM_HWIN textFrame = 0;
};

struct PopupState {
  // The open non-modal pop-up (PopupKind). The GUI thread writes it; the
  // key thread and the USB check read it.
  std::atomic<int> kind{POPUP_NONE};
  // Sub-state requests of each kind, acted on at the next Popup_Poll; the
  // key thread writes them.
  std::atomic<int> numberState{POPUP_LIVE};
  std::atomic<int> choiceState{POPUP_LIVE};
  std::atomic<int> editorState{POPUP_LIVE};
  std::atomic<int> textState{POPUP_LIVE};
  // The encoder count the screen had when the open pop-up opened; given
  // back when it closes. GUI thread.
  int savedCount = 0;
  // The message box being made: its text number (-1 the operator message)
  // and whether it has Cancel. Written and read under the kit lock.
  int msgBoxText = 0;
  int msgBoxWithCancel = 0;
  // Whether a run waits in the box being made (OK only; Escape does not
  // close it), and the boxes a run waits in now. Under the kit lock.
  int msgBoxOfRun = 0;
  std::vector<WM_HWIN> runBoxes;
  // The file a failure box names, on a line of its own below the text ("":
  // none). Under the kit lock.
  std::string msgBoxName;
  ChoiceList choice;
  NumberInput number;
  TextInput text;
  EditorInput editor;
  PopupWidgets widgets;
};
extern PopupState gPopup;

// Recording fakes of the screen services the machine core calls (pop-ups,
// main loop words, production screen). Each fake_<module>.cpp
// links in place of the module it names; tests read and reset these.
#pragma once

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "ui/popup.h"

// fake_popup.cpp
extern std::vector<int> gFakeMessageBoxes;  // text numbers, in call order
extern std::vector<std::string> gFakeMessageBoxNames;  // the files named boxes name, in call order
extern std::vector<int> gFakeMessageBoxCancels;  // their withCancel arguments
extern int gFakeMessageBoxAnswer;           // what a box returns (0 OK) when no answer is scripted
extern std::atomic<int> gFakeMessageBoxesOpen;  // what Popup_MessageBoxesOpen answers (0)
extern std::vector<std::string> gFakeSetTexts;  // Popup_SetText texts, in call order

// fake_screen_services.cpp: the editor pop-up's widget (0: none).
extern WM_HWIN gFakeEditorWidget;

// A callback a fake pop-up recorded with the context its opener passed:
// calling it hands the context back, as the pop-up does; it compares equal
// to the function it holds.
template <typename Fn>
struct FakeCallback {
  Fn fn = nullptr;
  int context = 0;
  template <typename... A>
  void operator()(A... args) const {
    fn(args..., context);
  }
  friend bool operator==(const FakeCallback& a, Fn b) { return a.fn == b; }
  friend bool operator==(const FakeCallback& a, const FakeCallback& b) { return a.fn == b.fn && a.context == b.context; }
};

// fake_popup_input.cpp: the titled text inputs opened, in call order.
struct FakeTitledText {
  int title;
  int prompt;
  int font;
  std::string text;
  int maxLen;
  int masked;  // Popup_SetTextMasked(1) came before it
  FakeCallback<TextCallback> cb;
  std::string promptText;  // the opener's own prompt (prompt -1)
};
extern std::vector<FakeTitledText> gFakeTitledTexts;
extern int gFakeTextMasked;  // the last Popup_SetTextMasked argument

// fake_popup_choice.cpp: the choice lists opened, in call order.
struct FakeChoice {
  int n = 0;  // as passed: above CHOICE_LEFT_ALIGN for a left-aligned list
  std::vector<std::string> items;
  int selected = -1;
  int x = 0, y = 0, width = 0, itemHeight = 0;
  FakeCallback<ChoiceCallback> cb;
};
extern std::vector<FakeChoice> gFakeChoices;

// fake_main_screen.cpp
extern std::vector<int> gFakeCoordModes;  // MainScr_SetCoordMode arguments
extern std::vector<int> gFakeFontItems;   // MainScr_ReapplyItemFont arguments
extern std::vector<int> gFakeSpindleModes;  // MainScr_ShowSpindleMode arguments
extern std::atomic<int> gFakeFieldTextCalls;        // MainScr_ApplyFieldTexts calls
extern std::atomic<int> gFakeJogOverrideTextCalls;  // MainScr_JogOverrideText calls
extern std::atomic<int> gFakeMainPageKind;          // MainScr_GetPageKind answers, MainScr_SetPageKind sets

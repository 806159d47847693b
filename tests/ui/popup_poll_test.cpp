// The pop-up poll alone: each kind and sub-state runs exactly its handler
// (recording fakes) or nothing, and leaves the words as they were.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/fakes/call_log.h"
#include "ui/popup.h"

namespace {

TEST(PopupPollTest, EachKindAndSubStateRunsItsHandlerOrNothing) {
  const std::map<int, std::map<int, std::string>> handlers = {
      {POPUP_NUMBER, {{0, "Popup_NumberTrack"}, {7, "Popup_NumberAccept"}, {8, "Popup_NumberCancel"}}},
      {POPUP_CHOICE,
       {{0, "Popup_ChoiceTrack"},
        {3, "Popup_ChoiceUp"},
        {4, "Popup_ChoiceDown"},
        {7, "Popup_ChoiceAccept"},
        {8, "Popup_ChoiceCancel"}}},
      {POPUP_EDITOR, {{0, "Popup_EditorTrack"}, {6, "Popup_EditorFinish"}, {8, "Popup_EditorCancel"}}},
      {POPUP_TEXT, {{0, "Popup_TextTrack"}, {7, "Popup_TextAccept"}, {8, "Popup_TextCancel"}}},
  };
  void (*setters[])(int) = {nullptr, Popup_SetNumberState, Popup_SetChoiceState, Popup_SetEditorState,
                            Popup_SetTextState};
  for (int kind = POPUP_NONE; kind <= POPUP_TEXT; ++kind) {
    for (const int state : {0, 1, 2, 3, 4, 6, 7, 8, 99}) {
      SCOPED_TRACE("kind " + std::to_string(kind) + " state " + std::to_string(state));
      FakeCalls_Reset();
      // Every other kind's word holds a closing request it must not act on.
      for (int k = POPUP_NUMBER; k <= POPUP_TEXT; ++k) setters[k](POPUP_CANCEL);
      if (kind != POPUP_NONE) setters[kind](state);
      Popup_StageKind(kind);
      Popup_Poll();
      std::vector<std::string> expected;
      if (kind != POPUP_NONE) {
        const auto& row = handlers.at(kind);
        if (const auto it = row.find(state); it != row.end()) expected.push_back(it->second);
        EXPECT_EQ(Popup_SubState(kind), state);
      }
      std::vector<std::string> got;
      for (const FakeCall& c : gFakeCalls) got.push_back(c.name);
      EXPECT_EQ(got, expected);
      EXPECT_EQ(Popup_Kind(), kind);
    }
  }
}

}  // namespace

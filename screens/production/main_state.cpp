// The production screen's record (main_screen_state.h), its reset and the
// queries other modules and the tests read it by.
#include <memory>

#include "screens/production/main_screen_state.h"

MainScrState gMainScr;

void MainScr_ResetState() {
  // A fresh record in place: the atomic request word makes it uncopyable.
  std::destroy_at(&gMainScr);
  std::construct_at(&gMainScr);
}

int MainScr_SubState() { return gMainScr.subState; }
int MainScr_Focus() { return gMainScr.focus; }
int MainScr_Editing() { return gMainScr.editing; }
int MainScr_ValueField() { return gMainScr.valueField; }
int MainScr_ChoiceSet() { return gMainScr.choiceSet; }
int MainScr_TeachType() { return gMainScr.teachType; }
MainScrFocusRange MainScr_FocusRange() { return {gMainScr.focusFirst, gMainScr.focusEnd, gMainScr.focusEndBack}; }
int MainScr_LastFieldFocus() { return gMainScr.lastFieldFocus; }
int MainScr_ToolSelected(int k) {
  return k >= 0 && k < MAIN_TOOL_BUTTONS ? gMainScr.toolSelected[static_cast<size_t>(k)] : 0;
}
int MainScr_ProbeArmed() { return gMainScr.multiProbeArmed; }
WM_HWIN MainScr_Window() { return gMainScr.window; }
WM_HWIN MainScr_ListingWidget(int k) {
  return k >= 0 && k < MAIN_LISTING_LINES ? gMainScr.listing[static_cast<size_t>(k)] : 0;
}

void MainScr_SetFocus(int focus) { gMainScr.focus = focus; }
void MainScr_SetEditing(int editing) { gMainScr.editing = editing; }
void MainScr_SetFocusRange(int first, int end) {
  gMainScr.focusFirst = first;
  gMainScr.focusEnd = end;
}
void MainScr_SetTeachType(int type) { gMainScr.teachType = type; }
void MainScr_SetProbeArmed(int armed) { gMainScr.multiProbeArmed = armed; }
void MainScr_SetLastFieldFocus(int focus) { gMainScr.lastFieldFocus = focus; }

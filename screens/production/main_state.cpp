// The production screen's record (main_screen_state.h), its reset and the
// queries other modules and the tests read it by.
#include <cstring>
#include <memory>

#include "screens/production/history.h"
#include "screens/production/main_screen_state.h"

// Holds the single instance of the screen's state and gives access to it through small getters and
// setters, which do no locking. Functions that take an index check it first and answer 0 or an
// empty text, or store nothing, when it is out of range. Text setters go through one helper that
// keeps each record terminated. The reset rebuilds the whole instance, so values set earlier,
// including window handles and a pending request, are gone afterwards.
MainScrState gMainScr;

void MainScr_ResetState() {
  // A fresh record in place: the atomic request word makes it uncopyable.
  std::destroy_at(&gMainScr);
  // Runs the member initialisers again, so teachDir is "/local" and the window handle 0. Between
  // the two calls no record exists, so no thread may read it or store a request meanwhile.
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
// The range is tested before the cast, since -1 as size_t would be a huge index.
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
// Sets two of the three values MainScr_FocusRange returns; focusEndBack keeps its value.
void MainScr_SetFocusRange(int first, int end) {
  gMainScr.focusFirst = first;
  gMainScr.focusEnd = end;
}
void MainScr_SetTeachType(int type) { gMainScr.teachType = type; }
void MainScr_SetProbeArmed(int armed) { gMainScr.multiProbeArmed = armed; }
void MainScr_SetLastFieldFocus(int focus) { gMainScr.lastFieldFocus = focus; }

namespace {
// Copies text into a record of `size` bytes, zero-filled after it (at most
// size - 1 characters, so the record always ends in 0).
void PutText(char* record, size_t size, const char* text) {
  // Clearing comes first, so text must not point into the record itself. A 130-character path in a
  // 120-byte slot keeps 119 characters and the last byte stays 0; a null text leaves the record
  // empty.
  std::memset(record, 0, size);
  if (text != nullptr) std::memcpy(record, text, strnlen(text, size - 1));
}
}  // namespace

// Returns a pointer into the record, so the text seen through it changes when the slot is set or
// cleared.
const char* MainScr_QuickSlot(int k) { return k >= 0 && k < QUICK_SLOT_COUNT ? gMainScr.quickSlots[k] : ""; }
void MainScr_SetQuickSlot(int k, const char* path) {
  if (k >= 0 && k < QUICK_SLOT_COUNT) PutText(gMainScr.quickSlots[k], QUICK_SLOT_SIZE, path);
}
void MainScr_ClearQuickSlots() { std::memset(gMainScr.quickSlots, 0, sizeof gMainScr.quickSlots); }
const char* MainScr_MdiLine(int k) { return k >= 0 && k < MDI_LINE_COUNT ? gMainScr.mdiBlocks[k] : ""; }
void MainScr_SetMdiLine(int k, const char* text) {
  if (k >= 0 && k < MDI_LINE_COUNT) PutText(gMainScr.mdiBlocks[k], MDI_LINE_SIZE, text);
}

int MainScr_HistoryRows() { return gMainScr.historyRows; }
void MainScr_SetHistoryRows(int rows) { gMainScr.historyRows = rows; }
float MainScr_CentreTwoPoint(int i) { return i >= 0 && i < CENTRE_TWO_POINT_VALUES ? gMainScr.centreTwoPoint[i] : 0.0f; }
float MainScr_CentreThreePoint(int i) {
  return i >= 0 && i < CENTRE_THREE_POINT_VALUES ? gMainScr.centreThreePoint[i] : 0.0f;
}
int MainScr_ZFineStep() { return gMainScr.zFineStep; }
void MainScr_SetZFineStep(int index) { gMainScr.zFineStep = index; }

int Teach_EditMode() { return gMainScr.teachEditMode; }
void Teach_SetEditMode(int mode) { gMainScr.teachEditMode = mode; }
int Teach_FileCount() { return gMainScr.teachFileCount; }

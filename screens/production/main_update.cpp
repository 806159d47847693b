// The production screen's request words and its update pass: key handlers,
// softkeys, pop-up callbacks and the main loop only store a request; the
// pass performs it on the GUI thread.
#include "screens/production/main_screen.h"
#include "screens/production/main_screen_state.h"

// Keeps one pending request in a single word and dispatches on it once per pass. A second request
// stored before the pass replaces the first, as there is no queue. The pass does not clear the
// word itself, so a request repeats on the next pass until its handler or another caller changes
// it.
void MainScr_SetSubState(int n) { gMainScr.subState = n; }

// The set is stored before the request, so that a pass that sees the request finds its set in
// place.
void MainScr_OpenChoice(int set) {
  gMainScr.choiceSet = set;
  gMainScr.subState = MAIN_SUB_CHOICE;
}

void MainScr_SetValueField(int field) { gMainScr.valueField = field; }
int MainScr_GetPageKind() { return gMainScr.pageKind; }
void MainScr_SetPageKind(int k) { gMainScr.pageKind = k; }

void MainScr_Update() {
  switch (gMainScr.subState) {
    case MAIN_SUB_IDLE: MainScr_TrackFocus(); break;
    case MAIN_SUB_ACTIVATE: MainScr_Activate(); break;
    case MAIN_SUB_LIVE_EDIT: MainScr_EditOverride(); break;
    case MAIN_SUB_UP: MainScr_FocusUp(); break;
    case MAIN_SUB_DOWN: MainScr_FocusDown(); break;
    case MAIN_SUB_VALUE_ENTRY: MainScr_ValueEntry(); break;
    case MAIN_SUB_CHOICE: MainScr_Choice(); break;
    case MAIN_SUB_LIST_ENTER:
    case MAIN_SUB_CENTRE_PAGE:
    case MAIN_SUB_LIST_PAGE: MainScr_EnterListPage(); break;
    case MAIN_SUB_LEAVE: MainScr_LeavePage(); break;
    case MAIN_SUB_COORD_TABLE: MainScr_CoordTablePage(); break;
    case MAIN_SUB_SELECT_PAGE: MainScr_SelectPage(); break;
    case MAIN_SUB_HISTORY: History_Page(); break;
    case MAIN_SUB_WORKLIST: WorkList_Page(); break;
    case MAIN_SUB_SCAN_OPEN: MainScr_ScanOpen(); break;
    case MAIN_SUB_KEY_PAGE: MainScr_KeyPage(); break;
    case MAIN_SUB_SCAN_QUEUE: MainScr_ScanQueue(); break;
    case MAIN_SUB_PAGE_CHOICE: MainScr_PageChoice(); break;
    case MAIN_SUB_TEACH_FILES: Teach_FilePage(); break;
    case MAIN_SUB_TEACH_STEPS: Teach_ShowSteps(0); break;
    case MAIN_SUB_TEACH_TYPE: Teach_TypeChoice(0); break;
    // The page number is the teach type plus 20, so type 3 opens page 23; the type must be set
    // before this request is performed.
    case MAIN_SUB_TEACH_PARAMS: MainScr_ParamPage(20 + gMainScr.teachType); break;
    case MAIN_SUB_TEACH_TYPE2: Teach_TypeChoice(1); break;
    default: break;  // 5, 19 and anything else: no handler
  }
}

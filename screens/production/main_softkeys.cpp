// What the production screen's softkeys do: menu 1 opens the sub-menus and
// pages, the sub-menus ask the screen, the homing and the probing for their
// commands. The idle-only cells do nothing, silently, while the machine is
// busy (Softkey_WhenIdle).
#include "screens/production/main_softkeys.h"

#include "core/control/jog.h"
#include "core/machine/param_exchange.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/text_numbers.h"
#include "screens/production/history.h"
#include "screens/production/homing.h"
#include "screens/production/main_screen.h"
#include "screens/production/probing.h"
#include "screens/production/teach.h"
#include "screens/production/work_list.h"
#include "ui/popup.h"
#include "ui/softkeys.h"

namespace {

// An axis key's axis: a cell beyond the last axis is none (-1) but cell 5,
// all axes (gAxisCount).
int AxisOf(int index) {
  // With 4 axes, cells 0 to 3 give their own axis, cell 4 gives -1 and cell 5 gives 4, the
  // all-axes value. With 6 axes cell 5 is an axis itself, so no cell stands for all. The count is
  // loaded once so that both tests use the same number.
  const int axes = gAxisCount.load();
  if (index < axes) return index;
  return index == 5 ? axes : -1;
}

// ---- Menu 1.

void ToggleGraphics(int) {
  // The state after this press: a stored 0 turns the view on, any other integer value turns it
  // off.
  const bool on = Param_Int(PARAM_TOOLPATH_VIEW) == 0;
  Param_Set(PARAM_TOOLPATH_VIEW, on ? 1.0 : 0.0);
  MainScr_AxisRows();
  Softkey_SetMenu(SOFTKEY_MENU_MAIN, on ? 0 : SOFTKEY_KEY_NONE);
  Param_SaveOne(PARAM_TOOLPATH_VIEW);
}

// The menu changes at once, while the page is only requested and gets performed by the next
// MainScr_Update. The other openers that set a request work the same way.
void OpenProbeMenu(int) {
  Softkey_SetMenu(SOFTKEY_MENU_PROBE, SOFTKEY_KEY_NONE);
  MainScr_SetSubState(MAIN_SUB_SELECT_PAGE);
}

void OpenGoZeroMenu(int) { Softkey_SetMenu(SOFTKEY_MENU_GO_ZERO, SOFTKEY_KEY_NONE); }
void OpenHomingMenu(int) { Softkey_SetMenu(SOFTKEY_MENU_HOMING, SOFTKEY_KEY_NONE); }
void OpenSetZeroMenu(int) { Softkey_SetMenu(SOFTKEY_MENU_SET_ZERO, SOFTKEY_KEY_NONE); }
void OpenStartMenu(int) { Softkey_SetMenu(SOFTKEY_MENU_START_LINE, SOFTKEY_KEY_NONE); }

// Starts with key 0 lit, which leaves the same menu and request as pressing IoKey's cell 0.
void OpenIoMenu(int) {
  Softkey_SetMenu(SOFTKEY_MENU_IO, 0);
  MainScr_SetSubState(MAIN_SUB_KEY_PAGE);
}

void OpenWcsMenu(int) {
  MainScr_SetSubState(MAIN_SUB_COORD_TABLE);
  Softkey_SetMenu(SOFTKEY_MENU_WCS, SOFTKEY_KEY_NONE);
}

void OpenMdiMenu(int) {
  MainScr_SetSubState(MAIN_SUB_LIST_PAGE);
  Softkey_SetMenu(SOFTKEY_MENU_MDI, SOFTKEY_KEY_NONE);
}

void OpenCentreMenu(int) {
  MainScr_SetSubState(MAIN_SUB_CENTRE_PAGE);
  Softkey_SetMenu(SOFTKEY_MENU_CENTRE2, SOFTKEY_KEY_NONE);
}

void OpenHistoryMenu(int) {
  Softkey_SetMenu(SOFTKEY_MENU_HISTORY, SOFTKEY_KEY_NONE);
  MainScr_SetSubState(MAIN_SUB_HISTORY);
}

void OpenWorkListMenu(int) {
  Softkey_SetMenu(SOFTKEY_MENU_WORKLIST, SOFTKEY_KEY_NONE);
  MainScr_SetSubState(MAIN_SUB_WORKLIST);
}

// ---- The sub-menus.

void GoZeroAxis(int index) { Homing_GoToZero(AxisOf(index)); }
void HomeAxis(int index) { Homing_RunAxis(AxisOf(index)); }

void SetZeroAxis(int index) {
  // With tool 0 no axis is zeroed, and this holds for the all-axes cell too.
  if (Param_Int(PARAM_TOOL) < 1) {
    Popup_MessageBox(TEXT_NO_TOOL, 0);
    return;
  }
  Homing_SetWorkZeroAll(AxisOf(index));
}

void StartLineKey(int index) {
  if (index >= 0 && index <= 2) MainScr_StartLineKey(index);
}

void IoKey(int index) {
  // Cells 0 and 1 light their own key and request its page. Cell 2 only requests the choice, so
  // the lit key stays as it was. Cells 3 to 7 are registered but fall through without effect.
  if (index == 0 || index == 1) {
    Softkey_SetMenu(SOFTKEY_MENU_IO, index);
    MainScr_SetSubState(MAIN_SUB_KEY_PAGE);
  } else if (index == 2) {
    MainScr_SetSubState(MAIN_SUB_PAGE_CHOICE);
  }
}

void MdiKey(int index) {
  // A press while a pop-up is open is dropped, not kept for later. Cells 0 to 5 match the six MDI
  // lines.
  if (Popup_Kind() == POPUP_NONE) MainScr_RunMdiLine(index);
}

// The action is a template argument, so the wrapped form is still a plain function pointer that
// fits a cell and needs no stored state.
template <SoftkeyAction F>
constexpr SoftkeyAction Idle = Softkey_WhenIdle<F>;

// Marks an empty cell inside a list, so that the cells after it keep their positions.
constexpr SoftkeyAction _ = nullptr;

// The same action in the first n cells.
SoftkeyCells Repeat(SoftkeyAction a, int n) {
  // Cells from n on stay null, and n must not exceed the size of SoftkeyCells because the loop
  // does not check it.
  SoftkeyCells cells{};
  for (int i = 0; i < n; ++i) cells[static_cast<size_t>(i)] = a;
  return cells;
}

}  // namespace

// Actions shared by several cells tell them apart by the index they receive, so moving an entry in
// these lists changes the command it gives.
void MainScr_RegisterSoftkeys() {
  // The graphics, I/O, history and work list cells are left unwrapped and so still answer while
  // the machine is busy; the other eight need it idle.
  Softkey_SetCells(SOFTKEY_MENU_MAIN, {ToggleGraphics, Idle<OpenProbeMenu>, Idle<OpenGoZeroMenu>,
                                       Idle<OpenHomingMenu>, Idle<OpenSetZeroMenu>, Idle<OpenStartMenu>,
                                       OpenIoMenu, Idle<OpenWcsMenu>, Idle<OpenMdiMenu>, Idle<OpenCentreMenu>,
                                       OpenHistoryMenu, OpenWorkListMenu});
  constexpr SoftkeyAction probe = Idle<Probe_Command>;
  Softkey_SetCells(SOFTKEY_MENU_PROBE, {probe, _, probe, probe, probe, probe, probe});
  // Six cells, because AxisOf gives cell 5 its all-axes meaning; the homing and set-zero menus
  // rely on the same count.
  Softkey_SetCells(SOFTKEY_MENU_GO_ZERO, Repeat(Idle<GoZeroAxis>, 6));
  Softkey_SetCells(SOFTKEY_MENU_HOMING, Repeat(Idle<HomeAxis>, 6));
  Softkey_SetCells(SOFTKEY_MENU_SET_ZERO, Repeat(Idle<SetZeroAxis>, 6));
  Softkey_SetCells(SOFTKEY_MENU_START_LINE, Repeat(Idle<StartLineKey>, 3));
  Softkey_SetCells(SOFTKEY_MENU_IO, Repeat(IoKey, 8));
  Softkey_SetCells(SOFTKEY_MENU_WCS, Repeat(Idle<MainScr_SetWorkZero>, 9));
  constexpr SoftkeyAction centre = Idle<Probe_CentreFind>;
  Softkey_SetCells(SOFTKEY_MENU_CENTRE2, {centre, centre, centre, centre, _, centre});
  Softkey_SetCells(SOFTKEY_MENU_CENTRE3, {centre, centre, centre, centre, _, centre});
  Softkey_SetCells(SOFTKEY_MENU_MDI, Repeat(Idle<MdiKey>, 6));
  Softkey_SetCells(SOFTKEY_MENU_HISTORY, Repeat(Idle<History_Command>, 6));
  Softkey_SetCells(SOFTKEY_MENU_WORKLIST, Repeat(Idle<WorkList_Command>, 9));
  Softkey_SetCells(SOFTKEY_MENU_TEACH_FILES, Repeat(Idle<Teach_FileCommand>, 9));
  Softkey_SetCells(SOFTKEY_MENU_TEACH_STEPS, Repeat(Idle<Teach_ListCommand>, 9));
  Softkey_SetCells(SOFTKEY_MENU_TEACH_PARAMS, Repeat(Idle<Teach_EditCommand>, 9));
  Softkey_SetCells(SOFTKEY_MENU_TEACH_PARAMS2, Repeat(Idle<MainScr_SubPanelKey>, 9));
}

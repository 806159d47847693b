// Actions of the softkeys: what each cell of the menu table does. Each takes
// its cell index; the idle-only ones do nothing while the machine is busy.
// GUI thread.
#pragma once

// Menu 0: the screen choice, which the screen keys of the panel also ask
// for. Each switches to its screen under the screen's own busy rule.
void Softkey_GoMain(int unused);
void Softkey_GoFiles(int unused);
void Softkey_GoParams(int unused);
void Softkey_GoPorts(int unused);
void Softkey_GoMessages(int unused);
void Softkey_GoSystem(int unused);

// Menu 1: the production screen's two pages.
void Softkey_ToggleGraphics(int index);
void Softkey_OpenProbeMenu(int index);
void Softkey_OpenGoZeroMenu(int index);
void Softkey_OpenHomingMenu(int index);
void Softkey_OpenSetZeroMenu(int index);
void Softkey_OpenStartMenu(int index);
void Softkey_OpenIoMenu(int index);
void Softkey_OpenWcsMenu(int index);
void Softkey_OpenMdiMenu(int index);
void Softkey_OpenCentreMenu(int index);
void Softkey_OpenHistoryMenu(int index);
void Softkey_OpenWorkListMenu(int index);

// The production screen's sub-menus (11..27).
void Softkey_ProbeKey(int index);
void Softkey_GoZeroAxis(int index);
void Softkey_HomeAxis(int index);
void Softkey_SetZeroAxis(int index);
void Softkey_StartLineKey(int index);
void Softkey_IoKey(int index);
void Softkey_WcsKey(int index);
void Softkey_CentreKey(int index);
void Softkey_MdiKey(int index);
void Softkey_HistoryKey(int index);
void Softkey_WorkListKey(int index);
void Softkey_TeachFileKey(int index);
void Softkey_TeachStepKey(int index);
void Softkey_TeachEditKey(int index);
void Softkey_TeachPanelKey(int index);

// The management screens' menus.
void Softkey_FileKey(int index);
void Softkey_EditorKey(int index);
void Softkey_ParamKey(int index);
void Softkey_PortKey(int index);
void Softkey_LeaveTeach(int index);
void Softkey_SystemKey(int index);
void Softkey_InstallUpdate(int index);

// Editor actions (0 save and quit, 1 quit, 2 go to line, 3 teach-in,
// 4 delete line, 5 nothing) with the OK flag, then back to the editor.
void Softkey_EditorChoice(int ok, int action);
// The go-to-line input's callback.
void Softkey_GotoLineCb(int ok, double value, int context);

// An index beyond the last axis: 5 means all axes (gAxisCount), others -1.
int Softkey_AxisOf(int index);

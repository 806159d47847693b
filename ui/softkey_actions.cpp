// What the softkeys do: screen switches, sub-menus, sub-state requests of the
// screen that owns the menu, the editor's menu and the software update. The
// idle-only actions do nothing, silently, while the machine is busy.
#include "ui/softkey_actions.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/control/jog.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_exchange.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/text_numbers.h"
#include "core/motion/motion_device.h"
#include "core/periph/net_status.h"
#include "core/periph/usb_disk.h"
#include "platform/app_exit.h"
#include "platform/convert.h"
#include "platform/files.h"
#include "platform/fmt.h"
#include "platform/kit/KitPatch.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "screens/management/file_manager.h"
#include "screens/management/message_screen.h"
#include "screens/management/param_screen.h"
#include "screens/management/port_screen.h"
#include "screens/management/program_editor.h"
#include "screens/management/share_mount.h"
#include "screens/management/system_screen.h"
#include "screens/production/history.h"
#include "screens/production/homing.h"
#include "screens/production/main_screen.h"
#include "screens/production/probing.h"
#include "screens/production/teach.h"
#include "screens/production/work_list.h"
#include "ui/app_main.h"
#include "ui/popup.h"
#include "ui/softkeys.h"

namespace {

bool Busy() { return Machine_IsBusy() != 0; }


void SetDir(const char* dir, int storage) { FileMgr_SetDir(dir, storage); }

// The file manager's storage and directory for the current program.
void ChooseFilesDir() {
  const std::string path(gProgramPath);
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    SetDir(FileMgr_LocalRoot(), STORAGE_LOCAL);
    return;
  }
  const std::string dir = path.substr(0, slash);
  const std::string_view head = std::string_view(dir).substr(0, 4);
  if (head == "/loc") {
    SetDir(dir.c_str(), STORAGE_LOCAL);
  } else if (head == "/sha") {
    if (Net_LinkState() == 0) {
      SetDir(FileMgr_LocalRoot(), STORAGE_LOCAL);
      return;
    }
    FileMgr_MountConfiguredShare();
    SetDir(dir.c_str(), STORAGE_SHARE);
  } else if (gUsbCount.load() == 0) {
    SetDir(FileMgr_LocalRoot(), STORAGE_LOCAL);
  } else {
    SetDir(dir.c_str(), STORAGE_USB);
  }
}

}  // namespace

int Softkey_AxisOf(int index) {
  const int axes = gAxisCount.load();
  if (index < axes) return index;
  return index == 5 ? axes : -1;
}

// ---- Menu 0.

void Softkey_GoMain(int) {
  if (gScreenIndex.load() == SCREEN_MAIN) {
    Softkey_SetMenu(SOFTKEY_MENU_MAIN, SOFTKEY_KEY_NONE);
    return;
  }
  App_ShowScreen(SCREEN_MAIN);
  Softkey_SetMenu(SOFTKEY_MENU_SCREENS, 0);
}

void Softkey_GoFiles(int) {
  if (Busy()) return;
  ChooseFilesDir();
  gScreenIndex = SCREEN_FILES;
  FileMgr_SetSubState(FILES_SUB_ENTER);
}

void Softkey_GoParams(int) {
  if (Busy()) return;
  gScreenIndex = SCREEN_PARAMS;
  ParamScr_SetSubState(PARAMS_SUB_ENTER);
}

void Softkey_GoPorts(int) {
  gScreenIndex = SCREEN_PORTS;
  PortScr_SetSubState(PORTS_SUB_ENTER);
}

void Softkey_GoMessages(int) {
  gScreenIndex = SCREEN_MESSAGES;
  MsgScr_SetSubState(MESSAGES_SUB_ENTER);
  Softkey_SetMenu(SOFTKEY_MENU_SCREENS, 4);
}

void Softkey_GoSystem(int) {
  if (Busy()) return;
  gScreenIndex = SCREEN_SYSTEM;
  SysScr_SetSubState(SYSTEM_SUB_ENTER);
}

// ---- Menu 1.

void Softkey_ToggleGraphics(int) {
  const bool on = Param_Int(PARAM_TOOLPATH_VIEW) == 0;
  Param_Set(PARAM_TOOLPATH_VIEW, on ? 1.0 : 0.0);
  MainScr_AxisRows();
  Softkey_SetMenu(SOFTKEY_MENU_MAIN, on ? 0 : SOFTKEY_KEY_NONE);
  Param_SaveOne(PARAM_TOOLPATH_VIEW);
}

void Softkey_OpenProbeMenu(int) {
  if (Busy()) return;
  Softkey_SetMenu(SOFTKEY_MENU_PROBE, SOFTKEY_KEY_NONE);
  MainScr_SetSubState(MAIN_SUB_SELECT_PAGE);
}

void Softkey_OpenGoZeroMenu(int) {
  if (!Busy()) Softkey_SetMenu(SOFTKEY_MENU_GO_ZERO, SOFTKEY_KEY_NONE);
}

void Softkey_OpenHomingMenu(int) {
  if (!Busy()) Softkey_SetMenu(SOFTKEY_MENU_HOMING, SOFTKEY_KEY_NONE);
}

void Softkey_OpenSetZeroMenu(int) {
  if (!Busy()) Softkey_SetMenu(SOFTKEY_MENU_SET_ZERO, SOFTKEY_KEY_NONE);
}

void Softkey_OpenStartMenu(int) {
  if (!Busy()) Softkey_SetMenu(SOFTKEY_MENU_START_LINE, SOFTKEY_KEY_NONE);
}

void Softkey_OpenIoMenu(int) {
  Softkey_SetMenu(SOFTKEY_MENU_IO, 0);
  MainScr_SetSubState(MAIN_SUB_KEY_PAGE);
}

void Softkey_OpenWcsMenu(int) {
  if (Busy()) return;
  MainScr_SetSubState(MAIN_SUB_COORD_TABLE);
  Softkey_SetMenu(SOFTKEY_MENU_WCS, SOFTKEY_KEY_NONE);
}

void Softkey_OpenMdiMenu(int) {
  if (Busy()) return;
  MainScr_SetSubState(MAIN_SUB_LIST_PAGE);
  Softkey_SetMenu(SOFTKEY_MENU_MDI, SOFTKEY_KEY_NONE);
}

void Softkey_OpenCentreMenu(int) {
  if (Busy()) return;
  MainScr_SetSubState(MAIN_SUB_CENTRE_PAGE);
  Softkey_SetMenu(SOFTKEY_MENU_CENTRE2, SOFTKEY_KEY_NONE);
}

void Softkey_OpenHistoryMenu(int) {
  Softkey_SetMenu(SOFTKEY_MENU_HISTORY, SOFTKEY_KEY_NONE);
  MainScr_SetSubState(MAIN_SUB_HISTORY);
}

void Softkey_OpenWorkListMenu(int) {
  Softkey_SetMenu(SOFTKEY_MENU_WORKLIST, SOFTKEY_KEY_NONE);
  MainScr_SetSubState(MAIN_SUB_WORKLIST);
}

// ---- Production sub-menus.

void Softkey_ProbeKey(int index) {
  if (!Busy()) Probe_Command(index);
}

void Softkey_GoZeroAxis(int index) {
  if (!Busy()) Homing_GoToZero(Softkey_AxisOf(index));
}

void Softkey_HomeAxis(int index) {
  if (!Busy()) Homing_RunAxis(Softkey_AxisOf(index));
}

void Softkey_SetZeroAxis(int index) {
  if (Busy()) return;
  if (Param_Int(PARAM_TOOL) < 1) {
    Popup_MessageBox(TEXT_NO_TOOL, 0);
    return;
  }
  Homing_SetWorkZeroAll(Softkey_AxisOf(index));
}

void Softkey_StartLineKey(int index) {
  if (!Busy() && index >= 0 && index <= 2) MainScr_StartLineKey(index);
}

void Softkey_IoKey(int index) {
  if (index == 0 || index == 1) {
    Softkey_SetMenu(SOFTKEY_MENU_IO, index);
    MainScr_SetSubState(MAIN_SUB_KEY_PAGE);
  } else if (index == 2) {
    MainScr_SetSubState(MAIN_SUB_PAGE_CHOICE);
  }
}

void Softkey_WcsKey(int index) {
  if (!Busy()) MainScr_SetWorkZero(index);
}

void Softkey_CentreKey(int index) {
  if (!Busy()) Probe_CentreFind(index);
}

void Softkey_MdiKey(int index) {
  if (!Busy() && gPopupKind.load() == POPUP_NONE) MainScr_RunMdiLine(index);
}

void Softkey_HistoryKey(int index) {
  if (!Busy()) History_Command(index);
}

void Softkey_WorkListKey(int index) {
  if (!Busy()) WorkList_Command(index);
}

void Softkey_TeachFileKey(int index) {
  if (!Busy()) Teach_FileCommand(index);
}

void Softkey_TeachStepKey(int index) {
  if (!Busy()) Teach_ListCommand(index);
}

void Softkey_TeachEditKey(int index) {
  if (!Busy()) Teach_EditCommand(index);
}

void Softkey_TeachPanelKey(int index) {
  if (!Busy()) MainScr_SubPanelKey(index);
}

// ---- File manager and editor.

void Softkey_FileKey(int index) {
  if (!Busy()) FileMgr_SoftkeyAction(index);
}

namespace {

constexpr int kEditorSaveQuit = 0;
constexpr int kEditorQuit = 1;
constexpr int kEditorGotoLine = 2;
constexpr int kEditorTeachIn = 3;
constexpr int kEditorDeleteLine = 4;

void BackToEditor() {
  if (FileMgr_Storage() == STORAGE_USB && gUsbCount.load() < 1) {
    gPopupKind = POPUP_EDITOR;
    Popup_SetEditorState(POPUP_CANCEL);  // the disk went away: close unsaved
    return;
  }
  WM_SetFocus(gEditorWidget);
  gPopupKind = POPUP_EDITOR;
}

}  // namespace

void Softkey_EditorKey(int index) {
  static constexpr int kAction[SOFTKEY_KEYS] = {kEditorSaveQuit, kEditorGotoLine, kEditorDeleteLine, 5, -1,
                                                kEditorTeachIn};
  if (index < 0 || index >= SOFTKEY_KEYS || kAction[index] < 0) return;
  Softkey_EditorChoice(1, kAction[index]);
}

void Softkey_EditorChoice(int ok, int action) {
  Softkey_SetMenu(SOFTKEY_MENU_EDITOR, SOFTKEY_KEY_NONE);
  const bool writable = KitPatch_MultiEditGetReadOnly(gEditorWidget) == 0;
  if (ok) {
    if (action == kEditorSaveQuit) {
      Editor_SaveQuit();
    } else if (action == kEditorQuit) {
      Editor_Quit();
    } else if (action == kEditorGotoLine && writable) {
      Popup_OpenNumber(0, 0, 1, 1, 9999999, 3, 9, 60, 521, 197, 33, Softkey_GotoLineCb);
      return;
    } else if (action == kEditorTeachIn && writable) {
      Editor_SetSidePanel(1);
      Softkey_SetMenu(SOFTKEY_MENU_TEACH_IN, SOFTKEY_KEY_NONE);
    } else if (action == kEditorDeleteLine && writable) {
      KitPatch_MultiEditDeleteLine(gEditorWidget);
    }
  }
  BackToEditor();
}

void Softkey_GotoLineCb(int ok, double value, int) {
  if (ok) Editor_GotoLine(Conv_TruncI32(value), 1);
  WM_SetFocus(gEditorWidget);
  gPopupKind = POPUP_EDITOR;
}

void Softkey_LeaveTeach(int) {
  Editor_SetSidePanel(0);
  Softkey_SetMenu(SOFTKEY_MENU_EDITOR, SOFTKEY_KEY_NONE);
}

// ---- Parameter, port and system screens.

void Softkey_ParamKey(int index) {
  switch (index) {
    case 0:
      Softkey_SetMenu(SOFTKEY_MENU_PARAMS, 0);
      ParamScr_SetSubState(PARAMS_SUB_GROUP_LIST);
      break;
    case 1:
      Softkey_SetMenu(SOFTKEY_MENU_PARAMS, 1);
      ParamScr_AskGotoNumber();
      break;
    case 2:
      Param_ExportSettingFile();
      break;
    case 3:
      Softkey_SetMenu(SOFTKEY_MENU_PARAMS, 3);
      ParamScr_SetSubState(PARAMS_SUB_IMPORT_MENU);
      break;
    default:
      break;
  }
}

void Softkey_PortKey(int index) {
  if (index == 0) PortScr_SetSubState(PORTS_SUB_FORCE_ON);
  if (index == 1) PortScr_SetSubState(PORTS_SUB_FORCE_OFF);
  if (index == 3) PortScr_SetSubState(PORTS_SUB_TOGGLE_POLARITY);
}

void Softkey_SystemKey(int index) {
  int sub = 0;
  if (index == 1) sub = SYSTEM_SUB_ACCESS_MENU;
  if (index == 3) sub = SYSTEM_SUB_SYSTEM_MENU;
  if (index == 4) sub = SYSTEM_SUB_BACKUP_MENU;
  if (sub == 0) return;
  Softkey_SetMenu(SOFTKEY_MENU_SYSTEM, index);
  SysScr_SetSubState(sub);
}

namespace {

// Copies the visible files of one folder of the disk into the program's
// folder (its subfolders are not copied). A link on the disk is refused and
// a file is replaced only once its copy is whole.
void CopyUpdateFolder(const std::string& dir) {
  std::error_code ec;
  bool all = true;
  for (const auto& e : std::filesystem::directory_iterator(Path_Map(dir), ec)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name[0] == '.' || (!e.is_symlink(ec) && e.is_directory(ec))) continue;
    const FileCopyResult r = File_Copy(dir + "/" + name, "/mnt/nand1-1/" + name);
    if (r.fault != FILE_COPY_OK) {
      std::printf("update: %s not copied\n", r.where.c_str());
      all = false;
    }
  }
  if (ec || !all) {
    std::printf("update: not every file of %s was copied\n", dir.c_str());
    std::fflush(stdout);
  }
}

}  // namespace

void Softkey_InstallUpdate(int) {
  // Ending the process mid-run would lose the run and its breakpoint.
  if (Busy()) return;
  if (Popup_MessageBox(TEXT_UPDATE_ASK, 1) != 0) return;
  Io_SetDriverSwitch(0);
  char mount[USB_MOUNT_TEXT_SIZE] = "";
  if (gUsbCount.load() == 0 || !Usb_CopyMount(0, mount)) return;
  CopyUpdateFolder(std::string(mount) + "/install");
  CopyUpdateFolder(std::string(mount) + "/install/CAM");
  Shell_Run("sync");
  App_Exit(0);  // the watchdog starts the new files
}

// ---- The menu table: each menu's first label text and its cells' actions.

namespace {

using A = SoftkeyAction;
constexpr A _ = nullptr;

// Six times the same action, then six more cells.
constexpr SoftkeyMenu Row(int base, A a0, A a1, A a2, A a3, A a4, A a5, A a6 = _, A a7 = _, A a8 = _, A a9 = _,
                          A a10 = _, A a11 = _) {
  return SoftkeyMenu{base, {a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11}};
}
constexpr SoftkeyMenu Six(int base, A a) { return Row(base, a, a, a, a, a, a); }
constexpr SoftkeyMenu Nine(int base, A a) { return Row(base, a, a, a, a, a, a, a, a, a); }

}  // namespace

std::array<SoftkeyMenu, SOFTKEY_MENU_COUNT> gSoftkeyMenus{{
    Row(300, Softkey_GoMain, Softkey_GoFiles, Softkey_GoParams, Softkey_GoPorts, Softkey_GoMessages,
        Softkey_GoSystem),
    Row(312, Softkey_ToggleGraphics, Softkey_OpenProbeMenu, Softkey_OpenGoZeroMenu, Softkey_OpenHomingMenu,
        Softkey_OpenSetZeroMenu, Softkey_OpenStartMenu, Softkey_OpenIoMenu, Softkey_OpenWcsMenu,
        Softkey_OpenMdiMenu, Softkey_OpenCentreMenu, Softkey_OpenHistoryMenu, Softkey_OpenWorkListMenu),
    Row(324, Softkey_FileKey, Softkey_FileKey, Softkey_FileKey, Softkey_FileKey, Softkey_FileKey,
        Softkey_FileKey, Softkey_FileKey, Softkey_FileKey, Softkey_FileKey, Softkey_FileKey, Softkey_FileKey),
    Six(336, Softkey_EditorKey),
    Row(348, _, _, _, _, _, _),
    Row(360, _, _, _, _, _, _),
    Row(372, _, _, _, _, _, _),
    Row(384, Softkey_ParamKey, Softkey_ParamKey, Softkey_ParamKey, Softkey_ParamKey, _, _),
    Row(396, Softkey_PortKey, Softkey_PortKey, _, Softkey_PortKey, _, _),
    Row(408, Teach_InKey, Teach_InKey, Teach_InKey, Teach_InKey, Teach_InKey, Softkey_LeaveTeach),
    Row(348, _, _, _, _, _, _),
    Row(468, Softkey_ProbeKey, _, Softkey_ProbeKey, Softkey_ProbeKey, Softkey_ProbeKey, Softkey_ProbeKey,
        Softkey_ProbeKey),
    Six(432, Softkey_GoZeroAxis),
    Six(420, Softkey_HomeAxis),
    Six(444, Softkey_SetZeroAxis),
    Row(456, Softkey_StartLineKey, Softkey_StartLineKey, Softkey_StartLineKey, _, _, _),
    Row(480, Softkey_IoKey, Softkey_IoKey, Softkey_IoKey, Softkey_IoKey, Softkey_IoKey, Softkey_IoKey,
        Softkey_IoKey, Softkey_IoKey),
    Nine(500, Softkey_WcsKey),
    Row(512, Softkey_CentreKey, Softkey_CentreKey, Softkey_CentreKey, Softkey_CentreKey, _, Softkey_CentreKey),
    Row(524, Softkey_CentreKey, Softkey_CentreKey, Softkey_CentreKey, Softkey_CentreKey, _, Softkey_CentreKey),
    Six(372, Softkey_MdiKey),
    Row(536, _, Softkey_SystemKey, Softkey_InstallUpdate, Softkey_SystemKey, Softkey_SystemKey, _),
    Six(548, Softkey_HistoryKey),
    Nine(560, Softkey_WorkListKey),
    Nine(584, Softkey_TeachFileKey),
    Nine(596, Softkey_TeachStepKey),
    Nine(628, Softkey_TeachEditKey),
    Nine(640, Softkey_TeachPanelKey),
}};

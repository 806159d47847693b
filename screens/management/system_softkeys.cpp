// What the system screen's softkeys do: its three menus ask the screen for
// their sub-state; the update key copies the USB disk's install folder over
// the program's files and ends the program, which the watchdog starts anew.
#include "screens/management/system_softkeys.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/machine/text_numbers.h"
#include "core/motion/motion_device.h"
#include "core/periph/usb_disk.h"
#include "platform/app_exit.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "screens/management/system_screen.h"
#include "ui/popup.h"
#include "ui/softkeys.h"

namespace {

void MenuKey(int index) {
  int sub = 0;
  if (index == 1) sub = SYSTEM_SUB_ACCESS_MENU;
  if (index == 3) sub = SYSTEM_SUB_SYSTEM_MENU;
  if (index == 4) sub = SYSTEM_SUB_BACKUP_MENU;
  if (sub == 0) return;
  Softkey_SetMenu(SOFTKEY_MENU_SYSTEM, index);
  SysScr_SetSubState(sub);
}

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

// Idle-only: ending the process mid-run would lose the run and its
// breakpoint.
void InstallUpdate(int) {
  if (Popup_MessageBox(TEXT_UPDATE_ASK, 1) != 0) return;
  Io_SetDriverSwitch(0);
  char mount[USB_MOUNT_TEXT_SIZE] = "";
  if (gUsbCount.load() == 0 || !Usb_CopyMount(0, mount)) return;
  CopyUpdateFolder(std::string(mount) + "/install");
  CopyUpdateFolder(std::string(mount) + "/install/CAM");
  Shell_Run("sync");
  App_Exit(0);  // the watchdog starts the new files
}

}  // namespace

void SysScr_RegisterSoftkeys() {
  Softkey_SetCells(SOFTKEY_MENU_SYSTEM,
                   {nullptr, MenuKey, Softkey_WhenIdle<InstallUpdate>, MenuKey, MenuKey, nullptr});
}

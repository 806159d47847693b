// MDI lines and quick-run slots: the six lines' store on NAND and their
// one-line runs, and the four slots' program paths typed or scanned on the
// quick-run page. GUI thread.
#include "screens/production/mdi_slots.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/run_log.h"
#include "core/machine/text_numbers.h"
#include "core/motion/motion_device.h"
#include "core/periph/usb_disk.h"
#include "interp/parse/lang_texts.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "screens/management/file_manager.h"
#include "screens/production/main_screen.h"
#include "screens/production/main_screen_state.h"
#include "ui/keypad.h"
#include "ui/popup.h"

namespace {

void BackToIdle() {
  Io_SetEncoderCount(gMainScr.focus);
  MainScr_Refresh();
  gMainScr.subState = MAIN_SUB_IDLE;
}

// Copies at most size - 1 bytes of text and its terminator; the bytes after
// it keep what the record held.
void CopyText(char* record, size_t size, const char* text) {
  const size_t n = strnlen(text, size - 1);
  std::memcpy(record, text, n);
  record[n] = '\0';
}

// The program path a typed slot name stands for, when it names an existing
// program that the program path can hold whole; "" otherwise.
std::string SlotPath(const char* name) {
  std::string root;
  if (!Path_IsSafeName(name) || !MainScr_StorageRoot(USB_ROOT_ONE_DISK, root)) return "";
  const std::string path = root + "/" + name + ".nc";
  if (path.size() >= PATH_TEXT_SIZE) return "";  // never cut: a cut name may be another file
  if (!File_CanRead(path)) return "";
  return path;
}

}  // namespace

bool MainScr_StorageRoot(UsbRootRule usbRule, std::string& root) {
  switch (Param_Int(PARAM_SLOT_STORAGE)) {
    case 0: root = FileMgr_LocalRoot(); return true;
    case 1: {
      const int disks = gUsbCount.load();
      char mount[USB_MOUNT_TEXT_SIZE] = "";
      if (disks == 0 || (usbRule == USB_ROOT_ONE_DISK && disks != 1) || !Usb_CopyMount(0, mount)) return false;
      root = mount;
      return true;
    }
    case 2: root = FileMgr_ShareRoot(); return true;
    default: return false;
  }
}

void Mdi_DecodeBlocks(const uint8_t* data, size_t size, char (&blocks)[MDI_LINE_COUNT][MDI_LINE_SIZE]) {
  std::memcpy(blocks, data, std::min(size, sizeof blocks));
  for (auto& record : blocks) record[MDI_LINE_SIZE - 1] = '\0';
}

void MainScr_LoadMdiBlocks() {
  std::vector<uint8_t> image;
  if (!File_ReadAll(MDI_BLOCK_FILE, image, sizeof gMainScr.mdiBlocks)) {
    std::memset(gMainScr.mdiBlocks, 0, sizeof gMainScr.mdiBlocks);
    return;
  }
  Mdi_DecodeBlocks(image.data(), image.size(), gMainScr.mdiBlocks);
}

void MainScr_SaveMdiBlocks() { File_WriteWhole(MDI_BLOCK_FILE, gMainScr.mdiBlocks, sizeof gMainScr.mdiBlocks); }

void MainScr_MdiLineCb(int ok, const char* text, int line) {
  Keypad_Hide();
  if (ok) {
    if (line >= 0 && line < MDI_LINE_COUNT) CopyText(gMainScr.mdiBlocks[line], MDI_LINE_SIZE, text ? text : "");
    MainScr_SaveMdiBlocks();
  }
  BackToIdle();
}

void MainScr_RunMdiLine(int k) {
  if (k >= 0 && k < MDI_LINE_COUNT) {
    std::string program(gMainScr.mdiBlocks[k], strnlen(gMainScr.mdiBlocks[k], MDI_LINE_SIZE));
    program += '\n';
    if (File_WriteWhole(MDI_PROGRAM_FILE, program.data(), program.size())) {
      gPosFileUpdate = 0;  // a one-line program has no extent file of its own
      if (RunLog_RunAuxFile(MDI_PROGRAM_FILE) == 1) Msg_Append(1, Lang_Text(TEXT_MDI_STARTED));
    }
  }
  MainScr_Refresh();
  gMainScr.subState = MAIN_SUB_IDLE;
}

void MainScr_QuickSlotCb(int ok, const char* text, int slot) {
  if (ok && text != nullptr && text[0] != '\0' && slot >= 0 && slot < QUICK_SLOT_COUNT) {
    const std::string path = SlotPath(text);
    if (path.empty()) {
      Popup_MessageBox(TEXT_FILE_MISSING, 0);
    } else {
      CopyText(gMainScr.quickSlots[slot], QUICK_SLOT_SIZE, path.c_str());
    }
  }
  BackToIdle();
}

// Program names from scanned codes (see scan_codes.h).
#include "screens/production/scan_codes.h"

#include <cstdio>
#include <cstring>

#include "core/control/jog.h"
#include "core/machine/run_log.h"
#include "core/machine/text_numbers.h"
#include "core/periph/serial.h"
#include "interp/parse/lang_texts.h"
#include "platform/files.h"
#include "platform/fmt.h"
#include "platform/paths.h"
#include "screens/management/file_listing.h"
#include "screens/production/main_screen.h"
#include "screens/production/main_screen_state.h"
#include "screens/production/mdi_slots.h"
#include "ui/app_main.h"

namespace {

// Takes the line waiting in the serial buffer and either opens the program it names or puts its
// path in a quick slot. Both handlers copy the path out through WaitingPath first and end in
// Consume, which hands the buffer back to the receiver.
constexpr int kFirstSlotFocus = 9;

// The path the waiting line names; "" when none waits or it names none. The
// receiver leaves the line alone while the flag is set.
std::string WaitingPath() {
  std::string path;
  // The acquire load comes before any read of the buffer.
  if (gSerialLineReady.load(std::memory_order_acquire) == 0) return path;
  Scan_ProgramPath(std::string_view(gSerialLine, strnlen(gSerialLine, SERIAL_LINE_SIZE)), path);
  return path;
}

void Consume() {
  gMainScr.subState = MAIN_SUB_IDLE;
  // Runs for unusable lines too; otherwise the flag would stay set and block the next scan.
  gSerialLineReady.store(0, std::memory_order_release);
}

}  // namespace

bool Scan_ProgramPath(std::string_view line, std::string& path) {
  path.clear();
  std::string name;
  std::string root;
  std::string joined;
  // The name is checked before it is joined to the root, and path stays empty unless every step
  // succeeds.
  if (!FileMgr_ScanName(line, Lang_Text(TEXT_SCAN_START_MARK), Lang_Text(TEXT_SCAN_END_MARK), name) ||
      !Path_IsSafeName(name) || !MainScr_StorageRoot(USB_ROOT_ANY_DISK, root) ||
      !FileMgr_JoinPath(root, name, joined)) {
    return false;
  }
  path = std::move(joined);
  return true;
}

void MainScr_ScanOpen() {
  // While the machine is busy the scan is dropped, not kept for later.
  if (Machine_IsBusy() == 0) {
    const std::string path = WaitingPath();
    if (!path.empty() && RunLog_SelectProgram(path.c_str()) == 1) App_ShowScreen(SCREEN_MAIN);
  }
  Consume();
}

void MainScr_ScanQueue() {
  const std::string path = WaitingPath();
  // Focus 11 means slot 2; a focus outside the slots changes nothing.
  const int slot = gMainScr.focus - kFirstSlotFocus;
  if (!path.empty() && slot >= 0 && slot < QUICK_SLOT_COUNT && File_CanRead(path)) {
    Fmt_CopyTo(gMainScr.quickSlots[slot], QUICK_SLOT_SIZE, path);
  }
  MainScr_Refresh();
  Consume();
}

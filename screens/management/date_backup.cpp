// Date and time, system backup, the maintenance command file and emptying
// the local program folder. A date text is taken only whole and in range; the
// backup reports a copy that failed; the command file needs level 2, and its
// line is logged before it runs.
#include "screens/management/date_backup.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "core/machine/text_numbers.h"
#include "core/periph/net_status.h"
#include "core/periph/usb_disk.h"
#include "platform/clock.h"
#include "platform/fmt.h"
#include "platform/shell.h"
#include "screens/management/access_levels.h"
#include "screens/management/file_ops.h"
#include "screens/management/system_screen.h"
#include "ui/popup.h"
#include "ui/softkeys.h"

namespace {

constexpr int kLevelNeeded = ACCESS_TOP;
constexpr int kInputChars = 20;
constexpr int kFirstYear = 1970;
constexpr int kLastYear = 2099;

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

// Exactly six numbers joined by full stops, nothing after them; false for
// any other text or a field out of its range.
bool ParseDateTime(const char* text, std::tm& tm) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = -1;
  if (text == nullptr || std::strpbrk(text, "\r\n") != nullptr) return false;
  if (std::sscanf(text, "%d.%d.%d.%d.%d.%d%n", &y, &mo, &d, &h, &mi, &s, &used) != 6) return false;
  if (used < 0 || text[used] != '\0') return false;
  if (!InRange(y, kFirstYear, kLastYear) || !InRange(mo, 1, 12) || !InRange(d, 1, 31) || !InRange(h, 0, 23) ||
      !InRange(mi, 0, 59) || !InRange(s, 0, 59))
    return false;
  tm = std::tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;  // the time zone's own rule
  return true;
}

void BackToSystemMenu() {
  Softkey_SetMenu(SOFTKEY_MENU_SYSTEM, SOFTKEY_KEY_NONE);
  SysScr_SetSubState(SYSTEM_SUB_IDLE);
}

void LoginForLevel2() {
  Access_ResetState();
  Access_OpenLoginPrompt(kLevelNeeded, SysScr_PasswordCb);
}

// The NAND folder copied whole into a folder named for the present local
// time on the first USB disk.
void SystemBackup() {
  char mount[USB_MOUNT_TEXT_SIZE] = "";
  if (gUsbCount.load() == 0 || !Usb_CopyMount(0, mount)) {
    Popup_MessageBox(TEXT_NO_USB_DISK, 0);
    return;
  }
  std::tm t{};
  Clock_LocalTime(Clock_WallTime(), &t);
  const std::string dir =
      std::string(mount) + Fmt_Checked("/SystemBak_%4d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1,
                                       t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  // A new folder each time (a second backup in the same second is refused
  // rather than mixed into the first), so a failed one can be removed whole.
  if (Shell_Run("mkdir -- {}", {ShPath(dir)}) != 0) return FileOps_ReportFailure(TEXT_BACKUP_FAILED, dir);
  Shell_Run("sync");
  // The folder holds "nand1-1" with the NAND's files, as "cp -r" made it.
  if (!FileOps_Copy(TEXT_BACKUP_FAILED, "/mnt/nand1-1", dir + "/nand1-1", true)) {
    Shell_Run("rm -r -f -- {}", {ShPath(dir)});  // no backup rather than one that looks whole
    Shell_Run("sync");
    return;
  }
  Popup_MessageBox(TEXT_SENT, 0);
}

// The first line of the command file, run as it stands once level 2 is held.
void RunCommandFile() {
  if (gAccessLevel.load() < kLevelNeeded) return LoginForLevel2();
  char line[NET_LINE_MAX + 1] = "";
  if (Net_ReadFileLine(line, sizeof line, CMDSTR_PATH, 1) == 0 || line[0] == '\0') {
    std::printf("command file missing or empty; nothing run\n");
    std::fflush(stdout);
    return;
  }
  if (std::strlen(line) > CMDSTR_MAX) return FileOps_ReportFailure(TEXT_COMMAND_REFUSED, CMDSTR_PATH);
  // The ring drops lines over 117 characters: the logged copy is cut.
  char logged[MSG_TEXT_MAX + 1] = "";
  Fmt_CopyTo(logged, sizeof logged, line);
  Msg_AppendMarked(1, logged, 1);
  Shell_RunLine(line);
  Shell_Run("sync");
  Popup_MessageBox(TEXT_DONE, 0);
}

}  // namespace

void SysScr_OpenDateTime() {
  SysScr_SetSubState(SYSTEM_SUB_IDLE);
  if (gAccessLevel.load() < kLevelNeeded) return LoginForLevel2();
  Popup_OpenTitledText(TEXT_INPUT_TITLE, TEXT_DATE_PROMPT, 0, "", kInputChars, SysScr_DateTimeCb);
  // The hardware clock takes the present time at once, also when the input
  // is cancelled.
  Shell_Run("hwclock --systohc");
}

int SysScr_SetDateTime(const char* text) {
  std::tm tm{};
  if (!ParseDateTime(text, tm)) return -1;
  const std::tm asked = tm;
  const std::time_t t = std::mktime(&tm);
  // mktime moves a day past the month's end (30 February) into the next
  // month, and an hour that a clock change skips: such a text is refused,
  // not reinterpreted.
  if (t == static_cast<std::time_t>(-1) || tm.tm_year != asked.tm_year || tm.tm_mon != asked.tm_mon ||
      tm.tm_mday != asked.tm_mday || tm.tm_hour != asked.tm_hour || tm.tm_min != asked.tm_min ||
      tm.tm_sec != asked.tm_sec)
    return -1;
  if (Clock_SetWallTime(t) != 0) return -1;
  Shell_Run("hwclock -w");
  return 0;
}

void SysScr_DateTimeCb(int ok, const char* text, int) {
  if (ok != 0) SysScr_SetDateTime(text);
  BackToSystemMenu();
}

void SysScr_BackupMenuCb(int ok, int item, int) {
  if (ok != 0) {
    switch (item) {
      case 0: SystemBackup(); break;
      case 1: RunCommandFile(); break;
      case 2:
        if (FileMgr_ClearLocal()) Popup_MessageBox(TEXT_DONE, 0);
        break;
      default: break;
    }
  }
  BackToSystemMenu();
}

// File operations and storages (see file_ops.h).
#include "screens/management/file_ops.h"


#include <cstring>

#include "core/control/jog.h"
#include "core/machine/eeprom.h"
#include "core/machine/msg_ring.h"
#include "core/machine/text_numbers.h"
#include "core/periph/net_status.h"
#include "core/periph/usb_disk.h"
#include "interp/parse/lang_texts.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "screens/management/share_mount.h"
#include "screens/management/file_manager.h"
#include "screens/management/files_state.h"
#include "ui/app_main.h"
#include "ui/popup.h"

namespace {

constexpr size_t kClipNameMax = 119;
// Text 665 as the shipped English file has it, for a refusal met before the
// language files are in.
constexpr const char* kLinkRefusedBuiltIn = "Link or special file refused:";
constexpr int kNewFileMax = 10000;

bool Busy() { return Machine_IsBusy() != 0; }

bool FirstUsbMount(std::string& out) {
  char m[USB_MOUNT_TEXT_SIZE];
  if (!Usb_CopyMount(0, m) || m[0] == '\0') return false;
  out = m;
  return true;
}

// The selected row, unless it is "." or ".." (never operated on).
const FileEntry* SelectedOperable() {
  const FileEntry* e = FileMgr_Entry(FileMgr_SelectedRow());
  if (e == nullptr || e->name == "." || e->name == "..") return nullptr;
  return e;
}

// The selected row for an operation that keeps its path (copy, send): a
// name whose path would not fit is refused with a message, not dropped.
const FileEntry* SelectedWithPath(std::string& path) {
  const FileEntry* e = SelectedOperable();
  if (e == nullptr) return nullptr;
  if (!FileMgr_JoinPath(gFiles.currentDir, e->name, path)) {
    FileOps_ReportFailure(TEXT_NAME_TOO_LONG, e->name);
    return nullptr;
  }
  return e;
}

// Delete and rename hand the path only to the shell, where any length
// works: a name too long for a program path can still be renamed or removed.
std::string FullPath(std::string_view dir, std::string_view name) {
  std::string path(dir);
  path += '/';
  path += name;
  return path;
}

// Something other than a regular file under the destination's name: cp
// would copy into a folder of that name instead of replacing it.
bool InTheWay(const std::string& dst, std::string_view name) {
  if (!File_Exists(dst) || File_IsRegular(dst)) return false;
  FileOps_ReportFailure(TEXT_FOLDER_IN_THE_WAY, name);
  return true;
}

void SelectByName(std::string_view name) {
  for (int i = 0; i < FileMgr_RowCount(); ++i) {
    if (FileMgr_Entry(i)->name == name) {
      FileMgr_SelectRow(i);
      return;
    }
  }
}

// Runs the command, then "sync"; a failure is reported with the name.
bool RunChecked(int failText, std::string_view name, std::string_view tmpl,
                std::initializer_list<ShellArg> args) {
  const int rc = Shell_Run(tmpl, args);
  Shell_Run("sync");
  if (rc != 0) FileOps_ReportFailure(failText, name);
  return rc == 0;
}


// The current program, or the folder holding it, renamed: it stays the
// current program under its new path (in the EEPROM's field too), so cycle
// start, the status bar and the delete guard name a file that exists.
void FollowRename(const std::string& from, const std::string& to) {
  const std::string current = Run_ProgramPath();
  std::string moved;
  if (current == from) {
    moved = to;
  } else if (current.size() > from.size() && current.starts_with(from) && current[from.size()] == '/') {
    moved = to + current.substr(from.size());
  } else {
    return;
  }
  if (moved.size() >= static_cast<size_t>(PATH_TEXT_SIZE)) return;  // it would not fit: cut, it would name another file
  Run_SetProgramPath(moved.c_str());
  Eeprom_StoreProgramPath(moved.c_str());
}

// A configured folder that is neither empty nor "/" and climbs nowhere.
bool IsSafeRoot(std::string_view root) {
  if (root.size() < 2 || root[0] != '/') return false;
  size_t i = 1;
  while (i <= root.size()) {
    size_t j = root.find('/', i);
    if (j == std::string_view::npos) j = root.size();
    const std::string_view part = root.substr(i, j - i);
    if (part.empty() || part == "." || part == "..") return false;
    i = j + 1;
  }
  return true;
}


}  // namespace

bool FileOps_IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.size() > FILE_NAME_MAX) return false;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

bool FileOps_PasteName(std::string_view name, std::string& out) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    out = std::string(name) + "-cp";
  } else {
    out = std::string(name.substr(0, dot)) + "-cp" + std::string(name.substr(dot));
  }
  return out.size() <= kClipNameMax;
}

bool FileOps_NewFileName(std::string_view dir, std::string& path) {
  for (int n = 0; n < kNewFileMax; ++n) {
    if (!FileMgr_JoinPath(dir, "new-" + std::to_string(n) + ".nc", path)) return false;
    if (!File_Exists(path)) return true;
  }
  return false;
}


bool FileOps_Copy(int failText, std::string_view src, std::string_view dst, bool freshRoot) {
  const FileCopyResult r = File_Copy(src, dst, freshRoot);
  if (r.fault == FILE_COPY_OK) return true;
  if (r.fault == FILE_COPY_LINK) {
    FileOps_ReportFailure(TEXT_LINK_REFUSED, r.where);
  } else {
    FileOps_ReportFailure(failText, r.err != 0 ? File_WithReason(r.where, r.err) : r.where);
  }
  return false;
}

namespace {

// The failure's kind-1 ring line: the text and the name shown escaped.
void LogFailure(int textNo, const std::string& shown) {
  std::string line = std::string(Lang_Text(textNo)) + " " + shown;
  if (line.size() > static_cast<size_t>(MSG_TEXT_MAX)) line.resize(MSG_TEXT_MAX);
  Msg_AppendMarked(1, line.c_str(), 1);
}

}  // namespace

void FileOps_ReportFailure(int textNo, std::string_view name) {
  const std::string shown = FileMgr_ShownName(name);
  LogFailure(textNo, shown);
  Popup_MessageBoxNamed(textNo, shown);
}

void FileOps_NameRefused(const char* path, const char* why) {
  const char* text = Lang_Text(TEXT_LINK_REFUSED);
  std::string line = std::string(text[0] != '\0' ? text : kLinkRefusedBuiltIn) + " " + FileMgr_ShownName(path);
  if (why != nullptr && why[0] != '\0') line += std::string(" (") + why + ")";
  if (line.size() > static_cast<size_t>(MSG_TEXT_MAX)) line.resize(MSG_TEXT_MAX);
  Msg_AppendMarked(1, line.c_str(), 1);
}

bool FileOps_CheckReadable(std::string_view path) {
  FileOpenFault fault = FILE_OPEN_OK;
  if (File_CanRead(path, &fault) || fault != FILE_OPEN_REFUSED) return true;
  Popup_MessageBoxNamed(TEXT_LINK_REFUSED, FileMgr_ShownName(path));
  return false;
}

const std::string& FileOps_ClipName() { return gFiles.clipName; }

void FileOps_SetClip(std::string_view name, std::string_view dir) {
  gFiles.clipName = name;
  gFiles.clipDir = dir;
}

void FileMgr_Copy() {
  if (Busy()) return;
  std::string path;
  const FileEntry* e = SelectedWithPath(path);
  if (e == nullptr) return;
  gFiles.clipName = e->name;
  gFiles.clipDir = gFiles.currentDir;
}

void FileMgr_Paste() {
  if (Busy() || gFiles.clipName.empty()) return;
  std::string src;
  if (!FileMgr_JoinPath(gFiles.clipDir, gFiles.clipName, src)) {
    FileOps_ReportFailure(TEXT_NAME_TOO_LONG, gFiles.clipName);
    gFiles.clipName.clear();
    gFiles.clipDir.clear();
    return;
  }
  // Paste takes files: a remembered folder copies nothing (as cp without -R).
  if (File_Exists(src) && !File_IsRegular(src) && !File_IsLink(src)) {
    FileOps_ReportFailure(TEXT_COPY_FAILED, src);
    gFiles.clipName.clear();
    gFiles.clipDir.clear();
    return;
  }
  std::string name = gFiles.clipName;
  if (gFiles.clipDir == gFiles.currentDir && !FileOps_PasteName(gFiles.clipName, name)) {
    FileOps_ReportFailure(TEXT_NAME_REFUSED, name);
    return;
  }
  std::string dst;
  if (!FileMgr_JoinPath(gFiles.currentDir, name, dst)) {
    FileOps_ReportFailure(TEXT_NAME_REFUSED, name);
    return;
  }
  if (InTheWay(dst, name)) return;
  FileOps_Copy(TEXT_COPY_FAILED, src, dst);
  FileMgr_Refresh();
  FileMgr_SelectFile(name.c_str());
  gFiles.clipName.clear();
  gFiles.clipDir.clear();
}

void FileMgr_NewFile() {
  if (Busy()) return;
  std::string path;
  if (!FileOps_NewFileName(gFiles.currentDir, path) || !File_WriteWhole(path, "", 0)) {
    FileOps_ReportFailure(TEXT_CREATE_FAILED, gFiles.currentDir);
    return;
  }
  FileMgr_Refresh();
  FileMgr_SelectFile(std::string(FileMgr_BaseName(path)).c_str());
}

bool FileMgr_RenameTo(std::string_view text) {
  if (Busy()) return false;
  const FileEntry* e = SelectedOperable();
  if (e == nullptr) return false;
  const std::string from = FullPath(gFiles.currentDir, e->name);
  std::string to;
  if (!FileOps_IsPlainName(text) || File_Exists(FullPath(gFiles.currentDir, text))) {
    FileOps_ReportFailure(TEXT_NAME_REFUSED, text);
    return false;
  }
  if (!FileMgr_JoinPath(gFiles.currentDir, text, to)) {
    FileOps_ReportFailure(TEXT_NAME_TOO_LONG, text);
    return false;
  }
  if (!RunChecked(TEXT_RENAME_FAILED, text, "mv -n -- {} {}", {ShPath(from), ShPath(to)})) return false;
  FollowRename(from, to);
  FileMgr_Refresh();
  SelectByName(text);  // the rows are sorted anew: the renamed entry is found by its name
  return true;
}

void FileMgr_Delete() {
  if (Busy()) return;
  const int row = FileMgr_SelectedRow();
  const FileEntry* e = SelectedOperable();
  if (e == nullptr) return;
  if (e->name == FileMgr_BaseName(Run_ProgramPath())) {
    Popup_MessageBox(TEXT_IS_CURRENT_PROGRAM, 0);
    return;
  }
  if (Popup_MessageBox(TEXT_DELETE_ASK, 1) != 0) return;
  const FileEntry* again = SelectedOperable();  // the box let other work run
  if (again == nullptr) return;
  const std::string path = FullPath(gFiles.currentDir, again->name);
  const std::string name = again->name;
  if (again->isDir) {
    RunChecked(TEXT_DELETE_FAILED, name, "rm -r -f -- {}", {ShPath(path)});
  } else {
    RunChecked(TEXT_DELETE_FAILED, name, "rm -f -- {}", {ShPath(path)});
  }
  FileMgr_Refresh();
  FileMgr_SelectRow(row);
}

void FileMgr_SendToOtherStorage() {
  if (Busy()) return;
  std::string selected;
  const FileEntry* e = SelectedWithPath(selected);
  if (e == nullptr) return;
  std::string targetRoot;
  if (gFiles.storage.load() == STORAGE_LOCAL) {
    if (!FirstUsbMount(targetRoot)) {
      Popup_MessageBox(TEXT_NO_USB_DISK, 0);
      return;
    }
  } else {
    targetRoot = gFiles.localRoot;
  }
  const std::string name = e->name;
  const bool isDir = e->isDir != 0;
  if (isDir && Popup_MessageBox(TEXT_SEND_FOLDER_ASK, 1) != 0) return;
  std::string src;
  std::string dst;
  if (!FileMgr_JoinPath(gFiles.currentDir, name, src) || !FileMgr_JoinPath(targetRoot, name, dst)) {
    FileOps_ReportFailure(TEXT_NAME_REFUSED, name);
    return;
  }
  if (!isDir && InTheWay(dst, name)) return;
  gFiles.clipName = name;
  gFiles.clipDir = gFiles.currentDir;
  const bool ok = FileOps_Copy(TEXT_COPY_FAILED, src, dst);
  FileMgr_Refresh();
  if (!isDir) FileMgr_SelectFile(name.c_str());
  gFiles.clipName.clear();
  gFiles.clipDir.clear();
  if (ok) Popup_MessageBox(TEXT_SENT, 0);
}

void FileMgr_ImportUsbNc() {
  if (Busy()) return;
  std::string usb;
  if (!FirstUsbMount(usb)) {
    Popup_MessageBox(TEXT_NO_USB_DISK, 0);
    return;
  }
  // The folder's contents, hidden files too, merged into the local folder;
  // an empty folder copies nothing without an error.
  if (FileOps_Copy(TEXT_IMPORT_FAILED, usb + "/NC", gFiles.localRoot)) {
    Popup_MessageBox(TEXT_DONE, 0);
  }
  FileMgr_Refresh();
}

bool FileMgr_ClearLocal() {
  if (Busy()) {
    Popup_MessageBox(TEXT_MACHINE_BUSY, 0);
    return false;
  }
  const std::string root = gFiles.localRoot;
  if (!IsSafeRoot(root)) {
    FileOps_ReportFailure(TEXT_CLEAR_FAILED, root);
    return false;
  }
  bool emptied = false;
  if (Popup_MessageBox(TEXT_CLEAR_LOCAL_ASK, 1) == 0) {
    emptied = RunChecked(TEXT_CLEAR_FAILED, root, "rm -r -f -- {}/* {}/.[!.]* {}/..?*",
                         {ShPath(root), ShPath(root), ShPath(root)});
  }
  FileMgr_Refresh();
  return emptied;
}


void FileMgr_UseLocal(int pick) {
  if (pick == 1) gFiles.workListPick = 1;
  if (Busy()) {
    FileMgr_SetSubState(FILES_SUB_IDLE);
    return;
  }
  std::strncpy(gFiles.currentDir, gFiles.localRoot, sizeof gFiles.currentDir - 1);
  gFiles.currentDir[sizeof gFiles.currentDir - 1] = '\0';
  gFiles.storage.store(STORAGE_LOCAL);
  App_NameShownScreen(SCREEN_FILES);  // shown by its entry, from the work list's pick too
  FileMgr_SetSubState(FILES_SUB_ENTER);
}

void FileMgr_UseUsb() {
  std::string usb;
  if (!FirstUsbMount(usb)) {
    Popup_MessageBox(TEXT_NO_USB_DISK, 0);
    FileMgr_SetSubState(FILES_SUB_IDLE);
    return;
  }
  if (Busy()) {
    FileMgr_SetSubState(FILES_SUB_IDLE);
    return;
  }
  gUsbProgramDisk.store(0);
  gFiles.storage.store(STORAGE_USB);
  std::strncpy(gFiles.currentDir, usb.c_str(), sizeof gFiles.currentDir - 1);
  gFiles.currentDir[sizeof gFiles.currentDir - 1] = '\0';
  FileMgr_SetSubState(FILES_SUB_ENTER);
}

void FileMgr_UseShare() {
  if (Net_LinkState() == 0 || Busy()) {
    FileMgr_SetSubState(FILES_SUB_IDLE);
    return;
  }
  if (!FileMgr_MountConfiguredShare()) {
    FileMgr_SetSubState(FILES_SUB_IDLE);
    return;
  }
  std::strncpy(gFiles.currentDir, gFiles.shareRoot, sizeof gFiles.currentDir - 1);
  gFiles.currentDir[sizeof gFiles.currentDir - 1] = '\0';
  gFiles.storage.store(STORAGE_SHARE);
  App_NameShownScreen(SCREEN_FILES);
  FileMgr_SetSubState(FILES_SUB_ENTER);
}

void FileMgr_StorageToggle() {
  if (gFiles.storage.load() != STORAGE_LOCAL) {
    FileMgr_UseLocal(0);
  } else if (gUsbCount.load() == 0) {
    FileMgr_UseShare();
  } else {
    FileMgr_UseUsb();
  }
}

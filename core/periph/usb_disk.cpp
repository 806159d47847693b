// USB disk detection: which USB partitions are mounted (kernel disk and mount
// tables), and what a change of them means for the current program (pause a
// run whose disk has gone, follow the program to the disk that holds it now).
#include "core/periph/usb_disk.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "core/control/io_outputs.h"
#include "core/machine/alarm.h"
#include "core/machine/machine_state.h"
#include "core/machine/run_owner.h"
#include "interp/run/breakpoints.h"
#include "platform/files.h"
#include "platform/fmt.h"
#include "platform/paths.h"
#include "platform/storage_devices.h"

std::atomic<int> gUsbCount{0};
char gUsbMounts[USB_MOUNT_MAX][USB_MOUNT_TEXT_SIZE] = {};
std::atomic<int> gUsbProgramDisk{-1};

namespace {

constexpr int TABLE_LINE_SIZE = 200;  // lines of up to 199 characters

std::mutex gMountMutex;  // gUsbMounts against readers on other threads

using MountText = std::array<char, USB_MOUNT_TEXT_SIZE>;

struct MountList {
  std::array<MountText, USB_MOUNT_MAX> dirs{};
  int count = 0;

  bool Holds(std::string_view dir) const {
    for (int i = 0; i < count; ++i)
      if (dir == dirs[static_cast<size_t>(i)].data()) return true;
    return false;
  }
  void Add(std::string_view dir) {
    if (count >= USB_MOUNT_MAX) return;
    Fmt_CopyTo(dirs[static_cast<size_t>(count)].data(), USB_MOUNT_TEXT_SIZE, dir);
    ++count;
  }
};

// Field k (from 0) of a blank-separated line, empty when it has fewer.
std::string_view Field(std::string_view line, int k) {
  size_t pos = 0;
  for (int i = 0;; ++i) {
    pos = line.find_first_not_of(" \t\r\n", pos);
    if (pos == std::string_view::npos) return {};
    const size_t end = std::min(line.find_first_of(" \t\r\n", pos), line.size());
    if (i == k) return line.substr(pos, end - pos);
    pos = end;
  }
}

// Calls fn for every line of a kernel table (a longer line is cut at 199
// characters and its rest skipped). False when the table cannot be read.
template <class Fn>
bool ForEachLine(std::string_view targetPath, Fn fn) {
  std::FILE* f = std::fopen(Path_Map(targetPath).c_str(), "r");
  if (f == nullptr) return false;
  char line[TABLE_LINE_SIZE];
  bool skipping = false;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    const size_t len = std::strlen(line);
    const bool whole = len > 0 && line[len - 1] == '\n';
    if (!skipping) fn(std::string_view(line, len));
    skipping = !whole;
  }
  std::fclose(f);
  return true;
}

// Expected mount directories of the first eight "sd" devices of the disk
// table (device name = third field); a name whose directory does not fit a
// mount entry is skipped.
MountList Candidates() {
  MountList out;
  ForEachLine(DISK_STATS_PATH, [&](std::string_view line) {
    const std::string_view name = Field(line, 2);
    if (out.count >= USB_MOUNT_MAX || !name.starts_with("sd")) return;
    const std::string dir = std::string(USB_MOUNT_PREFIX) + std::string(name);
    if (dir.size() < USB_MOUNT_TEXT_SIZE) out.Add(dir);
  });
  return out;
}

// The candidates that the mount table shows mounted from a "/dev/sd" device,
// in mount-table order.
MountList MountedOf(const MountList& candidates) {
  MountList out;
  if (candidates.count == 0) return out;
  ForEachLine(MOUNT_TABLE_PATH, [&](std::string_view line) {
    if (!line.starts_with("/dev/sd")) return;
    const std::string_view dir = Field(line, 1);
    if (candidates.Holds(dir) && !out.Holds(dir)) out.Add(dir);
  });
  return out;
}

void (*gFolderHook)(const char* dir) = nullptr;  // GUI thread
void (*gChangeHook)() = nullptr;                 // GUI thread
void (*gClearedHook)() = nullptr;                // GUI thread; tests only

void FolderToMount(const char* dir) {
  if (gFolderHook != nullptr) gFolderHook(dir);
}

// New index of the program's disk when its mount is still listed, else -1.
int StillMounted(const MountList& mounts) {
  const int disk = gUsbProgramDisk.load();
  const int oldCount = gUsbCount.load();
  if (disk < 0 || disk >= oldCount || disk >= USB_MOUNT_MAX) return -1;
  for (int j = 0; j < mounts.count; ++j)
    if (std::strncmp(gUsbMounts[disk], mounts.dirs[static_cast<size_t>(j)].data(), USB_MOUNT_TEXT_SIZE) == 0)
      return j;
  return -1;
}

// Outside a run from it: the program path loses its old mount directory and
// moves to the first mount that holds a regular file of that name. The file
// manager's folder moves to a mount with its storage, so it never lists a
// USB disk as the local storage (whose send would copy files onto
// themselves).
void FollowProgram(const MountList& mounts) {
  char path[PATH_TEXT_SIZE];
  Run_CopyProgramPath(path);
  char below[PATH_TEXT_SIZE];
  GcProg_StripMountDir(path, below);
  Run_SetProgramPath(below);
  if (mounts.count == 0) {
    gUsbProgramDisk = -1;
    return;
  }
  gUsbProgramDisk = 0;
  FolderToMount(mounts.dirs[0].data());
  if (below[0] == '\0') return;
  for (int j = 0; j < mounts.count; ++j) {
    const std::string joined = std::string(mounts.dirs[static_cast<size_t>(j)].data()) + "/" + below;
    if (joined.size() >= PATH_TEXT_SIZE || !File_CanRead(joined)) continue;
    Run_SetProgramPath(joined.c_str());
    FolderToMount(mounts.dirs[static_cast<size_t>(j)].data());
    gUsbProgramDisk = j;
    return;
  }
}

void ProgramDiskChanged(const MountList& mounts) {
  if (const int j = StillMounted(mounts); j >= 0) {
    gUsbProgramDisk = j;
    return;
  }
  if (GcProg_PathStorage() != 1) return;
  if (gMachineMode.load() == MODE_RUN && Run_StateIs(RunState::Running)) {
    Alarm_Raise(ERR_USB_PROGRAM_GONE, -1, 0, "");
    // The slot first: the control loop saves the pause into it once it sees #1620.
    gBreakSlot = BREAK_SLOT_PAUSE;
    RunOwner_Event(RunEvent::HoldKey);
    gUsbProgramDisk = -1;
    return;
  }
  FollowProgram(mounts);
}

bool PublishedMountsHold(std::string_view dir) {
  std::lock_guard lock(gMountMutex);
  const int count = std::clamp(gUsbCount.load(), 0, USB_MOUNT_MAX);
  for (int i = 0; i < count; ++i)
    if (dir == gUsbMounts[i]) return true;
  return false;
}

void PublishMounts(const MountList& mounts) {
  {
    std::lock_guard lock(gMountMutex);
    std::memset(gUsbMounts, 0, sizeof gUsbMounts);
    if (gClearedHook != nullptr) gClearedHook();
    for (int i = 0; i < mounts.count; ++i)
      std::memcpy(gUsbMounts[i], mounts.dirs[static_cast<size_t>(i)].data(), USB_MOUNT_TEXT_SIZE);
  }
  gUsbCount.store(mounts.count, std::memory_order_release);
}

}  // namespace

void Usb_SetFolderHook(void (*toMount)(const char* dir)) { gFolderHook = toMount; }
void Usb_SetChangeHook(void (*changed)()) { gChangeHook = changed; }
void Usb_SetClearedHook(void (*cleared)()) { gClearedHook = cleared; }

void Usb_Poll() {
  const MountList mounts = MountedOf(Candidates());
  if (mounts.count == gUsbCount.load()) return;
  // A disk pulled in the middle of a write kept its temporary file: the
  // writer's own leftovers go before anything reads the disk.
  for (int i = 0; i < mounts.count; ++i) {
    const std::string_view dir = mounts.dirs[static_cast<size_t>(i)].data();
    if (!PublishedMountsHold(dir)) File_RemoveLeftovers(dir);
  }
  Status_SetBit(USB_STATUS_FLAG, mounts.count != 0 ? 1 : 0);
  if (gChangeHook != nullptr) gChangeHook();
  ProgramDiskChanged(mounts);
  PublishMounts(mounts);
}

bool Usb_CopyMount(int i, char (&out)[USB_MOUNT_TEXT_SIZE]) {
  out[0] = '\0';
  if (i < 0 || i >= USB_MOUNT_MAX || i >= gUsbCount.load(std::memory_order_acquire)) return false;
  std::lock_guard lock(gMountMutex);
  std::memcpy(out, gUsbMounts[i], sizeof out);
  out[USB_MOUNT_TEXT_SIZE - 1] = '\0';
  return true;
}

int Usb_ProgramDiskOf(const char* path) {
  if (path == nullptr) return -1;
  const std::string_view p(path);
  const int count = std::clamp(gUsbCount.load(std::memory_order_acquire), 0, USB_MOUNT_MAX);
  for (int i = 0; i < count; ++i) {
    char mount[USB_MOUNT_TEXT_SIZE];
    if (!Usb_CopyMount(i, mount) || mount[0] == '\0') continue;
    const std::string_view m(mount);
    if (p.size() > m.size() && p.starts_with(m) && p[m.size()] == '/') return i;
  }
  return -1;
}

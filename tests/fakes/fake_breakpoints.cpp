// Recording fake of the breakpoints module: Break_Save is logged with the
// slot and the block's line, and the saved block is kept; the path rules are
// the module's own (they only read gProgramPath and the mount list).
#include <cstring>
#include <string_view>

#include "core/machine/machine_state.h"
#include "core/periph/usb_disk.h"
#include "interp/run/break_resume.h"
#include "interp/run/breakpoints.h"
#include "platform/fmt.h"
#include "tests/fakes/call_log.h"

BlockState gFakeBreakSaved{};

void Break_Save(const BlockState& state, int32_t slot) {
  gFakeBreakSaved = state;
  FakeCalls_Record("Break_Save", {static_cast<double>(slot), static_cast<double>(state.line)});
}

// Logged with its slot; answers its scripted result (0 when none).
int32_t Break_Resume(int32_t slot) {
  FakeCalls_Record("Break_Resume", {static_cast<double>(slot)});
  return FakeCalls_Result("Break_Resume");
}

// Logged with its slot; answers its scripted result (1, resumable, when none).
int32_t Break_Resumable(int32_t slot) {
  FakeCalls_Record("Break_Resumable", {static_cast<double>(slot)});
  return FakeCalls_Result("Break_Resumable", 1);
}

// The stored prefix only (raw: its layout has no padding on a little-endian
// host); no positions.
void Break_BuildRecord(const BlockState& state, BreakRecord& record) {
  record = BreakRecord{};
  std::memcpy(record.block.data(), &state, BLOCK_STATE_PREFIX_SIZE);
}

std::string Break_FilePath(int32_t slot) { return "/mnt/nand1-1/.break" + std::to_string(slot); }

// Logged with the slot; answer their scripts (0 when none).
int32_t Break_Exists(int32_t slot) {
  FakeCalls_Record("Break_Exists", {static_cast<double>(slot)});
  return FakeCalls_Result("Break_Exists");
}

int32_t Break_ReadRecord(int32_t slot, char (&path)[PATH_TEXT_SIZE], int32_t& line) {
  FakeCalls_Record("Break_ReadRecord", {static_cast<double>(slot)});
  path[0] = '\0';
  line = 0;
  return FakeCalls_Result("Break_ReadRecord");
}

int32_t GcProg_PathStorage() {
  if (std::strncmp(gProgramPath, "/udisk", 6) == 0) return 1;
  if (std::strncmp(gProgramPath, "/loc", 4) == 0) return 0;
  if (std::strncmp(gProgramPath, "/sha", 4) == 0) return 2;
  return 1;
}

void GcProg_StripMountDir(const char* path, char (&out)[PATH_TEXT_SIZE]) {
  const std::string_view p = path != nullptr ? std::string_view(path) : std::string_view();
  if (!p.starts_with("/udisk")) {
    Fmt_CopyTo(out, sizeof out, p);
    return;
  }
  const size_t slash = p.find('/', 1);
  Fmt_CopyTo(out, sizeof out, slash == std::string_view::npos ? std::string_view() : p.substr(slash + 1));
}

// Absolute names only (no mount search): logged.
int32_t GcProg_FindInSearchDirs(const char* name, char (&out)[PATH_TEXT_SIZE]) {
  FakeCalls_Record("GcProg_FindInSearchDirs");
  out[0] = '\0';
  if (name == nullptr || name[0] != '/') return 0;
  Fmt_CopyTo(out, sizeof out, name);
  return 1;
}

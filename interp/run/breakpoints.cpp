// Breakpoints and run resume: breakpoint records in ".break%d" files, the
// return move to an interrupted block in today's offsets, the restore of the
// interpreter state, and the storage rules of program paths.
#include "interp/run/breakpoints.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "core/machine/alarm.h"
#include "core/machine/eeprom.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "core/periph/usb_disk.h"
#include "interp/cutcomp/cutcomp.h"
#include "interp/exec/block_pipeline.h"
#include "interp/exec/executor.h"
#include "interp/exec/modal_groups.h"
#include "interp/exec/motion_prep.h"
#include "interp/exec/offsets.h"
#include "interp/parse/jumps_calls.h"
#include "interp/parse/parser.h"
#include "interp/parse/scanner.h"
#include "platform/convert.h"
#include "platform/files.h"
#include "platform/fmt.h"

namespace {

constexpr const char* BREAK_FILE_PREFIX = "/mnt/nand1-1/.break";

// Clamped because the result bounds loops that index arrays of AXIS_MAX elements; a count outside
// 0..AXIS_MAX must not reach them.
int AxisLimit() { return std::clamp(gAxisCount.load(std::memory_order_relaxed), 0, AXIS_MAX); }

size_t Ix(int a) { return static_cast<size_t>(a); }

// Text of a stored path field: up to its first NUL, at most 79 characters.
void TextFromField(const uint8_t* field, size_t size, char (&out)[PATH_TEXT_SIZE]) {
  size_t n = 0;
  while (n < size && n < PATH_TEXT_SIZE - 1 && field[n] != 0) {
    out[n] = static_cast<char>(field[n]);
    ++n;
  }
  out[n] = '\0';
}

void CopyProgramPath(char (&out)[PATH_TEXT_SIZE]) {
  Run_CopyProgramPath(out);
}

// Live offset tables from the parameters, axes below the axis count.
void ReloadOffsetTables(int n) {
  // The caller holds the offset tables' lock. Each work set takes five consecutive parameters, one
  // per axis, so set 2, axis 1 is read from PARAM_WORK_SETS + 11. Axes at or above n keep their
  // old table values.
  for (int a = 0; a < n; ++a) {
    for (int k = 0; k < WORK_SET_COUNT; ++k)
      gWorkOffsets[Ix(k)][Ix(a)] = Param_Get(PARAM_WORK_SETS + 5 * k + a);
    gLocalShift[Ix(a)] = Param_Get(PARAM_LOCAL_SHIFT + a);
    gToolOffset[Ix(a)] = Param_Get(PARAM_TOOL_OFFSET + a);
  }
  // Tool lengths and radii do not depend on the axis count. They must be fresh before
  // RestoreToolLength, which takes the length from gToolLengths.
  for (int j = 0; j < TOOL_TABLE_SIZE; ++j) {
    gToolLengths[Ix(j)] = Param_Get(PARAM_TOOL_LENGTHS + j);
    gToolRadii[Ix(j)] = Param_Get(PARAM_TOOL_RADII + j);
  }
}

// Group-8 code of the saved block into its tool length offset: 0, or 51.
int32_t RestoreToolLength(BlockState& state, int normalAxis) {
  // Cleared on every axis first, so that G49, a refused code or an H number outside the table
  // leaves no old length behind.
  state.toolLenOffset.fill(0.0);
  const int32_t code = state.prevG[G_GROUP_TOOL_LENGTH];
  if (code == 49) {
    gHNumber = 0;
    gBlockState.hNumber = 0;
    return 0;
  }
  // A saved -1 (no code in the group) passes the file check but is refused here.
  if (code != 43 && code != 44) return ERR_NOT_SUPPORTED;
  const double sign = code == 43 ? 1.0 : -1.0;
  const int32_t h = Conv_TruncI32(state.words[WORD_H]);
  gHNumber = h;
  // H numbers count from 1, the table from 0: G44 with H5 and a length of 12.5 reads
  // gToolLengths[4] and gives -12.5 on the normal axis. An H outside 1..TOOL_TABLE_SIZE is no
  // error: gHNumber keeps it as written, the block's number becomes 0 and the offset stays 0.
  if (h >= 1 && h <= TOOL_TABLE_SIZE) {
    gBlockState.hNumber = h;
    state.toolLenOffset[Ix(normalAxis)] = sign * gToolLengths[Ix(h - 1)];
  } else {
    gBlockState.hNumber = 0;
  }
  return 0;
}

// Work set of a group-12 code: G54..G59 -> 1..6, G92 -> 0, else -1.
int WorkSetOfCode(int32_t code) {
  if (code >= 54 && code <= 59) return code - 53;
  if (code == 92) return 0;
  return -1;
}

}  // namespace

std::string Break_FilePath(int32_t slot) { return BREAK_FILE_PREFIX + std::to_string(slot); }

// Returns an empty string for a sound file, otherwise a short text that names the first fault
// found. The size is tested first because the copy below reads BREAK_RECORD_SIZE bytes without a
// further check.
std::string Break_FileFault(const std::vector<uint8_t>& bytes) {
  if (bytes.size() != BREAK_FILE_SIZE && bytes.size() != BREAK_RECORD_SIZE + EEPROM_PATH_FIELD_SIZE)
    return Fmt_Checked("%d bytes", static_cast<int>(bytes.size()));
  BreakRecord record;
  std::memcpy(&record, bytes.data(), BREAK_RECORD_SIZE);
  BlockState s{};
  BlockState_DeserialisePrefix(record.block, s);
  // The modal codes are the record's markers: a code of the dialect or -1
  // in every group. A plane or tool-length code the resume cannot restore
  // is its own refusal (54, 51), not damage.
  for (int32_t g : s.prevG)
    if (g < -1 || g >= G_CODE_COUNT) return Fmt_Checked("G code %d", static_cast<int>(g));
  for (int32_t m : s.modalM)
    if (m < -1 || m >= M_CODE_COUNT) return Fmt_Checked("M code %d", static_cast<int>(m));
  if (s.line < 0 || s.offset < 0 || s.lineCount < 0) return "line or offset";
  // One NaN or infinity here would spread through the offsets into the pulse counts of the return
  // move.
  bool finite = std::isfinite(s.compRadius) && std::isfinite(s.spindleS);
  for (double v : s.words) finite = finite && std::isfinite(v);
  for (int a = 0; a < AXIS_MAX; ++a)
    finite = finite && std::isfinite(record.compOffset[Ix(a)]) && std::isfinite(record.programPos[Ix(a)]);
  if (!finite) return "not a number";
  const uint8_t* field = bytes.data() + BREAK_RECORD_SIZE;
  const size_t fieldSize = bytes.size() - BREAK_RECORD_SIZE;
  // The path must be closed by a NUL inside its field, with no control character before it. Bytes
  // from 0x80 up are accepted, and so is an empty path, which the later search then fails to find.
  size_t k = 0;
  while (k < fieldSize && field[k] >= 0x20 && field[k] != 0x7F) ++k;
  if (k == fieldSize || field[k] != 0) return "program path";
  return {};
}

// Returns 1 with record and path filled, or 0 with an empty path. fault is written only for a file
// that was read and found damaged, so a missing file leaves it empty and the caller can tell the
// two apart.
int32_t Break_ReadFile(int32_t slot, BreakRecord& record, char (&path)[PATH_TEXT_SIZE], std::string* fault) {
  path[0] = '\0';
  if (slot < 0) return 0;
  const std::string file = Break_FilePath(slot);
  std::vector<uint8_t> bytes;
  if (!File_ReadAll(file, bytes, BREAK_FILE_SIZE + 1)) return 0;
  if (std::string what = Break_FileFault(bytes); !what.empty()) {
    if (fault != nullptr) *fault = std::move(what);
    return 0;
  }
  std::memcpy(&record, bytes.data(), BREAK_RECORD_SIZE);
  TextFromField(bytes.data() + BREAK_RECORD_SIZE, bytes.size() - BREAK_RECORD_SIZE, path);
  return 1;
}

// order[0] and order[1] are the axes of the plane, order[2] is the axis normal to it, which takes
// the tool length. An unknown code leaves order untouched; Break_BuildRecord relies on that to
// keep its -1 entries.
int32_t Break_PlaneOrder(int32_t planeCode, std::array<int32_t, AXIS_MAX>& order) {
  switch (planeCode) {
    case 17: order = {0, 1, 2, 3, 4}; return 0;
    case 18: order = {0, 2, 1, 3, 4}; return 0;
    case 19: order = {1, 2, 0, 3, 4}; return 0;
    default: return ERR_BAD_PLANE;
  }
}

void Interp_BreakPositions(const BlockState& state, const std::array<int32_t, AXIS_MAX>& order,
                           AxisTable& programPos, AxisTable& compOffset) {
  // Splits a machine position into a program position and a compensation offset, so that the
  // offsets can be exchanged later. Machine 100 with work offset 30, tool length 10 and the others
  // 0 gives program position 60. Entries at or above the axis count are not written.
  const int n = AxisLimit();
  for (int a = 0; a < n; ++a) {
    const size_t i = Ix(a);
    compOffset[i] = a == order[0]   ? state.compPoint[0] - state.machinePos[i]
                    : a == order[1] ? state.compPoint[1] - state.machinePos[i]
                                    : 0.0;
    programPos[i] = state.machinePos[i] - state.workOffset[i] - state.toolOffset[i] - state.toolLenOffset[i] -
                    state.localShift[i];
  }
}

void Break_BuildRecord(const BlockState& state, BreakRecord& record) {
  record = BreakRecord{};
  BlockState_SerialisePrefix(state, record.block);
  std::array<int32_t, AXIS_MAX> order{-1, -1, -1, -1, -1};  // no plane: no compensation offset
  Break_PlaneOrder(state.prevG[G_GROUP_PLANE], order);
  Interp_BreakPositions(state, order, record.programPos, record.compOffset);
}

void Break_Save(const BlockState& state, int32_t slot) {
  // Set before the slot is looked at, so a negative slot still updates the stop line although it
  // writes no file.
  gStopLine = static_cast<uint32_t>(std::max(state.line, 0));
  BlockState s = state;
  // The record carries the tool parameter instead of the block's own T word, because Break_Resume
  // compares this word with the same parameter.
  s.words[WORD_T] = Param_Get(PARAM_TOOL);
  s.outputBits = gOutputWord.load();

  // The zero fill ends the path: the copy below leaves out the terminator, and Break_FileFault
  // refuses a field without one.
  std::array<uint8_t, BREAK_FILE_SIZE> file{};
  BreakRecord record;
  Break_BuildRecord(s, record);
  std::memcpy(file.data(), &record, BREAK_RECORD_SIZE);
  char program[PATH_TEXT_SIZE];
  char stored[PATH_TEXT_SIZE];
  CopyProgramPath(program);
  // Without its mount directory a USB path can be found again when the disk comes back under
  // another mount.
  GcProg_StripMountDir(program, stored);
  std::memcpy(file.data() + BREAK_RECORD_SIZE, stored, std::strlen(stored));
  if (slot < 0) return;
  // A failed write keeps the previous record whole; nobody is told.
  File_WriteWhole(Break_FilePath(slot), file.data(), file.size());
}

int32_t Break_ApproachPulses(BlockState& state, const std::array<int32_t, AXIS_MAX>& order,
                             const AxisTable& programPos, const AxisTable& compOffset,
                             std::array<int32_t, AXIS_MAX>& pulses) {
  const int n = AxisLimit();
  // The GUI's commit may select tool offsets meanwhile (no run is requested).
  const std::unique_lock tables = Offsets_LockTables();
  ReloadOffsetTables(n);
  const int normal = order[2] >= 0 && order[2] < AXIS_MAX ? order[2] : 2;
  // An error is kept and returned at the end, not at once: the state, the residuals and the pulses
  // are still filled in, so the caller must test the result before it moves anything.
  int32_t result = RestoreToolLength(state, normal);

  // Offsets changed since the break apply: the set the block used, as it is now.
  const int set = WorkSetOfCode(state.prevG[G_GROUP_WORK_SET]);
  if (set < 0) result = ERR_NOT_SUPPORTED;
  // With an unknown work set the block keeps its saved work offset, while the other offsets are
  // still renewed.
  for (int a = 0; a < n; ++a) {
    if (set >= 0) state.workOffset[Ix(a)] = gWorkOffsets[Ix(set)][Ix(a)];
    state.localShift[Ix(a)] = gLocalShift[Ix(a)];
    state.toolOffset[Ix(a)] = gToolOffset[Ix(a)];
  }

  const PlanPara& pp = PlanPara_Current();
  pulses.fill(0);
  for (int a = 0; a < n; ++a) {
    const size_t i = Ix(a);
    const double offsets = state.workOffset[i] + state.toolOffset[i] + state.toolLenOffset[i] + state.localShift[i];
    // Today's position in program coordinates, without compensation. The distance d therefore
    // leads to the compensated point: program position 60, offsets 42, machine position 110 and no
    // compensation give 60 - 68 = -8.
    const double current = Param_Get(PARAM_MACHINE_POS + a) - compOffset[i] - offsets;
    const double d = programPos[i] - current;
    const double ppu = pp.pulsesPerUnit[i];
    if (ppu > 0 && std::isfinite(ppu)) {
      // The part that whole pulses cannot express goes into gPlanResidual: 0.12345 at 1000 pulses
      // per unit is 123 pulses with 0.00045 left over. An axis without a usable scale gets no
      // pulses and no residual.
      pulses[i] = RoundHalfAwayI32(d * ppu);
      gPlanResidual[i] = d - pulses[i] / ppu;
    } else {
      gPlanResidual[i] = 0.0;
    }
    // The block's start is rebuilt with the new offsets; the compensated point of the two plane
    // axes follows from it by adding the saved compensation offset.
    state.machinePos[i] = programPos[i] + offsets;
    if (a == order[0]) state.compPoint[0] = state.machinePos[i] + compOffset[i];
    if (a == order[1]) state.compPoint[1] = state.machinePos[i] + compOffset[i];
  }
  return result;
}

int32_t Break_ApproachForBlock(BlockState& state, std::array<int32_t, AXIS_MAX>& pulses) {
  std::array<int32_t, AXIS_MAX> order{};
  if (Break_PlaneOrder(state.prevG[G_GROUP_PLANE], order) != 0) return ERR_BAD_PLANE;
  AxisTable programPos{};
  AxisTable compOffset{};
  // Must come before Break_ApproachPulses, which overwrites the offsets and positions in state
  // from which these values are taken.
  Interp_BreakPositions(state, order, programPos, compOffset);
  return Break_ApproachPulses(state, order, programPos, compOffset, pulses);
}

// Streaming thread while no program is parsed, holding the offset tables'
// lock; no allocation.
void Break_RestoreInterpreter(const BlockState& saved) {
  const int n = AxisLimit();
  gPassFlag = 1;
  // EndOfBlock advances the line counters only while this is 1.
  gCountDisplayLines = 1;
  gSelectedProg = saved.selectedProg;
  gCurrentProg = saved.currentProg;
  gRepeatLimit = saved.repeatLimit;
  gRepeatCount = saved.repeatCount;
  // Comes before the saved words and codes are stored, so that nothing it initialises can replace
  // them.
  Interp_InitModalGroupTables();
  gModalWords = saved.words;
  gBlockWordSet.fill(0);
  // The record holds only the codes before the block, which the parse of
  // the block itself sets again.
  gPrevModalG = saved.prevG;
  gModalG = saved.prevG;
  gModalM = saved.modalM;
  gBlockM.fill(-1);
  gCompPos = saved.compPoint;
  gCompDNumber = saved.compD;
  gCompRadius = saved.compRadius;
  gCompSide = saved.compSide;
  for (int a = 0; a < n; ++a) {
    gMachinePos[Ix(a)] = saved.machinePos[Ix(a)];
    gWorkOffset[Ix(a)] = saved.workOffset[Ix(a)];
    gToolLenOffset[Ix(a)] = saved.toolLenOffset[Ix(a)];
    gToolOffset[Ix(a)] = saved.toolOffset[Ix(a)];
    gLocalShift[Ix(a)] = saved.localShift[Ix(a)];
  }
  gDisplayLine = Conv_SatAddI32(saved.line, -1);
  gLineCount = Conv_SatAddI32(saved.lineCount, -1);
  gNextBlockOffset = saved.offset;
}

// Needs both a sound record and a program path that resolves; a damaged file counts as none, and
// its fault is not reported here.
int32_t Break_Exists(int32_t slot) {
  BreakRecord record;
  char stored[PATH_TEXT_SIZE];
  char found[PATH_TEXT_SIZE];
  if (Break_ReadFile(slot, record, stored) == 0) return 0;
  return GcProg_FindInSearchDirs(stored, found) != 0 ? 1 : 0;
}

int32_t Break_ReadRecord(int32_t slot, char (&path)[PATH_TEXT_SIZE], int32_t& line) {
  line = 0;
  BreakRecord record;
  if (Break_ReadFile(slot, record, path) == 0) return 0;
  BlockState state{};
  BlockState_DeserialisePrefix(record.block, state);
  line = state.line;
  return 1;
}

// ---- program paths -------------------------------------------------------------

int32_t GcProg_PathStorage() {
  char path[PATH_TEXT_SIZE];
  CopyProgramPath(path);
  // Only the beginning of the path is compared, and any path that matches none of the three, a
  // relative one included, counts as 1.
  if (std::strncmp(path, "/udisk", 6) == 0) return 1;
  if (std::strncmp(path, "/loc", 4) == 0) return 0;
  if (std::strncmp(path, "/sha", 4) == 0) return 2;
  return 1;
}

void GcProg_StripMountDir(const char* path, char (&out)[PATH_TEXT_SIZE]) {
  const std::string_view p = path != nullptr ? std::string_view(path) : std::string_view();
  if (!p.starts_with("/udisk")) {
    Fmt_CopyTo(out, sizeof out, p);
    return;
  }
  // The search starts behind the leading slash, so "/udisk1/parts/a.nc" becomes "parts/a.nc". A
  // bare "/udisk1" gives an empty text. Paths outside "/udisk" were copied unchanged above.
  const size_t slash = p.find('/', 1);
  Fmt_CopyTo(out, sizeof out, slash == std::string_view::npos ? std::string_view() : p.substr(slash + 1));
}

int32_t GcProg_FindInSearchDirs(const char* name, char (&out)[PATH_TEXT_SIZE]) {
  out[0] = '\0';
  const std::string_view n = name != nullptr ? std::string_view(name) : std::string_view();
  if (n.empty() || n.size() >= PATH_TEXT_SIZE) return 0;  // a cut name would name another file
  // An absolute path is taken as it stands, without testing that the file can be read.
  if (n.front() == '/') {
    Fmt_CopyTo(out, sizeof out, n);
    return 1;
  }
  const int count = std::clamp(gUsbCount.load(std::memory_order_acquire), 0, USB_MOUNT_MAX);
  // The first mount in index order that holds a readable file of this name wins. A joined path too
  // long for the buffer is passed over, not cut.
  for (int i = 0; i < count; ++i) {
    char mount[USB_MOUNT_TEXT_SIZE];
    if (!Usb_CopyMount(i, mount)) continue;
    std::string joined = std::string(mount) + "/" + std::string(n);
    if (joined.size() >= PATH_TEXT_SIZE || !File_CanRead(joined)) continue;
    Fmt_CopyTo(out, sizeof out, joined);
    return 1;
  }
  return 0;
}

// Breakpoints and run resume: the breakpoint records kept in the files
// "/mnt/nand1-1/.break%d" and the EEPROM, and resuming a run from one. Also
// the rules that relate a program path to its storage and USB mount.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/machine/error_codes.h"
#include "core/machine/machine_state.h"
#include "interp/exec/block_state.h"

// ---- BreakRecord: 360 bytes, little-endian, stored raw ------------------------
// The block's stored BlockState prefix, then per axis the compensation offset
// in the plane (compensated point minus machine position, 0 off the plane)
// and the program position at the block start. Entries of axes at or above
// gAxisCount carry no meaning.
struct BreakRecord {
  std::array<uint8_t, BLOCK_STATE_PREFIX_SIZE> block{};  // BlockState_SerialisePrefix
  AxisTable compOffset{};
  AxisTable programPos{};
};
static_assert(offsetof(BreakRecord, compOffset) == 280);
static_assert(offsetof(BreakRecord, programPos) == 320);
static_assert(sizeof(BreakRecord) == 360);

inline constexpr size_t BREAK_RECORD_SIZE = sizeof(BreakRecord);
// A breakpoint file is the record and an 80-byte path field (440 bytes); the
// power-fail file ".break0" carries the EEPROM's 40-byte field (400 bytes).
inline constexpr size_t BREAK_PATH_FIELD_SIZE = PATH_TEXT_SIZE;
inline constexpr size_t BREAK_FILE_SIZE = BREAK_RECORD_SIZE + BREAK_PATH_FIELD_SIZE;

inline constexpr int32_t BREAK_SLOT_POWER_FAIL = 0;
inline constexpr int32_t BREAK_SLOT_PAUSE = 1;

// "/mnt/nand1-1/.break<slot>".
std::string Break_FilePath(int32_t slot);

// Saves the block as breakpoint record of the slot (1 pause, 0 power fail,
// 2 and above the operator's), with the current tool in its T word and the
// real output word: the whole file is replaced (temporary file, rename,
// sync), so a failed write leaves the previous record. gStopLine := the
// block's line either way. Control loop, program-run and GUI threads;
// writes a file, allocates the path.
void Break_Save(const BlockState& state, int32_t slot);

// Builds the record of a block. Any thread; no allocation.
void Break_BuildRecord(const BlockState& state, BreakRecord& record);

// Axis order of a plane code (G17 X Y Z, G18 X Z Y, G19 Y Z X; axes 3 and 4
// keep their places): 0, or 54 for any other code (order untouched).
int32_t Break_PlaneOrder(int32_t planeCode, std::array<int32_t, AXIS_MAX>& order);

// Program position (machine position minus the four offsets) and plane
// compensation offset of the block, axes below gAxisCount.
void Interp_BreakPositions(const BlockState& state, const std::array<int32_t, AXIS_MAX>& order,
                           AxisTable& programPos, AxisTable& compOffset);

// The return move to the block's compensated start in today's offsets:
// reloads the offset tables from the parameters, sets the block's offsets,
// machine position and compensated point, and gives the pulses per axis from
// the machine position now (parameters 380+), carrying the sub-pulse part in
// gPlanResidual. 0, or 51 when the block's tool-length or work-set code
// cannot be restored (every step still runs). Streaming or program-run
// thread while no program is parsed; holds the offset tables' lock
// (Offsets_LockTables) throughout; no allocation.
int32_t Break_ApproachPulses(BlockState& state, const std::array<int32_t, AXIS_MAX>& order,
                             const AxisTable& programPos, const AxisTable& compOffset,
                             std::array<int32_t, AXIS_MAX>& pulses);

// Plane order, positions and approach in one call: 0, 51 or 54.
int32_t Break_ApproachForBlock(BlockState& state, std::array<int32_t, AXIS_MAX>& pulses);

// What is wrong with the bytes of a breakpoint file ("" when nothing): its
// size (400 or 440 bytes), the modal codes (G and M codes or -1), the
// counters (line, offset and line count not negative), the numbers (all
// finite) and the path field (printable text ending in a NUL). A resume
// from a torn or foreign file would move the machine to random numbers.
// Any thread; allocates the text.
std::string Break_FileFault(const std::vector<uint8_t>& bytes);

// The record and the stored program path of the slot's file: 1, or 0 when it
// is missing, no regular file, or damaged (Break_FileFault; what is wrong in
// fault when asked). Any thread; reads a file, allocates its buffer.
int32_t Break_ReadFile(int32_t slot, BreakRecord& record, char (&path)[PATH_TEXT_SIZE],
                       std::string* fault = nullptr);

// The interpreter state of a saved block (prepared by Break_ApproachPulses)
// as the resumed parse continues it: programs and repeat counters, modal
// codes and words, compensation, the live position and offset tables (axes
// below gAxisCount) and the scanner's line and offset. Streaming thread
// while no program is parsed; the caller holds the offset tables' lock
// (Offsets_LockTables) and requests the resumed run before releasing it;
// no allocation.
void Break_RestoreInterpreter(const BlockState& saved);

// 1 when the slot's file holds a record and its program path is found
// (GcProg_FindInSearchDirs), else 0. GUI thread; reads files.
int32_t Break_Exists(int32_t slot);

// 1 with the stored program path and the record's line when the slot's file
// holds a record, else 0 (path "" and line 0). GUI thread; reads a file.
int32_t Break_ReadRecord(int32_t slot, char (&path)[PATH_TEXT_SIZE], int32_t& line);

// Storage of gProgramPath: 1 when it begins with "/udisk", 0 with "/loc", 2
// with "/sha", else 1. Control loop, USB check and key commands; never
// blocks, no allocation.
int32_t GcProg_PathStorage();

// The path below its USB mount directory: "/udisk-sda1/jobs/a.nc" gives
// "jobs/a.nc", "/udisk-sda1" gives ""; any other path is copied unchanged.
// Any thread; no allocation.
void GcProg_StripMountDir(const char* path, char (&out)[PATH_TEXT_SIZE]);

// A name beginning with "/" is copied (1). Otherwise "<mount>/<name>" of the
// USB mount directories in mount order until one is a regular file that
// opens (1); 0 when none is (out ""), or the name is empty or the joined path
// would not fit. Any thread (the streaming thread at a resume); takes the
// mount list lock briefly, reads the file system, allocates the joined path.
int32_t GcProg_FindInSearchDirs(const char* name, char (&out)[PATH_TEXT_SIZE]);

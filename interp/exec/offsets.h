// Work and tool offsets: live copies of the offset parameters (seven work
// sets, local shift, tool offset, tool length offset, tool lengths and
// radii) and the tool-table selection. Coordinate file entries are written
// by Param_SaveOne (300..344), the one in-place writer of that file.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include "core/machine/param_table.h"
#include "interp/exec/block_state.h"

inline constexpr int WORK_SET_COUNT = 7;  // set 0 = G92, 1..6 = G54..G59
inline constexpr int TOOL_TABLE_SIZE = 16;  // H1..H16, D1..D16
inline constexpr int TOOL_TABLE_ROWS = 20;  // tools per parameter tool table

// Live tables. Written on the program-run thread; the GUI thread never
// writes them while a run is requested (see Offsets_SelectToolOffsets). While
// none is, the GUI's selection writes them under the tables' lock, and so
// does every other thread that reaches them then (a resume on the streaming
// thread): see Offsets_LockTables.
extern std::array<AxisTable, WORK_SET_COUNT> gWorkOffsets;
extern AxisTable gWorkOffset;     // active set, chosen by group 12
extern AxisTable gLocalShift;     // G52
extern AxisTable gToolOffset;
extern AxisTable gToolLenOffset;  // on the axis normal to the plane
extern std::array<double, TOOL_TABLE_SIZE> gToolLengths;
extern std::array<double, TOOL_TABLE_SIZE> gToolRadii;

// An axis takes part in offsets and positions when it is below the axis
// count, enabled, and not the spindle axis while parameter 79 = 1.
bool Interp_AxisTakesPart(int32_t a);
// The same for all axes at once: bit a set when axis a takes part. A block's
// position steps ask once instead of once per axis.
uint32_t Interp_AxesTakingPart();
inline bool Interp_InAxisMask(uint32_t mask, int32_t a) { return a >= 0 && a < 32 && ((mask >> a) & 1u) != 0; }

// Reloads machine position, work sets, local shift, tool offset and the
// tool tables from the parameters (axes that take part only); selectSet1
// also makes G54 the active set.
void Offsets_LoadFromParams(int32_t selectSet1);

// Copies the current tool's table entries into parameters 340..344 (mode 0)
// or work set 1 (mode 1) and into the live tables. Called on the program-run
// thread (tool writes from programs) and on the GUI thread (load, commit).
// A call from another thread while a run is requested does not touch the
// live tables the run is using: it is applied by the run thread at its next
// captured block. Returns 0 when applied now, 1 when deferred.
int32_t Offsets_SelectToolOffsets();

// Run thread: applies a reselection deferred by the GUI thread, if any.
void Offsets_ApplyDeferred();

// The tables' lock, which the loaders and the selection take themselves (the
// selection looks at the run request under it): a caller outside this module
// holds it while it reloads, reads or restores the live tables with no run
// requested, and a resume requests its run before releasing it, so that the
// run thread may then use the tables without it. Held for table copies
// only, never across a wait or a move. Any thread; blocks briefly; no
// allocation.
std::unique_lock<std::mutex> Offsets_LockTables();

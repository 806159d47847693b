// The production screen's work list: the programs to run one after another,
// each a given number of times, its two list files and the sequencer the
// control loop asks for the next program after each run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/control/control_loop.h"  // WORKLIST_PATH_BUFFER_SIZE

// One row, the same in memory and in both list files (little-endian).
inline constexpr size_t WORKLIST_PATH_SIZE = 80;
struct WorkListRow {
  int32_t state;                  // 0 waiting, 1 being run
  char path[WORKLIST_PATH_SIZE];  // program path, terminated; empty = free row
  int32_t target;                 // runs wanted; 0 skips the row
  int32_t done;                   // runs finished in this pass
  uint8_t unused[80];             // 0 in rows made here
  int32_t workSet;                // shown as "G%d" of workSet + 54
};
static_assert(sizeof(WorkListRow) == 176);
static_assert(offsetof(WorkListRow, path) == 4 && offsetof(WorkListRow, target) == 84 &&
              offsetof(WorkListRow, done) == 88 && offsetof(WorkListRow, unused) == 92 &&
              offsetof(WorkListRow, workSet) == 172);

inline constexpr int WORKLIST_ROWS = 50;
using WorkListTable = std::array<WorkListRow, WORKLIST_ROWS>;
static_assert(sizeof(WorkListTable) == 8800);  // a list file

inline constexpr const char* WORKLIST_FILE = "/mnt/nand1-1/listworking";
inline constexpr const char* WORKLIST_NUMBERED_FILE = "/local/listworking%d";
inline constexpr int WORKLIST_NUMBER_MAX = 999;

// The list, its rows in use and the row being run are the work list's own
// record (work_list.cpp), under its mutex. ResetState empties it (as at
// start-up before the list file is read); Row reads row r (an empty row for
// r outside 0..49); SetRow and SetCurrent put the list into a given case
// (the tests). Any thread.
void WorkList_ResetState();
WorkListRow WorkList_Row(int r);
void WorkList_SetRow(int r, const WorkListRow& row);
void WorkList_SetCurrent(int r);
// Rows in use, as the page fill counted them.
int WorkList_Rows();

// ---- Codec of the list files.
// The table a file image holds: whole rows only (at most 50), each path
// ended at its last byte; rows the image lacks are empty.
WorkListTable WorkList_Decode(const uint8_t* data, size_t size);
// The 8800-byte image of a table.
std::vector<uint8_t> WorkList_Encode(const WorkListTable& table);

// Start-up read of the current list: its rows with every state and done
// count 0 (a pass never survives a restart); an empty list when the file is
// missing. GUI thread, before the main loop.
void WorkList_LoadCurrent();

// Copies the path of the program to run next into path
// (WORKLIST_PATH_BUFFER_SIZE bytes, terminated) and returns 1, or returns 0
// when the list is finished. mode 0 starts at the selected row with the done
// counts reset (GUI thread); mode 1, after a finished run, counts it for the
// current row and moves on once its target is reached (control loop: takes
// the work-list mutex briefly and posts the view's update to the GUI thread,
// never blocks on the kit; no allocation).
int WorkList_Next(char* path, int mode);

// Compacts, saves and shows the list. GUI thread.
void WorkList_Fill();
// Work-list softkey with its cell index. GUI thread.
void WorkList_Command(int index);
// Text-input callbacks of the count, load and save-as commands. GUI thread.
void WorkList_EditCountCb(int ok, const char* text, int = 0);
void WorkList_LoadCb(int ok, const char* text, int = 0);
void WorkList_SaveAsCb(int ok, const char* text, int = 0);
// Appends the program (a local target path) to the list; 1 when appended, 0
// when the list refuses it (full, empty path, or a path the row cannot hold
// whole). GUI thread.
int WorkList_Append(const char* path);

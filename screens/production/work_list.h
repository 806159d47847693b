// The production screen's work list: the programs to run one after another,
// each a given number of times.
#pragma once

#include <cstddef>

// Bytes a caller gives WorkList_Next: more than a program path holds, so that
// a row's path too long for gProgramPath arrives whole and is refused rather
// than cut into another file's name.
inline constexpr size_t WORKLIST_PATH_BUFFER_SIZE = 256;

// Copies the path of the program to run next into path
// (WORKLIST_PATH_BUFFER_SIZE bytes, terminated) and returns 1, or returns 0
// when the list is finished. mode 0 starts at the selected row with the done counts reset; mode 1, after a finished
// run, counts it for the current row and moves on once its target is
// reached. GUI thread (mode 0) and control loop at the end of a run (mode 1).
int WorkList_Next(char* path, int mode);

// Work-list softkey with its cell index. GUI thread.
void WorkList_Command(int index);
// Appends the program (a local target path) to the list; 1 when appended, 0
// when the list refuses it. GUI thread.
int WorkList_Append(const char* path);

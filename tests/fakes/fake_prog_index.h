// Recording fake of the program index (fake_prog_index.cpp).
#pragma once
#include <map>
#include <set>
#include <vector>

// Programs that count as indexed; GcProg_SetLocals writes only theirs.
extern std::set<int> gFakeIndexedPrograms;
// Locals written per program (a missing entry reads as never written).
extern std::map<int, std::vector<double>> gFakeLocals;

// Saved caller per program (index pass: the enclosing program); missing = -1.
// GcProg_AddProgram, GcProg_AddLabel and GcProg_SetLocal mark their program as
// indexed; GcProg_PushFrame stores the caller of an indexed program.
extern std::map<int, int> gFakeCallers;

// Program numbers GcProg_IsLibrary reports as library programs.
extern std::set<int> gFakeLibraryPrograms;

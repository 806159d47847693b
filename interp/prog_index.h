// Program index: the programs of the scanned files (O/% headers), their
// sequence-number and loop labels with file offsets and lines, each program's
// local variables #0..#49 and the call frame saved when it is called.
#pragma once

#include <cstdint>

struct ProgRecord;

// Record of p, created (offset, line, path, no caller, locals 0.0) when
// absent; an existing record is returned unchanged.
ProgRecord* GcProg_AddProgram(int p, int offset, int line, const char* path);
// Makes sure p has a record (headerOffset, line, path), then appends label n
// at offset and line; no check for duplicates.
void GcProg_AddLabel(int p, int n, int headerOffset, int offset, int line, const char* path);
// Stores a call frame in p's record (modalG, modalWords, callerFile only when
// given). 1, or 0 when p is not indexed. The index pass records only the
// enclosing program as caller.
int GcProg_PushFrame(int p, int caller, int repLimit, int repCount, int retOffset, const int32_t* modalG,
                     const double* modalWords, int callerLine, const char* callerFile);
// Saved caller of p, -1 when p is not indexed or has none.
int GcProg_Caller(int p);

// Locals #0..#49 of program p: 0.0 when p is not indexed or n > 49; SetLocal
// creates the record (offset 0, line 0, gLexFilePath) when absent.
double GcProg_GetLocal(int p, int n);
void GcProg_SetLocal(int p, int n, double v);

// Locals n .. n + k - 1 of p := values, only when p is indexed, n >= 0 and
// n + k <= 50; otherwise nothing (no record is created).
void GcProg_SetLocals(int p, int n, const double* values, int k);

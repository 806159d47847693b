// Program index: the programs of the scanned files (O/% headers), their
// sequence-number and loop labels with file offsets and lines, each program's
// local variables #0..#49 and the call frame saved when it is called.
//
// Threads: the main thread fills it at start-up (library files); afterwards
// only the program-run thread changes it (index passes, a library changed on
// disk indexed anew at a run's start, locals, frames). The
// GUI thread asks only GcProg_IsLibrary, which reads the library numbers
// published by GcProg_IndexLibraries, never the list. Unless a comment says
// otherwise, a function below is called from the program-run thread (the main
// thread at start-up), never blocks, and allocates only where it says so.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interp/exec/block_state.h"

inline constexpr int PROG_LOCAL_COUNT = 50;  // #0..#49
// Target-path prefix of library program files: "/mnt/nand1-1/slib...".
inline constexpr const char* PROG_LIBRARY_DIR = "/mnt/nand1-1";
inline constexpr const char* PROG_LIBRARY_PREFIX = "/mnt/nand1-1/slib";
// Loop pseudo labels: DO n -> (n + 50000) * 2 = 100000 + 2n at the WHILE
// block, END n -> 100001 + 2n at the block after the END. They share the
// number space with sequence numbers: N100000..N101999 would collide.
inline constexpr int PROG_LOOP_LABEL_FIRST = 100000;
// The label dump, relative: the controller runs in "/mnt/nand1-1".
inline constexpr const char* PROG_DUMP_FILE = "jl.txt";
// Library files are named "slib..." in the library folder.
inline constexpr const char* PROG_LIBRARY_NAME_PREFIX = "slib";
// The most programs the library may hold. A file that would take it past
// the limit is left out whole (and named); the files after it are still
// indexed when they fit. 100,000 programs index in well under a second
// (bench/library_bench) and keep about 15 MB of records.
inline constexpr int32_t PROG_LIBRARY_PROGRAM_LIMIT = 100000;

struct LabelEntry {
  LabelEntry* next = nullptr;
  int32_t number = 0;  // sequence number N, or a loop pseudo label
  int32_t offset = 0;  // file offset of the block
  int32_t line = 0;    // display line of the block
};

// What calls and local assignments leave in a record: made at the first one
// (a library's programs are mostly never called, and these 600 bytes made a
// record of 20,000 library programs cost 14 MB). Absent, every value reads 0.
struct ProgSaved {
  std::array<double, PROG_LOCAL_COUNT> locals{};
  uint64_t localsSet = 0;  // bit n: local n was ever given a value (assignment, argument, packing)
  std::array<int32_t, MODAL_G_GROUPS> savedG{};  // groups 1..12 saved
  std::array<double, WORD_COUNT> savedW{};       // caller's gModalWords
};

// One record per program number, in creation order. Paths are kept whole
// (any length); a null path reads as "". Records and labels are owned by the
// list that holds them and freed by the GcProg_* list operations only.
struct ProgRecord {
  ProgRecord* next = nullptr;
  LabelEntry* firstLabel = nullptr;
  LabelEntry* lastLabel = nullptr;
  // Labels that the record's own file declared (library records: set when the
  // library pass ends); GcProg_ResetTable trims a kept record back to them.
  int32_t ownLabels = 0;
  int32_t caller = -1;      // execute pass: calling program; index pass: enclosing one
  int32_t repLimit = 0;     // caller's repeat limit at the call
  int32_t repCount = 0;     // caller's repeat count at the call
  int32_t retOffset = 0;    // file offset where the caller continues
  int32_t callerLine = 0;   // caller's display line at the call
  int32_t callerBlock = -1;  // file offset of the calling block (in callerFile), -1 unknown
  std::unique_ptr<ProgSaved> saved;              // locals and the caller's modal state; null: all 0
  std::unique_ptr<char[]> callerFile;            // file of the caller
    int32_t flag = 0;         // marker word; nothing sets it, so 0
  bool bareCall = false;    // entered by M98/G65 without argument words
  int32_t number = 0;       // O/% number; 0: library text before its first header
  int32_t offset = 0;       // file offset of the header block (or first block)
  int32_t line = 0;         // display line of that block
  std::unique_ptr<char[]> path;  // target path of the file holding the program
};

// The records in creation order, and a table from each number to its record
// so that a lookup costs no walk (an index pass looks its program up at every
// block: over a library of 20,000 programs a start-up took minutes). A list
// never holds two records of one number. Move-only.
struct ProgList {
  ProgRecord* head = nullptr;
  ProgRecord* tail = nullptr;
  int32_t count = 0;
  // Open addressing with linear probing, at most half full; null slots free.
  std::unique_ptr<ProgRecord*[]> slots;
  size_t capacity = 0;  // a power of two, or 0
};

extern ProgList gProgList;      // the index
extern ProgList gProgSnapshot;  // deep copy kept by GcProg_SaveSnapshot

// ---- records and labels (lookups take the first match from the head) --------

// Record of p, created and appended when absent (offset, line, path, caller
// -1, no labels, locals 0.0); an existing record is returned unchanged.
// Allocates; on failure reports error 8, ends the running pass and returns
// null.
ProgRecord* GcProg_AddProgram(int p, int offset, int line, const char* path);
// GcProg_AddProgram(p, offset, line, path) (a program first met at a label
// starts at the label's block), then appends label n at offset and line; no
// check for duplicates. Allocates (failure as above).
void GcProg_AddLabel(int p, int n, int offset, int line, const char* path);
ProgRecord* GcProg_Find(int p);
LabelEntry* GcProg_FindLabel(int p, int n);   // null also when p is unknown
int GcProg_LabelOffset(int p, int n);         // -1 when not in the index
int GcProg_LabelLine(int p, int n);           // -1 when not in the index
// Copies p's path into *path (when given) and returns the header offset; -1
// when p is unknown (*path untouched). Allocates the copy.
int GcProg_HeaderOffset(int p, std::string* path);
int GcProg_HeaderLine(int p);                 // -1 when p is unknown
// 1 when p is a program of a library file, else 0. Any thread (the parameter
// screens ask on the GUI thread): reads the numbers GcProg_IndexLibraries
// published, under a short lock; never allocates.
int GcProg_IsLibrary(int p);
// True when a target path names a library file ("/mnt/nand1-1/slib...").
bool GcProg_IsLibraryPath(const char* path);

// ---- locals #0..#49 ----------------------------------------------------------

// Local n of p; 0.0 when p is unknown or n is outside 0..49.
double GcProg_GetLocal(int p, int n);
// Record of p (created with offset 0, line 0, gLexFilePath when absent;
// allocation failure as GcProg_AddProgram), then local n := v for n in 0..49.
void GcProg_SetLocal(int p, int n, double v);
// Locals n .. n + k - 1 of p := values, only when p is known, n >= 0, k >= 0
// and n + k <= 50; otherwise nothing (no record is created).
void GcProg_SetLocals(int p, int n, const double* values, int k);

// ---- call frames --------------------------------------------------------------

// Stores a call frame in p's record: caller, repLimit, repCount, retOffset,
// callerLine always; savedG[1..12] from modalG (MODAL_G_GROUPS entries), all
// savedW from modalWords (WORD_COUNT entries) and callerFile only when given
// (non-null). 1, or 0 when p is unknown. Allocates the callerFile copy
// unless the record holds that text already; when the allocation fails the
// frame keeps no caller file (error 8 reported).
int GcProg_PushFrame(int p, int caller, int repLimit, int repCount, int retOffset, const int32_t* modalG,
                     const double* modalWords, int callerLine, const char* callerFile);
int GcProg_Caller(int p);              // saved field, -1 when p is unknown
int GcProg_CallerRepeatLimit(int p);   // saved field, -1 when p is unknown
int GcProg_CallerRepeatCount(int p);   // saved field, -1 when p is unknown
int GcProg_CallerLine(int p);          // saved field, -1 when p is unknown
// The file offset of the block that called p (in its caller file): stored
// by the call after the frame (1, or 0 when p is unknown), -1 when p is
// unknown or no call stored it.
int GcProg_SetCallerBlock(int p, int offset);
int GcProg_CallerBlock(int p);
// Marks how p was entered: by a call statement without argument words
// (true) or otherwise (false: with arguments, or by a code's own call).
void GcProg_SetBareCall(int p, bool bare);
// True when p was entered by a call without arguments and its local n
// (1..49) was never given a value: a subprogram reading its caller's
// locals as a Fanuc M98 subprogram does reads nothing here.
bool GcProg_LocalUnsetInBareCall(int p, int n);
// A read of local n (0..49) of p in one look at its record: false when
// GcProg_LocalUnsetInBareCall refuses it, else true with GcProg_GetLocal's
// value in *value (0.0 when refused).
bool GcProg_ReadLocal(int p, int n, double* value);
// Copies callerFile into *callerFile (when given; "" when none was saved)
// and returns retOffset; -1 when p is unknown. Allocates the copy.
int GcProg_ReturnOffset(int p, std::string* callerFile);
// modalG[g] := savedG[g] for g in 1..12 except 7 (cutter compensation keeps
// its current value); group 0 untouched. 1, or -1 when p is unknown.
int GcProg_RestoreModalG(int p, std::array<int32_t, MODAL_G_GROUPS>& modalG);
// All WORD_COUNT saved word values back. 1, or -1 when p is unknown.
int GcProg_RestoreModalWords(int p, std::array<double, WORD_COUNT>& modalWords);

// ---- list operations ------------------------------------------------------------

// Frees (with their labels) every record that is not a library program with
// flag 0; the kept records stay in order and are trimmed back to their own
// labels (those a run file appended go).
void GcProg_ResetTable();
void GcProg_Clear();              // frees the whole index
void GcProg_RemoveProgram(int p); // unlinks and frees the first record of p
void GcProg_FreeLabels(LabelEntry* first);
void GcProg_FreeList(ProgList& list);
// Deep copies. Allocate; 1 done, 0 on allocation failure (error 8 reported,
// the target list then holds what was copied so far).
int GcProg_SaveSnapshot();        // GcProg_ClearSnapshot, then index -> snapshot
int GcProg_RestoreSnapshot();     // GcProg_Clear, then snapshot -> index
void GcProg_ClearSnapshot();

// Marker word (nothing in the system sets it).
ProgRecord* GcProg_FindFlagged();   // first record with flag 1, or null
int GcProg_FlaggedNumber();         // its number, 0 when none
int GcProg_SetFlag(int p);          // moves the flag to p; 1, or -1 when p is unknown
int GcProg_IsFlagged(int p);        // p's flag, 0 when p is unknown

// Writes PROG_DUMP_FILE ("w", in the working folder): per record
// "\n%s[%dblock:filepos:%ld:lineno:%d]\n" (path, number, offset, line) and a
// line of a tab and the first word (at most 79 characters) at the header
// offset of its file; per label "\t%dcode:filepos:%ld:lineno:%d\n" and a line
// of two tabs and the word at the label's offset. 1 written; 0 when the dump
// cannot be created or a program file cannot be opened (the dump then ends
// there). Blocks on file I/O.
int GcProg_DumpTable();

// ---- index passes (block on file reads, allocate records and labels) -----------

// What the library pass found wrong; the start-up names each in a ring line.
// A file with any fault but a duplicate program is left out whole: its
// programs are missing and every other file's are indexed as if it were
// absent.
enum class LibraryFault {
  NotAFile,     // a link, FIFO, device or socket under a library name (text: which)
  PathTooLong,  // its path passes the scanner's 79 characters
  Unreadable,   // cannot be opened or read (text: why)
  Empty,        // no byte at all
  Damaged,      // the index pass's first error: code, line, text of the line (raw bytes)
  Unclosed,     // program `number` (header at `line`) has no M99 before the file ends
  Reopened,     // program `number` (header at `line`) opened again at `otherLine` before its M99
  NoProgram,    // read whole without an error, but holds no program
  TooMany,      // would take the library past PROG_LIBRARY_PROGRAM_LIMIT (number: its programs)
  Duplicate,    // program `number` at `line` is not used: `other` holds it at `otherLine`
};
struct LibraryProblem {
  LibraryFault fault = LibraryFault::Damaged;
  std::string file;   // its name in the library folder
  int code = 0;       // Damaged: the error number
  int line = 0;       // from 1: the error's line, or the program's header line
  std::string text;   // Damaged: the line as read, cut to 79 bytes; NotAFile, Unreadable: why
  int number = 0;     // Unclosed, Reopened, Duplicate: the program; TooMany: the file's programs
  std::string other;  // Duplicate: the file whose program runs (may be this one)
  int otherLine = 0;  // Duplicate: its header line, from 1; Reopened: the second header's line
};

// Rebuilds the library: every earlier library record goes, then each file
// of "/mnt/nand1-1" whose name begins with "slib" is indexed on its own, in
// the byte order of the names, and its programs join the index only when
// the whole file was read without an error and every program it opens is
// closed by M99. A program number is taken from the first file that holds
// it (and within a file from its first header); later ones never run. The
// library program numbers are then published for GcProg_IsLibrary. Each
// fault is added to *problems when given. Start-up, main thread, before the
// run thread starts; afterwards GcProg_FollowLibrary on the program-run
// thread at a run's start. Errors of its passes are not raised as alarms,
// and a stop standing does not cut them short. Returns the number of files
// indexed.
int GcProg_IndexLibraries(std::vector<LibraryProblem>* problems = nullptr);
// Tests: the program limit in place of PROG_LIBRARY_PROGRAM_LIMIT (0: that).
void GcProg_SetLibraryLimitForTest(int32_t limit);
// The library follows its files. The index holds positions in the version of
// each file its library pass read (its stamp, and the generation of its kept
// text). At a run's start (program-run thread, before the run file's index
// pass: a library program wins over the run file's), a file added, removed,
// changed on disk or read anew by a call since (a kept text that differed)
// has the library indexed anew by GcProg_IndexLibraries; true then. Costs a
// look at the folder and a stat per library file; reads nothing when
// nothing changed.
bool GcProg_FollowLibrary();
// Where a re-index at a run's start names what it found wrong (the
// start-up's ring lines); none: not named. Set once at start-up.
void GcProg_SetLibraryReport(void (*report)(const LibraryProblem& problem));
// The execute pass opened the run file, or a call, return or repeat entered
// the file path: true when the scanner's input is the version the index was
// made of. A library file's kept text compares its generation (a run keeps
// the text its first call read); a stream (a long library file, the run
// file indexed by this run's GcProg_IndexFile) is watched from here on
// (GcLex_WatchInput with tripped), so a file changed in the middle of a run
// reads as ended. True for any other path.
bool GcProg_TextHolds(const char* path, void (*tripped)() = nullptr);
// The run's end: the run file's version from its index pass holds no more
// (the next run without an index pass does not watch it).
void GcProg_ForgetRunFileVersion();
// "O<program> of <file name>", the text of the alarm of a file changed
// under the run.
std::string GcProg_ChangeDetail(int program, const char* path);
// Index pass, at a header "O n": the program its text belongs to. n, except
// in a library pass where the file already opened n: that second program is
// noted as a duplicate and its text goes to a scratch record that the pass
// drops. A header of a number still open there (the program the pass is in
// or one enclosing it) is noted too: its text would run as part of the open
// program, so the file is left out (LibraryFault::Reopened).
int GcProg_HeaderProgram(int n, int line);
// Index pass of a run file: GcProg_FollowLibrary, GcProg_ResetTable, then
// its programs and labels.
// gCurrentProg is left to the caller (the start program owns the text before
// the first header). 1 done, 0 when the file cannot be opened.
int GcProg_IndexFile(const char* path);

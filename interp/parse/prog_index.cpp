// Program index: the record store behind jumps, loops and calls (programs,
// labels, locals, call frames, snapshot), its label dump, and the two index
// passes that fill it through the parser (library files once at start-up,
// the run file before each run).
//
// Records and labels are singly linked lists allocated with nothrow new: an
// allocation that fails is error 8 and ends the running pass instead of
// ending the process.
#include "core/machine/error_codes.h"
#include "interp/exec/error_report.h"
#include "interp/parse/prog_index.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/machine/machine_state.h"
#include "interp/exec/error_report.h"
#include "interp/exec/executor.h"
#include "interp/parse/kept_texts.h"
#include "interp/parse/parser.h"
#include "interp/parse/scanner.h"
#include "platform/files.h"
#include "platform/paths.h"

ProgList gProgList;
ProgList gProgSnapshot;

namespace {

constexpr size_t DUMP_WORD_MAX = 79;

// Library program numbers, published whole by GcProg_IndexLibraries. The GUI
// thread reads them under this lock instead of walking the list, which the
// run thread changes (and frees) without one.
std::mutex sLibraryMutex;
std::vector<int32_t> sLibraryNumbers;  // sorted

// The running pass cannot go on without memory: report it like the parser
// reports its own errors and move the scanner to the end of its input, so
// the parse ends at the next token.
void FailOutOfMemory() {
  Interp_ReportError(ERR_NO_ROOM, GcLex_BlockStartLine(), GcLex_BlockStartOffset(), gLexFilePath);
  GcLex_Seek(-1);
  GcLex_Reset();
}

// Whole copy of a text; null for a null text, and ok := false when the
// memory is not there.
std::unique_ptr<char[]> CopyText(const char* text, bool& ok) {
  ok = true;
  if (text == nullptr) return nullptr;
  size_t n = std::strlen(text);
  std::unique_ptr<char[]> copy(new (std::nothrow) char[n + 1]);
  if (!copy) {
    ok = false;
    return nullptr;
  }
  std::memcpy(copy.get(), text, n + 1);
  return copy;
}

const char* TextOf(const std::unique_ptr<char[]>& text) { return text ? text.get() : ""; }

// ---- the number table --------------------------------------------------------------

size_t SlotOf(int32_t number, size_t capacity) {
  return (static_cast<uint32_t>(number) * 2654435761u) & (capacity - 1);  // Knuth's multiplicative hash
}

// The record of number in the list's table, or null.
ProgRecord* TableFind(const ProgList& list, int32_t number) {
  if (list.capacity == 0) return nullptr;
  for (size_t i = SlotOf(number, list.capacity);; i = (i + 1) & (list.capacity - 1)) {
    ProgRecord* r = list.slots[i];
    if (r == nullptr || r->number == number) return r;
  }
}

void TablePut(ProgList& list, ProgRecord* r) {
  size_t i = SlotOf(r->number, list.capacity);
  while (list.slots[i] != nullptr) i = (i + 1) & (list.capacity - 1);
  list.slots[i] = r;
}

// Every record of the list into its table again, which keeps its size (after
// records left the list: no allocation).
void TableRebuild(ProgList& list) {
  if (list.capacity == 0) return;
  std::fill(list.slots.get(), list.slots.get() + list.capacity, nullptr);
  for (ProgRecord* r = list.head; r != nullptr; r = r->next) {
    if (TableFind(list, r->number) == nullptr) TablePut(list, r);
  }
}

// Room in the table for one more record; false when the memory is not there.
bool TableReserve(ProgList& list) {
  const size_t needed = static_cast<size_t>(list.count) + 1;
  if (needed * 2 <= list.capacity) return true;
  size_t capacity = list.capacity == 0 ? 64 : list.capacity;
  while (needed * 2 > capacity) capacity *= 2;
  std::unique_ptr<ProgRecord*[]> slots(new (std::nothrow) ProgRecord*[capacity]);
  if (!slots) return false;
  list.slots = std::move(slots);
  list.capacity = capacity;
  TableRebuild(list);
  return true;
}

// Appends a record of a number the list does not hold yet; false (nothing
// changed) when the table cannot grow.
bool Append(ProgList& list, ProgRecord* r) {
  if (!TableReserve(list)) return false;
  r->next = nullptr;
  if (list.tail != nullptr) {
    list.tail->next = r;
  } else {
    list.head = r;
  }
  list.tail = r;
  ++list.count;
  TablePut(list, r);
  return true;
}

void FreeRecord(ProgRecord* r) {
  GcProg_FreeLabels(r->firstLabel);
  delete r;
}

// The record's saved state, made at its first use; null when the memory is
// not there (error 8 reported, the pass ended).
ProgSaved* SavedOf(ProgRecord& r) {
  if (!r.saved) {
    r.saved.reset(new (std::nothrow) ProgSaved);
    if (!r.saved) FailOutOfMemory();
  }
  return r.saved.get();
}

// Frees the labels after the first keep ones.
void TrimLabels(ProgRecord& r, int32_t keep) {
  if (keep <= 0) {
    GcProg_FreeLabels(r.firstLabel);
    r.firstLabel = r.lastLabel = nullptr;
    return;
  }
  LabelEntry* last = r.firstLabel;
  for (int32_t i = 1; i < keep && last != nullptr; ++i) last = last->next;
  if (last == nullptr) return;  // fewer labels than kept
  GcProg_FreeLabels(last->next);
  last->next = nullptr;
  r.lastLabel = last;
}

int32_t CountLabels(const ProgRecord& r) {
  int32_t n = 0;
  for (const LabelEntry* l = r.firstLabel; l != nullptr; l = l->next) ++n;
  return n;
}

// Deep copy of one record (labels included) appended to the list; false when
// memory runs out (nothing half-linked is left behind).
bool CopyRecord(const ProgRecord& from, ProgList& to) {
  std::unique_ptr<ProgRecord> r(new (std::nothrow) ProgRecord);
  if (!r) return false;
  bool pathOk = false;
  bool callerOk = false;
  r->path = CopyText(from.path.get(), pathOk);
  r->callerFile = CopyText(from.callerFile.get(), callerOk);
  if (!pathOk || !callerOk) return false;
  if (from.saved) {
    r->saved.reset(new (std::nothrow) ProgSaved(*from.saved));
    if (!r->saved) return false;
  }
  r->ownLabels = from.ownLabels;
  r->caller = from.caller;
  r->repLimit = from.repLimit;
  r->repCount = from.repCount;
  r->retOffset = from.retOffset;
  r->callerLine = from.callerLine;
  r->callerBlock = from.callerBlock;
  r->flag = from.flag;
  r->number = from.number;
  r->offset = from.offset;
  r->line = from.line;
  for (const LabelEntry* l = from.firstLabel; l != nullptr; l = l->next) {
    auto* copy = new (std::nothrow) LabelEntry{nullptr, l->number, l->offset, l->line};
    if (copy == nullptr) {
      GcProg_FreeLabels(r->firstLabel);
      return false;
    }
    if (r->lastLabel != nullptr) {
      r->lastLabel->next = copy;
    } else {
      r->firstLabel = copy;
    }
    r->lastLabel = copy;
  }
  if (!Append(to, r.get())) {
    GcProg_FreeLabels(r->firstLabel);
    return false;
  }
  r.release();
  return true;
}

int CopyList(const ProgList& from, ProgList& to) {
  for (const ProgRecord* r = from.head; r != nullptr; r = r->next) {
    if (!CopyRecord(*r, to)) {
      FailOutOfMemory();
      return 0;
    }
  }
  return 1;
}

// ---- passes -------------------------------------------------------------------

// The scanner keeps at most PATH_TEXT_SIZE - 1 characters of a path; a
// longer one would open a different file, so it counts as unopenable.
bool ScannerTakesPath(const char* path) {
  return path != nullptr && std::strlen(path) < static_cast<size_t>(PATH_TEXT_SIZE);
}

// Counters of an index pass: lines and offsets from the file's start.
void ResetPassCounters() {
  gBlockLine = 0;
  gDisplayLine = 0;
  gNextBlockOffset = 0;
  gBlockOffset = 0;
  gPassFlag = 0;
  gCountDisplayLines = 1;
}

// One index pass over the scanner's open input, then the stream is closed
// (a seek may have switched it to "error.nc": that stream is closed too).
void ParseAndClose() {
  GcLex_Reset();
  GcParse_Parse();
  GcLex_Seek(0);
  GcLex_Close();
}

// An entry "slib..." of the library folder: a regular file (`notAFile`
// empty), or what stands there instead.
struct LibraryEntry {
  std::string name;
  std::string notAFile;  // "a link", "a FIFO", ...
};

const char* KindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "a link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "a device";
}

// The entries "slib..." of the library folder in the byte order of their
// names, whatever order the folder lists them in; folders are no library
// files and are left out. A link or special file is looked at, never
// opened: a FIFO would hold the start-up.
std::vector<LibraryEntry> LibraryEntries() {
  std::vector<LibraryEntry> entries;
  const std::string dir = Path_Map(PROG_LIBRARY_DIR);
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) return entries;
  while (const dirent* e = ::readdir(d.get())) {
    std::string_view name(e->d_name);
    if (!name.starts_with(PROG_LIBRARY_NAME_PREFIX)) continue;
    struct stat st {};
    if (::lstat((dir + "/" + e->d_name).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    entries.push_back({std::string(name), S_ISREG(st.st_mode) ? "" : KindOf(st.st_mode)});
  }
  std::sort(entries.begin(), entries.end(),
            [](const LibraryEntry& a, const LibraryEntry& b) { return a.name < b.name; });
  return entries;
}

void PublishLibraryNumbers() {
  std::vector<int32_t> numbers;
  for (const ProgRecord* r = gProgList.head; r != nullptr; r = r->next) {
    if (GcProg_IsLibraryPath(r->path.get())) numbers.push_back(r->number);
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  std::lock_guard<std::mutex> lock(sLibraryMutex);
  sLibraryNumbers.swap(numbers);
}

// ---- label dump ---------------------------------------------------------------

// The first whitespace-delimited word at offset, at most 79 characters; ""
// when there is none.
std::string WordAt(std::FILE* f, int32_t offset) {
  char word[DUMP_WORD_MAX + 1] = {};
  if (std::fseek(f, offset, SEEK_SET) != 0 || std::fscanf(f, "%79s", word) != 1) return {};
  return word;
}

void AppendF(std::string& out, const char* format, auto... args) {
  int n = std::snprintf(nullptr, 0, format, args...);
  if (n <= 0) return;
  std::string piece(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(piece.data(), piece.size(), format, args...);
  piece.resize(static_cast<size_t>(n));
  out += piece;
}

}  // namespace

// ---- records and labels ---------------------------------------------------------

bool GcProg_IsLibraryPath(const char* path) {
  return path != nullptr && std::string_view(path).starts_with(PROG_LIBRARY_PREFIX);
}

ProgRecord* GcProg_Find(int p) { return TableFind(gProgList, p); }

ProgRecord* GcProg_AddProgram(int p, int offset, int line, const char* path) {
  if (ProgRecord* found = GcProg_Find(p)) return found;
  std::unique_ptr<ProgRecord> r(new (std::nothrow) ProgRecord);
  bool ok = false;
  if (r) r->path = CopyText(path, ok);
  if (r && ok) {
    r->number = p;
    r->offset = offset;
    r->line = line;
    ok = Append(gProgList, r.get());
  }
  if (!r || !ok) {
    FailOutOfMemory();
    return nullptr;
  }
  return r.release();
}

void GcProg_AddLabel(int p, int n, int offset, int line, const char* path) {
  ProgRecord* r = GcProg_AddProgram(p, offset, line, path);
  if (r == nullptr) return;
  auto* label = new (std::nothrow) LabelEntry{nullptr, n, offset, line};
  if (label == nullptr) {
    FailOutOfMemory();
    return;
  }
  if (r->lastLabel != nullptr) {
    r->lastLabel->next = label;
  } else {
    r->firstLabel = label;
  }
  r->lastLabel = label;
}

LabelEntry* GcProg_FindLabel(int p, int n) {
  ProgRecord* r = GcProg_Find(p);
  if (r == nullptr) return nullptr;
  for (LabelEntry* l = r->firstLabel; l != nullptr; l = l->next) {
    if (l->number == n) return l;
  }
  return nullptr;
}

int GcProg_LabelOffset(int p, int n) {
  const LabelEntry* l = GcProg_FindLabel(p, n);
  return l != nullptr ? l->offset : -1;
}

int GcProg_LabelLine(int p, int n) {
  const LabelEntry* l = GcProg_FindLabel(p, n);
  return l != nullptr ? l->line : -1;
}

int GcProg_HeaderOffset(int p, std::string* path) {
  const ProgRecord* r = GcProg_Find(p);
  if (r == nullptr) return -1;
  if (path != nullptr) *path = TextOf(r->path);
  return r->offset;
}

int GcProg_HeaderLine(int p) {
  const ProgRecord* r = GcProg_Find(p);
  return r != nullptr ? r->line : -1;
}

int GcProg_IsLibrary(int p) {
  std::lock_guard<std::mutex> lock(sLibraryMutex);
  return std::binary_search(sLibraryNumbers.begin(), sLibraryNumbers.end(), p) ? 1 : 0;
}

// ---- locals ---------------------------------------------------------------------

namespace {
bool LocalIndex(int n) { return n >= 0 && n < PROG_LOCAL_COUNT; }

// Local n of r, 0 when r keeps none or n is outside 0..49.
double LocalOf(const ProgRecord& r, int n) {
  return r.saved && LocalIndex(n) ? r.saved->locals[static_cast<size_t>(n)] : 0.0;
}

// Local n (1..49) of r was never given in r's call without arguments.
bool UnsetInBareCall(const ProgRecord& r, int n) {
  if (!r.bareCall || n < 1 || n >= PROG_LOCAL_COUNT) return false;
  return r.saved == nullptr || (r.saved->localsSet & (uint64_t{1} << n)) == 0;
}

}  // namespace

double GcProg_GetLocal(int p, int n) {
  const ProgRecord* r = GcProg_Find(p);
  return r == nullptr ? 0.0 : LocalOf(*r, n);
}

void GcProg_SetLocal(int p, int n, double v) {
  ProgRecord* r = GcProg_AddProgram(p, 0, 0, gLexFilePath);
  if (r == nullptr || !LocalIndex(n)) return;
    if (ProgSaved* saved = SavedOf(*r)) {
    saved->locals[static_cast<size_t>(n)] = v;
    saved->localsSet |= uint64_t{1} << n;
  }
}

void GcProg_SetLocals(int p, int n, const double* values, int k) {
  ProgRecord* r = GcProg_Find(p);
  if (r == nullptr || values == nullptr || n < 0 || k < 0 || k > PROG_LOCAL_COUNT - n) return;
  if (ProgSaved* saved = SavedOf(*r)) {
    std::copy(values, values + k, saved->locals.begin() + n);
    // Bits n .. n + k - 1 at once (n + k <= 50): a cycle's call sets all
    // fifty locals at every hole.
    if (k > 0) saved->localsSet |= ((uint64_t{1} << k) - 1) << n;
  }
}

// ---- call frames ------------------------------------------------------------------

int GcProg_PushFrame(int p, int caller, int repLimit, int repCount, int retOffset, const int32_t* modalG,
                     const double* modalWords, int callerLine, const char* callerFile) {
  ProgRecord* r = GcProg_Find(p);
  if (r == nullptr) return 0;
  r->caller = caller;
  r->repLimit = repLimit;
  r->repCount = repCount;
  r->retOffset = retOffset;
  r->callerLine = callerLine;
  // The index pass's frame (the enclosing program) saves no modal state:
  // it makes no saved state.
  if (modalG != nullptr || modalWords != nullptr) {
    if (ProgSaved* saved = SavedOf(*r)) {
      if (modalG != nullptr) std::copy(modalG + 1, modalG + MODAL_G_GROUPS, saved->savedG.begin() + 1);
      if (modalWords != nullptr) std::copy(modalWords, modalWords + WORD_COUNT, saved->savedW.begin());
    }
  }
  // A program called again from the same file (a cycle's every hole) keeps
  // the copy it has.
  if (callerFile != nullptr && !(r->callerFile && std::strcmp(r->callerFile.get(), callerFile) == 0)) {
    bool ok = false;
    r->callerFile = CopyText(callerFile, ok);
    if (!ok) FailOutOfMemory();
  }
  return 1;
}

int GcProg_Caller(int p) {
  const ProgRecord* r = GcProg_Find(p);
  return r != nullptr ? r->caller : -1;
}

int GcProg_CallerRepeatLimit(int p) {
  const ProgRecord* r = GcProg_Find(p);
  return r != nullptr ? r->repLimit : -1;
}

int GcProg_CallerRepeatCount(int p) {
  const ProgRecord* r = GcProg_Find(p);
  return r != nullptr ? r->repCount : -1;
}

int GcProg_CallerLine(int p) {
  const ProgRecord* r = GcProg_Find(p);
  return r != nullptr ? r->callerLine : -1;
}

int GcProg_SetCallerBlock(int p, int offset) {
  ProgRecord* r = GcProg_Find(p);
  if (r == nullptr) return 0;
  r->callerBlock = offset;
  return 1;
}

void GcProg_SetBareCall(int p, bool bare) {
  if (ProgRecord* r = GcProg_Find(p)) r->bareCall = bare;
}

bool GcProg_LocalUnsetInBareCall(int p, int n) {
  const ProgRecord* r = GcProg_Find(p);
  return r != nullptr && UnsetInBareCall(*r, n);
}

bool GcProg_ReadLocal(int p, int n, double* value) {
  *value = 0.0;
  const ProgRecord* r = GcProg_Find(p);
  if (r == nullptr) return true;
  if (UnsetInBareCall(*r, n)) return false;
  *value = LocalOf(*r, n);
  return true;
}

int GcProg_CallerBlock(int p) {
  const ProgRecord* r = GcProg_Find(p);
  return r != nullptr ? r->callerBlock : -1;
}

int GcProg_ReturnOffset(int p, std::string* callerFile) {
  const ProgRecord* r = GcProg_Find(p);
  if (r == nullptr) return -1;
  if (callerFile != nullptr) *callerFile = TextOf(r->callerFile);
  return r->retOffset;
}

int GcProg_RestoreModalG(int p, std::array<int32_t, MODAL_G_GROUPS>& modalG) {
  const ProgRecord* r = GcProg_Find(p);
  if (r == nullptr) return -1;
  for (size_t g = 1; g < modalG.size(); ++g) {
    if (g != G_GROUP_CUTTER_COMP) modalG[g] = r->saved ? r->saved->savedG[g] : 0;
  }
  return 1;
}

int GcProg_RestoreModalWords(int p, std::array<double, WORD_COUNT>& modalWords) {
  const ProgRecord* r = GcProg_Find(p);
  if (r == nullptr) return -1;
  if (r->saved) {
    modalWords = r->saved->savedW;
  } else {
    modalWords.fill(0.0);
  }
  return 1;
}

// ---- list operations ------------------------------------------------------------------

void GcProg_FreeLabels(LabelEntry* first) {
  while (first != nullptr) {
    LabelEntry* next = first->next;
    delete first;
    first = next;
  }
}

void GcProg_FreeList(ProgList& list) {
  ProgRecord* r = list.head;
  while (r != nullptr) {
    ProgRecord* next = r->next;
    FreeRecord(r);
    r = next;
  }
  list = ProgList{};
}

void GcProg_Clear() { GcProg_FreeList(gProgList); }

namespace {

// Unlinks and frees every record of the list that keep() refuses; the table
// keeps its size. keep may change the records it keeps.
template <typename Keep>
void KeepOnly(ProgList& list, Keep keep) {
  ProgRecord* before = nullptr;
  ProgRecord* r = list.head;
  while (r != nullptr) {
    ProgRecord* next = r->next;
    if (keep(*r)) {
      before = r;
    } else {
      (before != nullptr ? before->next : list.head) = next;
      FreeRecord(r);
      --list.count;
    }
    r = next;
  }
  list.tail = before;
  TableRebuild(list);
}

}  // namespace

void GcProg_ResetTable() {
  KeepOnly(gProgList, [](ProgRecord& r) {
    if (r.flag != 0 || !GcProg_IsLibraryPath(r.path.get())) return false;
    TrimLabels(r, r.ownLabels);
    return true;
  });
}

void GcProg_RemoveProgram(int p) {
  bool removed = false;
  KeepOnly(gProgList, [&](const ProgRecord& r) {
    if (removed || r.number != p) return true;
    removed = true;
    return false;
  });
}

void GcProg_ClearSnapshot() { GcProg_FreeList(gProgSnapshot); }

int GcProg_SaveSnapshot() {
  GcProg_ClearSnapshot();
  return CopyList(gProgList, gProgSnapshot);
}

int GcProg_RestoreSnapshot() {
  GcProg_Clear();
  return CopyList(gProgSnapshot, gProgList);
}

ProgRecord* GcProg_FindFlagged() {
  for (ProgRecord* r = gProgList.head; r != nullptr; r = r->next) {
    if (r->flag == 1) return r;
  }
  return nullptr;
}

int GcProg_FlaggedNumber() {
  const ProgRecord* r = GcProg_FindFlagged();
  return r != nullptr ? r->number : 0;
}

int GcProg_SetFlag(int p) {
  ProgRecord* target = GcProg_Find(p);
  if (target == nullptr) return -1;
  if (ProgRecord* flagged = GcProg_FindFlagged()) flagged->flag = 0;
  target->flag = 1;
  return 1;
}

int GcProg_IsFlagged(int p) {
  const ProgRecord* r = GcProg_Find(p);
  return r != nullptr ? r->flag : 0;
}

int GcProg_DumpTable() {
  std::string dump;
  int result = 1;
  for (const ProgRecord* r = gProgList.head; r != nullptr && result == 1; r = r->next) {
    AppendF(dump, "\n%s[%dblock:filepos:%ld:lineno:%d]\n", TextOf(r->path), r->number, static_cast<long>(r->offset),
            r->line);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(File_OpenRegularStream(TextOf(r->path)),
                                                      std::fclose);
    if (!f) {
      result = 0;
      break;
    }
    AppendF(dump, "\t%s\n", WordAt(f.get(), r->offset).c_str());
    for (const LabelEntry* l = r->firstLabel; l != nullptr; l = l->next) {
      AppendF(dump, "\t%dcode:filepos:%ld:lineno:%d\n", l->number, static_cast<long>(l->offset), l->line);
      AppendF(dump, "\t\t%s\n", WordAt(f.get(), l->offset).c_str());
    }
  }
  if (!File_WriteWhole(PROG_DUMP_FILE, dump.data(), dump.size())) return 0;
  return result;
}

// ---- passes -------------------------------------------------------------------------

namespace {

// A library file's duplicate programs go here in its pass: a number below
// every O number (those are never negative), dropped with its labels.
constexpr int32_t kDuplicateScratch = INT32_MIN;
int32_t sLibraryLimit = 0;  // tests; 0: PROG_LIBRARY_PROGRAM_LIMIT

// The one library file being indexed (start-up, main thread).
struct LibraryPass {
  bool active = false;
  std::vector<std::pair<int, int>> duplicates;  // number, 0-based header line
  // The duplicate whose scratch text began outside every other duplicate's:
  // the one a file ending in scratch text leaves open. -1: none.
  int openDuplicate = -1;
  // The first header of a number still open: number, 0-based line of its
  // open header and of the second one. number 0: none.
  int reopened = 0;
  int reopenedLine = 0;
  int reopenLine = 0;
};
LibraryPass sLibraryPass;

// The version of each library folder entry the last library pass met, in
// the pass's order (the byte order of the names): what the index's
// positions hold for, and what a run's start compares the folder with.
struct LibraryFileVersion {
  std::string name;
  std::string notAFile;  // as LibraryEntry
  bool stamped = false;  // stamp taken (a file that vanished has none)
  LexFileStamp stamp;
  uint64_t generation = 0;  // of the kept text indexed; 0: streamed, or left out
};
std::vector<LibraryFileVersion> sLibraryFiles;
bool sLibraryIndexed = false;  // a library pass has run
void (*sLibraryReport)(const LibraryProblem&) = nullptr;  // GcProg_SetLibraryReport

// The run file as its index pass (GcProg_IndexFile) read it, until the run
// ends: its M98 programs and labels hold for this version only.
struct RunFileVersion {
  bool valid = false;
  std::string path;
  LexFileStamp stamp;
};
RunFileVersion sRunFile;

// One library file's pass into a list of its own, so that nothing of a
// damaged file reaches the index: its records, its errors, where it ended.
struct FilePass {
  ProgList list;
  InterpErrorCapture errors;
  bool readFailed = false;
  bool changed = false;  // the file changed while it was read
  int32_t openAtEnd = 0;  // the program a missing M99 left open, 0 when none
  std::vector<std::pair<int, int>> duplicates;
  int openDuplicate = -1;  // as LibraryPass
  int reopened = 0;
  int reopenedLine = 0;
  int reopenLine = 0;
};

void RunFilePass(FilePass& pass) {
  ProgList index = std::move(gProgList);
  gProgList = ProgList{};
  sLibraryPass = LibraryPass{.active = true, .duplicates = {}};
  Interp_CaptureErrors(&pass.errors);
  gCurrentProg = 0;
  ResetPassCounters();
  GcLex_Reset();
  GcParse_Parse();
  pass.readFailed = GcLex_ReadFailed();
  pass.changed = GcLex_InputChanged();
  GcLex_Seek(0);
  GcLex_Close();
  Interp_CaptureErrors(nullptr);
  pass.openAtEnd = gCurrentProg;
  pass.duplicates = std::move(sLibraryPass.duplicates);
  pass.openDuplicate = sLibraryPass.openDuplicate;
  pass.reopened = sLibraryPass.reopened;
  pass.reopenedLine = sLibraryPass.reopenedLine;
  pass.reopenLine = sLibraryPass.reopenLine;
  sLibraryPass = LibraryPass{};
  pass.list = std::move(gProgList);
  gProgList = std::move(index);
}

std::string FileNameOf(const char* path) {
  const std::string_view p = path != nullptr ? path : "";
  const size_t slash = p.rfind('/');
  return std::string(slash == std::string_view::npos ? p : p.substr(slash + 1));
}

// The bytes of the line at offset (at most 79, up to its line end) as they
// stand in the file; "" when it cannot be read.
std::string LineAt(const std::string& path, long offset) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(File_OpenRegularStream(path), std::fclose);
  char text[DUMP_WORD_MAX + 1] = {};
  if (!f || offset < 0 || std::fseek(f.get(), offset, SEEK_SET) != 0) return {};
  const size_t n = std::fread(text, 1, DUMP_WORD_MAX, f.get());
  std::string line(text, n);
  line = line.substr(0, line.find_first_of("\r\n"));
  return line;
}

int32_t ProgramsOf(const ProgList& list) {
  const ProgRecord* scratch = TableFind(list, kDuplicateScratch);
  return list.count - (scratch != nullptr ? 1 : 0);
}

// What is wrong with the file as a whole after its pass; false when nothing.
bool FileFault(const std::string& path, const FilePass& pass, LibraryProblem& p) {
  if (pass.changed) {  // whatever else it found belongs to no one version
    p.fault = LibraryFault::Unreadable;
    p.text = "changed while it was read";
  } else if (pass.errors.count > 0) {
    p.fault = LibraryFault::Damaged;
    p.code = pass.errors.code;
    p.line = pass.errors.line + 1;
    p.text = LineAt(path, pass.errors.offset);
  } else if (pass.readFailed) {
    p.fault = LibraryFault::Unreadable;
    p.text = "read error";
  } else if (pass.reopened != 0) {
    p.fault = LibraryFault::Reopened;
    p.number = pass.reopened;
    p.line = pass.reopenedLine + 1;
    p.otherLine = pass.reopenLine + 1;
  } else if (pass.openAtEnd != 0) {
    p.fault = LibraryFault::Unclosed;
    if (pass.openAtEnd == kDuplicateScratch) {  // a duplicate's text: the one that began outside the others
      const auto& open = pass.duplicates.at(static_cast<size_t>(pass.openDuplicate));
      p.number = open.first;
      p.line = open.second + 1;
    } else {
      p.number = pass.openAtEnd;
      const ProgRecord* open = TableFind(pass.list, pass.openAtEnd);
      p.line = open != nullptr ? open->line + 1 : 0;
    }
  } else if (ProgramsOf(pass.list) == 0) {
    p.fault = LibraryFault::NoProgram;
  } else {
    return false;
  }
  return true;
}

LibraryProblem Duplicate(const std::string& file, int number, int line, const std::string& other, int otherLine) {
  LibraryProblem p;
  p.fault = LibraryFault::Duplicate;
  p.file = file;
  p.number = number;
  p.line = line;
  p.other = other;
  p.otherLine = otherLine;
  return p;
}

// The file's programs into the index, each number the index does not hold
// yet; the others are named as duplicates. Frees what it does not take.
void Merge(const std::string& name, FilePass& pass, std::vector<LibraryProblem>& problems) {
  for (const auto& [number, line] : pass.duplicates) {
    const ProgRecord* first = TableFind(pass.list, number);
    problems.push_back(Duplicate(name, number, line + 1, name, first != nullptr ? first->line + 1 : 0));
  }
  ProgRecord* r = pass.list.head;
  pass.list.head = pass.list.tail = nullptr;
  pass.list.count = 0;
  while (r != nullptr) {
    ProgRecord* next = r->next;
    const ProgRecord* first = r->number != kDuplicateScratch ? TableFind(gProgList, r->number) : nullptr;
    // Text before a file's first header is program 0 in every file: no
    // program anyone calls, so no duplicate to name.
    if (first != nullptr && r->number != 0) {
      problems.push_back(Duplicate(name, r->number, r->line + 1, FileNameOf(first->path.get()), first->line + 1));
    }
    // What the library file declared is the record's own; a run file's
    // labels appended later are trimmed again by GcProg_ResetTable.
    r->ownLabels = CountLabels(*r);
    if (first != nullptr || r->number == kDuplicateScratch || !Append(gProgList, r)) FreeRecord(r);
    r = next;
  }
}

// The programs the file adds to the index (numbers it does not hold yet).
int32_t NewPrograms(const ProgList& list) {
  int32_t n = 0;
  for (const ProgRecord* r = list.head; r != nullptr; r = r->next) {
    if (r->number != kDuplicateScratch && TableFind(gProgList, r->number) == nullptr) ++n;
  }
  return n;
}

}  // namespace

namespace {

// The programs open at a header of the library pass, innermost first: the
// one the pass is in and those enclosing it (each record keeps the program
// it was opened in). Scratch records share one number, so a duplicate
// opened inside a duplicate makes the chain meet itself: it ends there.
std::vector<int32_t> OpenPrograms() {
  std::vector<int32_t> open;
  for (int32_t p = gCurrentProg; p != -1;) {
    if (std::find(open.begin(), open.end(), p) != open.end()) break;
    open.push_back(p);
    p = GcProg_Caller(p);
  }
  return open;
}

// The header line of the open program n of this pass (its record's line;
// a scratch record's text began at the duplicate noted for it).
int OpenHeaderLine(int n) {
  const ProgRecord* r = GcProg_Find(n);
  return r != nullptr ? r->line : 0;
}

}  // namespace

int GcProg_HeaderProgram(int n, int line) {
  if (!sLibraryPass.active || GcProg_Find(n) == nullptr) return n;
  const std::vector<int32_t> open = OpenPrograms();
  // Text before a file's first header (program 0) encloses every program:
  // O0 opens no program of its own there.
  if (n != 0 && sLibraryPass.reopened == 0 && std::find(open.begin(), open.end(), n) != open.end()) {
    sLibraryPass.reopened = n;
    sLibraryPass.reopenedLine = OpenHeaderLine(n);
    sLibraryPass.reopenLine = line;
  }
  if (std::find(open.begin(), open.end(), kDuplicateScratch) == open.end())
    sLibraryPass.openDuplicate = static_cast<int>(sLibraryPass.duplicates.size());
  sLibraryPass.duplicates.emplace_back(n, line);
  return kDuplicateScratch;
}

void GcProg_SetLibraryLimitForTest(int32_t limit) { sLibraryLimit = limit; }

int GcProg_IndexLibraries(std::vector<LibraryProblem>* problems) {
  std::vector<LibraryProblem> found;
  KeepOnly(gProgList, [](const ProgRecord& r) { return !GcProg_IsLibraryPath(r.path.get()); });
  const int32_t limit = sLibraryLimit > 0 ? sLibraryLimit : PROG_LIBRARY_PROGRAM_LIMIT;
  int32_t programs = 0;
  int indexed = 0;
  GcLex_ForgetKept(nullptr);  // each file is read (and kept) anew below
  std::vector<LibraryFileVersion> versions;
  for (const LibraryEntry& e : LibraryEntries()) {
    LibraryProblem p;
    p.file = e.name;
    const std::string path = std::string(PROG_LIBRARY_DIR) + "/" + e.name;
    LibraryFileVersion& version = versions.emplace_back();
    version.name = e.name;
    version.notAFile = e.notAFile;
    version.stamped = GcLex_StampOf(path.c_str(), &version.stamp);
    struct stat st {};
    if (!e.notAFile.empty()) {
      p.fault = LibraryFault::NotAFile;
      p.text = e.notAFile;
    } else if (!ScannerTakesPath(path.c_str())) {
      p.fault = LibraryFault::PathTooLong;
    } else if (::stat(Path_Map(path).c_str(), &st) == 0 && st.st_size == 0) {
      p.fault = LibraryFault::Empty;
    } else if (GcLex_OpenKept(path.c_str()) == 0) {
      p.fault = LibraryFault::Unreadable;
      p.text = std::strerror(errno);
    } else {
      // The version the pass reads: a kept text's, or the stream's as it
      // opened, watched through the pass.
      version.stamped = GcLex_InputVersion(&version.stamp, &version.generation);
      GcLex_WatchInput(version.stamp);
      FilePass pass;
      RunFilePass(pass);
      const int32_t added = NewPrograms(pass.list);
      if (!FileFault(path, pass, p)) {
        if (programs + added <= limit) {
          Merge(e.name, pass, found);
          programs += added;
          ++indexed;
          GcProg_FreeList(pass.list);
          continue;
        }
        p.fault = LibraryFault::TooMany;
        p.number = added;
      }
      GcProg_FreeList(pass.list);
    }
    GcLex_ForgetKept(path.c_str());  // nothing calls into a file left out
    version.generation = 0;
    found.push_back(std::move(p));
  }
  sLibraryFiles = std::move(versions);
  sLibraryIndexed = true;
  PublishLibraryNumbers();
  if (problems != nullptr) *problems = std::move(found);
  return indexed;
}

namespace {

// Has the folder or a file of it changed since the library pass?
bool LibraryFolderChanged() {
  const std::vector<LibraryEntry> entries = LibraryEntries();
  if (entries.size() != sLibraryFiles.size()) return true;
  for (size_t i = 0; i < entries.size(); ++i) {
    const LibraryFileVersion& v = sLibraryFiles[i];
    if (entries[i].name != v.name || entries[i].notAFile != v.notAFile) return true;
    const std::string path = std::string(PROG_LIBRARY_DIR) + "/" + v.name;
    LexFileStamp now;
    const bool stamped = GcLex_StampOf(path.c_str(), &now);
    if (stamped != v.stamped || (stamped && now != v.stamp)) return true;
    // A call read the kept text anew and found other bytes (a change the
    // stamp did not show).
    if (v.generation != 0 && GcLex_KeptGeneration(path.c_str()) != v.generation) return true;
  }
  return false;
}

const LibraryFileVersion* LibraryFileOf(const char* path) {
  if (!GcProg_IsLibraryPath(path)) return nullptr;
  std::string_view name(path);
  name.remove_prefix(std::strlen(PROG_LIBRARY_DIR) + 1);
  const auto it = std::lower_bound(sLibraryFiles.begin(), sLibraryFiles.end(), name,
                                   [](const LibraryFileVersion& v, std::string_view n) { return v.name < n; });
  return it != sLibraryFiles.end() && it->name == name ? &*it : nullptr;
}

}  // namespace

bool GcProg_FollowLibrary() {
  if (!sLibraryIndexed || !LibraryFolderChanged()) return false;
  // The library's passes leave their program and counters behind; the run
  // about to start has chosen its own (a resume its breakpoint's place).
  const int32_t current = gCurrentProg;
  const int32_t selected = gSelectedProg;
  const int32_t blockLine = gBlockLine;
  const int32_t displayLine = gDisplayLine.load();
  const int32_t blockOffset = gBlockOffset;
  const int32_t nextBlockOffset = gNextBlockOffset;
  const int32_t lineCount = gLineCount;
  const int32_t countDisplayLines = gCountDisplayLines;
  const int32_t passFlag = gPassFlag.load();
  std::vector<LibraryProblem> problems;
  GcProg_IndexLibraries(&problems);
  gCurrentProg = current;
  gSelectedProg = selected;
  gBlockLine = blockLine;
  gDisplayLine = displayLine;
  gBlockOffset = blockOffset;
  gNextBlockOffset = nextBlockOffset;
  gLineCount = lineCount;
  gCountDisplayLines = countDisplayLines;
  gPassFlag = passFlag;
  if (sLibraryReport != nullptr) {
    for (const LibraryProblem& p : problems) sLibraryReport(p);
  }
  return true;
}

void GcProg_SetLibraryReport(void (*report)(const LibraryProblem& problem)) { sLibraryReport = report; }

bool GcProg_TextHolds(const char* path, void (*tripped)()) {
  if (sRunFile.valid && path != nullptr && sRunFile.path == path) return GcLex_WatchInput(sRunFile.stamp, tripped);
  const LibraryFileVersion* v = LibraryFileOf(path);
  if (v == nullptr) return true;
  LexFileStamp stamp;
  uint64_t generation = 0;
  if (!GcLex_InputVersion(&stamp, &generation)) return true;  // nothing open: the caller names that
  if (generation != 0) return generation == v->generation;
  return GcLex_WatchInput(v->stamp, tripped);
}

void GcProg_ForgetRunFileVersion() { sRunFile = RunFileVersion{}; }

std::string GcProg_ChangeDetail(int program, const char* path) {
  return "O" + std::to_string(program) + " of " + FileNameOf(path);
}

int GcProg_IndexFile(const char* path) {
  GcProg_FollowLibrary();  // before the run file's programs join: the library's win
  sRunFile = RunFileVersion{};
  if (!ScannerTakesPath(path) || GcLex_Open(path) == 0) return 0;
  uint64_t generation = 0;  // a stream's: none
  sRunFile.valid = GcLex_InputVersion(&sRunFile.stamp, &generation);
  sRunFile.path = path;
  ResetPassCounters();
  GcProg_ResetTable();
  ParseAndClose();
  return 1;
}

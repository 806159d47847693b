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
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/machine/machine_state.h"
#include "interp/exec/executor.h"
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

void Append(ProgList& list, ProgRecord* r) {
  r->next = nullptr;
  if (list.tail != nullptr) {
    list.tail->next = r;
  } else {
    list.head = r;
  }
  list.tail = r;
}

void FreeRecord(ProgRecord* r) {
  GcProg_FreeLabels(r->firstLabel);
  delete r;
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
  r->ownLabels = from.ownLabels;
  r->locals = from.locals;
  r->caller = from.caller;
  r->repLimit = from.repLimit;
  r->repCount = from.repCount;
  r->retOffset = from.retOffset;
  r->callerLine = from.callerLine;
  r->savedG = from.savedG;
  r->savedW = from.savedW;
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
  Append(to, r.release());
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

// Names of the regular files "slib..." of the library folder, in name order.
std::vector<std::string> LibraryFileNames() {
  std::vector<std::string> names;
  const std::string dir = Path_Map(PROG_LIBRARY_DIR);
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) return names;
  while (const dirent* e = ::readdir(d.get())) {
    std::string_view name(e->d_name);
    if (!name.starts_with("slib")) continue;
    bool regular = e->d_type == DT_REG;
    if (e->d_type == DT_UNKNOWN) {  // file systems that do not fill d_type
      struct stat st {};
      regular = ::lstat((dir + "/" + e->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }
    if (regular) names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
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

ProgRecord* GcProg_Find(int p) {
  for (ProgRecord* r = gProgList.head; r != nullptr; r = r->next) {
    if (r->number == p) return r;
  }
  return nullptr;
}

ProgRecord* GcProg_AddProgram(int p, int offset, int line, const char* path) {
  if (ProgRecord* found = GcProg_Find(p)) return found;
  std::unique_ptr<ProgRecord> r(new (std::nothrow) ProgRecord);
  bool ok = false;
  if (r) r->path = CopyText(path, ok);
  if (!r || !ok) {
    FailOutOfMemory();
    return nullptr;
  }
  r->number = p;
  r->offset = offset;
  r->line = line;
  ProgRecord* raw = r.release();
  Append(gProgList, raw);
  return raw;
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
}  // namespace

double GcProg_GetLocal(int p, int n) {
  const ProgRecord* r = GcProg_Find(p);
  if (r == nullptr || !LocalIndex(n)) return 0.0;
  return r->locals[static_cast<size_t>(n)];
}

void GcProg_SetLocal(int p, int n, double v) {
  ProgRecord* r = GcProg_AddProgram(p, 0, 0, gLexFilePath);
  if (r != nullptr && LocalIndex(n)) r->locals[static_cast<size_t>(n)] = v;
}

void GcProg_SetLocals(int p, int n, const double* values, int k) {
  ProgRecord* r = GcProg_Find(p);
  if (r == nullptr || values == nullptr || n < 0 || k < 0 || k > PROG_LOCAL_COUNT - n) return;
  std::copy(values, values + k, r->locals.begin() + n);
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
  if (modalG != nullptr) std::copy(modalG + 1, modalG + MODAL_G_GROUPS, r->savedG.begin() + 1);
  if (modalWords != nullptr) std::copy(modalWords, modalWords + WORD_COUNT, r->savedW.begin());
  if (callerFile != nullptr) {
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
    if (g != G_GROUP_CUTTER_COMP) modalG[g] = r->savedG[g];
  }
  return 1;
}

int GcProg_RestoreModalWords(int p, std::array<double, WORD_COUNT>& modalWords) {
  const ProgRecord* r = GcProg_Find(p);
  if (r == nullptr) return -1;
  modalWords = r->savedW;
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

void GcProg_ResetTable() {
  ProgList kept;
  ProgRecord* r = gProgList.head;
  while (r != nullptr) {
    ProgRecord* next = r->next;
    if (r->flag == 0 && GcProg_IsLibraryPath(r->path.get())) {
      TrimLabels(*r, r->ownLabels);
      Append(kept, r);
    } else {
      FreeRecord(r);
    }
    r = next;
  }
  gProgList = kept;
}

void GcProg_RemoveProgram(int p) {
  ProgRecord* before = nullptr;
  for (ProgRecord* r = gProgList.head; r != nullptr; before = r, r = r->next) {
    if (r->number != p) continue;
    (before != nullptr ? before->next : gProgList.head) = r->next;
    if (gProgList.tail == r) gProgList.tail = before;
    FreeRecord(r);
    return;
  }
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

int GcProg_IndexLibraries() {
  int indexed = 0;
  for (const std::string& name : LibraryFileNames()) {
    std::string path = std::string(PROG_LIBRARY_DIR) + "/" + name;
    if (!ScannerTakesPath(path.c_str())) {
      std::printf("library %s: path longer than %d characters, not indexed\n", name.c_str(), PATH_TEXT_SIZE - 1);
      continue;
    }
    if (GcLex_Open(path.c_str()) == 0) break;  // an unreadable file ends the library indexing
    gCurrentProg = 0;
    ResetPassCounters();
    ParseAndClose();
    ++indexed;
    // What the library file declared is the record's own; a run file's
    // labels appended later are trimmed again by GcProg_ResetTable.
    for (ProgRecord* r = gProgList.head; r != nullptr; r = r->next) r->ownLabels = CountLabels(*r);
  }
  PublishLibraryNumbers();
  return indexed;
}

int GcProg_IndexFile(const char* path) {
  if (!ScannerTakesPath(path) || GcLex_Open(path) == 0) return 0;
  ResetPassCounters();
  GcProg_ResetTable();
  ParseAndClose();
  return 1;
}

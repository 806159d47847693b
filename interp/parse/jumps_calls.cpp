// Jumps, loops, calls and returns of the execute pass. The program runs in
// place: each operation moves the scanner to an offset the index knows,
// perhaps in another file, and the parser reads on from there.
//
// One call frame per program number lives in the callee's index record, so a
// program that is called while it is still running would overwrite its own
// frame and never find its way back; such calls are refused (error 18). The
// running programs form a chain, innermost last.
#include "interp/parse/jumps_calls.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "interp/exec/error_report.h"
#include "interp/exec/executor.h"
#include "interp/parse/kept_texts.h"
#include "interp/parse/parser.h"
#include "interp/parse/prog_index.h"
#include "interp/parse/scanner.h"
#include "interp/run/run_thread.h"

int32_t gRepeatLimit = 50000;
int32_t gRepeatCount = 1;

namespace {

constexpr int NO_JUMP = -1;
constexpr int G_MOTION_HOME = 28;
constexpr int G_MOTION_HOME_RETURN = 29;

// Running programs: the run's start program, then each callee until its final
// return. Grows by one per nested call.
std::vector<int32_t> sRunning;

bool IsRunning(int p) { return std::find(sRunning.begin(), sRunning.end(), p) != sRunning.end(); }

void StopRunning(int p) {
  auto it = std::find(sRunning.rbegin(), sRunning.rend(), p);
  if (it != sRunning.rend()) sRunning.erase(std::next(it).base());
}

void EndParse() {
  GcLex_Seek(-1);
  GcLex_Reset();
}

void Report(int code, const char* file) { Interp_ReportError(code, gBlockLine, gBlockOffset, file); }

int ReportAndEnd(int code, const char* file) {
  Report(code, file);
  EndParse();
  return code;
}

bool InRunFile() { return std::strcmp(gLexFilePath, gRunFilePath) == 0; }

// Display lines count only in the run file; a called file freezes them at the
// caller's line, so messages never name a library line as a run-file line.
void SetDisplayLine(int line) {
  if (gCountDisplayLines == 1) gDisplayLine = line;
}

// Opens path at offset for a call, return or repeat into program made by
// the statement whose file is statementFile: a file that cannot be opened
// is error 16, a file that is no longer the version indexed error 36
// naming program and file, both on that statement's line.
int OpenOrEnd(const std::string& path, int offset, const std::string& statementFile, int program) {
  const int opened = GcProg_OpenAt(path.c_str(), offset);
  if (opened == 1) return 0;
  if (opened == 0) return ReportAndEnd(ERR_OPEN_PROGRAM, statementFile.c_str());
  Interp_ReportErrorDetail(ERR_FILE_CHANGED, GcProg_ChangeDetail(program, path.c_str()).c_str(), gBlockLine,
                           gBlockOffset, statementFile.c_str());
  EndParse();
  return ERR_FILE_CHANGED;
}

int Jump(int n, int error) {
  const LabelEntry* label = GcProg_FindLabel(gCurrentProg, n);
  if (label == nullptr) return ReportAndEnd(error, gLexFilePath);
  SetDisplayLine(label->line);
  gNextBlockOffset = label->offset;
  GcLex_Seek(gNextBlockOffset);
  return 0;
}

// The program runs again from its header (a repeat count above 1).
int Repeat() {
  ++gRepeatCount;
  std::string file;
  const std::string statementFile = gLexFilePath;
  gNextBlockOffset = GcProg_HeaderOffset(gCurrentProg, &file);
  if (const int r = OpenOrEnd(file, gNextBlockOffset, statementFile, gCurrentProg); r != 0) return r;
  SetDisplayLine(GcProg_HeaderLine(gCurrentProg));
  return 0;
}

// Back to the caller behind its call block.
int BackToCaller(int returning) {
  std::string callerFile;
  const std::string statementFile = gLexFilePath;
  gNextBlockOffset = GcProg_ReturnOffset(returning, &callerFile);
  gRepeatLimit = GcProg_CallerRepeatLimit(returning);
  gRepeatCount = GcProg_CallerRepeatCount(returning);
  if (const int r = OpenOrEnd(callerFile, gNextBlockOffset, statementFile, GcProg_Caller(returning)); r != 0) {
    return r;
  }
  if (InRunFile()) {
    gCountDisplayLines = 1;
    gDisplayLine = GcProg_CallerLine(returning);
  } else {
    gCountDisplayLines = 0;
  }
  if (returning == PROG_REPEAT_MACRO) {
    // M47: the run file again from its first byte, one repetition more.
    ++gRepeatCount;
    gLineCount = 0;
    gBlockLine = 0;
    gDisplayLine = 0;
    gBlockOffset = 0;
    gNextBlockOffset = 0;
    GcLex_Seek(0);
    GcLex_Reset();
  }
  StopRunning(returning);
  gSelectedProg = gCurrentProg = GcProg_Caller(returning);
  return 0;
}

}  // namespace

int GcProg_OpenAt(const char* path, int offset) {
  if (path == nullptr) return 0;
  bool entered = false;
  if (std::strcmp(path, gLexFilePath) != 0 || !GcLex_HasInput()) {
    if (GcLex_Switch(path, GcProg_IsLibraryPath(path)) == 0) return 0;
    entered = true;
  }
  // The index's offsets hold only in the version of the file it read:
  // another one would run another program's text from them.
  if (entered && !GcProg_TextHolds(path, GcProg_ReportFileChanged)) {
    EndParse();
    return -1;
  }
  GcLex_Reset();
  GcLex_Seek(offset);
  return 1;
}

int GcProg_Goto(int n) { return n == NO_JUMP ? 0 : Jump(n, ERR_GOTO_LABEL); }
int GcProg_WhileJump(int n) { return n == NO_JUMP ? 0 : Jump(n, ERR_WHILE_LABEL); }
int GcProg_EndJump(int n) { return Jump(n, ERR_END_LABEL); }

int GcProg_Call(int p, int count, int startCount) {
  if (IsRunning(p)) return ReportAndEnd(ERR_RECURSIVE_CALL, gLexFilePath);
  if (GcProg_PushFrame(p, gCurrentProg, gRepeatLimit, gRepeatCount, gNextBlockOffset, gModalG.data(),
                       gModalWords.data(), gDisplayLine, gLexFilePath) == 0) {
    Report(ERR_PROGRAM_NOT_INDEXED, gLexFilePath);
    return ERR_PROGRAM_NOT_INDEXED;
  }
  GcProg_SetCallerBlock(p, gBlockOffset);  // a program stop in p shows that block's comment
  gSelectedProg = p;
  gCurrentProg = p;
  gRepeatLimit = count;
  gRepeatCount = startCount;
  std::string file;
  const std::string statementFile = gLexFilePath;
  gNextBlockOffset = GcProg_HeaderOffset(p, &file);
  if (const int r = OpenOrEnd(file, gNextBlockOffset, statementFile, p); r != 0) return r;
  sRunning.push_back(p);
  if (InRunFile()) {
    gCountDisplayLines = 1;
    gDisplayLine = GcProg_HeaderLine(p);
  } else {
    gCountDisplayLines = 0;
  }
  return 0;
}

int GcProg_PassArgs(int p) {
  const bool known = GcProg_Find(p) != nullptr;
  const bool running = IsRunning(p);
  // Every argument local is this call's: a word the call does not give
  // reads 0, never the value an earlier call left (a stale R or Z would move
  // the tool where this call did not say). L and P are not arguments.
  for (int i = 0; i < WORD_COUNT; ++i) {
    const size_t w = static_cast<size_t>(i);
    if (i == WORD_L || i == WORD_P) continue;
    if (known && !running) GcProg_SetLocal(p, i + 1, gG65ArgSet[w] == 1 ? gG65Args[w] : 0.0);
    gG65ArgSet[w] = 0;
  }
  if (!known) return ERR_PROGRAM_NOT_INDEXED;
  return running ? ERR_RECURSIVE_CALL : 0;
}

int GcProg_Return() {
  const int returning = gCurrentProg;
  if (returning == PROG_END_M2 || returning == PROG_END_M30) {
    EndParse();
    return STEP_QUIET_END;
  }
  if (GcProg_Find(returning) == nullptr) return ReportAndEnd(ERR_NO_CALLER, gLexFilePath);
  GcProg_RestoreModalG(returning, gModalG);
  GcProg_RestoreModalWords(returning, gModalWords);
  int32_t& motion = gModalG[G_GROUP_MOTION];
  if (motion == G_MOTION_HOME || motion == G_MOTION_HOME_RETURN) motion = 0;

  const int r = Interp_ExecStatement(STMT_RETURN);
  if (r != STEP_DONE && r != STEP_NOTHING) return r;
  if (gRepeatCount < gRepeatLimit) return Repeat();
  return BackToCaller(returning);
}

void GcProg_ReportFileChanged() {
  Interp_ReportErrorDetail(ERR_FILE_CHANGED, GcProg_ChangeDetail(gCurrentProg, gLexFilePath).c_str(), -1, -1,
                           nullptr);
}

void GcProg_ResetCalls(int startProg) {
  sRunning.clear();
  sRunning.push_back(startProg);
}

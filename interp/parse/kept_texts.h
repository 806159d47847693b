// The scanner's kept library texts: a library file is read whole once and
// its text kept in memory, so that the calls into it (a canned cycle once a
// hole) read no file and replay its remembered blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interp/parse/scanner.h"

// ---- kept texts (interp/parse/kept_texts.cpp) ---------------------------------------

// GcLex_Open for a library file: its text is read whole and kept in memory
// (at most LEX_KEPT_TEXT_LIMIT bytes of kept texts together; a file that
// does not fit is streamed), so that later calls into it read no file (the
// start-up's library pass).
inline constexpr size_t LEX_KEPT_TEXT_LIMIT = 256 * 1024;
int GcLex_OpenKept(const char* path);
// A call or return moves to path (another file than gLexFilePath): the file
// left stays open for the way back, and coming back to it costs no open; a
// kept text (keep: a library file) is read from memory, compared with its
// file at its first use in each pass (a changed file is read anew). Else as
// GcLex_Open. Position with GcLex_Reset and GcLex_Seek after it.
int GcLex_Switch(const char* path, bool keep);
// Drops the kept text of path (nullptr: every kept text): a library file
// left out of the index.
void GcLex_ForgetKept(const char* path);
// Tests: off, every switch opens its file anew as GcLex_Open (and nothing
// is kept), to compare runs with and without; the bytes kept.
void GcLex_SetKeptTexts(bool on);
size_t GcLex_KeptBytes();
// The version of the input's text: a kept text's stamp when it was read and
// its generation (never 0, new whenever its bytes change); a stream's stamp
// now and generation 0. False when there is no input.
bool GcLex_InputVersion(LexFileStamp* stamp, uint64_t* generation);
// The generation of the text kept for path; 0 when none is kept.
uint64_t GcLex_KeptGeneration(const char* path);

// Language files: the loader that fills the parameter texts and limits and
// the language text table from the "&&" and "$$" sections of a language file.
// The scanner reads the sections and hands every directive to the loader
// through Lang_SectionDirective; the loader keeps the section state.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// One directive of a section, as the scanner recognises it.
enum LangDirective : int32_t {
  LANG_PARAM_SELECT,  // "#n" at a line start in "&&": select record n, text target := none
  LANG_PARAM_KIND,    // "-t" 0..4
  LANG_PARAM_LEVEL,   // "-p" 0..4
  LANG_PARAM_AXIS,    // "-a" 0..5
  LANG_PARAM_GROUP,   // "-m" digits
  LANG_PARAM_MIN,     // "-min=" number
  LANG_PARAM_MAX,     // "-max=" number
  LANG_PARAM_VALUE,   // "=" number
  LANG_PARAM_TARGET,  // "-s1".."-s3", "-i" 0..7, or none (a quote at a line start); number: LangTarget
  LANG_PARAM_TEXT,    // a quoted text closed: store it in the current target
  LANG_MSG_BEGIN,     // "$$" opened: message counter := 0
  LANG_MSG_SELECT,    // "#n" at a line start in "$$"
  LANG_MSG_CLASS,     // "-t" 0..4
  LANG_MSG_CODE,      // "=" number
  LANG_MSG_TEXT,      // a quoted text closed
};

// Text targets of the "&&" section: option label K is K (0..7).
enum LangTarget : int32_t {
  LANG_TARGET_NONE = -1,
  LANG_TARGET_NAME = 8,  // "-s1"
  LANG_TARGET_UNIT = 9,  // "-s2"
  LANG_TARGET_DESC = 10, // "-s3"
};

// The scanner's sink. number: the directive's number (digits or a signed
// decimal, exact as a double; the loader converts it); text: the quoted text
// without its quotes and line feeds, for the TEXT directives. Called only
// from GcLex_ScanLanguage, during a language-file load.
void Lang_SectionDirective(LangDirective directive, double number, std::string_view text);

// What the loader keeps of a quoted text: a parameter's name, unit or help
// text and a message text keep at most 319 characters, an option label 19
// (PARAM_OPTION_SIZE less its terminator); the rest is cut.
inline constexpr int LANG_TEXT_KEEP = 319;

inline constexpr const char* LANG_FILE_CHS = "/mnt/nand1-1/chs";
inline constexpr const char* LANG_FILE_MSG = "/mnt/nand1-1/msg";
inline constexpr const char* LANG_FILE_ENG = "/mnt/nand1-1/eng";
inline constexpr const char* LANG_FILE_MSG1 = "/mnt/nand1-1/msg1";

// What one load found: whole means the scan reached the file's end (a
// damaged file stops at its first text outside the sections, stopOffset);
// texts counts the texts kept.
struct LangFileLoad {
  const char* path = nullptr;
  bool opened = false;
  bool whole = false;
  int texts = 0;
  int stopOffset = 0;
};

// Loads one language file (a target path) through the scanner: its "&&"
// section fills gParamTable's texts, limits, kinds, levels, groups and axes
// (an "=" value replaces the stored value), its "$$" section fills
// gLangTexts. Reading stops at the first G-code text outside the sections;
// a missing file changes nothing. The section state (number selected last,
// message counter) carries over to the next file. Start-up, main thread;
// blocks on the file read; allocates the texts (never freed while the
// process runs; a replaced text is freed).
LangFileLoad Lang_LoadFile(const char* path);

// The start-up choice by trunc(parameter 240): 1 loads "chs" then "msg", 0
// loads "eng" then "msg1", any other value loads none. Returns the number of
// files tried (2 or 0); loads, when given, gets what each load found (the
// interface file first, then the message file).
int Lang_LoadStartupFiles(std::array<LangFileLoad, 2>* loads = nullptr);

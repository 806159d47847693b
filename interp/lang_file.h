// Language files: the loader that fills the parameter texts and limits and
// the language text table from the "&&" and "$$" sections of a language file.
// The scanner reads the sections and hands every directive to the loader
// through Lang_SectionDirective; the loader keeps the section state.
#pragma once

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

// Parameter exchange with the parameter screen and a USB disk: the commit of
// edited rows, the import of a setting file into the rows, and the export to
// the first USB disk. Kept apart from param_table.cpp so that the start-up
// load does not pull in the screens.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/machine/param_table.h"

// A row of the parameter screen's list, as the commit and the import read
// and write it.
inline constexpr int PARAM_ROW_VALUE_SIZE = 20;

struct ParamListRow {
  char number[10];  // "%04d" of the parameter; "---" on a group header
  char name[80];
  char value[PARAM_ROW_VALUE_SIZE];  // the value text shown in column 2
  char unit[20];
  int32_t isParam;       // 1 parameter row, 0 group header
  int32_t prevGroupRow;  // row selected by Left
  int32_t nextGroupRow;  // row selected by Right
  int32_t param;         // parameter number (parameter rows)
  int32_t changed;       // 1 once the operator set edit; the commit takes and clears it
  double edit;           // the value the commit takes into the table
};

// The parameter screen's list as it lends it to the commit and the import:
// its rows (null and 0 before the list is built) and the call that shows a
// row's new value text. The screen registers it when its window is made;
// with none the commit and the import touch no rows. GUI thread.
struct ParamRowsHook {
  ParamListRow* (*rows)(int* count) = nullptr;
  void (*showValue)(int row, const char* text) = nullptr;
};
void Param_SetRowsHook(const ParamRowsHook& hook);

// What the export and the commit ask of the operator interface: a message
// box (language text, with Cancel; 0 for OK) and the production screen's
// refresh after a commit (the programmed feed's font, the coordinate display
// for parameter 79). Start-up registers them; none: no box, no refresh. GUI
// thread.
struct ParamScreenHooks {
  int (*messageBox)(int text, int withCancel) = nullptr;
  int (*failureBox)(int text, std::string_view name) = nullptr;  // a failure naming its file
  void (*committed)() = nullptr;
};
void Param_SetScreenHooks(const ParamScreenHooks& hooks);

// Writes "<first USB mount>/setting". No USB disk: message box 956; a
// failed write: box 678 naming the file and the reason.
void Param_ExportSettingFile();

// Reads the values of path into 0..999 but the service code 270 (which no
// file holds), refreshes the parameter screen's rows and pushes the
// parameters to the card: 0. A file shorter than 8000 bytes (an older
// export) sets the parameters it has whole values for and leaves the rest;
// a ring line names how many. A file longer than 8000 bytes or without one
// whole value, or one with a non-finite entry or a value outside its
// parameter's limits, is refused whole with an alarm-class ring line saying
// why (the size, or how many values are damaged and which): 2, nothing
// changed. 1 when the file cannot be opened, SETTING_IMPORT_NOT_REGULAR when
// a link, FIFO, device or folder stands at the name (never opened for
// reading, so nothing waits); nothing changed.
inline constexpr int SETTING_IMPORT_NOT_REGULAR = 3;
int Param_ImportSettingFile(const char* path);

// Takes the parameter screen's changed rows (and clears their marks), saves the setting file and
// recomputes everything derived from the table.
void Param_CommitEdits();

// The list's value text of parameter n showing v: "%d" of the truncated value
// for integers, the option label for options (values outside 0..7 show "%d"),
// "%.3f" otherwise, "%g" where "%.3f" would not fit the 20-byte field; the
// service code (270) is never shown, only PARAM_MASKED_VALUE_TEXT.
inline constexpr const char* PARAM_MASKED_VALUE_TEXT = "******";
void Param_FormatValueText(int n, double v, char (&out)[PARAM_VALUE_TEXT_SIZE]);

// Start-up, after the language files (which carry the limits) and the
// coordinate load: every stored parameter outside its limits takes its
// default (the factory copy's value when that lies within them, else the
// nearer limit); derived values are recomputed when anything changed. Then
// each damaged file gets one message: text 263 naming a file of the wrong
// size, text 264 listing the numbers replaced. GUI thread.
void Param_CheckLimits();

// Parameter exchange with the parameter screen and a USB disk: the commit of
// edited values, the import of a setting file, and the export to the first
// USB disk. Kept apart from param_table.cpp so that the start-up load does
// not pull in the screens.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/machine/param_table.h"

// One edited value the commit takes into the table.
struct ParamEdit {
  int param;
  double value;
};

// Writes "<first USB mount>/setting": PARAM_EXPORTED, PARAM_EXPORT_NO_USB
// without a USB disk, PARAM_EXPORT_NOT_WRITTEN with failed naming the file
// and the reason ("<path> (<reason>)") when the write fails, and
// PARAM_EXPORT_NO_MOUNT (nothing written) while the disk's mount is not
// named yet. The parameter screen shows the outcome. GUI thread.
enum ParamExportResult : int {
  PARAM_EXPORTED = 0,
  PARAM_EXPORT_NO_USB,
  PARAM_EXPORT_NOT_WRITTEN,
  PARAM_EXPORT_NO_MOUNT,
};
int Param_ExportSettingFile(std::string& failed);

// Reads the values of path into 0..999 but the service code 270 (which no
// file holds) and pushes the parameters to the card: 0 (the parameter
// screen then shows its rows' new values). A file shorter than 8000 bytes (an older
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

// Takes the edited values into the table (an edit of a number outside the
// table or of a non-finite value is left out), saves the setting file and
// recomputes everything derived from the table.
void Param_CommitEdits(std::span<const ParamEdit> edits);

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

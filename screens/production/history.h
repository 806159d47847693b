// The processing history page of the production screen (menu 22): the
// machine core's ring of finished runs listed newest first, cleared, and
// exported as a text file to the USB disk.
#pragma once

#include <string>

#include "core/machine/run_log.h"

// Rows listed on the history page (the screen's record; the setter arranges
// a case). GUI thread.
int MainScr_HistoryRows();
void MainScr_SetHistoryRows(int rows);

inline constexpr const char* HISTORY_EXPORT_NAME = "PROCES_MSG.txt";

// The five texts of a record: running number, program name, processing time
// "hh:mm:ss", pieces, start time "yyyy/mm/dd hh:mm:ss" in local time. The
// name is read up to its terminator or the end of its field.
struct HistoryTexts {
  std::string number, name, time, pieces, start;
};
HistoryTexts History_Texts(const HistoryRecord& r, int number);

// The export file's text for a copy of the ring: three title lines with the
// clock text, then (when it holds a record) the header and one line per
// record, newest first; CR LF line ends.
std::string History_ExportText(const HistoryTable& table, const char* clockText);

// Fills the history view from the ring. GUI thread.
void History_Fill();
// History softkey with its cell index. GUI thread.
void History_Command(int index);
// Writes the export file to the first USB disk (message 956 without one,
// 874 after a history was written). GUI thread.
void History_ExportUsb();

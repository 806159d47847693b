// The processing history page: the ring of finished runs listed newest
// first, its clear command and its export to the USB disk. The ring is read
// and cleared under the machine core's history mutex. GUI thread.
#include "screens/production/history.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/machine/text_numbers.h"
#include "core/motion/motion_device.h"
#include "core/periph/usb_disk.h"
#include "interp/parse/lang_texts.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/kit/LISTVIEW.h"
#include "screens/production/main_screen.h"
#include "screens/production/main_screen_state.h"
#include "ui/app_main.h"
#include "ui/palette.h"
#include "ui/popup.h"

namespace {

// Same order as the fields of HistoryTexts, because History_ExportText puts these headings over
// the record columns by position.
constexpr int kHeaderTexts[] = {TEXT_LIST_COLUMN_FIRST, TEXT_HISTORY_COLUMN_FIRST, TEXT_HISTORY_COLUMN_FIRST + 1,
                                 TEXT_HISTORY_COLUMN_FIRST + 2, TEXT_HISTORY_COLUMN_FIRST + 3};
constexpr int kColumns = 5;
constexpr int kHistoryFocus = 9;

WM_HWIN View() { return WM_GetDialogItem(gMainScr.window, MAIN_ID_HISTORY_LIST); }

// Text beyond 159 characters is cut, so this suits the short number and time fields; program names
// do not go through it.
std::string Format(const char* fmt, auto... args) {
  char text[160];
  std::snprintf(text, sizeof text, fmt, args...);
  return text;
}

// An endTime of 0 marks an unused slot of the ring.
int CountRecords(const HistoryTable& table) {
  int n = 0;
  for (const HistoryRecord& r : table) n += r.endTime != 0 ? 1 : 0;
  return n;
}

// Calls fn(record, number) for every record, newest first.
template <typename Fn>
void ForEachNewestFirst(const HistoryTable& table, Fn fn) {
  // A negative index means the ring holds no record.
  const int newest = History_NewestIndexOf(table);
  if (newest < 0) return;
  int number = CountRecords(table);
  for (int k = 0; k < HISTORY_SIZE; ++k) {
    // Steps backwards from the newest slot. Adding HISTORY_SIZE keeps the dividend from going
    // negative, as % would then give a negative index: with newest 1 and k 3 the slot is
    // HISTORY_SIZE - 2.
    const HistoryRecord& r = table[static_cast<size_t>((newest + HISTORY_SIZE - k) % HISTORY_SIZE)];
    // Numbers count down from the total, so with three records the newest is 3 and the oldest 1.
    // Unused slots take no number.
    if (r.endTime != 0) fn(r, number--);
  }
}

std::string Line(const char* a, const char* b, const char* c, const char* d, const char* e) {
  // Fields right-aligned; a longer text pushes the rest right, nothing is cut.
  std::string line;
  for (const auto& [text, width] : {std::pair{a, 8}, {b, 50}, {c, 20}, {d, 20}, {e, 30}}) {
    const size_t n = std::strlen(text);
    // Widths are counted in bytes: "12" in the 8-wide column gets six leading spaces. The test
    // also keeps the unsigned subtraction from wrapping on a longer text.
    if (n < static_cast<size_t>(width)) line.append(static_cast<size_t>(width) - n, ' ');
    line += text;
  }
  return line + "\r\n";
}

// Starts the encoder count and the selected row together at 0.
void SelectFirstRow() {
  gMainScr.editing = 1;
  Io_SetEncoderCount(0);
  MainScr_Refresh();
  WM_SetFocus(View());
  LISTVIEW_SetSel(View(), 0);
}

void Clear() {
  if (Popup_MessageBox(TEXT_HISTORY_CLEAR_ASK, 1) != 0) return;
  const HistoryTable empty{};
  {
    // The table and its newest index change under one lock. The block ends before the file is
    // written, so the disk access does not hold the mutex.
    std::lock_guard lock(gHistoryMutex);
    gHistory = empty;
    gHistoryNewest = -1;
  }
  // Writes the complete empty table, so the file keeps the size of a full ring.
  File_WriteWhole(HISTORY_FILE_PATH, empty.data(), sizeof empty);  // on failure cleared in memory only
  History_Fill();
  SelectFirstRow();
}

}  // namespace

HistoryTexts History_Texts(const HistoryRecord& r, int number) {
  HistoryTexts t;
  t.number = Format("%d", number);
  t.name.assign(r.name, strnlen(r.name, sizeof r.name));
  const auto s = static_cast<uint32_t>(r.runSeconds);
  // Hours do not wrap into days: 90061 seconds give 25:01:01.
  t.time = Format("%02u:%02u:%02u", s / 3600, (s / 60) % 60, s % 60);
  t.pieces = Format("%d", r.pieces);
  std::tm tm{};
  Clock_LocalTime(static_cast<std::time_t>(r.startTime), &tm);
  // tm counts years from 1900 and months from 0, so tm_year 100 with tm_mon 0 prints as 2000/01.
  t.start = Format("%4d/%02d/%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                   tm.tm_min, tm.tm_sec);
  return t;
}

std::string History_ExportText(const HistoryTable& table, const char* clockText) {
  std::string text = "\r\n" + std::string(Lang_Text(TEXT_HISTORY_EXPORT_TITLE)) + "   " + clockText + "\r\n\r\n";
  if (History_NewestIndexOf(table) < 0) return text;
  text += Line(Lang_Text(kHeaderTexts[0]), Lang_Text(kHeaderTexts[1]), Lang_Text(kHeaderTexts[2]),
               Lang_Text(kHeaderTexts[3]), Lang_Text(kHeaderTexts[4]));
  // Uses the same walk and the same texts as History_Fill, so a record has the same number in the
  // file as in the list.
  ForEachNewestFirst(table, [&text](const HistoryRecord& r, int number) {
    const HistoryTexts t = History_Texts(r, number);
    text += Line(t.number.c_str(), t.name.c_str(), t.time.c_str(), t.pieces.c_str(), t.start.c_str());
  });
  return text;
}

void History_Fill() {
  const WM_HWIN view = View();
  while (LISTVIEW_GetNumRows(view) > 0) LISTVIEW_DeleteRow(view, LISTVIEW_GetNumRows(view) - 1);
  HistoryTable table{};
  // Works on a copy, so that formatting and the list calls below do not need the ring itself.
  History_Copy(table);
  gHistoryNewest = History_NewestIndexOf(table);
  // Set before the early return, so an empty ring leaves a row count of 0.
  gMainScr.historyRows = 0;
  if (gHistoryNewest.load() < 0) return;
  gMainScr.historyRows = CountRecords(table);
  ForEachNewestFirst(table, [view](const HistoryRecord& r, int number) {
    const HistoryTexts t = History_Texts(r, number);
    const char* cells[kColumns] = {t.number.c_str(), t.name.c_str(), t.time.c_str(), t.pieces.c_str(),
                                   t.start.c_str()};
    LISTVIEW_AddRow(view, cells);
    // The new row is the last one, hence count minus one.
    const unsigned row = LISTVIEW_GetNumRows(view) - 1;
    for (unsigned c = 0; c < kColumns; ++c) {
      LISTVIEW_SetItemTextColor(view, c, row, LISTVIEW_CI_UNSEL, PALETTE_ROW_GREEN);
      LISTVIEW_SetItemBkColor(view, c, row, LISTVIEW_CI_UNSEL, GUI_BLACK);
    }
  });
}

// The list is filled first, so that row 0 exists when SelectFirstRow selects it, provided there is
// a record.
void History_Page() {
  History_Fill();
  gMainScr.focus = kHistoryFocus;
  SelectFirstRow();
  gMainScr.subState = MAIN_SUB_LIVE_EDIT;
}

// Returns to the live edit of the list whatever the outcome, including a declined clear, a failed
// export or a key other than 0 and 1.
void History_Command(int key) {
  if (key == 0) Clear();
  if (key == 1) History_ExportUsb();
  MainScr_Refresh();
  gMainScr.subState = MAIN_SUB_LIVE_EDIT;
}

void History_ExportUsb() {
  char mount[USB_MOUNT_TEXT_SIZE] = "";
  // A disk that is counted but whose mount path cannot be copied gets the same message as no disk.
  if (gUsbCount.load() < 1 || !Usb_CopyMount(0, mount)) {
    Popup_MessageBox(TEXT_NO_USB_DISK, 0);
    return;
  }
  HistoryTable table{};
  History_Copy(table);
  gHistoryNewest = History_NewestIndexOf(table);
  char clock[CLOCK_TEXT_SIZE] = "";
  App_CopyClockText(clock);
  const std::string text = History_ExportText(table, clock);
  const std::string path = std::string(mount) + "/" + HISTORY_EXPORT_NAME;
  if (!File_WriteWhole(path, text.data(), text.size())) {
    // errno is read directly after the failed write; a call placed in between could replace the
    // reason.
    Popup_FailureBox(TEXT_NOT_WRITTEN, File_WithReason(path, errno));
    return;
  }
  // For an empty ring the file with just the title is still written, but no message follows.
  if (gHistoryNewest.load() >= 0) Popup_MessageBox(TEXT_HISTORY_EXPORTED, 0);
}

// Processing history page: the ring listed newest first, record texts, the
// export file on the USB disk and the clear command.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/motion/motion_device.h"
#include "core/periph/usb_disk.h"
#include "platform/kit/LISTVIEW.h"
#include "screens/production/history.h"
#include "tests/fakes/fake_ui_services.h"
#include "tests/screens/production/panel_fixture.h"
#include "ui/app_main.h"

namespace {

constexpr uint32_t kStart = 1700000000;  // 2023/11/14 22:13:20 UTC

class HistoryTest : public PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    // Start times are expected as fixed text, so the zone is pinned; tzset makes the C library
    // take up the changed variable.
    setenv("TZ", "UTC", 1);
    tzset();
    // The ring and its newest index are globals, so records of an earlier test would otherwise be
    // listed here too.
    gHistory = HistoryTable{};
    gHistoryNewest = -1;
    gFakeMessageBoxes.clear();
    gUsbCount = 0;
    App_SetClockText("2026/12/15 01:02:03");
    gFakeSoftkeyMenu = 22;
    ASSERT_NE(MainScr_Create(), 0);
    WM_ShowWindow(Handle(MAIN_ID_HISTORY_LIST));
  }
  void TearDown() override {
    gUsbCount = 0;
    PanelFixture::TearDown();
  }
  static void Put(int slot, const char* name, int32_t seconds, int32_t pieces, uint32_t end) {
    HistoryRecord& r = gHistory[static_cast<size_t>(slot)];
    // strncpy pads a shorter name with zeros, but adds no terminator to one that fills the field.
    std::strncpy(r.name, name, sizeof r.name);
    r.runSeconds = seconds;
    r.pieces = pieces;
    r.startTime = kStart;
    r.endTime = end;
  }
  // Slots 48, 49 and 0 appended in that order: the ring wrapped.
  static void ThreeWrapped() {
    // The run times exercise the formatting: 59 s stays below a minute, 3725 s is 1 h 2 min 5 s,
    // and 360000 s is 100 h, which needs a third hour digit.
    Put(48, "first.nc", 59, 1, kStart + 100);
    Put(49, "second.nc", 3725, 12, kStart + 200);
    Put(0, "third.nc", 360000, 7, kStart + 300);
  }
  void UseUsbDisk() {
    std::strcpy(gUsbMounts[0], "/mnt/usb0");
    // The file is there so that the mount directory exists before an export writes into it.
    WriteFile("/mnt/usb0/.keep", "");
    gUsbCount = 1;
  }
  static std::vector<std::vector<std::string>> Rows() { return Info(MAIN_ID_HISTORY_LIST).rows; }
};

TEST_F(HistoryTest, PageListsTheRingNewestFirst) {
  ThreeWrapped();
  MainScr_SetSubState(MAIN_SUB_HISTORY);
  History_Page();
  const auto rows = Rows();
  ASSERT_EQ(rows.size(), 3u);
  // Numbers count down from the number of records, so the newest of three is 3. The last column is
  // the start time, not the end time by which the records differ.
  EXPECT_EQ(rows[0], (std::vector<std::string>{"3", "third.nc", "100:00:00", "7", "2023/11/14 22:13:20"}));
  EXPECT_EQ(rows[1][0], "2");
  EXPECT_EQ(rows[1][1], "second.nc");
  EXPECT_EQ(rows[1][2], "01:02:05");
  EXPECT_EQ(rows[2][1], "first.nc");
  EXPECT_EQ(rows[2][2], "00:00:59");
  EXPECT_EQ(MainScr_HistoryRows(), 3);
  // Put never touches this index, so the page itself has moved it from -1 to slot 0, the record
  // with the latest end time.
  EXPECT_EQ(gHistoryNewest.load(), 0);
  EXPECT_EQ(MainScr_Focus(), 9);
  EXPECT_EQ(MainScr_Editing(), 1);
  EXPECT_EQ(gDriverEncoderCount.load(), 0);
  EXPECT_EQ(LISTVIEW_GetSel(Handle(MAIN_ID_HISTORY_LIST)), 0);
  // The page ends in live edit with the count at 0 and the first row selected, replacing the
  // substate that requested it.
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_LIVE_EDIT);
}

TEST_F(HistoryTest, ExportWritesTheTitleHeaderAndRecordsNewestFirst) {
  ThreeWrapped();
  const std::string name60(60, 'n');
  // This replaces slot 0 with a name longer than the 50-character column, keeping its place as the
  // newest record.
  Put(0, name60.c_str(), 3725, 7, kStart + 300);
  UseUsbDisk();
  History_Command(1);
  // The file's format as printf would right-align it.
  auto line = [](const std::string& a, const std::string& b, const char* c, const char* d) {
    char text[300];
    // A printf width is only a minimum: a 60-character name is written whole and pushes the rest
    // of its line to the right.
    std::snprintf(text, sizeof text, "%8s%50s%20s%20s%30s\r\n", a.c_str(), b.c_str(), c, d, "2023/11/14 22:13:20");
    return std::string(text);
  };
  char header[300];
  std::snprintf(header, sizeof header, "%8s%50s%20s%20s%30s\r\n", "T83", "T888", "T889", "T890", "T891");
  const std::string expected = "\r\nT896   2026/12/15 01:02:03\r\n\r\n" + std::string(header) +
                               line("3", name60, "01:02:05", "7") + line("2", "second.nc", "01:02:05", "12") +
                               line("1", "first.nc", "00:00:59", "1");
  // Checks the expected text itself: the 8-wide number, the 60-character name, then 12 blanks,
  // because "01:02:05" fills 8 of its 20 columns.
  EXPECT_EQ(expected.substr(expected.find("       3"), 8 + 60 + 12), "       3" + name60 + std::string(12, ' '));
  EXPECT_EQ(ReadText("/mnt/usb0/PROCES_MSG.txt"), expected);
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{874});
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_LIVE_EDIT);
}

TEST_F(HistoryTest, ExportWithoutDiskOrWithoutRecords) {
  History_Command(1);
  // Without a disk the only result is box 956.
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{956});
  UseUsbDisk();
  gFakeMessageBoxes.clear();
  History_Command(1);
  // With a disk but an empty ring the title is still written, while the column header and the
  // closing box 874 are left out.
  EXPECT_EQ(ReadText("/mnt/usb0/PROCES_MSG.txt"), "\r\nT896   2026/12/15 01:02:03\r\n\r\n");
  EXPECT_TRUE(gFakeMessageBoxes.empty());
  EXPECT_FALSE(Exists("/mnt/nand1-1/PROCES_MSG.txt"));
}

TEST_F(HistoryTest, ClearAsksAndEmptiesFileAndView) {
  ThreeWrapped();
  // The view has to list the three rows first, or finding them kept or removed later would prove
  // nothing.
  History_Page();
  // The first answer, 1, declines and must leave records, view and file alone; the second, 0,
  // confirms.
  FakeCalls_Script("Popup_MessageBox", {1, 0});
  History_Command(0);
  EXPECT_EQ(Rows().size(), 3u);
  EXPECT_EQ(gHistory[49].endTime, kStart + 200);
  EXPECT_FALSE(Exists(HISTORY_FILE_PATH));
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_LIVE_EDIT);
  History_Command(0);
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{875, 875}));
  // The file is overwritten with zeros at full size rather than deleted: 50 slots of 96 bytes make
  // 4800.
  EXPECT_EQ(ReadBytes(HISTORY_FILE_PATH), std::vector<uint8_t>(4800, 0));
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(gHistoryNewest.load(), -1);
  EXPECT_EQ(MainScr_HistoryRows(), 0);
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_LIVE_EDIT);
  // Other command numbers do nothing here except return to live edit.
  for (int key : {2, 5}) {
    History_Command(key);
    EXPECT_EQ(MainScr_SubState(), MAIN_SUB_LIVE_EDIT);
  }
}

// A name filling its 80 bytes without a terminator is shown whole and no
// further.
TEST_F(HistoryTest, UnterminatedNameIsBounded) {
  HistoryRecord& r = gHistory[3];
  // All 80 bytes are filled, so reading the name as a C string would run on into the fields behind
  // it.
  std::memset(r.name, 'q', sizeof r.name);
  r.endTime = kStart;
  r.pieces = 1;
  const HistoryTexts t = History_Texts(r, 1);
  EXPECT_EQ(t.name, std::string(80, 'q'));
  History_Page();
  EXPECT_EQ(Rows().at(0).at(1), std::string(80, 'q'));
  UseUsbDisk();
  History_ExportUsb();
  // The 80 characters exceed the 50-wide column and get no padding; the 12 blanks belong to the
  // 20-wide run time, which is zero because runSeconds was never set.
  EXPECT_NE(ReadText("/mnt/usb0/PROCES_MSG.txt").find(std::string(80, 'q') + "            00:00:00"),
            std::string::npos);
}

// Records, time zone and clock text are all fixed by the fixture, so the page looks the same on
// every run.
TEST_F(HistoryTest, GoldenHistoryPage) {
  ThreeWrapped();
  gFakeSoftkeySelected = -1;
  MainScr_SwitchPanel(22);
  History_Page();
  ExpectGolden("main_panel_history");
}

}  // namespace

// Scanned codes: which lines name which program, what opening and queueing
// do with it through the real program selection, and a line from the code
// reader's pty opening its program. Every line is consumed once.
#include <gtest/gtest.h>
#include <sched.h>

#include <chrono>
#include <map>
#include <cstring>
#include <string>
#include <thread>

#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/periph/serial.h"
#include "core/periph/usb_disk.h"
#include "interp/parse/lang_texts.h"
#include "platform/fmt.h"
#include "platform/pty_ports.h"
#include "platform/threads.h"
#include "screens/management/file_manager.h"
#include "screens/production/main_screen.h"
#include "screens/production/mdi_slots.h"
#include "screens/production/scan_codes.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_eeprom.h"
#include "tests/fakes/fake_jog.h"
#include "tests/fakes/fake_ui_services.h"
#include "tests/support/sandbox.h"
#include "tests/support/screen_hooks.h"
#include "ui/app_main.h"

void MainScr_ClearFields() { FakeCalls_Record("MainScr_ClearFields"); }

namespace {

class ScanTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    FakeCalls_Reset();
    TestHooks_RunLog();
    // Zeroing the table also selects storage 0, the /local root, for tests that set no storage of
    // their own.
    for (auto& p : gParamTable) p.value = 0.0;
    gAxisCount = 3;
    // Texts 827 and 828 are the start and end markers around a program name; text 110 is the
    // prefix of the ring line that logs an opened program.
    SetText(827, "<");
    SetText(828, ">");
    SetText(110, "T110");
    gFakeMachineBusy = 0;
    gFakeEepromStoredPath.clear();
    gUsbCount = 0;
    MainScr_ClearQuickSlots();
    // The current program differs from the scanned one, so an unchanged path shows that a line was
    // dropped.
    Fmt_CopyTo(gProgramPath, sizeof gProgramPath, "/local/old.nc");
    // Starting on another screen makes the switch to SCREEN_MAIN visible.
    gScreenIndex = SCREEN_FILES;
    MainScr_ResetState();
    gSerialLineReady = 0;
    WriteFile("/local/old.nc", "G0 X0\n");
    WriteFile("/local/abc.nc", "G0 X1\n");
  }
  void TearDown() override {
    // These pointers lead into texts_, which dies with the fixture, so they are cleared before it
    // goes.
    for (auto& t : gLangTexts) t.text = nullptr;
    gUsbCount = 0;
    SandboxTest::TearDown();
  }
  // Map nodes stay in place when others are added, so the stored pointers remain valid. Setting a
  // number again refreshes its pointer, since the string may have reallocated.
  void SetText(int n, const std::string& text) {
    texts_[n] = text;
    gLangTexts[static_cast<size_t>(n)].text = texts_[n].data();
  }
  // A line as the receiver hands it over, then the screen's request.
  static void Receive(const std::string& line, int subState) {
    Fmt_CopyTo(gSerialLine, sizeof gSerialLine, line);
    // The flag is raised after the text is copied, with release order, so a reader that loads 1
    // with acquire order also sees the complete line.
    gSerialLineReady.store(1, std::memory_order_release);
    MainScr_SetSubState(subState);
    MainScr_Update();
  }
  // The snapshot's count can exceed the ring size, so the newest entry is found by modulo: with
  // MSG_RING_SIZE + 1 lines counted it sits at index 0.
  static std::string LastRingLine() {
    std::array<MsgEntry, MSG_RING_SIZE> ring{};
    const int count = Msg_Snapshot(ring);
    return count == 0 ? "" : ring[static_cast<size_t>((count - 1) % MSG_RING_SIZE)].text;
  }
  std::map<int, std::string> texts_;
};

TEST_F(ScanTest, ExtractionTable) {
  // Every dropped line below would reach an existing program if it were cut
  // or taken as written.
  const std::string name48(48, 'n'), name49(49, 'n');
  WriteFile("/local/" + name48 + ".nc", "G0\n");
  WriteFile("/local/" + name49 + ".nc", "G0\n");
  WriteFile("/x.nc", "G0\n");
  WriteFile("/local/etc/x.nc", "G0\n");
  // The literal is split because b is a hex digit and would otherwise join the escape, giving the
  // single character 0x1B.
  WriteFile("/local/a\x01" "b.nc", "G0\n");
  WriteFile("/share/abc.nc", "G0\n");
  WriteFile("/udisk-sda1/abc.nc", "G0\n");
  // 5 + 122 = 127 characters, the longest line still accepted; the case that adds one more space
  // is dropped although the name in it is valid.
  const std::string line127 = "<abc>" + std::string(122, ' ');
  struct Case {
    std::string line;
    int storage;
    int usbCount;
    std::string opened;  // "" = dropped
  };
  const Case cases[] = {
      {"xx<abc>yy", 0, 0, "/local/abc.nc"},
      {"<abc>", 2, 0, "/share/abc.nc"},
      {"<abc>", 1, 2, "/udisk-sda1/abc.nc"},  // any number of disks
      {"<" + name48 + ">", 0, 0, "/local/" + name48 + ".nc"},
      {line127, 0, 0, "/local/abc.nc"},
      {"yy>abc<xx", 0, 0, ""},  // end marker first
      {"<>", 0, 0, ""},
      {"<abc", 0, 0, ""},
      {"<abc>", 1, 0, ""},  // USB storage without a disk
      {"<abc>", 3, 0, ""},
      {"<../x>", 0, 0, ""},
      {"</etc/x>", 0, 0, ""},
      {"<a\x01" "b>", 0, 0, ""},
      {line127 + " ", 0, 0, ""},  // 128 characters
      {"<" + name49 + ">", 0, 0, ""},
      {"<missing>", 0, 0, ""},
  };
  std::strcpy(gUsbMounts[0], "/udisk-sda1");
  for (const Case& c : cases) {
    // The path is put back for each row, otherwise a dropped line would be compared with the
    // program opened by the row before.
    Fmt_CopyTo(gProgramPath, sizeof gProgramPath, "/local/old.nc");
    Param_Set(PARAM_SLOT_STORAGE, c.storage);
    gUsbCount = c.usbCount;
    Receive(c.line, MAIN_SUB_SCAN_OPEN);
    EXPECT_STREQ(gProgramPath, c.opened.empty() ? "/local/old.nc" : c.opened.c_str()) << c.line;
    EXPECT_EQ(gSerialLineReady.load(), 0) << c.line;
    EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE) << c.line;
  }
  // One text for both markers: the end marker is found at the start marker.
  Param_Set(PARAM_SLOT_STORAGE, 0);
  gUsbCount = 0;
  SetText(828, "<");
  Receive("<abc<", MAIN_SUB_SCAN_OPEN);
  EXPECT_STREQ(gProgramPath, "/local/old.nc");
  SetText(828, "");  // markers not configured
  Receive("<abc>", MAIN_SUB_SCAN_OPEN);
  EXPECT_STREQ(gProgramPath, "/local/old.nc");
  EXPECT_EQ(gSerialLineReady.load(), 0);
}

TEST_F(ScanTest, PathsTheProgramPathCannotHoldAreRefused) {
  // A share root of 30 characters: 30 + 1 + 45 + 3 = 79 fits; one more is
  // refused, not cut.
  const std::string share = FileMgr_ShareRoot();
  FileMgr_SetShareRoot(("/" + std::string(29, 's')).c_str());
  Param_Set(PARAM_SLOT_STORAGE, 2);
  std::string path = "stale";
  EXPECT_TRUE(Scan_ProgramPath("<" + std::string(45, 'n') + ">", path));
  EXPECT_EQ(path.size(), 79u);
  // 30 + 1 + 46 + 3 = 80 characters leave no room for the terminator. The refusal must also empty
  // the output, which still holds the 79-character path from the call above.
  EXPECT_FALSE(Scan_ProgramPath("<" + std::string(46, 'n') + ">", path));
  EXPECT_EQ(path, "");
  // The share root is global and outlives the fixture. The checks above do not end the test when
  // they fail, so this line is still reached.
  FileMgr_SetShareRoot(share.c_str());
}

TEST_F(ScanTest, OpenMakesTheProgramCurrentAndShowsTheScreen) {
  Param_Set(PARAM_PIECES, 7);
  Receive("xx<abc>yy", MAIN_SUB_SCAN_OPEN);
  EXPECT_STREQ(gProgramPath, "/local/abc.nc");
  EXPECT_EQ(gScreenIndex.load(), SCREEN_MAIN);
  EXPECT_EQ(Param_Get(PARAM_PIECES), 0.0);
  EXPECT_EQ(LastRingLine(), "T110/local/abc.nc");
  EXPECT_EQ(gFakeEepromStoredPath, "/local/abc.nc");
  EXPECT_EQ(FakeCalls_Count("MainScr_ClearFields"), 1) << "the old program's listing is emptied";
}

TEST_F(ScanTest, RescanningTheCurrentProgramOnlyResetsAndLogs) {
  Fmt_CopyTo(gProgramPath, sizeof gProgramPath, "/local/abc.nc");
  WriteFile("/mnt/nand1-1/processing", "job of abc");
  Param_Set(PARAM_PIECES, 7);
  // An older line in the ring, so the check of the last line proves that the rescan logged an
  // entry of its own.
  Msg_Append(1, "before");
  Receive("<abc>", MAIN_SUB_SCAN_OPEN);
  EXPECT_EQ(FakeCalls_Count("Eeprom_StoreProgramPath"), 0);
  EXPECT_EQ(FakeCalls_Count("MainScr_ClearFields"), 0);
  EXPECT_EQ(ReadText("/mnt/nand1-1/processing"), "job of abc");
  EXPECT_EQ(Param_Get(PARAM_PIECES), 0.0);
  EXPECT_EQ(LastRingLine(), "T110/local/abc.nc");
  EXPECT_EQ(gScreenIndex.load(), SCREEN_MAIN);
}

// A line that arrives while the machine is busy is consumed, not kept for later, so it cannot open
// a program once the machine is idle.
TEST_F(ScanTest, BusyMachineDropsTheLine) {
  gFakeMachineBusy = 1;
  Receive("<abc>", MAIN_SUB_SCAN_OPEN);
  EXPECT_STREQ(gProgramPath, "/local/old.nc");
  EXPECT_EQ(gScreenIndex.load(), SCREEN_FILES);
  EXPECT_EQ(gSerialLineReady.load(), 0);
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE);
}

// The slot is the focus minus 9: focus 11 gives slot 2 and focus 9 gives slot 0. Focus 13 lies
// past the slots, so that scan is stored nowhere.
TEST_F(ScanTest, QueueStoresOnlyIntoTheFocusedSlot) {
  MainScr_SetFocus(11);  // slot 2
  Receive("<abc>", MAIN_SUB_SCAN_QUEUE);
  EXPECT_STREQ(MainScr_QuickSlot(2), "/local/abc.nc");
  EXPECT_STREQ(gProgramPath, "/local/old.nc") << "queueing selects nothing";
  MainScr_SetFocus(9);
  Receive("<missing>", MAIN_SUB_SCAN_QUEUE);
  EXPECT_STREQ(MainScr_QuickSlot(0), "");
  MainScr_SetFocus(13);  // the clear button
  Receive("<abc>", MAIN_SUB_SCAN_QUEUE);
  // Slot 2 is left out because it still holds the program from the first scan.
  for (int s : {0, 1, 3}) EXPECT_STREQ(MainScr_QuickSlot(s), "") << s;
  EXPECT_EQ(gSerialLineReady.load(), 0) << "the line is used even when nothing took it";
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE);
  EXPECT_EQ(FakeCalls_Count("MainScr_Refresh"), 3);
}

// The code reader's port as the host runs it: the line written to the pty
// master reaches the receiver thread, and the open request takes it.
TEST_F(ScanTest, LineFromTheReaderPortOpensItsProgram) {
  ASSERT_EQ(PtyPorts_Prepare(), 0);
  ASSERT_GE(Serial_OpenSP0(), 0);
  // Cleared before the thread starts, since a stop flag left at 1 would tell it to end.
  gSerialReceiverStop = 0;
  pthread_t rx{};
  Thread_SetRealtimeAllowed(false);  // a test never competes at real-time priority
  ASSERT_EQ(Thread_Start("serial_rx", Serial_LineReceiverThread, nullptr, SCHED_RR, 40, false, &rx), 0);
  const std::string scan = "LBL<abc>END";
  ASSERT_EQ(Pty_WriteAll(PtyPorts_Master(0), scan.data(), scan.size()), 0);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The wait is bounded to five seconds, so a line that never arrives fails the test instead of
  // hanging it.
  while (gSerialLineReady.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The result is kept and asserted only after the clean-up; a fatal assertion here would return
  // with the thread running and the ports open.
  const bool received = gSerialLineReady.load(std::memory_order_acquire) == 1;
  if (received) {
    MainScr_SetSubState(MAIN_SUB_SCAN_OPEN);
    MainScr_Update();
  }
  gSerialReceiverStop = 1;
  // The receiver is joined before its descriptor is closed, so it cannot read from a closed or
  // reused one.
  pthread_join(rx, nullptr);
  gSerialReceiverStop = 0;
  // The exchange takes the descriptor and leaves -1 in the global, so no later code finds the
  // closed number.
  Serial_Close(gSerialFd0.exchange(-1));
  PtyPorts_Shutdown();
  ASSERT_TRUE(received);
  EXPECT_STREQ(gProgramPath, "/local/abc.nc");
  EXPECT_EQ(gScreenIndex.load(), SCREEN_MAIN);
  EXPECT_EQ(gSerialLineReady.load(), 0);
}

}  // namespace

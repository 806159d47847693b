// MDI lines and quick-run slots: the MDI file's load and save, the line
// input, the one-line runs and the slot input with its refusals.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/periph/usb_disk.h"
#include "interp/parse/lang_texts.h"
#include "screens/production/main_screen.h"
#include "screens/production/mdi_slots.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_ui_services.h"
#include "tests/support/sandbox.h"

namespace {

class MdiTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    FakeCalls_Reset();
    gFakeMessageBoxes.clear();
    for (auto& p : gParamTable) p.value = 0.0;
    for (int n = 0; n < LANG_TEXT_COUNT; ++n) {
      texts_[static_cast<size_t>(n)] = "T" + std::to_string(n);
      gLangTexts[static_cast<size_t>(n)].text = texts_[static_cast<size_t>(n)].data();
    }
    MainScr_ResetState();
    gUsbCount = 0;
    MainScr_SetFocus(9);
    MainScr_SetSubState(MAIN_SUB_ACTIVATE);
  }
  void TearDown() override {
    for (auto& t : gLangTexts) t.text = nullptr;
    gUsbCount = 0;
    SandboxTest::TearDown();
  }
  static std::string LastRingText() {
    std::array<MsgEntry, MSG_RING_SIZE> ring{};
    const int n = Msg_Snapshot(ring);
    return n > 0 ? ring[static_cast<size_t>((n - 1) % MSG_RING_SIZE)].text : "";
  }
  std::array<std::string, LANG_TEXT_COUNT> texts_;
};

TEST_F(MdiTest, MissingFileGivesSixEmptyLinesAndAnEditWritesTheWholeImage) {
  MainScr_SetMdiLine(2, "stale");
  MainScr_LoadMdiBlocks();
  for (int k = 0; k < MDI_LINE_COUNT; ++k) EXPECT_STREQ(MainScr_MdiLine(k), "");
  MainScr_SetFocus(9 + 2);
  MainScr_MdiLineCb(1, "G0X1", 2);
  const std::vector<uint8_t> image = ReadBytes(MDI_BLOCK_FILE);
  ASSERT_EQ(image.size(), 720u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[240])), "G0X1");
  EXPECT_EQ(image[244], 0);
  EXPECT_EQ(FakeCalls_Names({"Keypad_Hide", "Io_SetEncoderCount", "MainScr_Refresh"}),
            (std::vector<std::string>{"Keypad_Hide", "Io_SetEncoderCount", "MainScr_Refresh"}));
  EXPECT_EQ(FakeCalls_LastArgs("Io_SetEncoderCount"), std::vector<double>{11});
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE);
  // Loaded again: the same lines.
  for (int k = 0; k < MDI_LINE_COUNT; ++k) MainScr_SetMdiLine(k, "");
  MainScr_LoadMdiBlocks();
  EXPECT_STREQ(MainScr_MdiLine(2), "G0X1");
}

TEST_F(MdiTest, CancelLeavesTheFileAsItWas) {
  WriteFile(MDI_BLOCK_FILE, "old");
  MainScr_SetFocus(9);
  MainScr_MdiLineCb(0, "", 0);
  EXPECT_EQ(ReadText(MDI_BLOCK_FILE), "old");
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE);
  // An accepted text for no MDI line (a context outside 0..5) still saves,
  // changing no line.
  for (const int line : {-1, MDI_LINE_COUNT}) MainScr_MdiLineCb(1, "G1", line);
  EXPECT_EQ(ReadBytes(MDI_BLOCK_FILE).size(), 720u);
  for (int k = 0; k < MDI_LINE_COUNT; ++k) EXPECT_STREQ(MainScr_MdiLine(k), "");
}

// Damaged files: a short one fills what it covers, a record without its
// terminator ends at its last byte.
TEST_F(MdiTest, OddFilesGiveBoundedLines) {
  MainScr_SetMdiLine(3, "kept");
  std::vector<uint8_t> bytes(130, 'A');
  WriteBytes(MDI_BLOCK_FILE, bytes);
  MainScr_LoadMdiBlocks();
  EXPECT_EQ(std::strlen(MainScr_MdiLine(0)), MDI_LINE_SIZE - 1);
  EXPECT_EQ(std::string(MainScr_MdiLine(1)), std::string(10, 'A'));
  EXPECT_STREQ(MainScr_MdiLine(3), "kept");
  bytes.assign(900, 'B');
  WriteBytes(MDI_BLOCK_FILE, bytes);
  MainScr_LoadMdiBlocks();
  for (int k = 0; k < MDI_LINE_COUNT; ++k) EXPECT_EQ(std::strlen(MainScr_MdiLine(k)), MDI_LINE_SIZE - 1);
}

TEST_F(MdiTest, SoftkeyRunsItsOwnLineAsAOneLineAuxiliaryProgram) {
  MainScr_SetMdiLine(0, "G0X0");
  MainScr_SetMdiLine(3, "G1X3F100");
  MainScr_SetFocus(9);  // line 0 focused: key 3 still runs line 3
  gPosFileUpdate = 1;
  gFakeCallSnapshot = [] { return std::to_string(gPosFileUpdate.load()); };
  MainScr_RunMdiLine(3);
  gFakeCallSnapshot = nullptr;
  EXPECT_EQ(ReadText(MDI_PROGRAM_FILE), "G1X3F100\n");
  ASSERT_EQ(FakeCalls_Count("RunLog_RunAuxFile"), 1);
  for (const FakeCall& c : gFakeCalls) {
    if (c.name == "RunLog_RunAuxFile") {
      EXPECT_EQ(c.text, MDI_PROGRAM_FILE);
      EXPECT_EQ(c.snapshot, "0");  // no extent file for the one-line program
    }
  }
  EXPECT_EQ(LastRingText(), "T129");
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE);
  // An empty line runs as a single line feed.
  MainScr_RunMdiLine(2);
  EXPECT_EQ(ReadText(MDI_PROGRAM_FILE), "\n");
  // A key outside the six lines runs nothing.
  FakeCalls_Reset();
  MainScr_RunMdiLine(6);
  EXPECT_EQ(FakeCalls_Count("RunLog_RunAuxFile"), 0);
  EXPECT_EQ(FakeCalls_Count("MainScr_Refresh"), 1);
}

TEST_F(MdiTest, SlotTakesAnExistingLocalProgram) {
  WriteFile("/local/part7.nc", "G0X0\n");
  MainScr_SetQuickSlot(1, "/local/old.nc");
  MainScr_SetFocus(9);  // the slot comes with the input, whatever the focus
  MainScr_QuickSlotCb(1, "part7", 1);
  EXPECT_STREQ(MainScr_QuickSlot(1), "/local/part7.nc");
  EXPECT_STREQ(MainScr_QuickSlot(0), "");
  EXPECT_TRUE(gFakeMessageBoxes.empty());
  EXPECT_EQ(MainScr_SubState(), MAIN_SUB_IDLE);
  // Cancel, an empty text and a slot outside 0..3 change nothing and show nothing.
  MainScr_QuickSlotCb(0, "part7x", 1);
  MainScr_QuickSlotCb(1, "", 1);
  for (const int slot : {-1, QUICK_SLOT_COUNT}) MainScr_QuickSlotCb(1, "part7", slot);
  EXPECT_STREQ(MainScr_QuickSlot(1), "/local/part7.nc");
  EXPECT_TRUE(gFakeMessageBoxes.empty());
}

TEST_F(MdiTest, SlotOnTheUsbDiskNeedsExactlyOnePartition) {
  WriteFile("/mnt/usb0/p.nc", "G0X0\n");
  std::strcpy(gUsbMounts[0], "/mnt/usb0");
  std::strcpy(gUsbMounts[1], "/mnt/usb1");
  Param_Set(PARAM_SLOT_STORAGE, 1);
  MainScr_SetFocus(9);
  gUsbCount = 1;
  MainScr_QuickSlotCb(1, "p", 0);
  EXPECT_STREQ(MainScr_QuickSlot(0), "/mnt/usb0/p.nc");
  EXPECT_TRUE(gFakeMessageBoxes.empty());
}

// Every refusal shows message 842 and leaves the slot's path.
TEST_F(MdiTest, SlotRefusalsShowMessage842) {
  WriteFile("/local/p.nc", "G0X0\n");
  WriteFile("/mnt/usb0/p.nc", "G0X0\n");
  std::strcpy(gUsbMounts[0], "/mnt/usb0");
  std::strcpy(gUsbMounts[1], "/mnt/usb1");
  const std::string longName(80, 'n');
  WriteFile("/local/" + longName.substr(0, 70) + ".nc", "G0\n");
  struct Case {
    int storage, usb;
    std::string text;
  };
  const Case cases[] = {
      {0, 0, "missing"}, {1, 0, "p"},      {1, 2, "p"},         {5, 0, "p"},    {-1, 0, "p"},
      {0, 0, "../x"},    {0, 0, "/etc/x"}, {0, 0, "p\x1b"},     {0, 0, "a/../p"},
      {0, 0, longName.substr(0, 70)},  // "/local/" + 70 + ".nc" = 80 characters: does not fit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " storage " + std::to_string(c.storage));
    Param_Set(PARAM_SLOT_STORAGE, c.storage);
    gUsbCount = c.usb;
    MainScr_SetQuickSlot(2, "/local/old.nc");
    MainScr_SetFocus(9 + 2);
    gFakeMessageBoxes.clear();
    MainScr_QuickSlotCb(1, c.text.c_str(), 2);
    EXPECT_STREQ(MainScr_QuickSlot(2), "/local/old.nc");
    EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{842});
  }
}

}  // namespace

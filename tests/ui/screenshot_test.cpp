// Screenshots and bitmap files in a temporary sandbox: numbered files on the
// first USB disk or "/local", whole-file writes that leave nothing on
// failure, kept colours, and the logo reader's buffer and failures.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/periph/usb_disk.h"
#include "platform/kit/GUI.h"
#include "tests/platform/kit/bmp_fixture.h"
#include "tests/support/kit_session.h"
#include "ui/screenshot.h"

namespace {

class ScreenshotTest : public KitSession {
 protected:
  void SetUp() override {
    KitSession::SetUp();
    gScreenshotCounter = 0;
    SetUsb(nullptr);
    GUI_SetColor(GUI_RED);
    GUI_FillRect(0, 0, 1023, 0);
    GUI_SetColor(GUI_BLUE);
    GUI_FillRect(0, 599, 1023, 599);
  }
  void TearDown() override {
    SetUsb(nullptr);
    KitSession::TearDown();
  }
  static void SetUsb(const char* mount) {
    std::memset(gUsbMounts, 0, sizeof gUsbMounts);
    if (mount) std::strncpy(gUsbMounts[0], mount, USB_MOUNT_TEXT_SIZE - 1);
    gUsbCount = mount ? 1 : 0;
  }
  static std::vector<uint8_t> Serialized() {
    std::vector<uint8_t> out;
    GUI_BMP_SerializeEx(Bmp_WriteByte, 0, 0, 1024, 600, &out);
    return out;
  }
  // What the screenshot printed; its returned failure in failed_.
  std::string Shot() {
    ::testing::internal::CaptureStdout();
    failed_ = Bmp_SaveScreenshot(0, 0, 1024, 600);
    return ::testing::internal::GetCapturedStdout();
  }
  std::string failed_;
};

TEST_F(ScreenshotTest, NumberedFilesOnTheFirstUsbDisk) {
  std::filesystem::create_directories(Host("/udisk-sda1"));
  SetUsb("/udisk-sda1");
  const std::vector<uint8_t> want = Serialized();
  ASSERT_EQ(want.size(), 1'228'854u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Shot(), "");
    EXPECT_EQ(failed_, "");
  }
  for (int i = 0; i < 3; ++i) {
    const std::string name = "/udisk-sda1/BMP" + std::to_string(i) + ".bmp";
    ASSERT_TRUE(Exists(name)) << name;
    EXPECT_TRUE(ReadBytes(name) == want) << name;
  }
  EXPECT_FALSE(Exists("/udisk-sda1/BMP0.bmp.tmp"));
  EXPECT_FALSE(Exists("/local/BMP0.bmp"));
  // A new run starts at 0 again and overwrites the first file.
  gScreenshotCounter = 0;
  GUI_SetColor(GUI_GREEN);
  GUI_FillRect(0, 300, 1023, 300);
  Shot();
  EXPECT_TRUE(ReadBytes("/udisk-sda1/BMP0.bmp") == Serialized());
  EXPECT_FALSE(ReadBytes("/udisk-sda1/BMP0.bmp") == want);
  EXPECT_EQ(gScreenshotCounter.load(), 1);
}

TEST_F(ScreenshotTest, WithoutUsbGoesToLocalAndKeepsColours) {
  GUI_SetColor(0x123456);
  GUI_SetBkColor(0x654321);
  Shot();
  EXPECT_EQ(ReadBytes("/local/BMP0.bmp").size(), 1'228'854u);
  EXPECT_EQ(GUI_GetColor(), 0x123456u);
  EXPECT_EQ(GUI_GetBkColor(), 0x654321u);
}

TEST_F(ScreenshotTest, UnwritableRootLeavesNoFileButCounts) {
  SetUsb("/udisk-gone");  // mount folder missing
  const std::string out = Shot();
  EXPECT_EQ(out, "screenshot: cannot write /udisk-gone/BMP0.bmp (No such file or directory)\n");
  EXPECT_EQ(failed_, "/udisk-gone/BMP0.bmp (No such file or directory)");  // for the key's failure box
  EXPECT_EQ(gScreenshotCounter.load(), 1);
  EXPECT_FALSE(Exists("/udisk-gone"));
  EXPECT_FALSE(Exists("/local/BMP0.bmp"));
}

TEST_F(ScreenshotTest, ShowFileDrawsALogoAndRejectsTheRest) {
  GUI_Clear();
  const std::vector<uint8_t> logo =
      bmp_fixture::Make(4, 2, 8, {GUI_BLACK, GUI_WHITE}, [](int x, int) { return static_cast<uint32_t>(x & 1); });
  WriteBytes("/mnt/nand1-1/logo.bmp", logo);
  EXPECT_EQ(Bmp_ShowFile(BOOT_LOGO_PATH, 10, 10), static_cast<long>(logo.size()));
  EXPECT_EQ(FrameIndex(11, 10), 0xFFFF);
  EXPECT_EQ(FrameIndex(10, 10), 0);

  GUI_Clear();
  EXPECT_EQ(Bmp_ShowFile("/mnt/nand1-1/none.bmp", 0, 0), -1);
  // 1024 x 1024 x 24 bits: only the buffer's 1,843,300 bytes are read, which
  // cut the rows, so nothing is drawn.
  const std::vector<uint8_t> big =
      bmp_fixture::Make(1024, 1024, 24, {}, [](int, int) { return GUI_WHITE; });
  ASSERT_EQ(big.size(), 3'145'782u);
  WriteBytes("/mnt/nand1-1/big.bmp", big);
  EXPECT_EQ(Bmp_ShowFile("/mnt/nand1-1/big.bmp", 0, 0), 1'843'300);
  EXPECT_EQ(FrameIndex(0, 0), 0);
  EXPECT_EQ(FrameIndex(500, 300), 0);

  Bmp_FailNextAllocation();
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(Bmp_ShowFile(BOOT_LOGO_PATH, 10, 10), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "malloc No\n");
  EXPECT_EQ(FrameIndex(11, 10), 0);
}

}  // namespace

// The display driver on the host's framebuffer file: the sandbox's dev/fb0
// made by the host devices, mapped shared; and a sandbox without it.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/host_devices.h"
#include "platform/kit/GUI.h"
#include "platform/kit/KitPort.h"
#include "platform/kit/KitTest.h"
#include "platform/lcd.h"
#include "tests/support/sandbox.h"

namespace {

class LcdHostTest : public SandboxTest {
 protected:
  void TearDown() override {
    GUI_KitReset();
    Lcd_CloseFramebuffer();
    SandboxTest::TearDown();
  }
};

TEST_F(LcdHostTest, HostFileIsMappedSharedWithFixedGeometry) {
  ASSERT_EQ(HostDevices_PrepareFramebuffer(), 0);
  ASSERT_EQ(ReadBytes("/dev/fb0").size(), 1'228'800u);
  ::testing::internal::CaptureStdout();
  const int rc = Lcd_InitFramebuffer();
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(out, "xresis 1024\n,yresis 600,16,0,0,2048\nr:11,5,0\ng:5,6,0\nb:0,5,0\nt:0,0,0\n");
  Lcd_SetPixelIndex(1023, 599, 0xF81F);
  const std::vector<uint8_t> file = ReadBytes("/dev/fb0");
  EXPECT_EQ(file[1'228'798], 0x1F);
  EXPECT_EQ(file[1'228'799], 0xF8);
  // Preparing again clears the frame in place.
  ASSERT_EQ(HostDevices_PrepareFramebuffer(), 0);
  EXPECT_EQ(Lcd_GetPixelIndex(1023, 599), 0u);
}

TEST_F(LcdHostTest, MissingDeviceGivesANullDisplay) {
  GUI_SetDisplayDriver(&gLcdDriver);
  ::testing::internal::CaptureStdout();
  const int rc = GUI_Init();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(out, "Error:can not open framebuffer device.\n");
  // The kit runs on; drawing is dropped.
  GUI_SetColor(GUI_WHITE);
  GUI_FillRect(0, 0, 1023, 599);
  GUI_DrawLine(0, 0, 100, 100);
  EXPECT_EQ(GUI_GetPixelIndex(5, 5), 0u);
  EXPECT_EQ(GUI_Exec(), 0);
}

}  // namespace

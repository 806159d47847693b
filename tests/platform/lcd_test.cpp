// Framebuffer display driver on the heap framebuffer: pixel addressing and
// frame limit, the line drawers' depth and mode table, initialisation
// failures and a device smaller than the screen.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/kit/GUI.h"
#include "platform/kit/KitTest.h"
#include "platform/lcd.h"
#include "tests/fakes/fake_fb_port.h"

namespace {

class LcdTest : public ::testing::Test {
 protected:
  void SetUp() override { Open(FakeFbConfig{}); }
  // Closes the device first, then resets the kit, so colour and draw mode set by one test do not
  // reach the next.
  void TearDown() override {
    Lcd_CloseFramebuffer();
    GUI_KitReset();
  }
  // SetUp has already opened the default device, so a test that calls this again must have the old
  // one closed first. The configuration has to be in place before Lcd_InitFramebuffer, which opens
  // and queries the fake. Its printed output is captured for the tests to compare.
  void Open(const FakeFbConfig& config) {
    Lcd_CloseFramebuffer();
    GUI_KitReset();
    FakeFb_Configure(config);
    ::testing::internal::CaptureStdout();
    rc_ = Lcd_InitFramebuffer();
    out_ = ::testing::internal::GetCapturedStdout();
  }
  // Reads the buffer directly, bypassing the driver, so that a wrong address cannot be hidden by
  // the same mistake in its read function. The offset is y * 2048 + x * 2.
  static uint16_t At(size_t byteOffset) {
    uint16_t v = 0;
    std::memcpy(&v, FakeFb_Buffer() + byteOffset, 2);
    return v;
  }
  int rc_ = 0;
  std::string out_;
};

TEST_F(LcdTest, PixelAddressAndFrameLimit) {
  ASSERT_EQ(rc_, 0);
  Lcd_SetPixelIndex(1023, 599, 0xBEEF);
  // 599 * 2048 + 1023 * 2 = 1,228,798, the last two bytes of the frame.
  EXPECT_EQ(At(1'228'798), 0xBEEF);
  EXPECT_EQ(Lcd_GetPixelIndex(1023, 599), 0xBEEFu);
  Lcd_SetPixelIndex(5, 1, 0x1234);
  EXPECT_EQ(At(2048 + 10), 0x1234);
  // Outside the frame: dropped, and reads give 0.
  for (auto [x, y] : {std::pair{0, 600}, std::pair{-1, 0}, std::pair{0, -1}, std::pair{-5000, 3}}) {
    // All four positions compute to an offset outside the buffer: (0, 600) gives 1,228,800, just
    // past the end, and (-5000, 3) gives 3 * 2048 - 10,000 = -3856.
    Lcd_SetPixelIndex(x, y, 0xFFFF);
    Lcd_XorPixel(x, y);
    EXPECT_EQ(Lcd_GetPixelIndex(x, y), 0u) << x << "," << y;
  }
  // XOR twice restores.
  Lcd_SetPixelIndex(7, 7, 0x0F0F);
  Lcd_XorPixel(7, 7);
  EXPECT_EQ(Lcd_GetPixelIndex(7, 7), 0xF0F0u);
  Lcd_XorPixel(7, 7);
  EXPECT_EQ(Lcd_GetPixelIndex(7, 7), 0x0F0Fu);
}

TEST_F(LcdTest, HLineFollowsColourAndXorMode) {
  GUI_SetColor(GUI_RED);
  // The end coordinate is included: columns 2, 3 and 4 turn red and column 5 stays 0.
  Lcd_DrawHLine(2, 0, 4);
  Lcd_DrawVLine(9, 0, 2);
  EXPECT_EQ(Lcd_GetPixelIndex(2, 0), 0xF800u);
  EXPECT_EQ(Lcd_GetPixelIndex(4, 0), 0xF800u);
  EXPECT_EQ(Lcd_GetPixelIndex(5, 0), 0u);
  EXPECT_EQ(Lcd_GetPixelIndex(9, 2), 0xF800u);
  GUI_SetDrawMode(GUI_DRAWMODE_XOR);
  // XOR inverts what is there and ignores the red still set: 0xF800 becomes 0x07FF, and the
  // untouched 0 below it becomes 0xFFFF.
  Lcd_FillRect(3, 0, 3, 1);
  EXPECT_EQ(Lcd_GetPixelIndex(3, 0), 0x07FFu);
  EXPECT_EQ(Lcd_GetPixelIndex(3, 1), 0xFFFFu);
}

// One line of 8 pixels drawn at row 0 from x 0 over a background of 0x1111;
// the result per pixel.
struct LineCase {
  const char* name;
  int bpp;
  int mode;
  std::vector<uint8_t> data;
  // Counted in bits, not pixels: a diff of 4 skips one pixel at 4 bpp but four at 1 bpp. The data
  // then needs an extra byte to fill all 8 pixels.
  int diff;
  // When false the driver gets a null palette and the pixel value itself is stored as the colour
  // index.
  bool palette;
  std::vector<uint16_t> want;
};

TEST_F(LcdTest, LineDrawersByDepthAndMode) {
  // Entry i is 0xA000 + i, so a result shows which entry was used and cannot be mistaken for a raw
  // pixel value.
  const LCD_PIXELINDEX pal[16] = {0xA000, 0xA001, 0xA002, 0xA003, 0xA004, 0xA005, 0xA006, 0xA007,
                                  0xA008, 0xA009, 0xA00A, 0xA00B, 0xA00C, 0xA00D, 0xA00E, 0xA00F};
  // Not 0, so a pixel that was skipped can be told from one that was written with 0.
  constexpr uint16_t B = 0x1111;
  constexpr uint16_t X = 0xEEEE;  // B inverted
  // Pixels are taken from the top bit down: 0xA5 is 1,0,1,0,0,1,0,1, and 0x1B at 2 bpp is 0,1,2,3.
  // At 16 bpp the low byte comes first, so 0x34, 0x12 is 0x1234. Transparent mode skips a pixel by
  // its value 0 before any palette lookup. XOR differs by depth: 1 bpp inverts the background
  // under set bits, 2, 4 and 8 bpp leave it alone, and 16 bpp stores as in normal mode.
  const std::vector<LineCase> cases = {
      {"1bpp normal palette", 1, GUI_DRAWMODE_NORMAL, {0xA5}, 0, true,
       {0xA001, 0xA000, 0xA001, 0xA000, 0xA000, 0xA001, 0xA000, 0xA001}},
      {"1bpp bit offset 3", 1, GUI_DRAWMODE_NORMAL, {0x1F, 0x00}, 3, true,
       {0xA001, 0xA001, 0xA001, 0xA001, 0xA001, 0xA000, 0xA000, 0xA000}},
      {"1bpp no palette", 1, GUI_DRAWMODE_NORMAL, {0x80}, 0, false, {1, 0, 0, 0, 0, 0, 0, 0}},
      {"1bpp transparent keeps 0 bits", 1, GUI_DRAWMODE_TRANS, {0xA5}, 0, true,
       {0xA001, B, 0xA001, B, B, 0xA001, B, 0xA001}},
      {"1bpp XOR inverts 1 bits", 1, GUI_DRAWMODE_XOR, {0xA5}, 0, true, {X, B, X, B, B, X, B, X}},
      {"2bpp normal", 2, GUI_DRAWMODE_NORMAL, {0x1B, 0xE4}, 0, true,
       {0xA000, 0xA001, 0xA002, 0xA003, 0xA003, 0xA002, 0xA001, 0xA000}},
      {"2bpp offset 2", 2, GUI_DRAWMODE_NORMAL, {0x1B, 0xE4, 0x00}, 2, false, {1, 2, 3, 3, 2, 1, 0, 0}},
      {"2bpp transparent skips 0", 2, GUI_DRAWMODE_TRANS, {0x1B, 0xE4}, 0, true,
       {B, 0xA001, 0xA002, 0xA003, 0xA003, 0xA002, 0xA001, B}},
      {"2bpp XOR draws nothing", 2, GUI_DRAWMODE_XOR, {0x1B, 0xE4}, 0, true, {B, B, B, B, B, B, B, B}},
      {"4bpp normal", 4, GUI_DRAWMODE_NORMAL, {0x01, 0x23, 0xF0, 0x0E}, 0, true,
       {0xA000, 0xA001, 0xA002, 0xA003, 0xA00F, 0xA000, 0xA000, 0xA00E}},
      {"4bpp offset 4", 4, GUI_DRAWMODE_NORMAL, {0x01, 0x23, 0x45, 0x67, 0x80}, 4, false, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"4bpp transparent", 4, GUI_DRAWMODE_TRANS, {0x01, 0x23, 0xF0, 0x0E}, 0, false, {B, 1, 2, 3, 15, B, B, 14}},
      {"4bpp XOR", 4, GUI_DRAWMODE_XOR, {0x01, 0x23, 0xF0, 0x0E}, 0, false, {B, B, B, B, B, B, B, B}},
      {"8bpp palette", 8, GUI_DRAWMODE_NORMAL, {0, 1, 2, 3, 4, 5, 6, 15}, 0, true,
       {0xA000, 0xA001, 0xA002, 0xA003, 0xA004, 0xA005, 0xA006, 0xA00F}},
      {"8bpp value is index", 8, GUI_DRAWMODE_NORMAL, {0, 1, 2, 3, 4, 5, 6, 200}, 0, false, {0, 1, 2, 3, 4, 5, 6, 200}},
      {"8bpp transparent", 8, GUI_DRAWMODE_TRANS, {0, 1, 0, 3, 0, 5, 0, 7}, 0, false, {B, 1, B, 3, B, 5, B, 7}},
      {"8bpp XOR", 8, GUI_DRAWMODE_XOR, {0, 1, 0, 3, 0, 5, 0, 7}, 0, false, {B, B, B, B, B, B, B, B}},
      {"16bpp normal", 16, GUI_DRAWMODE_NORMAL, {0x34, 0x12, 0, 0, 0xFF, 0xFF, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0}, 0,
       false, {0x1234, 0, 0xFFFF, 1, 2, 3, 4, 5}},
      {"16bpp transparent skips 0", 16, GUI_DRAWMODE_TRANS,
       {0x34, 0x12, 0, 0, 0xFF, 0xFF, 1, 0, 0, 0, 3, 0, 4, 0, 5, 0}, 0, false, {0x1234, B, 0xFFFF, 1, B, 3, 4, 5}},
      {"16bpp XOR draws as normal", 16, GUI_DRAWMODE_XOR,
       {0x34, 0x12, 0, 0, 0xFF, 0xFF, 1, 0, 0, 0, 3, 0, 4, 0, 5, 0}, 0, false, {0x1234, 0, 0xFFFF, 1, 0, 3, 4, 5}},
      {"depth 3 draws nothing", 3, GUI_DRAWMODE_NORMAL, {0xFF, 0xFF, 0xFF}, 0, false, {B, B, B, B, B, B, B, B}},
  };
  for (const LineCase& c : cases) {
    // Repaints past the 8 drawn pixels, so that each case starts from the same background and
    // pixel 8 can reveal a line that runs too far.
    for (int x = 0; x < 10; ++x) Lcd_SetPixelIndex(x, 0, B);
    GUI_SetDrawMode(c.mode);
    // With a single row the 4 bytes per line never come into play, which is why the 16-byte cases
    // can share the call.
    Lcd_DrawBitmap(0, 0, 8, 1, c.bpp, 4, c.data.data(), c.diff, c.palette ? pal : nullptr);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Lcd_GetPixelIndex(x, 0), c.want[x]) << c.name << " pixel " << x;
    EXPECT_EQ(Lcd_GetPixelIndex(8, 0), B) << c.name << ": drew past its width";
  }
}

TEST_F(LcdTest, BitmapAdvancesRowsByBytesPerLine) {
  // Stepping by one byte instead of two would take 0xAA as the second row and give 1,0 where 0,1
  // is expected.
  const uint8_t rows[] = {0x80, 0xAA, 0x40, 0xAA};  // 2 bytes per line, one used
  Lcd_DrawBitmap(10, 20, 2, 2, 1, 2, rows, 0, nullptr);
  EXPECT_EQ(Lcd_GetPixelIndex(10, 20), 1u);
  EXPECT_EQ(Lcd_GetPixelIndex(11, 20), 0u);
  EXPECT_EQ(Lcd_GetPixelIndex(10, 21), 0u);
  EXPECT_EQ(Lcd_GetPixelIndex(11, 21), 1u);
}

TEST_F(LcdTest, SmallerDeviceLimitsTheFrameToItsMapping) {
  Open(FakeFbConfig{.yres = 300});
  ASSERT_EQ(rc_, 0);
  ASSERT_EQ(FakeFb_Size(), 1024u * 300 * 2);
  // A store past the 300 mapped lines would be a heap overflow under ASan.
  Lcd_SetPixelIndex(0, 599, 0xFFFF);
  // Row 300 is the first one without memory behind it; the last mapped row is 299.
  Lcd_SetPixelIndex(1023, 300, 0xFFFF);
  Lcd_XorPixel(1023, 599);
  GUI_SetColor(GUI_WHITE);
  // Starts inside the mapping and runs past it, so the fill has to be cut at row 299 rather than
  // dropped whole.
  Lcd_FillRect(0, 290, 1023, 599);
  EXPECT_EQ(Lcd_GetPixelIndex(0, 599), 0u);
  EXPECT_EQ(Lcd_GetPixelIndex(1023, 299), 0xFFFFu);
}

TEST_F(LcdTest, InitFailuresCloseTheDeviceAndDropDrawing) {
  struct Case {
    FakeFbConfig config;
    const char* line;
  };
  const Case cases[] = {
      {{.failOpen = true}, "Error:can not open framebuffer device.\n"},
      {{.failVarInfo = true}, "Error reading variable infor mation.\n"},
      {{.failFixInfo = true}, "Error reading fixed infor mation.\n"},
      {{.failMap = true}, "Error:failed tomapframebufferdeviceto memory.\n"},
  };
  for (const Case& c : cases) {
    // Each pass closes what the previous one left and starts a device that fails at a later step
    // of the initialisation than the one before.
    Open(c.config);
    EXPECT_EQ(rc_, -1) << c.line;
    EXPECT_NE(out_.find(c.line), std::string::npos) << out_;
    // A failure after the open has to release the descriptor again; for failOpen there is none to
    // release.
    EXPECT_EQ(FakeFb_OpenDescriptors(), 0) << c.line;
    // With no mapping the store must be dropped, and the read gives 0 rather than the 5 just
    // written.
    Lcd_SetPixelIndex(1, 1, 5);
    EXPECT_EQ(Lcd_GetPixelIndex(1, 1), 0u);
  }
}

TEST_F(LcdTest, GeometryIsPrinted) {
  // Checks the output captured by SetUp's own Open with the default configuration.
  EXPECT_EQ(out_, "xresis 1024\n,yresis 600,16,0,0,2048\nr:11,5,0\ng:5,6,0\nb:0,5,0\nt:0,0,0\n");
  EXPECT_EQ(FakeFb_OpenDescriptors(), 1);  // stays open for the run
}

}  // namespace

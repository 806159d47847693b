// Window kit drawing on the heap framebuffer: colour conversion, clipping to
// the screen and the clip rectangle, draw modes, pen, bitmaps, the kit lock
// and the test pattern golden; a stale golden fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kit_fonts_info.h"
#include "platform/kit/GUI.h"
#include "platform/kit/KitTest.h"
#include "tests/platform/kit/tiny_font.h"
#include "tests/support/kit_session.h"

namespace {

using KitDrawTest = KitSession;

TEST(KitColour, ConversionRoundsAndEveryIndexRoundTrips) {
  for (uint32_t i = 0; i < 65536; ++i) {
    const auto index = static_cast<LCD_PIXELINDEX>(i);
    // The round trip must lose nothing for all 65536 indices, or reading a pixel and drawing it
    // again would change it.
    ASSERT_EQ(LCD_Color2Index(LCD_Index2Color(index)), index) << i;
  }
  EXPECT_EQ(LCD_Color2Index(GUI_RED), 0xF800);
  EXPECT_EQ(LCD_Color2Index(GUI_GREEN), 0x07E0);
  EXPECT_EQ(LCD_Color2Index(GUI_BLUE), 0x001F);
  // 128 * 31 / 255 is 15.6 and becomes 16; 128 * 63 / 255 is 31.6 and becomes 32.
  EXPECT_EQ(LCD_Color2Index(0x808080), (16 << 11) | (32 << 5) | 16);  // 128 rounds up
  // The closest case is green: 2 * 63 / 255 is 0.49, still below one half.
  EXPECT_EQ(LCD_Color2Index(0x020202), 0);                           // 2 rounds down
  EXPECT_EQ(LCD_Index2Color(0xFFFF), 0xFFFFFFu);
  EXPECT_EQ(LCD_Index2Color(0x0400), 0x008200u);  // g6 32 -> 130
}

TEST_F(KitDrawTest, FillRectCoversExactlyTheScreen) {
  ASSERT_EQ(initResult_, 0);
  GUI_SetColor(GUI_WHITE);
  // Corners are inclusive, so 1024 and 600 lie one past the last column and row and have to be
  // clipped.
  GUI_FillRect(0, 0, 1024, 600);
  for (int y = 0; y < LCD_YSIZE; ++y) {
    for (int x = 0; x < LCD_XSIZE; ++x) ASSERT_EQ(FrameIndex(x, y), 0xFFFF) << x << "," << y;
  }
  // Beyond x 1023 the 2048-byte pitch would wrap into the next row.
  GUI_SetColor(GUI_BLACK);
  GUI_FillRect(0, 0, 1023, 599);
  GUI_SetColor(GUI_RED);
  // Each of these calls reaches past an edge on a row of its own, so a wrapped pixel can be traced
  // to its call: row 0 would show at (0, 1), row 5 at (0, 6), row 10 at (0, 11), x = 1024 on row
  // 20 at (0, 21), and x = -1 at (1023, 19).
  GUI_FillRect(1024, 0, 3000, 0);
  GUI_DrawHLine(5, 1000, 1100);
  GUI_DrawLine(1020, 10, 1040, 10);
  GUI_DrawPixel(1024, 20);
  GUI_DrawPixel(-1, 20);
  EXPECT_EQ(FrameIndex(0, 1), 0);
  EXPECT_EQ(FrameIndex(0, 6), 0);
  EXPECT_EQ(FrameIndex(0, 11), 0);
  // The parts of the two lines that are on the screen must still be drawn up to the last column.
  EXPECT_EQ(FrameIndex(1023, 5), 0xF800);
  EXPECT_EQ(FrameIndex(1023, 10), 0xF800);
  EXPECT_EQ(FrameIndex(0, 21), 0);
  EXPECT_EQ(FrameIndex(1023, 19), 0);
}

TEST_F(KitDrawTest, ClipRectAndOriginBoundDrawing) {
  const GUI_RECT clip{10, 10, 19, 19};
  GUI_SetClipRect(&clip);
  // The origin moves what is drawn but not the clip rectangle, which stays in screen coordinates.
  GUI_SetOrigin(5, 5);
  GUI_SetColor(GUI_GREEN);
  GUI_FillRect(0, 0, 100, 100);  // screen 5..105, clipped to 10..19
  GUI_SetClipRect(nullptr);
  GUI_SetOrigin(0, 0);
  EXPECT_EQ(FrameIndex(10, 10), 0x07E0);
  EXPECT_EQ(FrameIndex(19, 19), 0x07E0);
  EXPECT_EQ(FrameIndex(9, 10), 0);
  EXPECT_EQ(FrameIndex(20, 19), 0);
  EXPECT_EQ(FrameIndex(19, 20), 0);
  GUI_SetBkColor(GUI_BLUE);
  GUI_SetClipRect(&clip);
  // Clearing obeys the clip rectangle as well: (15, 15) turns blue while (21, 15) stays black.
  GUI_Clear();
  GUI_SetClipRect(nullptr);
  EXPECT_EQ(FrameIndex(15, 15), 0x001F);
  EXPECT_EQ(FrameIndex(21, 15), 0);
}

TEST_F(KitDrawTest, XorTwiceRestoresAndPenDrawsSquares) {
  GUI_SetColor(0x123456);
  GUI_FillRect(0, 0, 49, 49);
  const LCD_PIXELINDEX before = FrameIndex(20, 20);
  GUI_SetDrawMode(GUI_DRAWMODE_XOR);
  GUI_FillRect(10, 10, 30, 30);
  // XOR flips all 16 bits whatever colour is set; 0xFFFF - before is the same as inverting before,
  // as no bit borrows.
  EXPECT_EQ(FrameIndex(20, 20), 0xFFFF - before);
  GUI_FillRect(10, 10, 30, 30);
  EXPECT_EQ(FrameIndex(20, 20), before);
  GUI_SetDrawMode(GUI_DRAWMODE_NORMAL);
  // Pen 5: a 5 x 5 square around each point of the line.
  GUI_SetColor(GUI_WHITE);
  GUI_SetPenSize(5);
  // A line of zero length leaves exactly one pen square, from 98 to 102 in both directions.
  GUI_DrawLine(100, 100, 100, 100);
  GUI_SetPenSize(1);
  int count = 0;
  // The scanned area is 11 x 11, wider than the pen, so pixels drawn outside the square would
  // raise the count above 25.
  for (int y = 95; y < 106; ++y) {
    for (int x = 95; x < 106; ++x) count += FrameIndex(x, y) == 0xFFFF;
  }
  EXPECT_EQ(count, 25);
  EXPECT_EQ(FrameIndex(98, 98), 0xFFFF);
  EXPECT_EQ(FrameIndex(102, 102), 0xFFFF);
  EXPECT_EQ(FrameIndex(103, 102), 0);
}

TEST_F(KitDrawTest, LineEndsAndSlopesFollowBresenham) {
  GUI_SetColor(GUI_WHITE);
  GUI_DrawLine(0, 0, 6, 2);
  // The slope is 1 in 3 and y is rounded to the nearest row: x = 2 gives 0.67, row 1, and x = 5
  // gives 1.67, row 2.
  const int want[3][7] = {{1, 1, 0, 0, 0, 0, 0}, {0, 0, 1, 1, 1, 0, 0}, {0, 0, 0, 0, 0, 1, 1}};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 7; ++x) EXPECT_EQ(FrameIndex(x, y) != 0, want[y][x] != 0) << x << "," << y;
  }
  // Far outside the screen: nothing drawn, nothing wraps.
  GUI_DrawLine(-100000, 700, 100000, 900);
  // The distance on each axis is 4,000,000,000, more than a 32-bit int can hold, so this exercises
  // the arithmetic of the clipping.
  GUI_DrawLine(2000000000, -2000000000, -2000000000, 2000000000);
}

TEST_F(KitDrawTest, BitmapsThroughPaletteAndClipped) {
  const GUI_COLOR colors[2] = {GUI_BLUE, GUI_YELLOW};
  const GUI_LOGPALETTE pal{2, 0, colors};
  // A set bit picks yellow and a clear one blue, the highest bit being the leftmost pixel: the
  // first row is four yellow then four blue, the second the reverse.
  const uint8_t bits[] = {0xF0, 0x0F};  // 8 x 2, 1 bpp
  const GUI_BITMAP bm{8, 2, 1, 1, bits, &pal};
  GUI_DrawBitmap(&bm, 1020, 0);  // only 4 columns on screen
  EXPECT_EQ(FrameIndex(1020, 0), LCD_Color2Index(GUI_YELLOW));
  EXPECT_EQ(FrameIndex(1023, 0), LCD_Color2Index(GUI_YELLOW));
  EXPECT_EQ(FrameIndex(1020, 1), LCD_Color2Index(GUI_BLUE));
  // Column 4 of the first row would land here if it wrapped, and it is blue, so it would be
  // noticed.
  EXPECT_EQ(FrameIndex(0, 1), 0);  // no wrap into the next row
  EXPECT_EQ(FrameIndex(0, 2), 0);
  // Clipped on the left: the bit offset carries into the driver.
  GUI_DrawBitmap(&bm, -2, 10);
  // With the bitmap at x = -2, screen column 0 shows bitmap column 2, still yellow, and screen
  // column 2 shows column 4, the first blue one.
  EXPECT_EQ(FrameIndex(0, 10), LCD_Color2Index(GUI_YELLOW));
  EXPECT_EQ(FrameIndex(2, 10), LCD_Color2Index(GUI_BLUE));
  EXPECT_EQ(FrameIndex(2, 11), LCD_Color2Index(GUI_YELLOW));
  // 16 bpp: the data are indices; transparent mode keeps the background.
  const uint16_t px[3] = {0xF800, 0, 0x001F};
  const GUI_BITMAP bm16{3, 1, 6, 16, reinterpret_cast<const uint8_t*>(px), nullptr};
  GUI_SetColor(GUI_WHITE);
  GUI_FillRect(0, 30, 2, 30);
  GUI_SetDrawMode(GUI_DRAWMODE_TRANS);
  GUI_DrawBitmap(&bm16, 0, 30);
  GUI_SetDrawMode(GUI_DRAWMODE_NORMAL);
  EXPECT_EQ(FrameIndex(0, 30), 0xF800);
  EXPECT_EQ(FrameIndex(1, 30), 0xFFFF);
  EXPECT_EQ(FrameIndex(2, 30), 0x001F);
}

TEST_F(KitDrawTest, NestedLockTakesThePortLockOnce) {
  EXPECT_EQ(LockCallsOfThisThread(), 0);
  GUI_Lock();
  GUI_Lock();
  GUI_Lock();
  EXPECT_EQ(GUI_LockDepth(), 3);
  // Drawing inside the locked section must not take the port lock again; the count checked below
  // stays at 1.
  GUI_FillRect(0, 0, 1, 1);
  GUI_Unlock();
  GUI_Unlock();
  GUI_Unlock();
  EXPECT_EQ(GUI_LockDepth(), 0);
  // Three nested locks add up to one call to the port, made when the depth leaves 0.
  EXPECT_EQ(LockCallsOfThisThread(), 1);
  GUI_Unlock();  // unbalanced: ignored
  EXPECT_EQ(GUI_LockDepth(), 0);
  // Context setters take no lock.
  GUI_SetColor(GUI_RED);
  GUI_SetFont(&KitTinyFont12x16);
  GUI_SetDrawMode(GUI_DRAWMODE_XOR);
  // Still 1 after the three setters, so they can be called without waiting for another thread.
  EXPECT_EQ(LockCallsOfThisThread(), 1);
}

TEST_F(KitDrawTest, NullDisplayDropsDrawing) {
  // Starts the kit again on a fake frame buffer whose open fails. The drawing calls that follow
  // have no memory to write to and must simply return.
  StartKit(FakeFbConfig{.failOpen = true});
  EXPECT_EQ(initResult_, -1);
  GUI_SetColor(GUI_WHITE);
  GUI_FillRect(0, 0, 1023, 599);
  GUI_SetFont(&KitTinyFont12x16);
  GUI_DispStringAt("ABC", 0, 0);
  // Reading back gives 0 although white was filled over this pixel.
  EXPECT_EQ(GUI_GetPixelIndex(1, 1), 0);
  EXPECT_EQ(FakeFb_Buffer(), nullptr);
}

// Colour bars, a 1-pixel grid, a pen-5 diagonal and test-font text in the
// alignments 12, 13 and 14.
void DrawTestPattern() {
  const GUI_COLOR bars[] = {GUI_WHITE, GUI_YELLOW, GUI_CYAN, GUI_GREEN, GUI_MAGENTA, GUI_RED, GUI_BLUE, GUI_BLACK};
  // Eight bars of 128 columns fill the width of 1024 exactly; the last one is black.
  for (int i = 0; i < 8; ++i) {
    GUI_SetColor(bars[i]);
    GUI_FillRect(i * 128, 0, i * 128 + 127, 199);
  }
  GUI_SetColor(GUI_GRAY);
  for (int x = 0; x < LCD_XSIZE; x += 32) GUI_DrawVLine(x, 200, 599);
  for (int y = 200; y < LCD_YSIZE; y += 32) GUI_DrawHLine(y, 0, 1023);
  GUI_SetColor(GUI_YELLOW);
  GUI_SetPenSize(5);
  GUI_DrawLine(40, 240, 560, 580);
  GUI_SetPenSize(1);
  GUI_SetColor(GUI_WHITE);
  GUI_SetBkColor(0x402000);
  const int aligns[] = {12, 13, 14};
  for (int i = 0; i < 3; ++i) {
    // Three boxes of 80 rows, 100 rows apart, the first from 240 to 319. The lines drawn next lie
    // one row outside each box, so the picture shows how the text sits between its top and bottom.
    const GUI_RECT r{600, 240 + i * 100, 1000, 240 + i * 100 + 79};
    GUI_SetColor(GUI_WHITE);
    GUI_DrawHLine(r.y0 - 1, r.x0, r.x1);
    GUI_DrawHLine(r.y1 + 1, r.x0, r.x1);
    GUI_DispStringInRect("Align ABC 123", &r, aligns[i]);
  }
  GUI_SetBkColor(GUI_BLACK);
}

TEST_F(KitDrawTest, TestPatternMatchesGolden) {
  GUI_SetFont(&KitTestFont12x16);
  DrawTestPattern();
  const std::string result =
      KitTest_ComparePng(KitTest_Capture(0, 0, LCD_XSIZE, LCD_YSIZE), "kit_pattern", KitTest_FontFingerprint({GUI_GetFont()}));
  // The comparison reports through its string: empty for a match, "skip: " and a reason for a
  // skip, other text for a failure. substr(6) drops the six characters of the prefix.
  if (result.rfind("skip:", 0) == 0) GTEST_SKIP() << result.substr(6);
  EXPECT_EQ(result, "");
}

// A golden checks something only when a stale one fails: one made with other
// fonts, or holding other pixels, fails and names the command that makes it
// again. Without the CJK font package a font difference is the one skip.
TEST_F(KitDrawTest, AStaleGoldenFailsAndNamesTheCommandThatRegeneratesIt) {
  const char* update = std::getenv("KIT_UPDATE_GOLDEN");
  // The value is copied because the pointer from getenv may no longer be valid once the
  // environment changes; afterwards the pointer serves just to tell set from unset.
  const std::string keep = update != nullptr ? update : "";
  // The variable asks for goldens to be regenerated, and this test needs real comparisons.
  unsetenv("KIT_UPDATE_GOLDEN");
  GUI_SetFont(&KitTestFont12x16);
  DrawTestPattern();
  const KitImage img = KitTest_Capture(0, 0, 200, 100);
  const std::string golden = KitTest_ArtifactDir() + "/stale_golden_check.png";
  const std::string fonts = KitTest_FontFingerprint({&KitTestFont12x16});
  // The golden is written from the very picture compared below, together with its font
  // fingerprint, so each later difference is one the test introduced.
  ASSERT_TRUE(KitTest_SavePng(img, golden, fonts));
  const std::string named = KitTest_RegenerateCommand();
  // The path after the variable starts with a slash, so the command does not depend on the current
  // directory.
  EXPECT_EQ(named.rfind("KIT_UPDATE_GOLDEN=1 /", 0), 0u) << named;
  EXPECT_NE(named.find("kit_draw_test --gtest_filter='KitDrawTest.AStaleGolden"), std::string::npos) << named;

  // The unchanged picture with the same fonts must pass, or the failures below would prove
  // nothing.
  EXPECT_EQ(KitTest_CompareWithFile(img, golden, "stale_golden_check", fonts), "");

  const std::string otherFonts = KitTest_FontFingerprint({&KitTestFont8x16});
  // The pixels are identical here and just the fingerprint differs; with the real CJK fonts that
  // must fail even at 0 differing pixels.
  const std::string fontsChanged = KitTest_CompareWithFile(img, golden, "stale_golden_check", otherFonts);
  if (kKitCjkReal) {
    EXPECT_EQ(fontsChanged.rfind("fonts changed since", 0), 0u) << fontsChanged;
    EXPECT_NE(fontsChanged.find("(0 pixels"), std::string::npos) << fontsChanged;
    EXPECT_NE(fontsChanged.find(named), std::string::npos) << fontsChanged;
  } else {
    EXPECT_EQ(fontsChanged.rfind("skip: fonts-wqy-microhei is missing", 0), 0u) << fontsChanged;
  }

  KitImage changed = img;
  // Inverting all bits is sure to change this one pixel, which gives the count of 1 in the
  // message.
  changed.px[5] ^= 0xFFFF;
  const std::string pixels = KitTest_CompareWithFile(changed, golden, "stale_golden_check", fonts);
  EXPECT_EQ(pixels.rfind("picture differs from " + golden + " (1 pixels", 0), 0u) << pixels;
  EXPECT_NE(pixels.find(named), std::string::npos) << pixels;
  // Put back just when it was set before; otherwise it stays unset, as the test found it.
  if (update != nullptr) setenv("KIT_UPDATE_GOLDEN", keep.c_str(), 1);
}

}  // namespace

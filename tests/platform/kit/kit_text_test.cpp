// Window kit text: glyph lookup, the double-byte encoding, measuring,
// alignment, text draw modes and the whole-character helpers, with the
// fixed 12 x 16 test font.
#include <gtest/gtest.h>

#include <string>

#include "platform/kit/GUI.h"
#include "platform/kit/KitTest.h"
#include "tests/platform/kit/tiny_font.h"
#include "tests/support/kit_session.h"

namespace {

// Tests text measuring, truncation, copying and drawing with a small font whose ASCII cells are 12
// x 16 and whose single two-byte glyph is 16 wide. Expected numbers follow from those sizes. The
// drawing tests clear the screen to black, draw white text on blue, and read the result back with
// Drawn, which therefore reports the filled text cell and not just the ink. ClearScreen leaves the
// background colour black, so blue has to be set again after each call. The tests of plain font
// functions use TEST and pass the font explicitly, without the fixture.
class KitTextTest : public KitSession {
 protected:
  void SetUp() override {
    KitSession::SetUp();
    GUI_SetFont(&KitTinyFont12x16);
  }
  // Bounding box of every pixel that is not black.
  static GUI_RECT Drawn() {
    // Starts as an inverted box, so the first lit pixel replaces all four edges. On a black screen
    // it comes back unchanged with x1 = -1, which TextDrawModes uses to mean that nothing was
    // drawn.
    GUI_RECT r{LCD_XSIZE, LCD_YSIZE, -1, -1};
    for (int y = 0; y < LCD_YSIZE; ++y) {
      for (int x = 0; x < LCD_XSIZE; ++x) {
        if (FrameIndex(x, y) == 0) continue;
        r.x0 = std::min(r.x0, x);
        r.y0 = std::min(r.y0, y);
        r.x1 = std::max(r.x1, x);
        r.y1 = std::max(r.y1, y);
      }
    }
    return r;
  }
  static void ClearScreen() {
    GUI_SetBkColor(GUI_BLACK);
    GUI_Clear();
  }
};

TEST(KitFont, FindGlyphAcrossRanges) {
  const GUI_FONT& f = KitTinyFont12x16;
  EXPECT_EQ(GUI_FontFindGlyph(f, 0x1F), nullptr);
  // Compares addresses, not pixels, so the lookup must return the very entry of the font's table.
  EXPECT_EQ(GUI_FontFindGlyph(f, 0x20), &tiny_font::kAsciiGlyphs[0]);
  EXPECT_EQ(GUI_FontFindGlyph(f, 0x7E), &tiny_font::kAsciiGlyphs[0x7E - 0x20]);
  EXPECT_EQ(GUI_FontFindGlyph(f, 0x7F), nullptr);
  EXPECT_EQ(GUI_FontFindGlyph(f, 0xB0A0), nullptr);
  EXPECT_EQ(GUI_FontFindGlyph(f, 0xB0A1), &tiny_font::kWideGlyph[0]);
  EXPECT_EQ(GUI_FontFindGlyph(f, 0xB0A2), nullptr);
  // With no ranges the range pointer is null, so the lookup has to give up before reading it.
  EXPECT_EQ(GUI_FontFindGlyph(GUI_FONT{16, 13, 0, nullptr}, 0x41), nullptr);
}

TEST_F(KitTextTest, MeasuresTheDoubleByteEncoding) {
  struct Case {
    const char* text;
    int width;
    int chars;
  };
  // Widths add up by character: A, the two-byte code and B take 12 + 16 + 12 = 40. The literals
  // are split before "B" because B is a hex digit and would otherwise be read as part of the \xA1
  // escape.
  const Case cases[] = {
      {"ABCDE", 60, 5},
      {"", 0, 0},
      {"AB\xB0", 24, 2},             // a lead byte before the end ends the text
      {"A\xB0\xA1" "B", 40, 3},      // two-byte code of 16
      {"A\xB0\xA2" "B", 24, 3},      // missing code: advance 0
      {"\x01\x7F", 0, 2},            // codes the font lacks
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GUI_GetStringDistX(c.text), c.width) << c.text;
    EXPECT_EQ(GUI_DB_NumChars(c.text), c.chars) << c.text;
  }
  EXPECT_EQ(GUI_GetFontDistY(), 16);
  EXPECT_EQ(GUI_DB_CharLen("\xB0\xA1"), 2);
  EXPECT_EQ(GUI_DB_CharLen("\xB0"), 0);
  EXPECT_EQ(GUI_DB_CharLen("A"), 1);
  // Two characters are one byte for A and two for the double-byte code, so the offset is 3. A
  // count past the end stops at the text's length, 5, and a lone lead byte at the end is not
  // stepped over.
  EXPECT_EQ(GUI_DB_ByteOffset("A\xB0\xA1" "BC", 2), 3);
  EXPECT_EQ(GUI_DB_ByteOffset("A\xB0\xA1" "BC", 9), 5);
  EXPECT_EQ(GUI_DB_ByteOffset("A\xB0", 2), 1);
  GUI_SetFont(nullptr);
  EXPECT_EQ(GUI_GetStringDistX("ABC"), 0);
}

TEST(KitFont, FitStringEndKeepsTheEndBehindTwoDots) {
  struct Case {
    const char* text;
    int width;
    const char* shown;
  };
  // At width 59 the dots take 24 and leave 35, enough for two letters (24) but not three (36). At
  // 52 the remaining 28 are filled exactly by the two-byte code and B, 16 + 12.
  const Case cases[] = {
      {"ABCDE", 60, "ABCDE"},            // fits whole
      {"ABCDE", 59, "..DE"},             // ".." (24) and what fits in 35
      {"ABCDE", 0, ".."},                // no room: the mark alone
      {"A\xB0\xA1" "B", 39, "..B"},     // the two-byte code leaves whole
      {"AAA\xB0\xA1" "B", 52, "..\xB0\xA1" "B"},
      {"", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(GUI_FitStringEnd(&KitTinyFont12x16, c.text, c.width), c.shown) << c.width;
  EXPECT_EQ(GUI_FitStringEnd(&KitTinyFont12x16, nullptr, 10), "");
}

TEST_F(KitTextTest, CopyWholeNeverSplitsACharacter) {
  const std::string ascii78(78, 'x');
  const std::string src = ascii78 + "\xB0\xA1";
  char dst[80];
  // 79 bytes fit beside the terminator. After 78 letters only one byte is left, so the two-byte
  // character is dropped whole; after 77, below, it just fits.
  EXPECT_EQ(GUI_DB_CopyWhole(dst, sizeof dst, src.c_str()), 78);
  EXPECT_EQ(std::string(dst), ascii78);
  const std::string src77 = std::string(77, 'y') + "\xB0\xA1";
  EXPECT_EQ(GUI_DB_CopyWhole(dst, sizeof dst, src77.c_str()), 79);
  EXPECT_EQ(std::string(dst), src77);
  // A one-byte buffer has room for the terminator alone.
  EXPECT_EQ(GUI_DB_CopyWhole(dst, 1, "abc"), 0);
  EXPECT_EQ(dst[0], '\0');
  // An incomplete character at the end of the source is left out even though there is room for it.
  EXPECT_EQ(GUI_DB_CopyWhole(dst, sizeof dst, "ab\xB0"), 2);
  EXPECT_EQ(std::string(dst), "ab");
}

TEST_F(KitTextTest, AlignmentPlacesTheTextCell) {
  struct Case {
    int align;
    int left;
    int top;
  };
  // "AB" is 24 x 16; the anchor is (100, 100).
  const Case cases[] = {
      {GUI_TA_LEFT | GUI_TA_TOP, 100, 100},     {GUI_TA_RIGHT | GUI_TA_TOP, 77, 100},
      {GUI_TA_HCENTER | GUI_TA_TOP, 88, 100},   {GUI_TA_LEFT | GUI_TA_BOTTOM, 100, 85},
      {GUI_TA_LEFT | GUI_TA_VCENTER, 100, 92},  {GUI_TA_HCENTER | GUI_TA_VCENTER, 88, 92},
  };
  GUI_SetColor(GUI_WHITE);
  for (const Case& c : cases) {
    ClearScreen();
    GUI_SetBkColor(GUI_BLUE);
    GUI_SetTextAlign(c.align);
    GUI_DispStringAt("AB", 100, 100);
    const GUI_RECT r = Drawn();
    // Right and bottom anchors name the last pixel covered: 100 - 24 + 1 = 77 and 100 - 16 + 1 =
    // 85. Centring subtracts half the size: 100 - 12 = 88 and 100 - 8 = 92.
    EXPECT_EQ(r.x0, c.left) << c.align;
    EXPECT_EQ(r.y0, c.top) << c.align;
    EXPECT_EQ(r.x1, c.left + 23) << c.align;
    EXPECT_EQ(r.y1, c.top + 15) << c.align;
    // The glyph box of "A" starts at (1, 2) inside its cell.
    EXPECT_EQ(FrameIndex(c.left + 1, c.top + 2), 0xFFFF) << c.align;
    EXPECT_EQ(FrameIndex(c.left, c.top), LCD_Color2Index(GUI_BLUE)) << c.align;
  }
}

TEST_F(KitTextTest, StringInRectAlignsAndClips) {
  const GUI_RECT rect{200, 200, 299, 249};
  struct Case {
    int align;
    int left;
    int top;
  };
  // The rectangle's edges are inclusive, making it 100 x 50. Centred text starts at 200 + (100 -
  // 24) / 2 = 238 and 200 + (50 - 16) / 2 = 217; right and bottom give 299 - 23 = 276 and 249 - 15
  // = 234.
  const Case cases[] = {{12, 200, 217}, {13, 276, 217}, {14, 238, 217}, {GUI_TA_BOTTOM | GUI_TA_RIGHT, 276, 234}};
  GUI_SetColor(GUI_WHITE);
  for (const Case& c : cases) {
    ClearScreen();
    GUI_SetBkColor(GUI_BLUE);
    GUI_DispStringInRect("AB", &rect, c.align);
    const GUI_RECT r = Drawn();
    EXPECT_EQ(r.x0, c.left) << c.align;
    EXPECT_EQ(r.y0, c.top) << c.align;
    EXPECT_EQ(r.x1, c.left + 23) << c.align;
  }
  // Longer than the rectangle: cut at its edge.
  ClearScreen();
  GUI_SetBkColor(GUI_BLUE);
  GUI_DispStringInRect("ABCDEFGHIJKLMN", &rect, GUI_TA_LEFT);
  // The 14 letters need 168 pixels, so only clipping can end them at column 299.
  EXPECT_EQ(Drawn().x1, 299);
}

TEST_F(KitTextTest, TextDrawModes) {
  GUI_SetColor(GUI_WHITE);
  GUI_SetBkColor(GUI_BLUE);
  GUI_SetDrawMode(GUI_DRAWMODE_TRANS);
  GUI_DispStringAt("A", 0, 0);
  EXPECT_EQ(FrameIndex(0, 0), 0);  // background kept
  EXPECT_EQ(FrameIndex(1, 2), 0xFFFF);
  // XOR with white inverts the pixel left at 0xFFFF by the transparent draw, so this step depends
  // on the one before it.
  GUI_SetDrawMode(GUI_DRAWMODE_XOR);
  GUI_DispStringAt("A", 0, 0);
  EXPECT_EQ(FrameIndex(1, 2), 0);  // XOR again: restored
  GUI_SetDrawMode(GUI_DRAWMODE_NORMAL);
  GUI_DispStringAt("\xB0\xA1", 0, 20);
  EXPECT_EQ(FrameIndex(0, 20), 0xFFFF);
  EXPECT_EQ(FrameIndex(15, 35), 0xFFFF);
  EXPECT_EQ(FrameIndex(1, 21), LCD_Color2Index(GUI_BLUE));
  // A missing code draws nothing and does not move the pen.
  ClearScreen();
  GUI_SetBkColor(GUI_BLUE);
  GUI_DispStringAt("\xB0\xA2", 300, 300);
  // The background is blue here, so even an empty cell filled for the missing code would be
  // noticed.
  EXPECT_EQ(Drawn().x1, -1);
}

}  // namespace

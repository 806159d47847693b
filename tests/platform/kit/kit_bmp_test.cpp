// BMP files of the kit: the screenshot serializer's exact format and the
// checked decoder, with fixtures of every accepted depth and hostile headers.
#include <gtest/gtest.h>

#include <vector>

#include "platform/kit/GUI.h"
#include "tests/platform/kit/bmp_fixture.h"
#include "tests/support/kit_session.h"

namespace {

using bmp_fixture::Get16;
using bmp_fixture::Get32;
using KitBmpTest = KitSession;

// The serializer hands out one byte at a time with a user pointer. The lambda captures nothing, so
// it can be passed as a plain function, and the vector travels through that pointer.
std::vector<uint8_t> Serialize(int x0, int y0, int w, int h) {
  std::vector<uint8_t> out;
  GUI_BMP_SerializeEx([](uint8_t b, void* p) { static_cast<std::vector<uint8_t>*>(p)->push_back(b); }, x0, y0, w, h,
                      &out);
  return out;
}

bool ScreenIsBlack() {
  for (int y = 0; y < LCD_YSIZE; ++y) {
    for (int x = 0; x < LCD_XSIZE; ++x) {
      if (KitSession::FrameIndex(x, y) != 0) return false;
    }
  }
  return true;
}

TEST_F(KitBmpTest, SerializesTheWholeScreenBottomRowFirst) {
  GUI_SetColor(GUI_RED);
  GUI_DrawHLine(0, 0, 1023);
  GUI_SetColor(GUI_BLUE);
  GUI_DrawHLine(599, 0, 1023);
  const std::vector<uint8_t> f = Serialize(0, 0, 1024, 600);
  // 1024 pixels of 2 bytes give 2048 bytes a row without padding; 600 rows and the 54 header bytes
  // make 1,228,854.
  ASSERT_EQ(f.size(), 1'228'854u);
  EXPECT_EQ(f[0], 'B');
  EXPECT_EQ(f[1], 'M');
  EXPECT_EQ(Get32(f, 2), 1'228'854u);
  EXPECT_EQ(Get32(f, 6), 0u);
  EXPECT_EQ(Get32(f, 10), 54u);
  EXPECT_EQ(Get32(f, 14), 40u);
  EXPECT_EQ(Get32(f, 18), 1024u);
  EXPECT_EQ(Get32(f, 22), 600u);
  EXPECT_EQ(Get16(f, 26), 1u);
  EXPECT_EQ(Get16(f, 28), 16u);
  // The six remaining 32-bit header fields, at offsets 30 to 50, must be zero, which includes the
  // compression type and the palette count.
  for (size_t at = 30; at < 54; at += 4) EXPECT_EQ(Get32(f, at), 0u) << at;
  EXPECT_EQ(Get16(f, 54), 0x001Fu);                      // first stored row: the bottom one, blue
  EXPECT_EQ(Get16(f, 54 + 2 * 1023), 0x001Fu);
  // The second stored row is screen row 598, which was never drawn on.
  EXPECT_EQ(Get16(f, 54 + 2048), 0u);
  EXPECT_EQ(Get16(f, 54 + 599 * 2048), 0x7C00u);         // last stored row: the top one, red
  EXPECT_EQ(Get16(f, 54 + 599 * 2048 + 2046), 0x7C00u);
}

TEST_F(KitBmpTest, PixelWordsAndRowPadding) {
  const struct {
    LCD_PIXELINDEX index;
    // The frame buffer holds 5-6-5 pixels and the file 5-5-5, so green loses its lowest bit:
    // 0x0400 is green 32, stored as 16, which is 0x0200.
    uint32_t word;
  } cases[] = {{0x07E0, 0x03E0}, {0x0400, 0x0200}, {0xFFFF, 0x7FFF}, {0xF800, 0x7C00}, {0x0000, 0x0000}};
  for (const auto& c : cases) {
    GUI_SetColor(LCD_Index2Color(c.index));
    GUI_DrawPixel(0, 0);
    const std::vector<uint8_t> f = Serialize(0, 0, 1, 1);
    // A single 2-byte pixel is padded to 4 bytes, hence 54 + 4.
    ASSERT_EQ(f.size(), 58u);
    EXPECT_EQ(Get16(f, 54), c.word) << std::hex << c.index;
  }
  GUI_SetColor(GUI_WHITE);
  GUI_FillRect(10, 10, 12, 11);
  const std::vector<uint8_t> f = Serialize(10, 10, 3, 2);
  // Three pixels take 6 bytes, padded to 8; two such rows and the headers give 70 bytes, the size
  // checked in the header next.
  ASSERT_EQ(f.size(), 54u + 2 * 8);
  EXPECT_EQ(Get32(f, 2), 70u);
  for (int row = 0; row < 2; ++row) {
    const size_t at = 54 + 8 * row;
    EXPECT_EQ(Get16(f, at + 4), 0x7FFFu);
    // The two padding bytes after the third pixel must be zero, not leftovers of neighbouring
    // pixels.
    EXPECT_EQ(f[at + 6], 0);
    EXPECT_EQ(f[at + 7], 0);
  }
  // Outside the screen reads as black.
  const std::vector<uint8_t> edge = Serialize(1023, 0, 2, 1);
  // Offset 56 is the second pixel, x = 1024, one past the right edge.
  EXPECT_EQ(Get16(edge, 56), 0u);
}

TEST_F(KitBmpTest, DecodesEveryAcceptedDepth) {
  const std::vector<GUI_COLOR> pal16 = {GUI_BLACK, GUI_RED,   GUI_GREEN, GUI_BLUE,   GUI_WHITE, GUI_YELLOW,
                                        GUI_CYAN,  GUI_MAGENTA, 0x111111, 0x222222, 0x333333, 0x444444,
                                        0x555555,  0x666666,  0x777777, 0x888888};
  struct Case {
    int bpp;
    std::vector<GUI_COLOR> palette;
  };
  const Case cases[] = {{1, {GUI_BLUE, GUI_YELLOW}}, {4, pal16}, {8, pal16}, {24, {}}};
  for (const Case& c : cases) {
    GUI_SetBkColor(GUI_BLACK);
    GUI_Clear();
    // A width of 13 leaves padding at every depth: the used bytes per row are 2, 7, 13 and 39, and
    // the stored ones 4, 8, 16 and 40. A decoder that ignored padding would shear the picture.
    const int w = 13, h = 5;
    auto value = [&](int x, int y) -> uint32_t {
      // x * 19 reaches at most 228 and y * 50 at most 200, so neither spills into the next colour
      // byte.
      if (c.bpp == 24) return (x * 19u) | ((y * 50u) << 8) | (0x80u << 16);
      return static_cast<uint32_t>(x + y) % c.palette.size();
    };
    const std::vector<uint8_t> file = bmp_fixture::Make(w, h, c.bpp, c.palette, value);
    ASSERT_EQ(GUI_BMP_Draw(file.data(), file.size(), 100, 200), 0) << c.bpp;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // At 24 bpp the value is the colour itself; at the other depths it is an index into the
        // palette.
        const GUI_COLOR want = c.bpp == 24 ? value(x, y) : c.palette[value(x, y)];
        ASSERT_EQ(FrameIndex(100 + x, 200 + y), LCD_Color2Index(want)) << c.bpp << " at " << x << "," << y;
      }
    }
    // The pixels just right of and just below the picture must still be background, so row padding
    // is not drawn as pixels.
    EXPECT_EQ(FrameIndex(100 + w, 200), 0) << c.bpp;
    EXPECT_EQ(FrameIndex(100, 200 + h), 0) << c.bpp;
  }
}

TEST_F(KitBmpTest, FullScreenLogoOf24Bits) {
  const std::vector<uint8_t> file =
      bmp_fixture::Make(1024, 600, 24, {}, [](int x, int y) { return static_cast<uint32_t>(x ^ y) & 0xFF; });
  // 1024 pixels of 3 bytes make 3072 bytes a row, already a multiple of 4; 600 rows and 54 header
  // bytes give this size.
  ASSERT_EQ(file.size(), 1'843'254u);
  ASSERT_EQ(GUI_BMP_Draw(file.data(), file.size(), 0, 0), 0);
  EXPECT_EQ(FrameIndex(1023, 599), LCD_Color2Index((1023 ^ 599) & 0xFF));
  EXPECT_EQ(FrameIndex(3, 0), LCD_Color2Index(3));
  // Drawn off the corner: clipped, no wrap.
  GUI_SetBkColor(GUI_BLACK);
  GUI_Clear();
  ASSERT_EQ(GUI_BMP_Draw(file.data(), file.size(), 1000, 590), 0);
  EXPECT_EQ(FrameIndex(1000, 590), 0);  // (0 ^ 0) & 0xFF
  EXPECT_EQ(FrameIndex(1001, 590), LCD_Color2Index(1));
  // Column 24 of the picture falls on x = 1024. If it wrapped, its red value 24 would show up here
  // at the start of the next row.
  EXPECT_EQ(FrameIndex(0, 591), 0);
}

TEST_F(KitBmpTest, HostileHeadersDrawNothing) {
  const std::vector<uint8_t> good =
      bmp_fixture::Make(16, 8, 8, {GUI_WHITE, GUI_RED}, [](int x, int) { return static_cast<uint32_t>(x & 1); });
  // The unpatched file must draw, which shows that each refusal below comes from its patch. The
  // screen is then cleared for the final black check.
  ASSERT_EQ(GUI_BMP_Draw(good.data(), good.size(), 0, 0), 0);
  GUI_Clear();
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> patch;
  };
  using bmp_fixture::Put16;
  using bmp_fixture::Put32;
  // The good file has 62 bytes before the pixels and 8 rows of 16, 190 in all, and each patch
  // breaks one bound. A height of 9 needs 144 pixel bytes where 128 exist; a width of 17 needs
  // rows of 20 bytes, 160 in all; 200 palette entries would end at 54 + 800, far beyond the pixel
  // offset of 62.
  const std::vector<Case> cases = {
      {"not BM", [](auto& b) { b[1] = 'X'; }},
      {"offset past n", [](auto& b) { Put32(b, 10, static_cast<uint32_t>(b.size() + 1)); }},
      {"offset inside the header", [](auto& b) { Put32(b, 10, 20); }},
      {"info header past n", [](auto& b) { Put32(b, 14, 0x7FFFFFF0); }},
      {"info header too small", [](auto& b) { Put32(b, 14, 12); }},
      {"width 0", [](auto& b) { Put32(b, 18, 0); }},
      {"width 1025", [](auto& b) { Put32(b, 18, 1025); }},
      {"width negative", [](auto& b) { Put32(b, 18, 0xFFFFFFF0); }},
      {"height 0", [](auto& b) { Put32(b, 22, 0); }},
      {"height negative (top-down)", [](auto& b) { Put32(b, 22, static_cast<uint32_t>(-8)); }},
      {"height 1025", [](auto& b) { Put32(b, 22, 1025); }},
      {"16 bpp", [](auto& b) { Put16(b, 28, 16); }},
      {"32 bpp", [](auto& b) { Put16(b, 28, 32); }},
      {"compression 1", [](auto& b) { Put32(b, 30, 1); }},
      {"palette past the pixels", [](auto& b) { Put32(b, 46, 200); }},
      {"palette larger than the depth", [](auto& b) { Put32(b, 46, 257); }},
      {"rows past n", [](auto& b) { b.resize(b.size() - 1); }},
      {"taller than the rows", [](auto& b) { Put32(b, 22, 9); }},
      {"wider than the rows", [](auto& b) { Put32(b, 18, 17); Put32(b, 22, 8); }},
      {"header cut", [](auto& b) { b.resize(53); }},
  };
  for (const Case& c : cases) {
    // Each case patches a fresh copy, so one broken field cannot hide another.
    std::vector<uint8_t> b = good;
    c.patch(b);
    // An exact-size heap copy, so ASan catches any read past n.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[b.size()]);
    std::memcpy(exact.get(), b.data(), b.size());
    EXPECT_EQ(GUI_BMP_Draw(exact.get(), b.size(), 0, 0), -1) << c.name;
  }
  EXPECT_EQ(GUI_BMP_Draw(nullptr, 100, 0, 0), -1);
  // Checked once after the whole loop: a refused file must not leave even a part of its rows on
  // the screen.
  EXPECT_TRUE(ScreenIsBlack());
}

}  // namespace

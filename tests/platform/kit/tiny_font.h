// A hand-made fixed 12 x 16 font for the kit's tests: every code 0x20..0x7E
// (a 10 x 12 box whose inside shows the code's bits, so glyphs differ) and
// one two-byte code, 0xB0A1 (advance 16). 0xB0A2 is missing on purpose.
#pragma once

#include <array>
#include <cstdint>

#include "platform/kit/kit_font.h"

namespace tiny_font {

// Both ends of the range count: 0x20 to 0x7E gives 95 glyphs.
inline constexpr int kAscii = 0x7F - 0x20;

constexpr std::array<uint8_t, 24> GlyphRows(unsigned code) {
  std::array<uint8_t, 24> rows{};
  for (int r = 0; r < 12; ++r) {
    uint16_t bits = 0;
    if (r == 0 || r == 11) {
      bits = 0xFFC0;  // 10 columns
    } else {
      bits = 0x8040;
      // Bits 0 to 7 of the code become rows 2 to 9, each set bit a bar across columns 3 to 6. For
      // 0x41, bits 0 and 6 put bars in rows 2 and 8.
      if (r >= 2 && r <= 9 && ((code >> (r - 2)) & 1)) bits |= 0x1E00;
    }
    // The high byte goes first because the leftmost pixel is the top bit; the last six bits of
    // each row are padding.
    rows[2 * r] = static_cast<uint8_t>(bits >> 8);
    rows[2 * r + 1] = static_cast<uint8_t>(bits & 0xFF);
  }
  return rows;
}

constexpr std::array<std::array<uint8_t, 24>, kAscii> MakeAsciiRows() {
  std::array<std::array<uint8_t, 24>, kAscii> all{};
  for (int i = 0; i < kAscii; ++i) all[i] = GlyphRows(0x20 + i);
  return all;
}

inline constexpr auto kAsciiRows = MakeAsciiRows();
inline constexpr std::array<uint8_t, 32> kWideRows = {0xFF, 0xFF, 0x80, 0x01, 0x80, 0x01, 0x8F, 0xF1,
                                                      0x88, 0x11, 0x88, 0x11, 0x88, 0x11, 0x88, 0x11,
                                                      0x88, 0x11, 0x88, 0x11, 0x8F, 0xF1, 0x80, 0x01,
                                                      0x80, 0x01, 0x80, 0x01, 0x80, 0x01, 0xFF, 0xFF};

constexpr std::array<GUI_CHARINFO, kAscii> MakeAscii() {
  std::array<GUI_CHARINFO, kAscii> g{};
  // Each glyph keeps a pointer into kAsciiRows, so that table must have static storage; a local
  // array would leave it dangling.
  for (int i = 0; i < kAscii; ++i) g[i] = GUI_CHARINFO{12, 10, 12, 1, 2, 2, kAsciiRows[i].data()};
  return g;
}

inline constexpr auto kAsciiGlyphs = MakeAscii();
inline constexpr std::array<GUI_CHARINFO, 1> kWideGlyph = {GUI_CHARINFO{16, 16, 16, 0, 0, 2, kWideRows.data()}};
// The second range holds a single code, so 0xB0A2 falls outside both.
inline constexpr std::array<GUI_FONT_RANGE, 2> kRanges = {GUI_FONT_RANGE{0x20, 0x7E, kAsciiGlyphs.data()},
                                                          GUI_FONT_RANGE{0xB0A1, 0xB0A1, kWideGlyph.data()}};

}  // namespace tiny_font

// The 2 is the number of entries in kRanges and must change with it.
inline constexpr GUI_FONT KitTinyFont12x16 = {16, 13, 2, tiny_font::kRanges.data()};

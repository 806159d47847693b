// Builds BMP files for the kit's tests: uncompressed, bottom-up, with an
// optional palette; header fields can be patched afterwards.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/kit/GUI.h"

namespace bmp_fixture {

// Stores the low byte first whatever the host's byte order. There is no bounds check: at + 3 must
// lie inside b.
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is widened to uint32_t before the shift, because a value of 0x80 or more shifted
  // by 24 as an int would reach the sign bit.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
inline uint32_t Get16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }

// value(x, y) gives the palette index (1, 4, 8 bpp) or the colour 0xBBGGRR
// (24 bpp) of the pixel at (x, y), y counted from the top.
inline std::vector<uint8_t> Make(int w, int h, int bpp, const std::vector<GUI_COLOR>& palette,
                                 const std::function<uint32_t(int, int)>& value) {
  // Rows are padded to whole 32-bit words: 13 pixels at 4 bpp are 52 bits, (52 + 31) / 32 = 2
  // words, 8 bytes.
  const size_t rowSize = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
  // The headers take 14 + 40 bytes, and each palette entry takes 4 more.
  const size_t offset = 54 + palette.size() * 4;
  std::vector<uint8_t> b(offset + rowSize * h, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  Put32(b, 10, static_cast<uint32_t>(offset));
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<uint32_t>(w));
  Put32(b, 22, static_cast<uint32_t>(h));
  Put16(b, 26, 1);
  Put16(b, 28, static_cast<uint32_t>(bpp));
  Put32(b, 46, static_cast<uint32_t>(palette.size()));
  for (size_t i = 0; i < palette.size(); ++i) {
    // Colours are 0xBBGGRR, while the file wants blue, green, red; the fourth byte keeps its
    // initial 0.
    b[54 + 4 * i] = static_cast<uint8_t>(palette[i] >> 16);
    b[54 + 4 * i + 1] = static_cast<uint8_t>(palette[i] >> 8);
    b[54 + 4 * i + 2] = static_cast<uint8_t>(palette[i]);
  }
  for (int r = 0; r < h; ++r) {
    uint8_t* row = &b[offset + rowSize * r];
    // File row 0 is the bottom of the picture: with h = 5 it holds y = 4.
    const int y = h - 1 - r;
    for (int x = 0; x < w; ++x) {
      const uint32_t v = value(x, y);
      switch (bpp) {
        case 24:
          row[3 * x] = static_cast<uint8_t>(v >> 16);
          row[3 * x + 1] = static_cast<uint8_t>(v >> 8);
          row[3 * x + 2] = static_cast<uint8_t>(v);
          break;
        case 8:
          row[x] = static_cast<uint8_t>(v);
          break;
        case 4:
          // The even x of a pair goes into the high nibble. The OR relies on the buffer having
          // been zero-filled.
          row[x / 2] |= static_cast<uint8_t>((v & 0xF) << (x % 2 ? 0 : 4));
          break;
        default:
          // The leftmost pixel is the highest bit: x = 0 shifts by 7, x = 7 by 0.
          row[x / 8] |= static_cast<uint8_t>((v & 1) << (7 - x % 8));
          break;
      }
    }
  }
  return b;
}

}  // namespace bmp_fixture

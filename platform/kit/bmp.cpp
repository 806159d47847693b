// BMP files of the window kit: the screenshot serializer (16-bit 5-5-5,
// bottom row first, read from the display) and a checked decoder of
// uncompressed 1, 4, 8 and 24-bit pictures for logos.
#include <array>
#include <cstdint>
#include <cstring>

#include "platform/kit/GUI.h"
#include "platform/kit/kit_internal.h"

namespace {

// The screen side and the file side meet at LCD_PIXELINDEX. The serializer turns display indexes
// into 5-5-5 words and passes them to a callback byte by byte, so it needs no picture buffer. For
// drawing, ParseBmp first reduces the bytes to a BmpLayout, and only when that succeeds does
// GUI_BMP_Draw read pixels, converting one row at a time into indexes for the clipped bitmap
// routine. Both entry points change one field of the calling thread's KitContext and put it back
// at the end.
constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kHeaderSize = kFileHeaderSize + kInfoHeaderSize;  // 54
constexpr int kMaxSide = 1024;

void Put16(GUI_CALLBACK_VOID_U8_P* write, void* p, uint32_t v) {
  write(static_cast<uint8_t>(v & 0xFF), p);
  write(static_cast<uint8_t>((v >> 8) & 0xFF), p);
}

void Put32(GUI_CALLBACK_VOID_U8_P* write, void* p, uint32_t v) {
  Put16(write, p, v & 0xFFFF);
  Put16(write, p, v >> 16);
}

uint32_t Get16(const uint8_t* b) { return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8); }
uint32_t Get32(const uint8_t* b) { return Get16(b) | (Get16(b + 2) << 16); }

// Rounds 0..255 to 0..31: 255 gives (7905 + 127) / 255 = 31 and 128 gives 4095 / 255 = 16.
constexpr uint32_t To5(uint32_t c) { return (c * 31 + 127) / 255; }

// A display index as the file's 5-5-5 word.
uint32_t Index2Bmp555(LCD_PIXELINDEX index) {
  // A GUI_COLOR keeps red in its low byte while the file word has red on top, so pure red 0x0000FF
  // becomes 31 << 10 = 0x7C00.
  const GUI_COLOR c = LCD_Index2Color(index);
  return (To5(c & 0xFF) << 10) | (To5((c >> 8) & 0xFF) << 5) | To5((c >> 16) & 0xFF);
}

LCD_PIXELINDEX BgrToIndex(const uint8_t* bgr) {
  return LCD_Color2Index(static_cast<GUI_COLOR>(bgr[2]) | (static_cast<GUI_COLOR>(bgr[1]) << 8) |
                         (static_cast<GUI_COLOR>(bgr[0]) << 16));
}

struct BmpLayout {
  int w = 0;
  int h = 0;
  int bpp = 0;
  uint64_t rowSize = 0;
  uint64_t pixelOffset = 0;
  // Points into the caller's bytes, so a layout is usable only as long as they are; null for
  // 24-bit pictures.
  const uint8_t* palette = nullptr;  // entries of 4 bytes B, G, R, 0
  uint32_t paletteEntries = 0;
};

// Every field checked against the n bytes given.
bool ParseBmp(const uint8_t* b, size_t n, BmpLayout* out) {
  if (b == nullptr || n < static_cast<size_t>(kHeaderSize) || b[0] != 'B' || b[1] != 'M') return false;
  const uint64_t offset = Get32(b + 10);
  const uint64_t infoSize = Get32(b + 14);
  // The sum is 64-bit, so a huge size field cannot wrap round and pass the comparison with n.
  if (infoSize < kInfoHeaderSize || kFileHeaderSize + infoSize > n) return false;
  const auto w = static_cast<int32_t>(Get32(b + 18));
  const auto h = static_cast<int32_t>(Get32(b + 22));
  const uint32_t planes = Get16(b + 26);
  const uint32_t bpp = Get16(b + 28);
  const uint32_t compression = Get32(b + 30);
  const uint32_t colorsUsed = Get32(b + 46);
  // A negative height, which marks a top-down file, fails h < 1, so the drawing loop can count on
  // the bottom row coming first.
  if (w < 1 || w > kMaxSide || h < 1 || h > kMaxSide || planes != 1 || compression != 0) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return false;
  const uint64_t paletteAt = kFileHeaderSize + infoSize;
  uint64_t entries = 0;
  if (bpp <= 8) {
    entries = colorsUsed != 0 ? colorsUsed : (1u << bpp);
    // At 8 bits this allows 256 entries, which is exactly what the palette array in GUI_BMP_Draw
    // holds.
    if (entries > (1u << bpp)) return false;
  }
  if (paletteAt + entries * 4 > offset || offset > n) return false;
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so 16
  // bytes with one of padding.
  const uint64_t rowSize = ((static_cast<uint64_t>(w) * bpp + 31) / 32) * 4;
  if (offset + rowSize * static_cast<uint64_t>(h) > n) return false;
  out->w = w;
  out->h = h;
  out->bpp = static_cast<int>(bpp);
  out->rowSize = rowSize;
  out->pixelOffset = offset;
  out->palette = entries != 0 ? b + paletteAt : nullptr;
  out->paletteEntries = static_cast<uint32_t>(entries);
  return true;
}

}  // namespace

void GUI_BMP_SerializeEx(GUI_CALLBACK_VOID_U8_P* write, int x0, int y0, int xSize, int ySize, void* p) {
  if (write == nullptr || xSize <= 0 || ySize <= 0) return;
  // Two bytes a pixel, rounded up to a multiple of 4: 3 pixels give 8 & ~3 = 8, 2 pixels give 6 &
  // ~3 = 4.
  const uint32_t rowSize = static_cast<uint32_t>((xSize + 1) * 2) & ~3u;
  write('B', p);
  write('M', p);
  Put32(write, p, rowSize * static_cast<uint32_t>(ySize) + kHeaderSize);
  Put32(write, p, 0);
  Put32(write, p, kHeaderSize);
  Put32(write, p, kInfoHeaderSize);
  Put32(write, p, static_cast<uint32_t>(xSize));
  Put32(write, p, static_cast<uint32_t>(ySize));
  Put16(write, p, 1);
  Put16(write, p, 16);
  for (int i = 0; i < 6; ++i) Put32(write, p, 0);  // compression, size, resolutions, colours
  // Reads the display itself, whatever memory device the caller selected.
  KitContext& ctx = Kit_Context();
  const GUI_MEMDEV_Handle selected = ctx.memdev;
  ctx.memdev = 0;
  // Held over all the rows, so write runs under the kit lock for the pixel data.
  GUI_Lock();
  const GUI_DISPLAY_DRIVER* display = Kit_Display();
  for (int y = y0 + ySize - 1; y >= y0; --y) {
    for (int x = x0; x < x0 + xSize; ++x) {
      // Positions off the display are written as index 0, black, so the byte count still matches
      // the size in the header.
      const bool on = display != nullptr && x >= 0 && x < LCD_XSIZE && y >= 0 && y < LCD_YSIZE;
      const auto index = static_cast<LCD_PIXELINDEX>(on ? display->GetPixelIndex(x, y) : 0);
      Put16(write, p, Index2Bmp555(index));
    }
    for (uint32_t pad = static_cast<uint32_t>(xSize) * 2; pad < rowSize; ++pad) write(0, p);
  }
  GUI_Unlock();
  ctx.memdev = selected;
}

int GUI_BMP_Draw(const void* data, size_t n, int x, int y) {
  const auto* b = static_cast<const uint8_t*>(data);
  BmpLayout bmp;
  if (!ParseBmp(b, n, &bmp)) return -1;
  // Starts zeroed, so a pixel value beyond a short palette draws as index 0.
  std::array<LCD_PIXELINDEX, 256> palette{};
  for (uint32_t i = 0; i < bmp.paletteEntries; ++i) palette[i] = BgrToIndex(bmp.palette + 4 * i);
  KitContext& ctx = Kit_Context();
  // The rows are compared with scope.area directly, so the origin has to be added first.
  x += ctx.originX;
  y += ctx.originY;
  const int mode = ctx.drawMode;
  ctx.drawMode = GUI_DRAWMODE_NORMAL;
  {
    KitDrawScope scope;
    std::array<LCD_PIXELINDEX, kMaxSide> line{};
    for (int r = 0; r < bmp.h && !scope.Empty(); ++r) {
      const int row = y + bmp.h - 1 - r;  // bottom row first
      if (row < scope.area.y0 || row > scope.area.y1) continue;
      const uint8_t* src = b + bmp.pixelOffset + bmp.rowSize * static_cast<uint64_t>(r);
      for (int i = 0; i < bmp.w; ++i) {
        switch (bmp.bpp) {
          case 24:
            line[static_cast<size_t>(i)] = BgrToIndex(src + 3 * i);
            break;
          case 8:
            line[static_cast<size_t>(i)] = palette[src[i]];
            break;
          case 4:
            // The left pixel of a pair sits in the high four bits.
            line[static_cast<size_t>(i)] = palette[(src[i / 2] >> (i % 2 ? 0 : 4)) & 0x0F];
            break;
          default:
            // Bit 7 is the leftmost pixel: pixel 10 is in byte 1, shifted down by 7 - 2 = 5.
            line[static_cast<size_t>(i)] = palette[(src[i / 8] >> (7 - i % 8)) & 1];
            break;
        }
      }
      scope.ClippedBitmap(x, row, bmp.w, 1, 16, bmp.w * 2, reinterpret_cast<const uint8_t*>(line.data()), nullptr);
    }
  }
  ctx.drawMode = mode;
  return 0;
}

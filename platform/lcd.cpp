// Framebuffer display driver (see lcd.h): pixel stores into the mapped frame
// at 2048 bytes per row, dropped outside min(1,228,800, mapped bytes).
#include "platform/lcd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/fb_port.h"

namespace {

// Line, rectangle and bitmap calls break down into single pixels, and each pixel goes through
// PixelOffset, which turns screen coordinates into a byte offset or refuses them. The state below
// is shared by all drawing: Lcd_InitFramebuffer fills it once open, queries and mapping have all
// succeeded, and Lcd_CloseFramebuffer clears it. Before the first and after the last of these,
// drawing calls do nothing and reads give 0. Draw mode and colour are not kept here but fetched
// from the kit on each call. No lock is taken here, so closing must not overlap drawing.
int gFbFd = -1;
uint8_t* gFbMem = nullptr;
size_t gFbMapped = 0;
size_t gFbLimit = 0;
FbVarInfo gFbVar{};
FbFixInfo gFbFix{};

// Byte offset of a pixel, or -1 outside the frame.
int64_t PixelOffset(int x, int y) {
  // A null mapping is the "not initialised" state; this one test is what makes every drawing call
  // harmless then.
  if (gFbMem == nullptr) return -1;
  const int64_t bytes = gFbVar.bitsPerPixel / 8;
  // At 16 bits per pixel with no panning, (10, 2) gives 2 * 10 + 2 * 2048 = 4116. Only the final
  // offset is checked, not each axis: x = 1024 in row 0 gives 2048, the first pixel of row 1, so
  // callers must have clipped the columns.
  const int64_t off = bytes * (int64_t{gFbVar.xoffset} + x) + (int64_t{gFbVar.yoffset} + y) * LCD_ROW_PITCH;
  // Two bytes are moved per pixel, so both must fit: (1023, 599) starts at 1,228,798 and just
  // fills a full frame.
  if (off < 0 || off + 2 > static_cast<int64_t>(gFbLimit)) return -1;
  return off;
}

void Store(int64_t off, unsigned index) {
  const auto v = static_cast<uint16_t>(index);
  // memcpy keeps the access valid for any alignment of the offset.
  std::memcpy(gFbMem + off, &v, 2);
}

uint16_t Load(int64_t off) {
  uint16_t v = 0;
  std::memcpy(&v, gFbMem + off, 2);
  return v;
}

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

unsigned Mapped(unsigned v, const LCD_PIXELINDEX* palette) { return palette ? palette[v] : v; }

// Shared drawer of the 2, 4 and 8-bit lines: 0 skipped when transparent,
// nothing in XOR mode.
void DrawPackedLine(int x, int y, const uint8_t* p, int diff, int n, int bpp, const LCD_PIXELINDEX* palette) {
  const int mode = LCD_GetDrawMode() & 3;
  if (mode == GUI_DRAWMODE_XOR) return;
  const unsigned mask = (1u << bpp) - 1;
  for (int i = 0; i < n; ++i) {
    const int bit = diff + i * bpp;
    // Pixels are packed from the high bits down. With bpp 4 and diff 4, pixel 0 is the low nibble
    // of p[0] (shift 0) and pixel 1 the high nibble of p[1] (shift 4).
    const unsigned v = (p[bit >> 3] >> (8 - bpp - (bit & 7))) & mask;
    if (mode == GUI_DRAWMODE_TRANS && v == 0) continue;
    Lcd_SetPixelIndex(x + i, y, Mapped(v, palette));
  }
}

}  // namespace

// Entries are matched by position, so their order must follow GUI_DISPLAY_DRIVER; swapping the
// horizontal and vertical line drawers would still compile, as their signatures are equal.
const GUI_DISPLAY_DRIVER gLcdDriver = {
    Lcd_DrawBitmap,    Lcd_DrawHLine,     Lcd_DrawVLine, Lcd_FillRect,         Lcd_GetPixelIndex, Lcd_GetRect,
    Lcd_SetPixelIndex, Lcd_XorPixel,      Lcd_SetLutEntry, Lcd_InitFramebuffer, Lcd_On,
};

void Lcd_DrawBitmap(int x0, int y0, int xSize, int ySize, int bitsPerPixel, int bytesPerLine, const uint8_t* data,
                    int diff, const LCD_PIXELINDEX* palette) {
  for (int i = 0; i < ySize; ++i) {
    const uint8_t* line = data + static_cast<ptrdiff_t>(i) * bytesPerLine;
    const int y = y0 + i;
    switch (bitsPerPixel) {
      case 1:
        Lcd_DrawBitLine1(x0, y, line, diff, xSize, palette);
        break;
      case 2:
        Lcd_DrawBitLine2(x0, y, line, diff, xSize, palette);
        break;
      case 4:
        Lcd_DrawBitLine4(x0, y, line, diff, xSize, palette);
        break;
      case 8:
        // Pixels of 8 and 16 bits fill whole bytes, so diff is not passed on.
        Lcd_DrawBitLine8(x0, y, line, xSize, palette);
        break;
      case 16:
        Lcd_DrawBitLine16(x0, y, reinterpret_cast<const uint16_t*>(line), xSize, palette);
        break;
      default:
        return;
    }
  }
}

void Lcd_DrawHLine(int x0, int y, int x1) {
  const bool xorMode = (LCD_GetDrawMode() & 3) == GUI_DRAWMODE_XOR;
  const LCD_PIXELINDEX index = LCD_GetColorIndex();
  // Both ends are drawn; x1 < x0 draws nothing.
  for (int x = x0; x <= x1; ++x) {
    if (xorMode) {
      Lcd_XorPixel(x, y);
    } else {
      Lcd_SetPixelIndex(x, y, index);
    }
  }
}

void Lcd_DrawVLine(int x, int y0, int y1) {
  const bool xorMode = (LCD_GetDrawMode() & 3) == GUI_DRAWMODE_XOR;
  const LCD_PIXELINDEX index = LCD_GetColorIndex();
  for (int y = y0; y <= y1; ++y) {
    if (xorMode) {
      Lcd_XorPixel(x, y);
    } else {
      Lcd_SetPixelIndex(x, y, index);
    }
  }
}

void Lcd_FillRect(int x0, int y0, int x1, int y1) {
  // Going through Lcd_DrawHLine gives the fill the current colour and XOR mode as well.
  for (int y = y0; y <= y1; ++y) Lcd_DrawHLine(x0, y, x1);
}

unsigned Lcd_GetPixelIndex(int x, int y) {
  const int64_t off = PixelOffset(x, y);
  return off < 0 ? 0 : Load(off);
}

void Lcd_GetRect(GUI_RECT* rect) {
  if (rect) *rect = GUI_RECT{0, 0, LCD_XSIZE - 1, LCD_YSIZE - 1};
}

void Lcd_SetPixelIndex(int x, int y, unsigned index) {
  const int64_t off = PixelOffset(x, y);
  if (off >= 0) Store(off, index);
}

void Lcd_XorPixel(int x, int y) {
  const int64_t off = PixelOffset(x, y);
  // Subtracting from 0xFFFF flips all 16 bits, so a second call restores the pixel: 0x1234,
  // 0xEDCB, 0x1234.
  if (off >= 0) Store(off, 0xFFFFu - Load(off));
}

void Lcd_SetLutEntry(uint8_t, GUI_COLOR) {}

void Lcd_DrawBitLine1(int x, int y, const uint8_t* p, int diff, int n, const LCD_PIXELINDEX* palette) {
  const int mode = LCD_GetDrawMode() & 3;
  for (int i = 0; i < n; ++i) {
    const int bit = diff + i;
    const unsigned v = (p[bit >> 3] >> (7 - (bit & 7))) & 1u;
    if (mode == GUI_DRAWMODE_XOR) {
      // Set bits invert what is on screen; the palette plays no part here.
      if (v) Lcd_XorPixel(x + i, y);
    } else if (mode == GUI_DRAWMODE_TRANS) {
      if (v) Lcd_SetPixelIndex(x + i, y, Mapped(1, palette));
    } else {
      Lcd_SetPixelIndex(x + i, y, Mapped(v, palette));
    }
  }
}

void Lcd_DrawBitLine2(int x, int y, const uint8_t* p, int diff, int n, const LCD_PIXELINDEX* palette) {
  DrawPackedLine(x, y, p, diff, n, 2, palette);
}

void Lcd_DrawBitLine4(int x, int y, const uint8_t* p, int diff, int n, const LCD_PIXELINDEX* palette) {
  DrawPackedLine(x, y, p, diff, n, 4, palette);
}

void Lcd_DrawBitLine8(int x, int y, const uint8_t* p, int n, const LCD_PIXELINDEX* palette) {
  DrawPackedLine(x, y, p, 0, n, 8, palette);
}

void Lcd_DrawBitLine16(int x, int y, const uint16_t* p, int n, const LCD_PIXELINDEX* palette) {
  const bool trans = (LCD_GetDrawMode() & 3) == GUI_DRAWMODE_TRANS;
  const auto* bytes = reinterpret_cast<const uint8_t*>(p);
  for (int i = 0; i < n; ++i) {
    uint16_t v = 0;
    std::memcpy(&v, bytes + 2 * i, 2);
    // Transparency tests the raw value, before the palette maps it.
    if (trans && v == 0) continue;
    Lcd_SetPixelIndex(x + i, y, Mapped(v, palette));
  }
}

int Lcd_InitFramebuffer() {
  // Releases an earlier mapping first, so a repeated call leaks nothing, and a failure below
  // leaves the driver without a frame.
  Lcd_CloseFramebuffer();
  const int fd = FbPort_Open(FB_DEVICE_PATH);
  if (fd < 0) {
    Say("Error:can not open framebuffer device.");
    return -1;
  }
  FbVarInfo var{};
  if (FbPort_GetVarInfo(fd, &var) != 0) {
    Say("Error reading variable infor mation.");
    FbPort_Close(fd);
    return -1;
  }
  FbFixInfo fix{};
  if (FbPort_GetFixInfo(fd, &fix) != 0) {
    Say("Error reading fixed infor mation.");
    FbPort_Close(fd);
    return -1;
  }
  std::printf("xresis %d\n,yresis %d,%d,%d,%d,%d\n", static_cast<int>(var.xres), static_cast<int>(var.yres),
              static_cast<int>(var.bitsPerPixel), static_cast<int>(var.xoffset), static_cast<int>(var.yoffset),
              static_cast<int>(fix.lineLength));
  std::printf("r:%d,%d,%d\n", static_cast<int>(var.red.offset), static_cast<int>(var.red.length),
              static_cast<int>(var.red.msbRight));
  std::printf("g:%d,%d,%d\n", static_cast<int>(var.green.offset), static_cast<int>(var.green.length),
              static_cast<int>(var.green.msbRight));
  std::printf("b:%d,%d,%d\n", static_cast<int>(var.blue.offset), static_cast<int>(var.blue.length),
              static_cast<int>(var.blue.msbRight));
  std::printf("t:%d,%d,%d\n", static_cast<int>(var.transp.offset), static_cast<int>(var.transp.length),
              static_cast<int>(var.transp.msbRight));
  std::fflush(stdout);
  // 1024 x 600 at 16 bits gives 2 * 600 * 1024 = 1,228,800. A depth below 8 bits gives 0, which is
  // handled as a failed mapping.
  const size_t length = size_t{var.bitsPerPixel / 8} * var.yres * var.xres;
  void* mem = length > 0 ? FbPort_Map(fd, length) : nullptr;
  if (mem == nullptr) {
    Say("Error:failed tomapframebufferdeviceto memory.");
    FbPort_Close(fd);
    return -1;
  }
  gFbFd = fd;
  gFbVar = var;
  gFbFix = fix;
  gFbMem = static_cast<uint8_t*>(mem);
  gFbMapped = length;
  // A smaller mapping lowers the drawing limit, while gFbMapped keeps the full length that
  // unmapping needs.
  gFbLimit = std::min(LCD_FRAME_LIMIT, length);
  return 0;
}

void Lcd_On() {}

void Lcd_CloseFramebuffer() {
  // Unmapping needs the address and length, so it comes before the reset; the reset makes a second
  // call do nothing.
  if (gFbMem != nullptr) FbPort_Unmap(gFbMem, gFbMapped);
  if (gFbFd >= 0) FbPort_Close(gFbFd);
  gFbMem = nullptr;
  gFbFd = -1;
  gFbMapped = 0;
  gFbLimit = 0;
}
